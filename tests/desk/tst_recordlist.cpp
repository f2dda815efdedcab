// The record list: display ranges, the listing, the summary, sorting.
#include "app/SqliteReader.h"
#include "controls/CSortListCtrl.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Qt Test fixture: each private slot is a test, and each _data slot supplies the rows for the test
// of the same name. Because initTestCase_data adds global rows, every test runs once per row that
// AddBookRows adds.
class TestRecordList : public QObject {
    Q_OBJECT
private slots:
    // Global data: each row added here makes the whole test list run again, and init selects that
    // row's book before each test.
    void initTestCase_data() { AddBookRows(); }
    // Runs before every test function and every data row, so each test starts on the book of the
    // current global row.
    void init() { USE_BOOK_OF_ROW(); }
    void rangeBounds_data();
    void rangeBounds();
    void rangesListTheirReceipts();
    void last20ListsTheNewestOldestFirst();
    void listedTextsAreTheDatabaseTexts();
    void periodColumn();
    void summaryEqualsColumnSums();
    void appendedRowFromForm();
    void refreshFindsRowByNumberAfterSort();
    void removeRowsKeepsOthersNumbers();
    void failedListingThrowsTheDatabaseText();
    void modelStaysConsistentThroughEveryChange();
    void sortByHeaderClicks();
    void sortedColoursFollowPosition();
    void numberColumnsSortByValueWhateverTheSecondRow();
};

using namespace Qt::StringLiterals;

namespace {
// Builds a form with only the number, issue time, address and rent set (rent "100" unless given),
// derives its total with RecomputeTotal, and inserts it through DeskStore.
void AddReceipt(CDatabase& db, const QString& no, const QDateTime& issued, const QString& address = {},
                const QString& rent = u"100"_s)
{
    ReceiptForm f;
    f.number = no;
    f.issueDate = issued;
    f.address = address;
    f.rent = rent;
    RecomputeTotal(f);
    DeskStore::InsertReceipt(db, f);
}

// Collects one column's display texts top to bottom through text(), so a comparison sees the order
// the model shows after any sort or removal.
QStringList Column(const RecordListModel& m, int column)
{
    QStringList l;
    for (int r = 0; r < m.rowCount(); ++r)
        l << m.text(r, column);
    return l;
}

// Lists a range in two steps: StatementForRange gives the SQL and its parameters for the index and
// bounds, and Load runs them into the model.
void LoadRange(RecordListModel& m, CDatabase& db, int range, const RangeBounds& b)
{
    const RangeStatement s = StatementForRange(range, b);
    m.Load(db, s.sql, s.params);
}
} // namespace

// Each row gives a day and the expected bounds: from is the same day of the month one month back
// at 00:00:00, and to is that day at 23:59:59.
void TestRecordList::rangeBounds_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("15 March leap") << QDate(2024, 3, 15) << u"2024-02-15 00:00:00"_s << u"2024-03-15 23:59:59"_s;
    // February 2024 has no 31st, so the month-back day spills into March: 31 − 29 = 2 gives
    // 2024-03-02. In 2023, 31 − 28 = 3 gives 2023-03-03.
    QTest::newRow("31 March leap") << QDate(2024, 3, 31) << u"2024-03-02 00:00:00"_s << u"2024-03-31 23:59:59"_s;
    QTest::newRow("15 March common") << QDate(2023, 3, 15) << u"2023-02-15 00:00:00"_s << u"2023-03-15 23:59:59"_s;
    QTest::newRow("31 March common") << QDate(2023, 3, 31) << u"2023-03-03 00:00:00"_s << u"2023-03-31 23:59:59"_s;
    // A January day steps back into December of the previous year.
    QTest::newRow("January") << QDate(2024, 1, 10) << u"2023-12-10 00:00:00"_s << u"2024-01-10 23:59:59"_s;
}

