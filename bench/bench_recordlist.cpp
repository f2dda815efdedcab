// brennix_bench [N] [database] [--reuse] [--postgresql]
// Makes a database of N receipts (default 100000) from the empty NewBrennix.nksj
// beside the program, then prints one "name: value" line per figure. With
// --reuse an existing database file is measured as it is (a million receipts
// take minutes to make; each run adds the 10 receipts of save_s). With
// --postgresql the database is moved to a server book and the list's figures
// are taken there instead (bench_server.cpp: the server, the floor of a plain
// libpq read, saves beside other desks, the notice of a save).
//   floor_s         plain forward-only read of "所有记录", each column read in its stored type
//   fill_s          RecordListModel::Load of "所有记录", rows and sums
//   sort_decimal_s  sort by 总金额 (decimal)
//   sort_text_s     sort by the address (text)
//   sort_date_s     sort by 开票日期 (yyyy-mm-dd text)
//   summary_s       RecomputeSummary and the summary text
//   export_s        CSV export of the whole list (as sorted) to a file
//   backup_s        online backup of the open database to a file, with its check
//   search_s        RecordListModel::Load of a search by part of an address over the whole date range
//   search_floor_s  plain forward-only read of the same statement
//   peak_mb         peak resident memory of the process
// and, for the list filled in the background (RecordListModel::StartFill) as the
// main window lists "所有记录":
//   first_screen_s  start of the listing to the first screenful (64 rows) in the model (worst of 3)
//   fill_bg_s       start of the listing to every row listed, batches taken by the event loop (best of 3)
//   ui_stall_max_ms the longest gap between the ticks of a 10 ms timer while it fills (worst of 3)
//   save_s          a new receipt saved, appended and summed with the list full (mean of 10)
//   save_during_fill_s  a new receipt saved and appended while the listing of the whole
//                   database fills in the background (worst of 5)
//   fill_peak_mb    peak resident memory from the start of that listing on
// and for a search as the query window starts it (part of an address over ten
// years, half the receipts; the plan asked of the database, then filled in the
// background like the list):
//   search_first_screen_s  the click to the first screenful in the model (worst of 3)
//   search_stall_max_ms    the longest gap between the ticks of a 10 ms timer while it fills (worst of 3)
//   fill_bg/floor: R
//   fill/floor: R
// and, for the daily snapshot of the closed database (a second name for the file in a
// folder of its own):
//   snapshot_s      one snapshot as the start-up's worker takes it, the digest of the book included
//   snapshot_unchanged_s  a later day's start finding the book unchanged (the digest only)
//   snapshot_start_path_s the time the start-up's call takes before the first window can open
#include "bench_server.h"

