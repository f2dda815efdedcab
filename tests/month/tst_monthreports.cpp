// The arrears window and the year's report, driven offscreen on a real book
// file: the lists they show, the chart's bars, their CSV files and their A4
// pages, printed through the cups-pdf queue "ReceiptPDF"
// (scripts/setup-test-printer.sh) and read back with pdftotext.
#include "app/AppState.h"
#include "app/Database.h"
#include "controls/CSortListCtrl.h"
#include "month/MonthReports.h"
#include "month/ui/ArrearsDlgControls.h"
#include "month/ui/CArrearsDlg.h"
#include "month/ui/CYearReportDlg.h"
#include "month/ui/ReportPrint.h"
#include "month/ui/YearReportDlgControls.h"
#include "receipt/Fees.h"
#include "search/TenantStore.h"
#include "tests/print/CupsPdfOutput.h"
#include "tests/print/PrintTestData.h"
#include "tests/support/TestSupport.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Receipt numbers for every fill helper in this file. The counter is never reset, so numbers keep
// rising across tests; each test has its own folder, so they never collide.
int g_numbers = 0;

void AddRoom(ProgramFolder& pf, const QString& address)
{
    pf.exec(u"insert into addr_items (items) values (?)"_s, {address});
}

// A receipt with a charge period ending periodEnd (none when empty).
void AddReceipt(ProgramFolder& pf, const QString& address, const QString& issued, const QString& periodEnd,
                const QString& total, const QString& rent = u"0"_s)
{
    // The number is zero-padded to seven digits and the time 10:00:00 is added. standby6 is "30"
    // whenever a period end is given, whatever its month.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, total_money, housefee, Tdate, standby6)"
            " values (?, ?, ?, ?, ?, ?, ?)"_s,
            {u"%1"_s.arg(++g_numbers, 7, 10, QLatin1Char('0')), issued + u" 10:00:00"_s, address, total, rent,
             periodEnd, periodEnd.isEmpty() ? u"0"_s : u"30"_s});
}

// A receipt of the year's report: each fee column as given.
struct Fees {
    // The fees in insert order: rent to housefee, water to waterfee, elec to elecfee, hot to
    // standby3, then clean, TV, net, manage, other and the total.
    QString rent, water, elec, hot, clean, tv, net, manage, other, total;
};
// issued is written as given, with its time, so a receipt can sit at the last second of a month.
void AddFeeReceipt(ProgramFolder& pf, const QString& address, const QString& issued, const Fees& f)
{
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, housefee, waterfee, elecfee, standby3, cleanfee, TVfee,"
            " netfee, managefee, otherfee, total_money) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {u"%1"_s.arg(++g_numbers, 7, 10, QLatin1Char('0')), issued, address, f.rent, f.water, f.elec, f.hot,
             f.clean, f.tv, f.net, f.manage, f.other, f.total});
}

void AddTenant(CDatabase& db, const QString& name, const QString& tel, const QString& address, const QDate& from,
               const QDate& to, double rent)
{
    Tenant t;
    t.name = name;
    t.tel = tel;
    t.address = address;
    t.rent = rent;
    t.dateFrom = from;
    t.dateTo = to;
    TenantStore::Add(db, t);
}