void TestRecordList::rangeBounds()
{
    QFETCH(QDate, today);
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The time 00:30 is arbitrary: the expected texts are whole days, so the bounds follow from
    // the date alone.
    const RangeBounds b = ComputeRangeBounds(QDateTime(today, QTime(0, 30, 0)));
    QCOMPARE(b.from, from);
    QCOMPARE(b.to, to);
}

// Eight receipts sit around 15 March 2024 at the edges of each range: one second before the
// month-back start, exactly at it, on the leap day, on 1 March, today twice, tomorrow, and a year
// before.
void TestRecordList::rangesListTheirReceipts()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // Dates that a text comparison of unpadded dates would order wrongly.
    AddReceipt(db, u"1"_s, QDateTime(QDate(2024, 2, 14), QTime(23, 59, 59))); // before the month
    AddReceipt(db, u"2"_s, QDateTime(QDate(2024, 2, 15), QTime(0, 0, 0)));    // first day of the month back
    AddReceipt(db, u"3"_s, QDateTime(QDate(2024, 2, 29), QTime(9, 0, 0)));
    AddReceipt(db, u"4"_s, QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0)));
    AddReceipt(db, u"5"_s, QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7)));    // today
    AddReceipt(db, u"6"_s, QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59))); // today, last second
    AddReceipt(db, u"7"_s, QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0)));    // tomorrow
    AddReceipt(db, u"8"_s, QDateTime(QDate(2023, 3, 15), QTime(10, 0, 0)));   // same day a year ago
    const RangeBounds b = ComputeRangeBounds(QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0)));
    RecordListModel m;
    // AllRecords applies no bound, so all eight come back, including tomorrow's and last year's.
    LoadRange(m, db, AllRecords, b);
    QCOMPARE(Column(m, RecordListModel::ColNo),
             QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}));
    // LastMonth includes both ends: receipt 2 at exactly 00:00:00 and receipt 6 at 23:59:59 are
    // in. Receipt 1, one second earlier, and receipt 7, one second later, are out.
    LoadRange(m, db, LastMonth, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    // CurrentMonth covers the calendar month rather than stopping at today, so tomorrow's receipt
    // 7 is in and 29 February's receipt 3 is out.
    LoadRange(m, db, CurrentMonth, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    LoadRange(m, db, Today, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"5"_s, u"6"_s}));
    // 序号 numbers the listed rows from 1, apart from the receipt numbers: Today lists receipts 5
    // and 6 as 1 and 2.
    QCOMPARE(Column(m, RecordListModel::ColSeq), QStringList({u"1"_s, u"2"_s}));
    // The date column keeps only the date part of the issue time; 09:05:07 is dropped.
    QCOMPARE(m.text(0, RecordListModel::ColDate), QStringLiteral("2024-03-15"));
    // An index outside the five ranges has no statement.
    QVERIFY(StatementForRange(5, b).sql.isEmpty());
}

// Twenty-five receipts share the current time. After five inserts Last20 lists just those five.
// After all 25 it lists the 20 newest, 6 to 25, oldest first, so row 19 is receipt 0000025 with 序号
// 20.
void TestRecordList::last20ListsTheNewestOldestFirst()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const RangeBounds b = ComputeRangeBounds(QDateTime::currentDateTime());
    RecordListModel m;
    for (int i = 1; i <= 25; ++i) {
        // "%.7d" pads to seven digits, so 6 is written 0000006 and the numbers order the same as
        // text or as numbers.
        AddReceipt(db, QString::asprintf("%.7d", i), QDateTime::currentDateTime());
        if (i == 5) {
            LoadRange(m, db, Last20, b);
            QCOMPARE(m.rowCount(), 5);
        }
    }
    LoadRange(m, db, Last20, b);
    QCOMPARE(m.rowCount(), 20);
    QCOMPARE(m.text(0, RecordListModel::ColNo), QStringLiteral("0000006"));
    QCOMPARE(m.text(19, RecordListModel::ColNo), QStringLiteral("0000025"));
    QCOMPARE(m.text(19, RecordListModel::ColSeq), QStringLiteral("20"));
}

