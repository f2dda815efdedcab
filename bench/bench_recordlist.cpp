// brennix_bench [N] [database]
// Makes a database of N receipts (default 100000) from the empty NewBrennix.nksj
// beside the program, then prints one "name: value" line per figure:
//   floor_s         plain sqlite3_step loop over "所有记录", each column read in its stored type
//   fill_s          RecordListModel::Load of "所有记录", rows and sums
//   sort_decimal_s  sort by 总金额 (decimal)
//   sort_text_s     sort by the address (text)
//   sort_date_s     sort by 开票日期 (yyyy-mm-dd text)
//   summary_s       RecomputeSummary and the summary text
//   peak_mb         peak resident memory of the process
//   fill/floor: R
#include "app/Database.h"
#include "desk/DisplayRange.h"
#include "desk/Fees.h"
#include "desk/RecordListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sqlite3.h>

namespace {

void Check(int rc, sqlite3* h, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(h));
        std::exit(2);
    }
}

void BindText(sqlite3_stmt* st, int i, const QByteArray& t)
{
    sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

void Generate(sqlite3* h, int n)
{
    QRandomGenerator rng(20261217);
    const QStringList buildings{"1栋", "2栋", "3栋", "4栋", "5栋", "东区A座", "西区B座", "南苑", "北苑", "锦绣花园"};
    QList<QByteArray> addresses;
    for (int b = 0; b < buildings.size(); ++b)
        for (int floor = 1; floor <= 6; ++floor)
            for (int room = 1; room <= 5; ++room)
                addresses << (buildings[b] + QString::asprintf("%d%.2d室", floor, room)).toUtf8();
    const QList<QByteArray> remarks{"", "", "三月房租", "含押金，下月退还", "已付现金", "微信转账",
                                    "水表更换，读数重新计", "2024年3月5日入住", "欠款五十元下月补交",
                                    "春节期间免收管理费", "支付宝"};
    const QList<QByteArray> staff{"张三", "李四", "王五", "赵六", "陈会计"};

    Check(sqlite3_exec(h, "begin", nullptr, nullptr, nullptr), h, "begin");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "insert into RECEIPT ([NO],[Rdate],[district],[waterlast],[waterthis],[waterfee],"
                             "[eleclast],[electhis],[elecfee],[housefee],[cleanfee],[TVfee],[netfee],[managefee],"
                             "[otherfee],[total_money],[Remark],[accountant],[payee],[waterprice],[elecprice],"
                             "[standby1],[standby2],[standby3],[standby4],[standby5],[Tdate],[standby6]) "
                             "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          h, "prepare insert");
    const QDate first(2015, 1, 1);
    const int span = first.daysTo(QDate(2024, 12, 31));
    auto cents = [&](int lo, int hi) { return (lo + int(rng.bounded(hi - lo + 1))) / 100.0; };
    for (int i = 0; i < n; ++i) {
        const QDate d = first.addDays(rng.bounded(span + 1));
        const int hh = rng.bounded(24), mm = rng.bounded(60), ss = rng.bounded(60);
        const bool three = rng.bounded(3) != 0;
        const double wl = rng.bounded(5000), wt = wl + cents(0, 3000);
        const double el = rng.bounded(50000), et = el + cents(0, 40000);
        const double wp = 3.2, ep = 0.5283;
        const double wf = FormatMoney((wt - wl) * wp).toDouble();
        const double ef = FormatMoney((et - el) * ep).toDouble();
        const double rent = 500 + 50 * rng.bounded(30);
        const double clean = rng.bounded(2) ? 10 : 0, dep = rng.bounded(20) == 0 ? 1000 : 0;
        const double net = rng.bounded(2) ? 50 : 0, manage = 20, other = rng.bounded(10) == 0 ? cents(0, 10000) : 0;
        QByteArray tl, tt, tf, tp;
        double third = 0;
        if (three) {
            const double l = rng.bounded(800), t = l + cents(0, 1500);
            third = FormatMoney((t - l) * 12.5).toDouble();
            tl = QByteArray::number(l);
            tt = FormatMoney(t).toUtf8();
            tf = FormatMoney(third).toUtf8();
            tp = "12.50";
        } else {
            tl = tt = tf = "0.0";
            tp = "12.50";
        }
        const double total = wf + ef + third + rent + clean + dep + net + manage + other;
        int c = 1;
        BindText(st, c++, QByteArray::number(i + 1).rightJustified(7, '0'));
        BindText(st, c++, QString::asprintf("%d-%.2d-%.2d %2d:%2d:%2d", d.year(), d.month(), d.day(), hh, mm, ss)
                              .toUtf8());
        BindText(st, c++, addresses[rng.bounded(addresses.size())]);
        for (double v : {wl, wt, wf, el, et, ef, rent, clean, dep, net, manage, other,
                         FormatMoney(total).toDouble()})
            sqlite3_bind_double(st, c++, FormatMoney(v).toDouble());
        BindText(st, c++, remarks[rng.bounded(remarks.size())]);
        BindText(st, c++, staff[rng.bounded(staff.size())]);
        BindText(st, c++, staff[rng.bounded(staff.size())]);
        sqlite3_bind_double(st, c++, wp);
        sqlite3_bind_double(st, c++, ep);
        BindText(st, c++, tl);
        BindText(st, c++, tt);
        BindText(st, c++, tf);
        BindText(st, c++, tp);
        BindText(st, c++, three ? "1" : "0");
        const QDate end(d.year(), d.month(), d.daysInMonth());
        BindText(st, c++, QString::asprintf("%d-%.2d-%.2d", end.year(), end.month(), end.day()).toUtf8());
        BindText(st, c++, QByteArray::number(end.day() - 1));
        Check(sqlite3_step(st), h, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "commit", nullptr, nullptr, nullptr), h, "commit");
}

// The floor: every row of the statement, each column read in its stored type.
double Floor(sqlite3* h, const QString& sql, quint64& checksum)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    Check(sqlite3_prepare_v2(h, q.constData(), int(q.size()), &st, nullptr), h, "prepare floor");
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                checksum += quint64(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                checksum += quint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT: {
                const unsigned char* s = sqlite3_column_text(st, c);
                checksum += quint64(sqlite3_column_bytes(st, c)) + (s ? s[0] : 0);
                break;
            }
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e9;
}

double PeakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = args.size() > 1 ? args[1].toInt() : 100000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: brennix_bench [N] [database]\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString path = args.size() > 2 ? args[2] : tmp.filePath(QStringLiteral("bench.ksj"));
    QFile::remove(path);
    if (!QFile::copy(QDir(app.applicationDirPath()).filePath(QStringLiteral("NewBrennix.nksj")), path)) {
        std::fprintf(stderr, "NewBrennix.nksj is missing beside the program\n");
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    CDatabase db;
    if (!db.OpenFile(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(CannotOpenDatabaseText()));
        return 1;
    }
    sqlite3* h = db.SqliteHandle();
    Generate(h, n);

    const QString sql = StatementForRange(AllRecords, RangeBounds()).sql;
    quint64 checksum = 0;
    double floorS = 1e9, fillS = 1e9;
    RecordListModel model;
    for (int round = 0; round < 5; ++round) {
        floorS = std::min(floorS, Floor(h, sql, checksum));
        QElapsedTimer t;
        t.start();
        model.Load(db, sql, {}, true);   // with the period column, the heavier case
        fillS = std::min(fillS, t.nsecsElapsed() / 1e9);
    }
    auto timeSort = [&](int column) {
        QElapsedTimer t;
        t.start();
        model.HeaderClicked(column);
        return t.nsecsElapsed() / 1e9;
    };
    const double sortDecimal = timeSort(RecordListModel::ColTotal);
    const double sortText = timeSort(RecordListModel::ColAddress);
    const double sortDate = timeSort(RecordListModel::ColDate);
    QElapsedTimer t;
    t.start();
    model.RecomputeSummary();
    const QString summary = model.SummaryText(QStringLiteral("热水费(吨)"));
    const double summaryS = t.nsecsElapsed() / 1e9;

    QTextStream out(stdout);
    out << "receipts: " << model.rowCount() << '\n';
    out << "floor_s: " << QString::number(floorS, 'f', 3) << '\n';
    out << "fill_s: " << QString::number(fillS, 'f', 3) << '\n';
    out << "sort_decimal_s: " << QString::number(sortDecimal, 'f', 3) << '\n';
    out << "sort_text_s: " << QString::number(sortText, 'f', 3) << '\n';
    out << "sort_date_s: " << QString::number(sortDate, 'f', 3) << '\n';
    out << "summary_s: " << QString::number(summaryS, 'f', 3) << '\n';
    out << "peak_mb: " << QString::number(PeakMb(), 'f', 1) << '\n';
    out << "fill/floor: " << QString::number(fillS / floorS, 'f', 2) << '\n';
    out.flush();
    std::fprintf(stderr, "%s (checksum %llu)\n", qPrintable(summary), static_cast<unsigned long long>(checksum));
    return 0;
}