// Four rooms over the autumn of 2026: A paid October only; B paid every month;
// C has no tenant record and paid August, so it counts as lived in for the two
// months after; D moved in on the 20th of November.
void FillAutumn(ProgramFolder& pf, CDatabase& db)
{
    for (const QString& room : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        AddRoom(pf, room);
    AddTenant(db, u"甲"_s, u"13800000001"_s, u"A"_s, QDate(2026, 1, 1), QDate(2027, 12, 31), 1500.5);
    AddTenant(db, u"乙"_s, u"13800000002"_s, u"B"_s, QDate(2026, 1, 1), QDate(2027, 12, 31), 1500);
    AddTenant(db, u"丁"_s, u"13800000004"_s, u"D"_s, QDate(2026, 11, 20), QDate(2027, 11, 19), 800);
    AddReceipt(pf, u"A"_s, u"2026-10-01"_s, u"2026-10-31"_s, u"1500.50"_s, u"1500.50"_s);
    for (const QString& end : {u"2026-10-31"_s, u"2026-11-30"_s, u"2026-12-31"_s})
        AddReceipt(pf, u"B"_s, end, end, u"1500"_s, u"1500"_s);
    // C's only record. With no tenant, its monthly rent in the arrears list is expected to be this
    // receipt's 900.
    AddReceipt(pf, u"C"_s, u"2026-08-01"_s, u"2026-08-31"_s, u"900"_s, u"900"_s);
}

// One room whose texts a spreadsheet would misread: a comma in the address, a
// name and a phone that look like formulas; a refund in March.
void FillAwkwardRoom(ProgramFolder& pf, CDatabase& db)
{
    AddRoom(pf, u"1,101"_s);
    // The name starts with "=" and the phone with "+"; the CSV expects both written with a leading
    // apostrophe.
    AddTenant(db, u"=张"_s, u"+8613800000000"_s, u"1,101"_s, QDate(2026, 1, 1), QDate(2027, 12, 31), 1200.5);
    // In the year report, clean 4 and other 6 land together in the other-fees column as 10.00, and
    // the empty hot-water fee reads as 0.00.
    AddFeeReceipt(pf, u"1,101"_s, u"2026-10-05 09:00:00"_s,
                  {u"1200.50"_s, u"30.25"_s, u"0"_s, u""_s, u"4"_s, u"0"_s, u"0"_s, u"0"_s, u"6"_s, u"1240.75"_s});
    // A refund at the last second of March must count in March, giving a -5.00 row.
    AddFeeReceipt(pf, u"1,101"_s, u"2026-03-31 23:59:59"_s,
                  {u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"-5"_s, u"-5.00"_s});
}

template <class T>
T* Find(QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

// The text of every cell of the arrears list, row by row; empty when the list is not found.
QList<QStringList> ListRows(QWidget* dlg)
{
    auto* view = Find<QTableView>(dlg, ArrearsDlgControls::IdList);
    QList<QStringList> rows;
    if (!view)
        return rows;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->index(r, c).data().toString();
        rows << texts;
    }
    return rows;
}

// True only when the program finishes within 60 s, exits normally and returns 0. Only then is out
// filled.
bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// A text without its blanks: pdftotext drops those between Chinese and digits.
QString Unspaced(QString text)
{
    text.remove(QRegularExpression(u"\\s"_s));
    return text;
}

// The text of a page of a PDF (of all pages for 0), without blanks.
QString PdfText(const QString& pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    QByteArray out;
    if (!Run(u"pdftotext"_s, args << pdf << u"-"_s, &out))
        return QString();
    return Unspaced(QString::fromUtf8(out));
}

// A4 is 595.28 × 841.89 points, so a size of 595 by 841 or 842 counts as A4. It gives -1 when
// pdfinfo fails and 0 when it prints no "Pages:" line; a4 must not be null.
int PdfPages(const QString& pdf, bool* a4)
{
    QByteArray out;
    if (!Run(u"pdfinfo"_s, {pdf}, &out))
        return -1;
    const QString info = QString::fromUtf8(out);
    *a4 = info.contains(QRegularExpression(u"Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"_s));
    return QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info).captured(1).toInt();
}

// cups-pdf names a job's file after its title, each byte outside ASCII
// written as "_" and three octal digits, a blank as "_", and cuts the name
// short. The start of a title so written tells this test's job from other
// programs' jobs on the same queue.
QString CupsPdfNameOf(const QString& title)
{
    // Works byte by byte on the UTF-8 form: a byte of 230 becomes "_346" (230 in octal), a blank
    // becomes "_", and other ASCII stays as it is.
    QString name;
    for (const char b : title.toUtf8()) {
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 128)
            name += u"_%1"_s.arg(byte, 3, 8, QLatin1Char('0'));
        else
            name += byte == ' ' ? QChar(u'_') : QChar(QLatin1Char(b));
    }
    return name;
}

