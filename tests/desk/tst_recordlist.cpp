// The record list: display ranges, the listing, the summary, sorting.
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "search/SortCompare.h"
#include "tests/support/TestSupport.h"

#include <QtTest>
#include <sqlite3.h>

class TestRecordList : public QObject {
    Q_OBJECT
private slots:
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
    void sortKind_data();
    void sortKind();
    void chineseDates_data();
    void chineseDates();
    void sortByHeaderClicks();
    void sortedColoursFollowPosition();
};

namespace {
void AddReceipt(CDatabase& db, const QString& no, const QDateTime& issued, const QString& address = {},
                const QString& rent = QStringLiteral("100"))
{
    ReceiptForm f;
    f.number = no;
    f.issueDate = issued;
    f.address = address;
    f.rent = rent;
    RecomputeTotal(f);
    DeskStore::InsertReceipt(db, f);
}

QStringList Column(const RecordListModel& m, int column)
{
    QStringList l;
    for (int r = 0; r < m.rowCount(); ++r)
        l << m.text(r, column);
    return l;
}

void LoadRange(RecordListModel& m, CDatabase& db, int range, const RangeBounds& b)
{
    const RangeStatement s = StatementForRange(range, b);
    m.Load(db, s.sql, s.params);
}
} // namespace

void TestRecordList::rangeBounds_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("15 March leap") << QDate(2024, 3, 15) << "2024-02-15 00:00:00" << "2024-03-15 23:59:59";
    QTest::newRow("31 March leap") << QDate(2024, 3, 31) << "2024-03-02 00:00:00" << "2024-03-31 23:59:59";
    QTest::newRow("15 March common") << QDate(2023, 3, 15) << "2023-02-15 00:00:00" << "2023-03-15 23:59:59";
    QTest::newRow("31 March common") << QDate(2023, 3, 31) << "2023-03-03 00:00:00" << "2023-03-31 23:59:59";
    QTest::newRow("January") << QDate(2024, 1, 10) << "2023-12-10 00:00:00" << "2024-01-10 23:59:59";
}

void TestRecordList::rangeBounds()
{
    QFETCH(QDate, today);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const RangeBounds b = ComputeRangeBounds(QDateTime(today, QTime(0, 30, 0)));
    QCOMPARE(b.from, from);
    QCOMPARE(b.to, to);
}

void TestRecordList::rangesListTheirReceipts()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // Dates that a text comparison of unpadded dates would order wrongly.
    AddReceipt(db, "1", QDateTime(QDate(2024, 2, 14), QTime(23, 59, 59)));   // before the month
    AddReceipt(db, "2", QDateTime(QDate(2024, 2, 15), QTime(0, 0, 0)));      // first day of the month back
    AddReceipt(db, "3", QDateTime(QDate(2024, 2, 29), QTime(9, 0, 0)));
    AddReceipt(db, "4", QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0)));
    AddReceipt(db, "5", QDateTime(QDate(2024, 3, 15), QTime(9, 5, 7)));      // today
    AddReceipt(db, "6", QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));   // today, last second
    AddReceipt(db, "7", QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0)));      // tomorrow
    AddReceipt(db, "8", QDateTime(QDate(2023, 3, 15), QTime(10, 0, 0)));     // same day a year ago
    const RangeBounds b = ComputeRangeBounds(QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0)));
    RecordListModel m;
    LoadRange(m, db, AllRecords, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    LoadRange(m, db, LastMonth, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"2", "3", "4", "5", "6"}));
    LoadRange(m, db, CurrentMonth, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"4", "5", "6", "7"}));
    LoadRange(m, db, Today, b);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"5", "6"}));
    QCOMPARE(Column(m, RecordListModel::ColSeq), QStringList({"1", "2"}));
    QCOMPARE(m.text(0, RecordListModel::ColDate), QStringLiteral("2024-03-15"));
    // An index outside the five ranges has no statement.
    QVERIFY(StatementForRange(5, b).sql.isEmpty());
}

