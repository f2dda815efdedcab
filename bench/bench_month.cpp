// brennix_bench_month [N] [database] [--reuse]
// Makes a book of 300 rooms (270 let, 30 empty) and N receipts (default 36000:
// one a room and month over ten years; more receipts come as further receipts
// in the same months), then prints one "name: value" line per figure, each the
// worst of three runs:
//   board_s       the board of this month (every room's state)
//   board_old_s   the board of a month five years back
//   round_s       the meter round of next month prepared: every let room unpaid, each its form
//   arrears_s     the arrears of the last three months
//   year_s        last year's twelve months
#include "app/Database.h"
#include "app/SqliteReader.h"
#include "desk/MeterRound.h"
#include "month/MonthStore.h"
#include "search/TenantStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRooms = 300;
constexpr int kLet = 270;
constexpr int kMonths = 120;

QString RoomName(int i) { return QStringLiteral("%1-%2").arg(i / 20 + 1).arg(101 + i % 20); }

void Generate(CDatabase& db, int n)
{
    QRandomGenerator random(36000);
    for (int i = 0; i < kRooms; ++i)
        db.ExecuteSQL(QStringLiteral("insert into addr_items (items) values (?)"), {RoomName(i)});
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kLet; ++i) {
        Tenant t;
        t.name = QStringLiteral("租户%1").arg(i);
        t.tel = QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
        t.address = RoomName(i);
        t.rent = 800 + 10 * (i % 50);
        t.dateFrom = today.addYears(-11);
        t.dateTo = today.addDays(i % 40 == 0 ? 20 : 400);
        TenantStore::Add(db, t);
    }
    SqliteBatch insert(db, QStringLiteral(
        "insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, waterfee, eleclast, electhis, elecfee,"
        " housefee, cleanfee, total_money, waterprice, elecprice, standby5, Tdate, standby6)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 20, ?, 3.5, 1.2, '0', ?, ?)"));
    const Month::YearMonth now = Month::YearMonth::Of(today);
    int made = 0;
    std::vector<int> water(kLet, 100), elec(kLet, 1000);
    for (int back = kMonths - 1; back >= 0 && made < n; --back) {
        const Month::YearMonth m = now.Plus(-back);
        const int perRoom = n / (kMonths * kLet) + ((kMonths - 1 - back) < (n % (kMonths * kLet)) / kLet ? 1 : 0);
        for (int i = 0; i < kLet && made < n; ++i) {
            // A tenth of the rooms have not paid the last two months.
            if (back < 2 && i % 10 == 3)
                continue;
            for (int k = 0; k < std::max(perRoom, 1) && made < n; ++k) {
                const int w = 5 + int(random.bounded(10)), e = 50 + int(random.bounded(150));
                const double rent = 800 + 10 * (i % 50);
                const double total = rent + 20 + w * 3.5 + e * 1.2;
                const QDate issued = m.First().addDays(int(random.bounded(m.Last().day())));
                insert.Run({QStringLiteral("%1").arg(++made, 7, 10, QLatin1Char('0')),
                            issued.toString(QStringLiteral("yyyy-MM-dd 10:00:00")), RoomName(i), water[i],
                            water[i] + w, w * 3.5, elec[i], elec[i] + e, e * 1.2, rent, total,
                            m.Last().toString(QStringLiteral("yyyy-MM-dd 00:00:00")), m.First().daysTo(m.Last())});
                water[i] += w;
                elec[i] += e;
            }
        }
    }
    insert.Commit();
    std::printf("receipts: %d\n", made);
}

double Worst(const std::function<void()>& f)
{
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        worst = std::max(worst, t.nsecsElapsed() / 1e9);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool reuse = args.removeAll(QStringLiteral("--reuse")) > 0;
    const int n = args.size() > 1 ? args[1].toInt() : 36000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: brennix_bench_month [N] [database] [--reuse]\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString path = args.size() > 2 ? args[2] : tmp.filePath(QStringLiteral("month.ksj"));
    const bool generate = !(reuse && QFile::exists(path));
    if (generate) {
        QFile::remove(path);
        if (!QFile::copy(QDir(app.applicationDirPath()).filePath(QStringLiteral("NewBrennix.nksj")), path)) {
            std::fprintf(stderr, "NewBrennix.nksj is missing beside the program\n");
            return 1;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    CDatabase db;
    if (!db.OpenFile(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(CannotOpenDatabaseText()));
        return 1;
    }
    try {
        if (generate)
            Generate(db, n);
        const QDate today = QDate::currentDate();
        const Month::YearMonth now = Month::YearMonth::Of(today);
        Month::Board board;
        std::printf("board_s: %.3f\n", Worst([&] { board = Month::LoadBoard(db, now, today); }));
        std::printf("board_old_s: %.3f\n", Worst([&] { Month::LoadBoard(db, now.Plus(-60), today); }));
        ReceiptForm base;
        base.waterPrice = QStringLiteral("3.5");
        base.elecPrice = QStringLiteral("1.2");
        base.itemRowMode = 0;
        int rounds = 0;
        std::printf("round_s: %.3f\n",
                    Worst([&] { rounds = int(MeterRound::Prepare(db, base, now.Plus(1), today).size()); }));
        int arrears = 0;
        std::printf("arrears_s: %.3f\n",
                    Worst([&] { arrears = int(Month::LoadArrears(db, now, 3, today).size()); }));
        std::printf("year_s: %.3f\n", Worst([&] { Month::LoadYear(db, today.year() - 1); }));
        std::printf("board: %s\nround_rooms: %d\narrears_rooms: %d\n", qPrintable(Month::SummaryLine(board)), rounds,
                    arrears);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    return 0;
}