// The new PDF whose name holds marker, once whole: it no longer grows and
// pdfinfo reads it (bounded wait).
QString WaitForOwnJob(const QString& dir, const QMap<QString, QDateTime>& before, const QString& marker)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 90000) {
        for (const auto& [path, time] : PdfFiles(dir).asKeyValueRange()) {
            // before.value gives a null QDateTime for a path it lacks, which never equals a real
            // time, so new files pass.
            if (before.value(path) == time || !QFileInfo(path).fileName().contains(marker))
                continue;
            const qint64 size = QFileInfo(path).size();
            QTest::qWait(300);
            if (QFileInfo(path).size() == size && Run(u"pdfinfo"_s, {path}))
                return path;
        }
        QTest::qWait(200);
    }
    return QString();
}

} // namespace

class TestMonthReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void arrearsWindowLists_data();
    void arrearsWindowLists();
    void yearWindowShowsTheReceiptsSums();
    void csvFiles_data();
    void csvFiles();
    void csvOnFullDiskKeepsTheOlderFile();
    void longListRunsOverPages();
    void yearPageHoldsChartAndTable();
    void printsThroughTheSpooler_data();
    void printsThroughTheSpooler();
    void screenshots();
};

void TestMonthReports::init()
{
    // Each test starts from the state set for print tests.
    SetPrintTestState();
}

void TestMonthReports::arrearsWindowLists_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("total");
    using L = QList<QStringList>;
    // October to December. A paid October only, so it owes 2 × 1500.50 = 3001.00. C paid August,
    // so it is lived in for September and October, and only October falls in the window. D moved
    // in on 20 November and owes 2 × 800. B paid every month. Total: 3001 + 900 + 1600 = 5501.00.
    QTest::newRow("three months to December")
        << 3 << QDate(2026, 12, 1)
        << L{{u"A"_s, u"甲"_s, u"13800000001"_s, u"2026年11月、2026年12月"_s, u"1500.50"_s, u"3001.00"_s},
             {u"C"_s, u""_s, u""_s, u"2026年10月"_s, u"900.00"_s, u"900.00"_s},
             {u"D"_s, u"丁"_s, u"13800000004"_s, u"2026年11月、2026年12月"_s, u"800.00"_s, u"1600.00"_s}}
        << u"合计：3 间，欠款 ￥5501.00"_s;
    // December only: C's two months after August end in October, so only A and D owe, 1500.50 +
    // 800 = 2300.50.
    QTest::newRow("one month") << 1 << QDate(2026, 12, 1)
                               << L{{u"A"_s, u"甲"_s, u"13800000001"_s, u"2026年12月"_s, u"1500.50"_s, u"1500.50"_s},
                                    {u"D"_s, u"丁"_s, u"13800000004"_s, u"2026年12月"_s, u"800.00"_s, u"800.00"_s}}
                               << u"合计：2 间，欠款 ￥2300.50"_s;
    // October and November: A paid October, so it owes only November; C owes October and D owes
    // November, 1500.50 + 900 + 800 = 3200.50.
    QTest::newRow("two months to November")
        << 2 << QDate(2026, 11, 1)
        << L{{u"A"_s, u"甲"_s, u"13800000001"_s, u"2026年11月"_s, u"1500.50"_s, u"1500.50"_s},
             {u"C"_s, u""_s, u""_s, u"2026年10月"_s, u"900.00"_s, u"900.00"_s},
             {u"D"_s, u"丁"_s, u"13800000004"_s, u"2026年11月"_s, u"800.00"_s, u"800.00"_s}}
        << u"合计：3 间，欠款 ￥3200.50"_s;
    // October alone: A and B paid and D had not moved in, so only C owes.
    QTest::newRow("all paid in October") << 1 << QDate(2026, 10, 1)
                                         << L{{u"C"_s, u""_s, u""_s, u"2026年10月"_s, u"900.00"_s, u"900.00"_s}}
                                         << u"合计：1 间，欠款 ￥900.00"_s;
}