void TestRecordList::last20ListsTheNewestOldestFirst()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const RangeBounds b = ComputeRangeBounds(QDateTime::currentDateTime());
    RecordListModel m;
    for (int i = 1; i <= 25; ++i) {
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
    const QList<double> values{0, 0.5, -0.5, 1, 10, 49.6, 849.99, 0.07, 1234567.89, -20, 0.1 + 0.2, 1.0 / 3,
                               1e15, 123456789012.34, 1e-7};
    for (double v : values)
        folder.exec(QStringLiteral("insert into RECEIPT ([NO],[waterfee],[standby1]) values ('x', ?, ?)"),
                    {v, QStringLiteral("文本 text 𠀀é")});
    folder.exec(QStringLiteral("insert into RECEIPT ([NO],[waterfee]) values ('x', 7)"));   // integer stored
    RecordListModel m;
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"));
    QCOMPARE(m.rowCount(), values.size() + 1);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db.SqliteHandle(), "select waterfee from RECEIPT order by id", -1, &st, nullptr),
             SQLITE_OK);
    for (int r = 0; sqlite3_step(st) == SQLITE_ROW; ++r)
        QCOMPARE(m.text(r, RecordListModel::ColWaterFee),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    QCOMPARE(m.text(0, RecordListModel::ColThirdLast), QStringLiteral("文本 text 𠀀é"));
    QCOMPARE(m.text(0, RecordListModel::ColRemark), QString());   // NULL
}

void TestRecordList::periodColumn()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    f.number = "1";
    f.rent = "1";
    f.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 0));
    DeskStore::InsertReceipt(db, f);
    folder.exec(QStringLiteral("insert into RECEIPT ([NO],[Tdate],[standby6]) values ('2', '1998-01-01', '3')"));
    RecordListModel m;
    const QDate today(2025, 6, 10);
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, false, today);
    QCOMPARE(m.text(0, RecordListModel::ColPeriod), QString());
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, true, today);
    QCOMPARE(m.text(0, RecordListModel::ColPeriod), QStringLiteral("2024-03-01至2024-03-31"));
    // An empty period (1998 or earlier) ends today.
    QCOMPARE(m.text(1, RecordListModel::ColPeriod), QStringLiteral("2025-06-07至2025-06-10"));
    // A row appended after a save shows its period whatever the option.
    m.Load(db, QStringLiteral("select * from RECEIPT order by id"), {}, false, today);
    m.AppendRow(f);
    QCOMPARE(m.text(2, RecordListModel::ColPeriod), QStringLiteral("2024-03-01至2024-03-31"));
}

void TestRecordList::summaryEqualsColumnSums()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    RecordListModel m;
    m.Load(db, StatementForRange(AllRecords, {}).sql);
    QCOMPARE(m.SummaryText(QStringLiteral("热水费(吨)")),
             QStringLiteral("汇总:房租: 0.00元  水费: 0.00元  电费: 0.00元  热水费(吨): 0.00元  总额: 0.00元"));
    for (int i = 0; i < 7; ++i) {
        ReceiptForm f;
        f.round = i % 2;
        f.number = DeskStore::NextReceiptNumber(db);
        f.rent = QString::number(500 + i * 10.1);
        f.waterPrice = "3.2";
        f.waterLast = "100";
        f.waterThis = QString::number(110 + i * 0.7);
        f.elecPrice = "0.55";
        f.elecLast = "10";
        f.elecThis = QString::number(30 + i);
        f.thirdPrice = "2";
        f.thirdLast = "0";
        f.thirdThis = QString::number(i);
        OnReadingChanged(f, MeteredItem::Water);
        OnReadingChanged(f, MeteredItem::Elec);
        OnReadingChanged(f, MeteredItem::Third);
        DeskStore::InsertReceipt(db, f);
        m.AppendRow(f);
        m.RecomputeSummary();
        if (i == 3)   // a listing in between
            m.Load(db, StatementForRange(AllRecords, {}).sql);
    }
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
    m.Load(db, StatementForRange(AllRecords, {}).sql);
    QCOMPARE(m.SummaryText(QStringLiteral("热水")), afterSaves);
    QVERIFY(afterSaves.startsWith(QStringLiteral("汇总:房租: 3712.10元  水费: ")));
}