void TestRecordList::listedTextsAreTheDatabaseTexts()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const QList<double> values{0,
                               0.5,
                               -0.5,
                               1,
                               10,
                               49.6,
                               849.99,
                               0.07,
                               1234567.89,
                               -20,
                               0.1 + 0.2,
                               1.0 / 3,
                               1e15,
                               123456789012.34,
                               1e-7,
                               -0.0,
                               999999999999.99};
    // 9007199254740993 is 2^53 + 1, so it must reach the reading column as the database's text
    // without being turned into a double.
    const QList<qint64> integers{7, -42, 9007199254740993}; // the last beyond a double's whole numbers
    int no = 0;
    for (double v : values)
        folder.exec(QStringLiteral("insert into RECEIPT ([NO],[waterlast],[waterfee],[standby1]) values (?, ?, ?, ?)"),
                    {++no, v, v, QStringLiteral("文本 text 𠀀é")});
    for (qint64 v : integers)
        folder.exec(QStringLiteral("insert into RECEIPT ([NO],[waterlast],[waterfee]) values (?, ?, ?)"), {++no, v, v});
    RecordListModel m;
    // Ordered by id, so row r of the model is the r-th value inserted above.
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"));
    QCOMPARE(m.rowCount(), values.size() + integers.size());
    // A reading shows the database's own text.
    SqliteReader stored(db, u"select waterlast from RECEIPT order by id"_s);
    for (int r = 0; stored.Next(); ++r)
        QCOMPARE(m.text(r, RecordListModel::ColWaterLast), stored.String(0));
    // Money shows two decimals in every row, however it was stored; a value
    // that is no whole number of cents keeps the database's text.
    const QStringList money{u"0.00"_s,  u"0.50"_s,   u"-0.50"_s, u"1.00"_s,       u"10.00"_s,
                            u"49.60"_s, u"849.99"_s, u"0.07"_s,  u"1234567.89"_s, u"-20.00"_s};
    // Only the first ten values are pinned to a two-decimal text. The later ones, such as 0.1 +
    // 0.2 or 1.0 / 3, are covered only by the sum check below.
    QCOMPARE(Column(m, RecordListModel::ColWaterFee).mid(0, money.size()), money);
    // Row values.size() is the first integer row; its 7 shows as 7.00, like the reals.
    QCOMPARE(m.text(int(values.size()), RecordListModel::ColWaterFee), u"7.00"_s); // stored as an integer
    // The listing's sum is the sum of the texts it shows.
    double shown = 0;
    for (const QString& t : Column(m, RecordListModel::ColWaterFee))
        shown += ReadNumber(t);
    // The reference sum is built from the shown texts read with ReadNumber, so any rounding in the
    // display must also be in the model's sum.
    QCOMPARE(m.sums().water, shown);
    QCOMPARE(m.text(0, RecordListModel::ColThirdLast), QStringLiteral("文本 text 𠀀é"));
    QCOMPARE(m.text(0, RecordListModel::ColRemark), QString()); // NULL
}

// Load fills the period column only when its fourth argument is true. The second row is inserted
// raw, with Tdate in 1998 and standby6 '3'.
void TestRecordList::periodColumn()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    f.number = u"1"_s;
    f.rent = u"1"_s;
    f.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 0));
    DeskStore::InsertReceipt(db, f);
    folder.exec(QStringLiteral("insert into RECEIPT ([NO],[Tdate],[standby6]) values ('2', '1998-01-01', '3')"));
    RecordListModel m;
    const QDate today(2025, 6, 10);
    // The last argument fixes today at 2025-06-10, so the expected period texts do not depend on
    // the clock.
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, false, today);
    QCOMPARE(m.text(0, RecordListModel::ColPeriod), QString());
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, true, today);
    QCOMPARE(m.text(0, RecordListModel::ColPeriod), QStringLiteral("2024-03-01至2024-03-31"));
    // An empty period (1998 or earlier) ends today.
    QCOMPARE(m.text(1, RecordListModel::ColPeriod), QStringLiteral("2025-06-07至2025-06-10"));
    // A row appended after a save shows its period whatever the option.
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, false, today);
    // The appended row lands at index 2, after the two loaded rows.
    m.AppendRow(f);
    QCOMPARE(m.text(2, RecordListModel::ColPeriod), QStringLiteral("2024-03-01至2024-03-31"));
}