#include "app/DailySnapshot.h"
#include "app/Database.h"
#include "app/DatabaseFiles.h"
#include "app/SqliteReader.h"
#include "desk/CsvExport.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "receipt/Fees.h"
#include "search/ReceiptQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>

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

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void Generate(CDatabase& db, int n)
{
    QRandomGenerator rng(20261217);
    const QStringList buildings{U("1栋"),     U("2栋"),     U("3栋"),  U("4栋"),  U("5栋"),
                                U("东区A座"), U("西区B座"), U("南苑"), U("北苑"), U("锦绣花园")};
    QStringList addresses;
    for (int b = 0; b < buildings.size(); ++b)
        for (int floor = 1; floor <= 6; ++floor)
            for (int room = 1; room <= 5; ++room)
                addresses << buildings[b] + QString::asprintf("%d%.2d", floor, room) + U("室");
    const QStringList remarks{U(""),
                              U(""),
                              U("三月房租"),
                              U("含押金，下月退还"),
                              U("已付现金"),
                              U("微信转账"),
                              U("水表更换，读数重新计"),
                              U("2024年3月5日入住"),
                              U("欠款五十元下月补交"),
                              U("春节期间免收管理费"),
                              U("支付宝")};
    const QStringList staff{U("张三"), U("李四"), U("王五"), U("赵六"), U("陈会计")};

    SqliteBatch batch(db, QStringLiteral(
                              "insert into RECEIPT ([NO],[Rdate],[district],[waterlast],[waterthis],[waterfee],"
                              "[eleclast],[electhis],[elecfee],[housefee],[cleanfee],[TVfee],[netfee],[managefee],"
                              "[otherfee],[total_money],[Remark],[accountant],[payee],[waterprice],[elecprice],"
                              "[standby1],[standby2],[standby3],[standby4],[standby5],[Tdate],[standby6]) "
                              "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate first(2015, 1, 1);
    const int span = int(first.daysTo(QDate(2024, 12, 31)));
    auto cents = [&](int lo, int hi) { return (lo + int(rng.bounded(hi - lo + 1))) / 100.0; };
    QVariantList values;
    values.reserve(28);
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
        QString tl, tt, tf;
        const QString tp = QStringLiteral("12.50");
        double third = 0;
        if (three) {
            const double l = rng.bounded(800), t = l + cents(0, 1500);
            third = FormatMoney((t - l) * 12.5).toDouble();
            tl = QString::number(l);
            tt = FormatMoney(t);
            tf = FormatMoney(third);
        } else {
            tl = tt = tf = QStringLiteral("0.0");
        }
        const double total = wf + ef + third + rent + clean + dep + net + manage + other;
        values.clear();
        values << QString::number(i + 1).rightJustified(7, u'0')
               << QString::asprintf("%d-%.2d-%.2d %2d:%2d:%2d", d.year(), d.month(), d.day(), hh, mm, ss)
               << addresses[rng.bounded(addresses.size())];
        for (double v : {wl, wt, wf, el, et, ef, rent, clean, dep, net, manage, other, FormatMoney(total).toDouble()})
            values << FormatMoney(v).toDouble();
        values << remarks[rng.bounded(remarks.size())];
        values << staff[rng.bounded(staff.size())];
        values << staff[rng.bounded(staff.size())];
        values << wp << ep << tl << tt << tf << tp << (three ? QStringLiteral("1") : QStringLiteral("0"));
        const QDate end(d.year(), d.month(), d.daysInMonth());
        values << QString::asprintf("%d-%.2d-%.2d", end.year(), end.month(), end.day())
               << QString::number(end.day() - 1);
        batch.Run(values);
    }
    batch.Commit();
}

// The floor: every row of the statement, each column read in its stored type.
double Floor(CDatabase& db, const QString& sql, quint64& checksum, const QVariantList& params = {})
{
    QElapsedTimer t;
    t.start();
    SqliteReader r(db, sql, params);
    const int columns = r.ColumnCount();
    while (r.Next()) {
        for (int c = 0; c < columns; ++c) {
            switch (r.ColumnType(c)) {
            case SqliteReader::Integer: checksum += quint64(r.Int64(c)); break;
            case SqliteReader::Float: checksum += quint64(r.Double(c)); break;
            case SqliteReader::Text: {
                const QByteArrayView s = r.Utf8(c);
                checksum += quint64(s.size()) + (s.isEmpty() ? 0 : static_cast<unsigned char>(s[0]));
                break;
            }
            default: break;
            }
        }
    }
    return double(t.nsecsElapsed()) / 1e9;
}

// Times the listing, the sorts and the summary and prints the figures.
void Measure(CDatabase& db)
{
    const QString sql = StatementForRange(AllRecords, RangeBounds()).sql;
    quint64 checksum = 0;
    double floorS = 1e9, fillS = 1e9;
    RecordListModel model;
    for (int round = 0; round < 5; ++round) {
        floorS = std::min(floorS, Floor(db, sql, checksum));
        QElapsedTimer t;
        t.start();
        model.Load(db, sql, {}, true); // with the period column, the heavier case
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

    // The export and the backup, each into a fresh file, the best of three.
    QTemporaryDir scratch;
    double exportS = 1e9, backupS = 1e9;
    for (int round = 0; round < 3; ++round) {
        const QString csv = scratch.filePath(QStringLiteral("list-%1.csv").arg(round));
        t.start();
        const CsvExport::Result e = CsvExport::Write(model, csv, [](int, int) { return true; });
        exportS = std::min(exportS, t.nsecsElapsed() / 1e9);
        const QString copy = scratch.filePath(QStringLiteral("copy-%1.ksj").arg(round));
        t.start();
        const DatabaseFiles::Result b = DatabaseFiles::Backup(db, copy, [](int, int) { return true; });
        backupS = std::min(backupS, t.nsecsElapsed() / 1e9);
        if (!e.ok || !b.ok)
            std::fprintf(stderr, "export/backup failed: %s %s\n", qPrintable(e.error), qPrintable(b.error));
    }

    // A search by part of an address over the whole date range.
    ReceiptQueryCriteria criteria;
    criteria.address = QStringLiteral("栋");
    criteria.from = QDate(2015, 1, 1);
    criteria.to = QDate(2024, 12, 31);
    const SqlStatement search = ReceiptQuery::Build(criteria);
    double searchS = 1e9, searchFloorS = 1e9;
    RecordListModel found;
    for (int round = 0; round < 3; ++round) {
        searchFloorS = std::min(searchFloorS, Floor(db, search.sql, checksum, search.params));
        t.start();
        found.Load(db, search.sql, search.params, true);
        searchS = std::min(searchS, t.nsecsElapsed() / 1e9);
    }

    QTextStream out(stdout);
    out << "receipts: " << model.rowCount() << '\n';
    out << "floor_s: " << QString::number(floorS, 'f', 3) << '\n';
    out << "fill_s: " << QString::number(fillS, 'f', 3) << '\n';
    out << "sort_decimal_s: " << QString::number(sortDecimal, 'f', 3) << '\n';
    out << "sort_text_s: " << QString::number(sortText, 'f', 3) << '\n';
    out << "sort_date_s: " << QString::number(sortDate, 'f', 3) << '\n';
    out << "summary_s: " << QString::number(summaryS, 'f', 3) << '\n';
    out << "export_s: " << QString::number(exportS, 'f', 3) << '\n';
    out << "backup_s: " << QString::number(backupS, 'f', 3) << '\n';
    out << "search_rows: " << found.rowCount() << '\n';
    out << "search_s: " << QString::number(searchS, 'f', 3) << '\n';
    out << "search_floor_s: " << QString::number(searchFloorS, 'f', 3) << '\n';
    out << "peak_mb: " << QString::number(PeakMb(), 'f', 1) << '\n';
    out << "fill/floor: " << QString::number(fillS / floorS, 'f', 2) << '\n';
    out.flush();
    std::fprintf(stderr, "%s (checksum %llu)\n", qPrintable(summary), static_cast<unsigned long long>(checksum));
}

// The list as the main window fills it: the first screen at once, the rest
// in the background, the event loop ticking every 10 ms meanwhile.
void MeasureBackgroundFill(CDatabase& db)
{
    const QString sql = StatementForRange(AllRecords, RangeBounds()).sql;
    quint64 checksum = 0;
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs")); // peak memory from here on
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
    }
    // Three listings, each beside a plain read just before it: the fill and
    // the floor as the best of three (as fill_s and floor_s), the first
    // screen and the stall as the worst.
    double floorS = 1e9, fillS = 1e9, firstScreenS = 0;
    qint64 stallNs = 0;
    RecordListModel model;
    for (int round = 0; round < 3; ++round) {
        floorS = std::min(floorS, Floor(db, sql, checksum));
        QEventLoop loop;
        QObject::connect(&model, &RecordListModel::fillFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock, tick;
        clock.start();
        model.StartFill(db, sql, {}, true, QDate::currentDate(), 64);
        firstScreenS = std::max(firstScreenS, clock.nsecsElapsed() / 1e9);
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        tick.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            stallNs = std::max(stallNs, tick.nsecsElapsed());
            tick.start();
        });
        timer.start(10);
        if (model.IsFilling())
            loop.exec();
        fillS = std::min(fillS, clock.nsecsElapsed() / 1e9);
        stallNs = std::max(stallNs, tick.nsecsElapsed());
    }

    QElapsedTimer clock;
    const int saves = 10;
    clock.start();
    for (int i = 0; i < saves; ++i) {
        ReceiptForm f;
        f.number = DeskStore::NextReceiptNumber(db);
        f.issueDate = QDateTime::currentDateTime();
        f.address = QStringLiteral("1栋101室");
        f.rent = QStringLiteral("800");
        RecomputeTotal(f);
        DeskStore::InsertReceipt(db, f);
        model.AppendRow(f);
        (void)model.SummaryText(QStringLiteral("热水费(吨)"));
    }
    const double saveS = clock.nsecsElapsed() / 1e9 / saves;

    // A save made while the listing fills in the background: the receipt saved
    // and appended right after the listing started, the worker reading (worst of 5).
    double saveDuringFillS = 0;
    QString saveDuringFillError;
    for (int round = 0; round < 5 && saveDuringFillError.isEmpty(); ++round) {
        model.StartFill(db, sql, {}, true, QDate::currentDate(), 64);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 20) // the worker well into the listing
            QCoreApplication::processEvents();
        if (!model.IsFilling() && round == 0)
            std::fprintf(stderr, "save_during_fill_s: the listing ended before the save\n");
        clock.start();
        try {
            ReceiptForm f;
            f.number = DeskStore::NextReceiptNumber(db);
            f.issueDate = QDateTime::currentDateTime();
            f.address = QStringLiteral("1栋102室");
            f.rent = QStringLiteral("900");
            RecomputeTotal(f);
            DeskStore::InsertReceipt(db, f);
            model.AppendRow(f);
        } catch (const DbError& e) {
            saveDuringFillError = e.text();
        }
        saveDuringFillS = std::max(saveDuringFillS, clock.nsecsElapsed() / 1e9);
        model.WaitForFill();
    }

    QTextStream out(stdout);
    out << "first_screen_s: " << QString::number(firstScreenS, 'f', 3) << '\n';
    out << "fill_bg_s: " << QString::number(fillS, 'f', 3) << '\n';
    out << "ui_stall_max_ms: " << QString::number(stallNs / 1e6, 'f', 1) << '\n';
    out << "save_s: " << QString::number(saveS, 'f', 4) << '\n';
    out << "save_during_fill_s: " << QString::number(saveDuringFillS, 'f', 4);
    if (!saveDuringFillError.isEmpty())
        out << " (failed: " << saveDuringFillError << ')';
    out << '\n';
    out << "fill_peak_mb: " << QString::number(PeakMb(), 'f', 1) << '\n';
    out << "fill_bg/floor: " << QString::number(fillS / floorS, 'f', 2) << '\n';
    out.flush();
}
// A search as the query window makes and the main window lists it.
void MeasureSearchFill(CDatabase& db)
{
    ReceiptQueryCriteria criteria;
    criteria.address = QStringLiteral("栋");
    criteria.from = QDate(2015, 1, 1);
    criteria.to = QDate(2024, 12, 31);
    double firstScreenS = 0;
    qint64 stallNs = 0;
    int rows = 0;
    RecordListModel model;
    for (int round = 0; round < 3; ++round) {
        QEventLoop loop;
        QObject::connect(&model, &RecordListModel::fillFinished, &loop, &QEventLoop::quit);
        QElapsedTimer clock, tick;
        clock.start();
        const SqlStatement search = ReceiptQuery::Build(db, criteria);
        model.StartFill(db, search.sql, search.params, true, QDate::currentDate(), 64);
        firstScreenS = std::max(firstScreenS, clock.nsecsElapsed() / 1e9);
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        tick.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            stallNs = std::max(stallNs, tick.nsecsElapsed());
            tick.start();
        });
        timer.start(10);
        if (model.IsFilling())
            loop.exec();
        stallNs = std::max(stallNs, tick.nsecsElapsed());
        rows = model.rowCount();
    }
    QTextStream out(stdout);
    out << "search_fill_rows: " << rows << '\n';
    out << "search_first_screen_s: " << QString::number(firstScreenS, 'f', 3) << '\n';
    out << "search_stall_max_ms: " << QString::number(stallNs / 1e6, 'f', 1) << '\n';
    out.flush();
}