void TestRecordList::appendedRowFromForm()
{
    RecordListModel m;
    ReceiptForm f;
    f.number = "0000007";
    f.address = "A座";
    f.issueDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    f.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 0));
    f.waterLast = "1"; f.waterThis = "2"; f.waterAmount = "3.00";
    f.elecLast = "4"; f.elecThis = "5"; f.elecAmount = "6.00";
    f.thirdLast = "7"; f.thirdThis = "8"; f.thirdAmount = "9.00";
    f.depositFee = "10"; f.netFee = "11"; f.cleanFee = "12"; f.manageFee = "13"; f.otherFee = "14";
    f.rent = "15"; f.total = "850"; f.issuer = "甲"; f.payee = "乙"; f.remark = "备";
    f.itemRowMode = 0;
    QCOMPARE(m.AppendRow(f), 0);
    QCOMPARE(m.rowTexts(0), QStringList({"1", "0000007", "A座", "2024-03-05", "2024-03-01至2024-03-31", "1", "2",
                                         "3.00", "4", "5", "6.00", "7", "8", "9.00", "10", "11", "12", "13", "14",
                                         "15", "850", "甲", "乙", "备", "0"}));
    QCOMPARE(m.AppendRow(f), 1);
    QCOMPARE(m.text(1, RecordListModel::ColSeq), QStringLiteral("2"));
}

void TestRecordList::refreshFindsRowByNumberAfterSort()
{
    RecordListModel m;
    ReceiptForm f;
    for (const char* no : {"0000003", "0000001", "0000002"}) {
        f.number = no;
        f.rent = "1";
        m.AppendRow(f);
    }
    // Opened as row 0 ("0000003"); the list is sorted before the save.
    m.HeaderClicked(RecordListModel::ColNo);
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"0000001", "0000002", "0000003"}));
    f.number = "0000003";
    f.rent = "999";
    QCOMPARE(m.RefreshRow("0000003", f, 0), 2);
    QCOMPARE(m.text(2, RecordListModel::ColRent), QStringLiteral("999"));
    QCOMPARE(m.text(2, RecordListModel::ColSeq), QStringLiteral("1"));   // 序号 stays
    QCOMPARE(m.text(0, RecordListModel::ColRent), QStringLiteral("1"));
    QCOMPARE(m.RefreshRow("0000009", f, 0), -1);
}

void TestRecordList::removeRowsKeepsOthersNumbers()
{
    RecordListModel m;
    ReceiptForm f;
    for (int i = 0; i < 6; ++i) {
        f.number = QString::number(i);
        m.AppendRow(f);
    }
    m.RemoveRowsAt({4, 1, 2});
    QCOMPARE(Column(m, RecordListModel::ColNo), QStringList({"0", "3", "5"}));
    QCOMPARE(Column(m, RecordListModel::ColSeq), QStringList({"1", "4", "6"}));
}

void TestRecordList::sortKind_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("kind");
    QTest::newRow("digits") << "10" << int(SortInteger);
    QTest::newRow("decimal") << "49.60" << int(SortDecimal);
    QTest::newRow("chinese date") << "2024年3月5日" << int(SortChineseDate);
    QTest::newRow("chinese date with point") << "2024年3月5日." << int(SortDecimal);
    QTest::newRow("hyphen date") << "2024-03-05" << int(SortText);
    QTest::newRow("empty") << "" << int(SortText);
    QTest::newRow("negative") << "-5" << int(SortText);
}

void TestRecordList::sortKind()
{
    QFETCH(QString, sample);
    QFETCH(int, kind);
    QCOMPARE(int(ChooseSortKind(sample)), kind);
}

void TestRecordList::chineseDates_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("1 October after 30 September") << "2024年10月1日" << "2024年9月30日" << 1;
    QTest::newRow("year first") << "2023年12月31日" << "2024年1月1日" << -1;
    QTest::newRow("equal") << "2024年3月5日" << "2024年03月05日" << 0;
    QTest::newRow("day") << "2024年3月5日" << "2024年3月15日" << -1;
}