// The summary starts at zero on an empty book. Seven receipts are then saved and appended one by
// one, and at the end every sum equals the sum of its column's texts.
void TestRecordList::summaryEqualsColumnSums()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    RecordListModel m;
    m.Load(db, StatementForRange(AllRecords, {}).sql);
    // The argument is the label printed before the third item's sum, placed between the
    // electricity and total parts.
    QCOMPARE(m.SummaryText(QStringLiteral("热水费(吨)")),
             QStringLiteral("汇总:房租: 0.00元  水费: 0.00元  电费: 0.00元  热水费(吨): 0.00元  总额: 0.00元"));
    for (int i = 0; i < 7; ++i) {
        ReceiptForm f;
        f.round = i % 2;
        f.number = DeskStore::NextReceiptNumber(db);
        // Rents are 500 + 10.1·i for i = 0…6, summing to 3500 + 10.1·21 = 3712.1. That is the
        // 3712.10 checked at the end.
        f.rent = QString::number(500 + i * 10.1);
        f.waterPrice = u"3.2"_s;
        f.waterLast = u"100"_s;
        f.waterThis = QString::number(110 + i * 0.7);
        f.elecPrice = u"0.55"_s;
        f.elecLast = u"10"_s;
        f.elecThis = QString::number(30 + i);
        f.thirdPrice = u"2"_s;
        f.thirdLast = u"0"_s;
        f.thirdThis = QString::number(i);
        OnReadingChanged(f, MeteredItem::Water);
        OnReadingChanged(f, MeteredItem::Elec);
        OnReadingChanged(f, MeteredItem::Third);
        DeskStore::InsertReceipt(db, f);
        m.AppendRow(f);
        m.RecomputeSummary();
        // After the fourth save the model is reloaded from the database, so the final rows mix
        // listed rows with the three appended afterwards.
        if (i == 3) // a listing in between
            m.Load(db, StatementForRange(AllRecords, {}).sql);
    }
    // Reference sums read each shown text with ReadNumber, the same reading the test applies
    // elsewhere to column texts.
    auto columnSum = [&](int c) {
        double s = 0;
        for (int r = 0; r < m.rowCount(); ++r)
            s += ReadNumber(m.text(r, c));
        return s;
    };
    QCOMPARE(m.rowCount(), 7);
    QCOMPARE(m.sums().rent, columnSum(RecordListModel::ColRent));
    QCOMPARE(m.sums().water, columnSum(RecordListModel::ColWaterFee));
    QCOMPARE(m.sums().elec, columnSum(RecordListModel::ColElecFee));
    QCOMPARE(m.sums().third, columnSum(RecordListModel::ColThirdFee));
    QCOMPARE(m.sums().total, columnSum(RecordListModel::ColTotal));
    // The listing's own pass gives the same figures as the sums over its column texts.
    const QString afterSaves = m.SummaryText(QStringLiteral("热水"));
    // The reload replaces the appended rows with a fresh listing whose sums come from Load's own
    // pass, and its summary text must match the one kept through the appends.
    m.Load(db, StatementForRange(AllRecords, {}).sql);
    QCOMPARE(m.SummaryText(QStringLiteral("热水")), afterSaves);
    QVERIFY(afterSaves.startsWith(QStringLiteral("汇总:房租: 3712.10元  水费: ")));
}