// The window opens on the board's month and three months; changing either lists again.
void TestMonthReports::arrearsWindowLists()
{
    QFETCH(int, months);
    QFETCH(QDate, last);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, total);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    FillAutumn(pf, db);
    RecordingPrompt prompt;

    // The defaults are checked before the row's values are set: three months ending at the given
    // month.
    CArrearsDlg dlg(db, {2026, 12}, QDate(2026, 12, 15));
    QCOMPARE(Find<QSpinBox>(&dlg, ArrearsDlgControls::IdMonths)->value(), 3);
    QCOMPARE(Find<QDateEdit>(&dlg, ArrearsDlgControls::IdLastMonth)->date(), QDate(2026, 12, 1));
    Find<QSpinBox>(&dlg, ArrearsDlgControls::IdMonths)->setValue(months);
    Find<QDateEdit>(&dlg, ArrearsDlgControls::IdLastMonth)->setDate(last);
    dlg.WaitForLoad(); // read off the window's thread

    QCOMPARE(ListRows(&dlg), rows);
    QCOMPARE(dlg.table().rows, rows);
    QCOMPARE(Find<QLabel>(&dlg, ArrearsDlgControls::IdTotal)->text(), total);
    const auto* model = Find<QTableView>(&dlg, ArrearsDlgControls::IdList)->model();
    QStringList header;
    for (int c = 0; c < model->columnCount(); ++c)
        header << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(header, (QStringList{u"房间"_s, u"租户"_s, u"电话"_s, u"欠费月份"_s, u"月租金"_s, u"欠款"_s}));

    // A click on "欠款" sorts the rooms by the amount owed.
    Find<CSortListCtrl>(&dlg, ArrearsDlgControls::IdList)->OnColumnClick(5);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QStringList& a, const QStringList& b) { return a[5].toDouble() < b[5].toDouble(); });
    QCOMPARE(ListRows(&dlg), rows);
    QCOMPARE(dlg.table().rows, rows); // printed and exported as shown
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

// The table and the chart's stacked bars are the sums of the year's receipts,
// to the cent; another year's receipts never count.
void TestMonthReports::yearWindowShowsTheReceiptsSums()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    // A fixed seed makes the 300 receipts the same on every run.
    QRandomGenerator random(1226);
    // Per month of 2026: receipts, then rent, water, electricity, hot water, other, total.
    qint64 sums[12][7] = {};
    const auto text = [](qint64 cents) { return FormatCents(cents); };
    for (int i = 0; i < 300; ++i) {
        // Years 2025 to 2027, so receipts of other years are mixed in and must not count.
        const int year = 2025 + random.bounded(3);
        const int month = 1 + random.bounded(12);
        qint64 fee[9];
        // Each fee is 0 to 149999 cents, the upper bound of bounded being exclusive.
        for (qint64& f : fee)
            f = random.bounded(0, 150000);
        // The last fee may drop to -200.00, so the other-fees column can go negative.
        fee[8] -= 20000; // now and then a refund
        qint64 total = 0;
        for (qint64 f : fee)
            total += f;
        // Days 1 to 28 exist in every month; the amounts are written as text with FormatCents.
        AddFeeReceipt(pf, u"A"_s,
                      u"%1-%2-%3 12:00:00"_s.arg(year)
                          .arg(month, 2, 10, QLatin1Char('0'))
                          .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0')),
                      {text(fee[0]), text(fee[1]), text(fee[2]), text(fee[3]), text(fee[4]), text(fee[5]), text(fee[6]),
                       text(fee[7]), text(fee[8]), text(total)});
        if (year != 2026)
            continue;
        qint64* s = sums[month - 1];
        s[0] += 1;
        for (int k = 0; k < 4; ++k)
            s[1 + k] += fee[k];
        // Clean, TV, net, manage and other are all summed into the one other-fees column.
        s[5] += fee[4] + fee[5] + fee[6] + fee[7] + fee[8];
        s[6] += total;
    }
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    RecordingPrompt prompt;
    // The dialog opens on 2025 and the spin box switches it to 2026, so the figures come from a
    // reload.
    CYearReportDlg dlg(db, 2025);
    Find<QSpinBox>(&dlg, YearReportDlgControls::IdYear)->setValue(2026);
    dlg.WaitForLoad(); // read off the window's thread

    auto* table = Find<QTableWidget>(&dlg, YearReportDlgControls::IdTable);
    QVERIFY(table);
    // Twelve months plus the total row.
    QCOMPARE(table->rowCount(), 13);
    qint64 year[7] = {};
    for (int m = 0; m < 12; ++m) {
        QCOMPARE(table->item(m, 0)->text(), u"%1月"_s.arg(m + 1));
        QCOMPARE(table->item(m, 1)->text(), QString::number(sums[m][0]));
        for (int k = 1; k < 7; ++k) {
            QCOMPARE(table->item(m, k + 1)->text(), FormatCents(sums[m][k]));
            year[k] += sums[m][k];
        }
        year[0] += sums[m][0];
    }
    QCOMPARE(table->item(12, 0)->text(), u"合计"_s);
    QCOMPARE(table->item(12, 1)->text(), QString::number(year[0]));
    for (int k = 1; k < 7; ++k)
        QCOMPARE(table->item(12, k + 1)->text(), FormatCents(year[k]));

    QChart* chart = Find<QChartView>(&dlg, YearReportDlgControls::IdChart)->chart();
    QCOMPARE(chart->series().size(), 1);
    auto* series = qobject_cast<QStackedBarSeries*>(chart->series().first());
    QVERIFY(series);
    const QList<QBarSet*> sets = series->barSets();
    QStringList names;
    for (const QBarSet* set : sets)
        names << set->label();
    QCOMPARE(names, (QStringList{u"房租"_s, u"水费"_s, u"电费"_s, u"热水费"_s, u"其他费用"_s}));
    for (int k = 0; k < sets.size(); ++k) {
        QCOMPARE(sets[k]->count(), 12);
        for (int m = 0; m < 12; ++m)
            QCOMPARE(qRound64(sets[k]->at(m) * 100), sums[m][k + 1]);
    }
    auto* months = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(months);
    QCOMPARE(months->categories().first(), u"1月"_s);
    QCOMPARE(months->categories().last(), u"12月"_s);
    QVERIFY(chart->legend()->isVisible());
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