void TestRecordList::chineseDates()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(CompareChineseDates(a, b), result);
    QCOMPARE(CompareChineseDates(b, a), -result);
    QCOMPARE(ChineseDateKey(a) > ChineseDateKey(b), result > 0);
    QCOMPARE(ChineseDateKey(a) == ChineseDateKey(b), result == 0);
}

void TestRecordList::sortByHeaderClicks()
{
    RecordListModel m;
    ReceiptForm f;
    const QStringList remarks{"2024年9月30日", "2024年10月1日", "2023年12月1日"};
    const QStringList totals{"10.50", "9.00", "100.25"};
    const QStringList addresses{"b", "a", "c"};
    for (int i = 0; i < 3; ++i) {
        f.remark = remarks[i];
        f.total = totals[i];
        f.address = addresses[i];
        m.AppendRow(f);
    }
    for (int i = 3; i < 10; ++i)   // 序号 up to 10
        m.AppendRow(f);
    m.HeaderClicked(RecordListModel::ColSeq);
    QCOMPARE(Column(m, RecordListModel::ColSeq).mid(0, 3), QStringList({"1", "2", "3"}));
    QCOMPARE(m.text(9, RecordListModel::ColSeq), QStringLiteral("10"));
    m.HeaderClicked(RecordListModel::ColSeq);   // again: reversed
    QCOMPARE(Column(m, RecordListModel::ColSeq).mid(0, 3), QStringList({"10", "9", "8"}));
    m.HeaderClicked(RecordListModel::ColSeq);
    m.RemoveRowsAt({3, 4, 5, 6, 7, 8, 9});

    m.HeaderClicked(RecordListModel::ColTotal);
    QCOMPARE(Column(m, RecordListModel::ColTotal), QStringList({"9.00", "10.50", "100.25"}));
    QVERIFY(m.sortAscending());
    m.HeaderClicked(RecordListModel::ColRemark);
    QCOMPARE(Column(m, RecordListModel::ColRemark), QStringList({"2023年12月1日", "2024年9月30日", "2024年10月1日"}));
    m.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(Column(m, RecordListModel::ColAddress), QStringList({"a", "b", "c"}));
    // Chinese texts in the order of the Chinese code page (by reading), ASCII first.
    RecordListModel names;
    for (const char* t : {"张三", "李四", "王五", "陈六", "Zed", "阿七"}) {
        f.address = t;
        names.AppendRow(f);
    }
    names.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(Column(names, RecordListModel::ColAddress), QStringList({"Zed", "阿七", "陈六", "李四", "王五", "张三"}));
    QCOMPARE(CompareByKind(SortText, u"北京", u"上海"), -1);
    // The second row holds digits only: compared as integers, text counts 0.
    RecordListModel ints;
    for (const char* t : {"abc", "2", "10", "1"}) {
        f.address = t;
        ints.AppendRow(f);
    }
    ints.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(Column(ints, RecordListModel::ColAddress), QStringList({"abc", "1", "2", "10"}));
    // One row: nothing moves.
    RecordListModel one;
    one.AppendRow(f);
    one.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(one.rowCount(), 1);
}

void TestRecordList::sortedColoursFollowPosition()
{
    RecordListModel m;
    ReceiptForm f;
    for (const char* t : {"3", "1", "2"}) {
        f.address = t;
        m.AppendRow(f);
    }
    m.HeaderClicked(RecordListModel::ColAddress);
    QCOMPARE(m.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(210, 231, 180));
    QCOMPARE(m.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(m.index(2, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(210, 231, 180));
    QCOMPARE(m.index(0, RecordListModel::ColAddress).data().toString(), QStringLiteral("1"));
    QCOMPARE(m.headerData(RecordListModel::ColTotal, Qt::Horizontal).toString(), QStringLiteral("总金额"));
    m.SetHeaderText(RecordListModel::ColAddress, QStringLiteral("房号"));
    QCOMPARE(m.headerData(RecordListModel::ColAddress, Qt::Horizontal).toString(), QStringLiteral("房号"));
}

QTEST_MAIN(TestRecordList)
#include "tst_recordlist.moc"