// Without any database, a row is built straight from a form. Fees and rent entered as whole
// numbers show with two decimals, while readings stay exactly as typed.
void TestRecordList::appendedRowFromForm()
{
    RecordListModel m;
    ReceiptForm f;
    f.number = u"0000007"_s;
    f.address = u"A座"_s;
    f.issueDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    f.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 0));
    f.waterLast = u"1"_s;
    f.waterThis = u"2"_s;
    f.waterAmount = u"3.00"_s;
    f.elecLast = u"4"_s;
    f.elecThis = u"5"_s;
    f.elecAmount = u"6.00"_s;
    f.thirdLast = u"7"_s;
    f.thirdThis = u"8"_s;
    f.thirdAmount = u"9.00"_s;
    f.depositFee = u"10"_s;
    f.netFee = u"11"_s;
    f.cleanFee = u"12"_s;
    f.manageFee = u"13"_s;
    f.otherFee = u"14"_s;
    f.rent = u"15"_s;
    f.total = u"850"_s;
    f.issuer = u"甲"_s;
    f.payee = u"乙"_s;
    f.remark = u"备"_s;
    f.itemRowMode = 0;
    // AppendRow returns the new row's index; the first row is 0 and gets 序号 1.
    QCOMPARE(m.AppendRow(f), 0);
    QCOMPARE(m.rowTexts(0),
             QStringList({u"1"_s,      u"0000007"_s, u"A座"_s,   u"2024-03-05"_s, u"2024-03-01至2024-03-31"_s,
                          u"1"_s,      u"2"_s,       u"3.00"_s,  u"4"_s,          u"5"_s,
                          u"6.00"_s,   u"7"_s,       u"8"_s,     u"9.00"_s,       u"10.00"_s,
                          u"11.00"_s,  u"12.00"_s,   u"13.00"_s, u"14.00"_s,      u"15.00"_s,
                          u"850.00"_s, u"甲"_s,      u"乙"_s,    u"备"_s,         u"0"_s}));
    // The same form appended again adds a second row rather than replacing the first, and it gets
    // 序号 2.
    QCOMPARE(m.AppendRow(f), 1);
    QCOMPARE(m.text(1, RecordListModel::ColSeq), QStringLiteral("2"));
}

void TestRecordList::refreshFindsRowByNumberAfterSort()
{
    RecordListModel m;
    ReceiptForm f;
    for (const QString& no : {u"0000003"_s, u"0000001"_s, u"0000002"_s}) {
        f.number = no;
        f.rent = u"1"_s;
        m.AppendRow(f);
    }
    // Opened as row 0 ("0000003"); the list is sorted before the save.
    m.HeaderClicked(RecordListModel::ColNo);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"0000001"_s, u"0000002"_s, u"0000003"_s}));
    f.number = u"0000003"_s;
    f.rent = u"999"_s;
    // The third argument is the row the form was opened at. The returned index is where the number
    // was actually found: 2 here, not 0.
    QCOMPARE(m.RefreshRow(u"0000003"_s, f, 0), 2);
    QCOMPARE(m.text(2, RecordListModel::ColRent), QStringLiteral("999.00"));
    QCOMPARE(m.text(2, RecordListModel::ColSeq), QStringLiteral("1")); // 序号 stays
    QCOMPARE(m.text(0, RecordListModel::ColRent), QStringLiteral("1.00"));
    // A number that is not listed returns -1 and changes no row.
    QCOMPARE(m.RefreshRow(u"0000009"_s, f, 0), -1);
}

void TestRecordList::removeRowsKeepsOthersNumbers()
{
    RecordListModel m;
    ReceiptForm f;
    for (int i = 0; i < 6; ++i) {
        f.number = QString::number(i);
        m.AppendRow(f);
    }
    // The indices come unsorted. Rows 1, 2 and 4 go, and the rest keep their 序号 1, 4 and 6 rather
    // than being renumbered.
    m.RemoveRowsAt({4, 1, 2});
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"0"_s, u"3"_s, u"5"_s}));
    QCOMPARE(Column(m, RecordListModel::ColSeq), QStringList({u"1"_s, u"4"_s, u"6"_s}));
}