void TestMonthReports::csvFiles_data()
{
    QTest::addColumn<bool>("year");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("bytes");

    // The UTF-8 byte-order mark that starts both files.
    const QByteArray bom("\xEF\xBB\xBF");
    // The address with a comma is quoted, the name and phone get a leading apostrophe, and two
    // months at 1200.50 owe 2401.00. Lines end in CRLF.
    QTest::newRow("arrears") << false << u"导出欠费清单"_s
                             << bom + u"房间,租户,电话,欠费月份,月租金,欠款\r\n"
                                      "\"1,101\",'=张,'+8613800000000,2026年11月、2026年12月,1200.50,2401.00\r\n"
                                      "合计,1 间,,,,2401.00\r\n"_s.toUtf8();
    QString year = u"月份,收据数,房租,水费,电费,热水费,其他费用,合计\r\n"_s;
    for (int m = 1; m <= 12; ++m) {
        if (m == 3)
            year += u"3月,1,0.00,0.00,0.00,0.00,-5.00,-5.00\r\n"_s;
        else if (m == 10)
            year += u"10月,1,1200.50,30.25,0.00,0.00,10.00,1240.75\r\n"_s;
        else
            year += u"%1月,0,0.00,0.00,0.00,0.00,0.00,0.00\r\n"_s.arg(m);
    }
    // Two receipts: other fees 10.00 - 5.00 = 5.00, and total 1240.75 - 5.00 = 1235.75.
    year += u"合计,2,1200.50,30.25,0.00,0.00,5.00,1235.75\r\n"_s;
    QTest::newRow("year") << true << u"导出年度报表"_s << bom + year.toUtf8();
}

