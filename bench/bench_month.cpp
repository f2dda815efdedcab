// brennix_bench_month [N] [database] [--reuse]
// Makes a book of 300 rooms (the address list and a tenant for most of them)
// and N receipts (default 36000: a receipt per room and month over ten years,
// more per month beyond that) from the empty NewBrennix.nksj beside the
// program, then prints one "name: value" line per figure, each the worst of 3:
//   board_s          Month::LoadBoard of the last month
//   board_old_s      Month::LoadBoard of a month five years before
//   board_window_s   the month board constructed, shown and painted with its tiles
//   board_filter_s   a part of an address typed into the board's filter, tiles painted again
//   history_s        Month::LoadMeterHistory of one room over 24 months
//   history_window_s the meter history window constructed, shown and painted
//   round_s          the meter round of the next month prepared: every let room unpaid, each its form
//   arrears_s        Month::LoadArrears of the last three months
//   year_s           Month::LoadYear of the last month's year
//   arrears_window_s, year_window_s  the window constructed until its list or chart is filled
//   board_stall_ms, arrears_stall_ms, year_stall_ms  the longest the window's thread is busy meanwhile
//                    (construction, or the delivery of what was read)
// Run it offscreen: QT_QPA_PLATFORM=offscreen brennix_bench_month 36000
#include "app/Database.h"
#include "app/SqliteReader.h"
#include "desk/MeterRound.h"
#include "month/MeterHistory.h"
#include "month/MonthStore.h"
#include "month/ui/CArrearsDlg.h"
#include "month/ui/CMeterHistoryDlg.h"
#include "month/ui/CMonthBoardDlg.h"
#include "month/ui/CYearReportDlg.h"
#include "month/ui/MonthBoardDlgControls.h"
#include "search/TenantStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRooms = 300;
const Month::YearMonth kLast{2026, 11};

QString Room(int i)
{
    return QStringLiteral("%1栋%2%3室").arg(i / 30 + 1).arg(i % 30 / 5 + 1).arg(i % 5 + 1, 2, 10, QLatin1Char('0'));
}