void TestRecordList::failedListingThrowsTheDatabaseText()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    for (int i = 1; i <= 3; ++i)
        AddReceipt(db, QString::number(i), QDateTime(QDate(2024, 3, i), QTime(9, 0)));
    RecordListModel m;
    // Positional parameters bind in order: id > 1 drops receipt 1 and NO <> '3' drops receipt 3,
    // leaving 2.
    m.Load(db, u"select * from RECEIPT where id > ? and NO <> ?"_s, {1, u"3"_s});
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"2"_s}));
    // Returns the DbError text if Load throws, or an empty string if it succeeds.
    auto failure = [&](const QString& sql, const QVariantList& params = {}) {
        try {
            m.Load(db, sql, params);
        } catch (const DbError& e) {
            return e.text();
        }
        return QString();
    };
    // A Chinese sentence, then the database's own text.
    const QString noTable = failure(u"select * from NOSUCH"_s);
    // ServerRow() tells whether the current global row uses the server, whose message wording
    // differs from the local database's.
    if (ServerRow())
        QVERIFY2(noTable.startsWith(u"服务器上的账本已损坏或不是本程序的账本"_s) && noTable.endsWith(u"）"_s) &&
                     noTable.contains(u"relation \"nosuch\" does not exist"_s),
                 qPrintable(noTable));
    else
        QVERIFY(noTable.endsWith(u"（no such table: NOSUCH）"_s));
    // A failed Load leaves the model empty rather than keeping the earlier listing.
    QCOMPARE(m.rowCount(), 0); // the listing before is gone
    // Two values for one placeholder are refused, with a message that depends on the backend.
    QVERIFY(failure(u"select * from RECEIPT where id = ?"_s, {1, 2})
                .contains(ServerRow() ? u"语句需要1个参数，给出2个。"_s : u"index out of range"_s));
    // A statement that selects only some columns is refused with the model's own message, before
    // any row is shown.
    QCOMPARE(failure(u"select id, NO from RECEIPT"_s), u"记录列表需要 RECEIPT 的全部列"_s);
    db.Close();
    // After Close, the failure is reported with the text CannotOpenDatabaseText() returns.
    QCOMPARE(failure(StatementForRange(AllRecords, {}).sql), CannotOpenDatabaseText());
}

// In Fatal mode the tester aborts at the first broken model rule, through a load, both sort
// directions on every column, an append, a refresh, a removal and a clear.
void TestRecordList::modelStaysConsistentThroughEveryChange()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const QStringList addresses{u"b"_s, u"阿七"_s, u"10"_s, u"a"_s, QString()};
    for (int i = 0; i < addresses.size(); ++i)
        AddReceipt(db, QString::asprintf("%.7d", i + 1), QDateTime(QDate(2024, 3, 5 + i), QTime(9, 0)), addresses[i],
                   QString::number(100.5 + 7 * (i % 3)));
    RecordListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.Load(db, StatementForRange(AllRecords, {}).sql, {}, true);
    QCOMPARE(m.rowCount(), addresses.size());
    // A persistent index on receipt 0000003 follows its row only if each sort updates the model's
    // persistent indexes.
    const QPersistentModelIndex third = m.index(2, RecordListModel::ColNo);
    for (int c = 0; c < RecordListModel::ColumnCount; ++c) {
        // A first click on a column sorts ascending and a second reverses it. Each new column
        // starts ascending, even after the previous one ended descending.
        m.HeaderClicked(c);
        QVERIFY(m.sortAscending());
        m.HeaderClicked(c);
        QVERIFY(!m.sortAscending());
        QCOMPARE(m.sortColumn(), c);
    }
    QCOMPARE(third.data().toString(), u"0000003"_s); // followed its row through the sorts
    ReceiptForm f;
    f.number = u"0000009"_s;
    f.rent = u"1"_s;
    // Five rows were loaded, so the new one is row 5. RefreshRow without a hint still finds it
    // there.
    QCOMPARE(m.AppendRow(f), 5);
    f.rent = u"2"_s;
    QCOMPARE(m.RefreshRow(f.number, f), 5);
    QCOMPARE(m.text(5, RecordListModel::ColRent), u"2.00"_s);
    m.RemoveRowsAt({0, 5, 2, 3});
    QCOMPARE(m.rowCount(), 2);
    m.Clear();
    QCOMPARE(m.rowCount(), 0);
}