void MeasureSnapshot(const QString& path)
{
    QTemporaryDir folder;
    const QString book = folder.filePath(QStringLiteral("Brennix.ksj"));
    std::error_code ec;
    std::filesystem::create_hard_link(QFile::encodeName(path).toStdString(), QFile::encodeName(book).toStdString(), ec);
    if (ec && !QFile::copy(path, book)) {
        std::fprintf(stderr, "snapshot: cannot place the database in %s\n", qPrintable(folder.path()));
        return;
    }
    const QDate day(2026, 12, 17);
    QElapsedTimer t;
    t.start();
    const DailySnapshot::Result made = DailySnapshot::TakeIfDue(book, day);
    const double snapshotS = t.nsecsElapsed() / 1e9;
    t.start();
    const DailySnapshot::Result unchanged = DailySnapshot::TakeIfDue(book, day.addDays(1));
    const double unchangedS = t.nsecsElapsed() / 1e9;
    t.start();
    std::unique_ptr<DailySnapshot::Runner> runner = DailySnapshot::RunAtStartup(book);
    const double startPathS = t.nsecsElapsed() / 1e9;
    runner->Stop();

    QTextStream out(stdout);
    out << "snapshot_s: " << QString::number(snapshotS, 'f', 3);
    if (made.state != DailySnapshot::Result::Made)
        out << " (not made: " << made.error << ')';
    out << '\n';
    out << "snapshot_unchanged_s: " << QString::number(unchangedS, 'f', 3);
    if (unchanged.state != DailySnapshot::Result::Unchanged)
        out << " (not found unchanged)";
    out << '\n';
    out << "snapshot_start_path_s: " << QString::number(startPathS, 'f', 4) << '\n';
    out.flush();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool reuse = args.removeAll(QStringLiteral("--reuse")) > 0;
    const bool server = args.removeAll(QStringLiteral("--postgresql")) > 0;
    const int n = args.size() > 1 ? args[1].toInt() : 100000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: brennix_bench [N] [database] [--reuse] [--postgresql]\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString path = args.size() > 2 ? args[2] : tmp.filePath(QStringLiteral("bench.ksj"));
    const bool generate = !(reuse && QFile::exists(path));
    if (generate)
        QFile::remove(path);
    if (generate && !QFile::copy(QDir(app.applicationDirPath()).filePath(QStringLiteral("NewBrennix.nksj")), path)) {
        std::fprintf(stderr, "NewBrennix.nksj is missing beside the program\n");
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    CDatabase db;
    if (!db.OpenFile(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(CannotOpenDatabaseText()));
        return 1;
    }
    try {
        if (generate) {
            QElapsedTimer t;
            t.start();
            Generate(db, n);
            std::printf("generate_s: %.3f\n", double(t.nsecsElapsed()) / 1e9);
            std::fflush(stdout);
        }
        if (server) {
            db.Close();
            return MeasureServerBook(path);
        }
        Measure(db);
        MeasureBackgroundFill(db);
        MeasureSearchFill(db);
        db.Close();
        MeasureSnapshot(path);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    return 0;
}