void Generate(CDatabase& db, int n)
{
    QRandomGenerator rng(20261218);
    {
        SqliteBatch rooms(db, QStringLiteral("insert into addr_items (items) values (?)"));
        for (int i = 0; i < kRooms; ++i)
            rooms.Run({Room(i)});
        rooms.Commit();
    }
    for (int i = 0; i < kRooms; ++i) {
        if (i % 10 == 9)
            continue; // a tenth of the rooms have no tenant record
        Tenant t;
        t.name = QStringLiteral("租户%1").arg(i);
        t.address = Room(i);
        t.rent = 800 + 50 * (i % 20);
        t.dateFrom = QDate(2016, 1, 1);
        t.dateTo = QDate(2026, 12, 1).addDays(i % 90);
        TenantStore::Add(db, t);
    }
    SqliteBatch batch(db, QStringLiteral("insert into RECEIPT ([NO],[Rdate],[district],[waterlast],[waterthis],"
                                         "[eleclast],[electhis],[standby1],[standby2],[housefee],[total_money],"
                                         "[Tdate],[standby6]) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const int months = 120;
    const Month::YearMonth first = kLast.Plus(-(months - 1));
    QList<double> water(kRooms, 0), elec(kRooms, 0), hot(kRooms, 0);
    for (int k = 0; k < n; ++k) {
        const int room = k % kRooms;
        const Month::YearMonth m = first.Plus(int(qint64(k / kRooms) * months / std::max(1, n / kRooms)));
        if (m.Index() == kLast.Index() && room % 7 == 3)
            continue; // some rooms have not paid the last month
        const QDate issued = m.First().addDays(rng.bounded(5));
        const double w0 = water[room], e0 = elec[room], h0 = hot[room];
        water[room] += 5 + rng.bounded(10);
        elec[room] += 80 + rng.bounded(200);
        hot[room] += rng.bounded(5);
        const double rent = 800 + 50 * (room % 20);
        batch.Run({QString::number(k + 1).rightJustified(8, u'0'),
                   issued.toString(QStringLiteral("yyyy-MM-dd 10:00:00")), Room(room), w0, water[room], e0, elec[room],
                   h0, hot[room], rent, rent + 150, m.Last().toString(QStringLiteral("yyyy-MM-dd")),
                   QString::number(m.Last().day() - 1)});
    }
    batch.Commit();
}

double Worst(int runs, const std::function<void()>& f)
{
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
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
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool reuse = args.contains(QStringLiteral("--reuse"));
    const int n = args.size() > 1 && !args.at(1).startsWith(u'-') ? args.at(1).toInt() : 36000;
    QTemporaryDir scratch;
    const QString path =
        args.size() > 2 && !args.at(2).startsWith(u'-') ? args.at(2) : scratch.filePath(QStringLiteral("board.ksj"));
    if (!reuse) {
        QFile::remove(path);
        if (!QFile::copy(QDir(app.applicationDirPath()).filePath(QStringLiteral("NewBrennix.nksj")), path)) {
            std::fprintf(stderr, "NewBrennix.nksj is missing beside the program\n");
            return 1;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    CDatabase db;
    if (!db.OpenFile(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    try {
        if (!reuse) {
            QElapsedTimer t;
            t.start();
            Generate(db, n);
            std::fprintf(stderr, "generated %d receipts in %.1f s\n", n, t.nsecsElapsed() / 1e9);
        }
        const QDate today = kLast.Last().addDays(-10);
        int rooms = 0;
        const double board = Worst(3, [&] { rooms = int(Month::LoadBoard(db, kLast, today).rooms.size()); });
        const double window = Worst(3, [&] {
            CMonthBoardDlg dlg(db, {}, {}, {});
            dlg.setToday(today);
            dlg.show();
            dlg.WaitForLoad();
            dlg.repaint();
            QCoreApplication::processEvents();
        });
        CMonthBoardDlg dlg(db, {}, {}, {});
        dlg.setToday(today);
        dlg.show();
        dlg.WaitForLoad();
        QCoreApplication::processEvents();
        auto* filter = dlg.findChild<QLineEdit*>(QString::number(MonthBoardDlgControls::IdFilter));
        int step = 0;
        const double filtered = Worst(3, [&] {
            filter->setText(step++ % 2 ? QStringLiteral("3栋") : QString());
            dlg.repaint();
            QCoreApplication::processEvents();
        });
        const double history = Worst(3, [&] { Month::LoadMeterHistory(db, Room(17), kLast, 24); });
        const double historyWindow = Worst(3, [&] {
            CMeterHistoryDlg h(db, Room(17), kLast);
            h.show();
            h.repaint();
            QCoreApplication::processEvents();
        });
        const double boardOld = Worst(3, [&] { Month::LoadBoard(db, kLast.Plus(-60), today); });
        ReceiptForm base;
        base.waterPrice = QStringLiteral("3.5");
        base.elecPrice = QStringLiteral("1.2");
        base.thirdPrice = QStringLiteral("20");
        int roundRooms = 0;
        const double round =
            Worst(3, [&] { roundRooms = int(MeterRound::Prepare(db, base, kLast.Plus(1), today).size()); });
        const double arrears = Worst(3, [&] { Month::LoadArrears(db, kLast, 3, today); });
        const double year = Worst(3, [&] { Month::LoadYear(db, kLast.year); });
        // A window whose book is read off its thread: the whole time until it
        // shows the result, and the longest its own thread was busy.
        const auto windowTimes = [](const std::function<QDialog*()>& make, const std::function<bool()>& filled) {
            double whole = 0, stall = 0;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t, busy;
                t.start();
                busy.start();
                std::unique_ptr<QDialog> shown(make());
                stall = std::max(stall, busy.nsecsElapsed() / 1e6);
                while (!filled()) {
                    QThread::msleep(1);
                    busy.restart();
                    QCoreApplication::processEvents();
                    stall = std::max(stall, busy.nsecsElapsed() / 1e6);
                }
                whole = std::max(whole, t.nsecsElapsed() / 1e9);
            }
            return std::make_pair(whole, stall);
        };
        CMonthBoardDlg* boardDlg = nullptr;
        const auto boardWindow = windowTimes(
            [&] {
                boardDlg = new CMonthBoardDlg(db, {}, {}, {});
                boardDlg->setToday(today);
                boardDlg->show();
                return boardDlg;
            },
            [&] { return !boardDlg->board().rooms.isEmpty(); });
        CArrearsDlg* arrearsDlg = nullptr;
        const auto arrearsWindow = windowTimes([&] { return arrearsDlg = new CArrearsDlg(db, kLast, today); },
                                               [&] { return !arrearsDlg->table().rows.isEmpty(); });
        CYearReportDlg* yearDlg = nullptr;
        const auto yearWindow = windowTimes([&] { return yearDlg = new CYearReportDlg(db, kLast.year); },
                                            [&] { return !yearDlg->table().rows.isEmpty(); });
        std::printf("rooms: %d\n", rooms);
        std::printf("receipts: %d\n", n);
        std::printf("board_s: %.3f\n", board);
        std::printf("board_window_s: %.3f\n", window);
        std::printf("board_filter_s: %.3f\n", filtered);
        std::printf("history_s: %.3f\n", history);
        std::printf("history_window_s: %.3f\n", historyWindow);
        std::printf("board_old_s: %.3f\n", boardOld);
        std::printf("round_s: %.3f (%d rooms)\n", round, roundRooms);
        std::printf("arrears_s: %.3f\n", arrears);
        std::printf("year_s: %.3f\n", year);
        std::printf("board_stall_ms: %.1f\n", boardWindow.second);
        std::printf("arrears_window_s: %.3f\narrears_stall_ms: %.1f\n", arrearsWindow.first, arrearsWindow.second);
        std::printf("year_window_s: %.3f\nyear_stall_ms: %.1f\n", yearWindow.first, yearWindow.second);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