// Each column sorts by its own kind. 序号 and totals compare as numbers. Remarks compare as text
// even when they read like dates: "2024年10月1日" comes before "2024年9月30日" because '1' < '9'.
void TestRecordList::sortByHeaderClicks()
{
    RecordListModel m;
    ReceiptForm f;
    const QStringList remarks{u"2024年9月30日"_s, u"2024年10月1日"_s, u"2023年12月1日"_s};
    const QStringList totals{u"10.50"_s, u"9.00"_s, u"100.25"_s};
    const QStringList addresses{u"b"_s, u"a"_s, u"c"_s};
    for (int i = 0; i < 3; ++i) {
        f.remark = remarks[i];
        f.total = totals[i];
        f.address = addresses[i];
        m.AppendRow(f);
    }
    // Seven more copies bring 序号 to 10, where a text comparison would wrongly put "10" before "2".
    for (int i = 3; i < 10; ++i) // 序号 up to 10
        m.AppendRow(f);
    m.HeaderClicked(RecordListModel::ColSeq);
    QCOMPARE(Column(m, RecordListModel::ColSeq).mid(0, 3), QStringList({u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(m.text(9, RecordListModel::ColSeq), QStringLiteral("10"));
    m.HeaderClicked(RecordListModel::ColSeq); // again: reversed
    QCOMPARE(Column(m, RecordListModel::ColSeq).mid(0, 3), QStringList({u"10"_s, u"9"_s, u"8"_s}));
    m.HeaderClicked(RecordListModel::ColSeq);
    // Removing rows 3 to 9 must leave the three distinct forms; that holds when the third click
    // has put 序号 back in ascending order.
    m.RemoveRowsAt({3, 4, 5, 6, 7, 8, 9});

    m.HeaderClicked(RecordListModel::ColTotal);
    QCOMPARE(Column(m, RecordListModel::ColTotal), QStringList({u"9.00"_s, u"10.50"_s, u"100.25"_s}));
    QVERIFY(m.sortAscending());
    // A remark is a text, whatever it says.
    m.HeaderClicked(RecordListModel::ColRemark);
    QCOMPARE(Column(m, RecordListModel::ColRemark),
             QStringList({u"2023年12月1日"_s, u"2024年10月1日"_s, u"2024年9月30日"_s}));
    m.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(Column(m, RecordListModel::ColAddress), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    // Chinese texts in the order of the Chinese code page (by reading), ASCII first.
    RecordListModel names;
    for (const QString& t : {u"张三"_s, u"李四"_s, u"王五"_s, u"陈六"_s, u"Zed"_s, u"阿七"_s}) {
        f.address = t;
        names.AppendRow(f);
    }
    names.HeaderClicked(RecordListModel::ColAddress);
    // By reading, the order is a, chen, li, wang, zhang, with the ASCII "Zed" before all of them.
    QCOMPARE(Column(names, RecordListModel::ColAddress),
             QStringList({u"Zed"_s, u"阿七"_s, u"陈六"_s, u"李四"_s, u"王五"_s, u"张三"_s}));
    // An address is a text even when the second row holds digits only.
    RecordListModel digits;
    for (const QString& t : {u"abc"_s, u"2"_s, u"10"_s, u"1"_s}) {
        f.address = t;
        digits.AppendRow(f);
    }
    digits.HeaderClicked(RecordListModel::ColAddress);
    // Compared as text, "1" < "10" < "2" < "abc". A digits-only second row does not turn the
    // column numeric.
    QCOMPARE(Column(digits, RecordListModel::ColAddress), QStringList({u"1"_s, u"10"_s, u"2"_s, u"abc"_s}));
    // One row: nothing moves.
    RecordListModel one;
    // With one row a click has nothing to move, and the row count stays 1.
    one.AppendRow(f);
    one.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(one.rowCount(), 1);
}

// A real list view over the model: a header click through OnColumnClick sorts the model, and the
// painted row tint must follow the display position after the sort.
void TestRecordList::sortedColoursFollowPosition()
{
    RecordListModel m;
    ReceiptForm f;
    for (const QString& t : {u"3"_s, u"1"_s, u"2"_s}) {
        f.address = t;
        m.AppendRow(f);
    }
    CSortListCtrl list;
    list.setModel(&m);
    list.resize(640, 200);
    // The view is shown and waited on until exposed, so grab() paints real cells to sample.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.OnColumnClick(RecordListModel::ColAddress);
    QCOMPARE(m.index(0, RecordListModel::ColAddress).data().toString(), QStringLiteral("1"));
    // The colour just inside a cell's corner, as the list paints it.
    auto colourAt = [&](int row, int column) {
        const QRect cell = list.visualRect(m.index(row, column));
        // Samples two pixels inside the cell's top-left corner, off the cell's edge.
        return list.viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
    };
    // Rows 0 and 2 share the tint and row 1 is white, across columns 2 and 5. The colour follows
    // the display row, not the data that moved there.
    QCOMPARE(colourAt(0, 2), QColor(210, 231, 180));
    QCOMPARE(colourAt(1, 2), QColor(Qt::white));
    QCOMPARE(colourAt(2, 5), QColor(210, 231, 180));
    QCOMPARE(m.headerData(RecordListModel::ColTotal, Qt::Horizontal).toString(), QStringLiteral("总金额"));
    m.SetHeaderText(RecordListModel::ColAddress, QStringLiteral("房号"));
    QCOMPARE(m.headerData(RecordListModel::ColAddress, Qt::Horizontal).toString(), QStringLiteral("房号"));
}

// The values sit in both a reading column and the rent column. The whole number 850 in the second
// row must not change how either column sorts.
void TestRecordList::numberColumnsSortByValueWhateverTheSecondRow()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // The second row holds a whole number, which once made the column sort as integers.
    const QList<QVariant> values{850.9, 850, 850.1, 851, 12};
    int no = 0;
    for (const QVariant& v : values)
        folder.exec(QStringLiteral("insert into RECEIPT ([NO],[waterlast],[housefee]) values (?, ?, ?)"), {++no, v, v});
    RecordListModel m;
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"));
    m.HeaderClicked(RecordListModel::ColRent);
    // Rent shows two decimals and sorts by value, so 12.00 comes first even though it was inserted
    // last.
    QCOMPARE(Column(m, RecordListModel::ColRent),
             QStringList({u"12.00"_s, u"850.00"_s, u"850.10"_s, u"850.90"_s, u"851.00"_s}));
    m.HeaderClicked(RecordListModel::ColWaterLast);
    // The second click on the same column gives descending order; the readings keep the database's
    // own texts, 850 and 850.9.
    m.HeaderClicked(RecordListModel::ColWaterLast); // descending
    QCOMPARE(Column(m, RecordListModel::ColWaterLast),
             QStringList({u"851"_s, u"850.9"_s, u"850.1"_s, u"850"_s, u"12"_s}));
    // Receipt numbers compare as numbers.
    m.HeaderClicked(RecordListModel::ColNo);
    // Receipt numbers were inserted as integers 1 to 5 and sort back to their numeric order from
    // the previous water-last order.
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
}

// QTEST_MAIN supplies main() and runs every slot. The view test needs a GUI application, which it
// creates when the widgets module is linked.
QTEST_MAIN(TestRecordList)
#include "tst_recordlist.moc"