// The files as a spreadsheet reads them: the byte-order mark, the headings,
// formulas kept as text, negative amounts kept as numbers.
void TestMonthReports::csvFiles()
{
    QFETCH(bool, year);
    QFETCH(QString, caption);
    QFETCH(QByteArray, bytes);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    FillAwkwardRoom(pf, db);
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    const QString path = pf.file(u"out.csv"_s);
    // The recorded dialogs answer the next save dialog with this path.
    dialogs.nextSave = path;

    std::unique_ptr<QDialog> dlg;
    if (year)
        dlg = std::make_unique<CYearReportDlg>(db, 2026);
    else
        dlg = std::make_unique<CArrearsDlg>(db, Month::YearMonth{2026, 12}, QDate(2026, 12, 15));
    if (!year)
        Find<QSpinBox>(dlg.get(), ArrearsDlgControls::IdMonths)->setValue(2);
    const int exportId = year ? int(YearReportDlgControls::IdExportButton) : int(ArrearsDlgControls::IdExportButton);
    Find<QPushButton>(dlg.get(), exportId)->click();

    QCOMPARE(dialogs.shown, 1);
    QCOMPARE(dialogs.lastCaption, caption);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(prompt.texts(), QStringList{MonthReports::SavedText(path)});
    // Hidden files are listed too, so any leftover file whose name matches *.csv* besides out.csv
    // fails the test.
    QCOMPARE(QDir(pf.path()).entryList({u"*.csv*"_s}, QDir::Files | QDir::Hidden), QStringList{u"out.csv"_s});

    // Cancelling the save dialog writes nothing.
    QVERIFY(QFile::remove(path));
    // An empty nextSave stands for the user cancelling the dialog.
    dialogs.nextSave.clear();
    prompt.clear();
    Find<QPushButton>(dlg.get(), exportId)->click();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(prompt.records.isEmpty());
}

// A full disk is a failure, told as such, and the older file of that name stays.
void TestMonthReports::csvOnFullDiskKeepsTheOlderFile()
{
    SmallFileSystem fs(256);
    if (!fs.ok())
        QSKIP("a small file system cannot be mounted here (mount needs root)");
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    FillAwkwardRoom(pf, db);
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    const QString path = fs.path() + u"/year.csv"_s;
    {
        // The older file is written before the disk is filled, so the export must replace it or
        // leave it whole.
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older\r\n");
    }
    // The listing below expects a file named filler beside year.csv, and nothing else, after the
    // failed export.
    QVERIFY(fs.LeaveFree(0));
    dialogs.nextSave = path;
    CYearReportDlg dlg(db, 2026);
    Find<QPushButton>(&dlg, YearReportDlgControls::IdExportButton)->click();

    // Exactly one prompt, with the failure caption, and the older file's bytes unchanged.
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].caption, u"导出失败"_s);
    QVERIFY2(prompt.lastText().startsWith(u"无法写入文件"_s), qPrintable(prompt.lastText()));
    QFile older(path);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older\r\n"));
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"year.csv"_s}));
}

// A list longer than a page goes on over pages with the headings again; the
// total closes the last page, and every page says which it is.
void TestMonthReports::longListRunsOverPages()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdftotext or pdfinfo (poppler-utils) is not installed");
    QList<Month::Arrear> arrears;
    for (int i = 1; i <= 70; ++i) {
        Month::Arrear a;
        a.address = u"幸福路3号%1室"_s.arg(100 + i);
        a.tenant = u"租户%1"_s.arg(i);
        a.phone = u"1380000%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        a.monthsDue = {{2026, 12}};
        // Each room owes one month at 100000 + i cents, so room 1 owes 1000.01.
        a.rentCents = 100000 + i;
        a.owedCents = a.rentCents;
        arrears << a;
    }
    const MonthReports::Table table = MonthReports::ArrearsTable(arrears, {2026, 12}, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ReportPrint::ConfigureA4(printer);
    // The page count is worked out before drawing, and the PDF must have exactly that many pages.
    const int pages = ReportPrint::PageCount(printer, table, false);
    QVERIFY(pages >= 2);
    QVERIFY(ReportPrint::DrawReport(printer, table, {}, QDate(2026, 12, 18)));

    bool a4 = false;
    QCOMPARE(PdfPages(pdf, &a4), pages);
    QVERIFY(a4);
    for (int p = 1; p <= pages; ++p) {
        const QString text = PdfText(pdf, p);
        QVERIFY2(text.contains(u"欠费月份"_s), qPrintable(text));
        QVERIFY2(text.contains(u"第%1页/共%2页"_s.arg(p).arg(pages)), qPrintable(text));
        QVERIFY2(text.contains(u"打印日期：2026-12-18"_s), qPrintable(text));
        // The title is printed only on the first page and the total only on the last.
        QCOMPARE(text.contains(u"欠费清单"_s), p == 1);
        QCOMPARE(text.contains(u"合计"_s), p == pages);
    }
    const QString all = PdfText(pdf);
    for (const Month::Arrear& a : arrears)
        QVERIFY2(all.contains(a.address + a.tenant + a.phone), qPrintable(a.address));
    // 70 × 1000.00 plus (1 + … + 70) = 2485 cents comes to 70024.85.
    QVERIFY2(all.contains(u"合计70间"_s) && all.contains(u"70024.85"_s), qPrintable(all.right(200)));
}

// The year on one A4 page: heading, the chart drawn (its legend and months
// come out as text, not as a picture) and the table with its total.
void TestMonthReports::yearPageHoldsChartAndTable()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdftotext or pdfinfo (poppler-utils) is not installed");
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    FillAwkwardRoom(pf, db);
    RecordingPrompt prompt;
    CYearReportDlg dlg(db, 2026);
    dlg.WaitForLoad();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"year.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ReportPrint::ConfigureA4(printer);
    // The chart is passed as a picture beside the table, so its axis and legend text must come out
    // in the PDF.
    QVERIFY(ReportPrint::DrawReport(printer, dlg.table(), dlg.chartPicture(), QDate(2026, 12, 18)));

    bool a4 = false;
    QCOMPARE(PdfPages(pdf, &a4), 1);
    QVERIFY(a4);
    const QString text = PdfText(pdf);
    // The category axis reads "1月2月3月…", the table's months are followed by their figures.
    for (const QString& t :
         {u"2026年度报表"_s, u"1月2月3月4月5月"_s, u"元"_s, u"10月11200.5030.250.000.0010.001240.75"_s,
          u"3月10.000.000.000.00-5.00-5.00"_s, u"合计21200.5030.250.000.005.001235.75"_s, u"第1页/共1页"_s})
        QVERIFY2(text.contains(t), qPrintable(t + u" not in: "_s + text));
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

void TestMonthReports::printsThroughTheSpooler_data()
{
    QTest::addColumn<bool>("year");
    QTest::newRow("arrears") << false;
    QTest::newRow("year") << true;
}

// The print button sends an A4 job to the chosen printer.
void TestMonthReports::printsThroughTheSpooler()
{
    QFETCH(bool, year);
    if (QPrinterInfo::printerInfo(CupsPdfQueue()).isNull())
        SKIP_OR_FAIL_IF_MISSING(
            u"No CUPS queue \"ReceiptPDF\" is reachable (scripts/setup-test-printer.sh sets it up as root)"_s);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        SKIP_OR_FAIL_IF_MISSING(u"pdftotext or pdfinfo (poppler-utils) is not installed"_s);
    const QString outDir = CupsPdfOutDir();
    QDir().mkpath(outDir);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    // The state is set again here, and then the printer name is pointed at the PDF queue.
    SetPrintTestState();
    g_printerName = CupsPdfQueue();
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    FillAwkwardRoom(pf, db);
    RecordingPrompt prompt;

    std::unique_ptr<QDialog> dlg;
    if (year)
        dlg = std::make_unique<CYearReportDlg>(db, 2026);
    else
        dlg = std::make_unique<CArrearsDlg>(db, Month::YearMonth{2026, 12}, QDate(2026, 12, 15));
    if (!year)
        Find<QSpinBox>(dlg.get(), ArrearsDlgControls::IdMonths)->setValue(2);
    // The PDF listing taken before the click, so that only this job's file is found.
    const auto before = PdfFiles(outDir);
    Find<QPushButton>(dlg.get(),
                      year ? int(YearReportDlgControls::IdPrintButton) : int(ArrearsDlgControls::IdPrintButton))
        ->click();
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
    const QString title = year ? u"2026年度"_s : u"欠费清单"_s;
    // cups-pdf cuts long names, so only the first 24 characters of the written title, after an
    // underscore, serve as the marker.
    const QString pdf = WaitForOwnJob(outDir, before, u"_"_s + CupsPdfNameOf(title).left(24));
    QVERIFY2(!pdf.isEmpty(), "no PDF from the spooler");
    bool a4 = false;
    const int pages = PdfPages(pdf, &a4);
    // The file is removed before the checks, so a failing QCOMPARE, which returns at once, still
    // leaves no job behind.
    QFile::remove(pdf);
    QCOMPARE(pages, 1);
    QVERIFY2(a4, "not on A4");
}

// BRENNIX_SCREENSHOTS=<folder> saves both windows with a year of a small
// building (docs/arrears.png, docs/year-report.png).
void TestMonthReports::screenshots()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    RecordingPrompt prompt;
    const QStringList names{u"王建国"_s, u"李秀英"_s, u"张伟"_s, u"刘洋"_s, u"陈静"_s, u"杨磊"_s,
                            u"赵敏"_s,   u"黄强"_s,   u"周丽"_s, u"吴军"_s, u"徐芳"_s, u"孙涛"_s};
    QRandomGenerator random(7);
    for (int i = 0; i < 12; ++i) {
        // Rooms 101 to 104, 201 to 204 and 301 to 304: the floor is i / 4 + 1 and the door is i %
        // 4 + 1.
        const QString room = u"幸福路3号%1室"_s.arg((i / 4 + 1) * 100 + i % 4 + 1);
        AddRoom(pf, room);
        const double rent = 1200 + 100 * (i % 5);
        AddTenant(db, names[i], u"1391234%1"_s.arg(5600 + i * 7), room, QDate(2025, 3, 1), QDate(2027, 2, 28), rent);
        // Rooms 3, 7 and 10 stopped paying at some point in the autumn.
        const int lastPaid = i == 2 ? 9 : i == 6 ? 10 : i == 9 ? 11 : 12;
        for (int m = 1; m <= lastPaid; ++m) {
            // Water costs more from June to September and electricity in July and August; hot
            // water is high only from November to March.
            const qint64 water = 2500 + random.bounded(0, 4000) + (m >= 6 && m <= 9 ? 2500 : 0);
            const qint64 elec = 6000 + random.bounded(0, 8000) + (m >= 7 && m <= 8 ? 12000 : 0);
            const qint64 hot = m <= 3 || m >= 11 ? 3000 + random.bounded(0, 3000) : random.bounded(0, 800);
            const qint64 other = 3000;
            // The rent in cents; a rent of 1300 gives 130000.
            const qint64 rentCents = qint64(rent * 100);
            const qint64 total = rentCents + water + elec + hot + other;
            const QString day = u"2026-%1-05"_s.arg(m, 2, 10, QLatin1Char('0'));
            // The period ends on the last day of month m, found as the first of the next month
            // minus one day.
            pf.exec(u"insert into RECEIPT (NO, Rdate, district, housefee, waterfee, elecfee, standby3, managefee,"
                    " total_money, Tdate, standby6) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 30)"_s,
                    {u"%1"_s.arg(++g_numbers, 7, 10, QLatin1Char('0')), day + u" 09:30:00"_s, room,
                     FormatCents(rentCents), FormatCents(water), FormatCents(elec), FormatCents(hot),
                     FormatCents(other), FormatCents(total),
                     QDate(2026, m, 1).addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s)});
        }
    }
    {
        CArrearsDlg dlg(db, {2026, 12}, QDate(2026, 12, 18));
        dlg.WaitForLoad();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::qWait(100);
        QVERIFY(dlg.grab().save(dir + u"/arrears.png"_s));
    }
    {
        CYearReportDlg dlg(db, 2026);
        dlg.WaitForLoad();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::qWait(200);
        QVERIFY(dlg.grab().save(dir + u"/year-report.png"_s));
    }
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

QTEST_MAIN(TestMonthReports)
#include "tst_monthreports.moc"
