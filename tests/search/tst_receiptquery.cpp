// The receipt search as the main window lists it: whatever way the statement
// reads RECEIPT (the table in id order, a span of ids, the issue-day index),
// the rows come in id order, the first screen is the top of the whole result
// and a search of many days' receipts is never sorted before its first row.
#include "app/SqliteReader.h"
#include "desk/RecordListModel.h"
#include "search/ReceiptQuery.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ReceiptQuery::Plan::Kind)

class TestReceiptQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void firstScreenIsTheTopOfTheResult_data();
    void firstScreenIsTheTopOfTheResult();
    void sortWhileSearchFills_data();
    void sortWhileSearchFills();
};

namespace {

// Twice ReceiptQuery::kIndexedRows and more: 600 days, 15 receipts a day.
constexpr int kDays = 600;
constexpr int kReceipts = 15 * kDays;
const QDate kFirstDay(2023, 1, 1);

// Receipts saved day by day (ids follow the days) or out of day order (a
// day's receipts scattered over the ids). A hundred rows a statement: a server
// book takes them without a round trip for each.
void AddReceipts(CDatabase& db, bool dayByDay)
{
    constexpr int kRowsPerRun = 100;
    static_assert(kReceipts % kRowsPerRun == 0);
    const QStringList addresses{u"1栋101室"_s, u"2栋203室"_s, u"南苑5号"_s, u"锦绣花园605室"_s, u"A_1"_s};
    const QStringList staff{u"张三"_s, u"李四"_s, u"王会计"_s};
    const QStringList remarks{QString(), u"含押金"_s, u"已付50%"_s, u"微信转账"_s};
    SqliteBatch batch(db, u"insert into RECEIPT ([NO],[Rdate],[district],[accountant],[payee],[Remark],[housefee],"
                          "[total_money]) values "_s +
                              QStringList(kRowsPerRun, u"(?,?,?,?,?,?,?,?)"_s).join(u','));
    QVariantList params;
    for (int i = 0; i < kReceipts; ++i) {
        const int day = dayByDay ? i / 15 : i * 97 % kDays;
        const QString issued =
            kFirstDay.addDays(day).toString(u"yyyy-MM-dd"_s) + QString::asprintf(" %02d:%02d:00", 8 + i % 12, i % 60);
        const QString remark = remarks[(i / 3) % remarks.size()];
        params << QString::number(i + 1).rightJustified(7, u'0') << issued << addresses[i % addresses.size()]
               << staff[i % staff.size()] << staff[(i / 2) % staff.size()]
               << (remark.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(remark)) << 500 + i % 9
               << 500 + i % 9;
        if ((i + 1) % kRowsPerRun == 0) {
            batch.Run(params);
            params.clear();
        }
    }
    batch.Commit();
}

QStringList Rows(const RecordListModel& m)
{
    QStringList l;
    for (int r = 0; r < m.rowCount(); ++r)
        l << m.rowTexts(r).join(u'|');
    return l;
}

// The details of the statement's query plan, one line each.
QString QueryPlan(CDatabase& db, const SqlStatement& st)
{
    SqliteReader r(db, u"explain query plan "_s + st.sql, st.params);
    QStringList lines;
    while (r.Next())
        lines << r.String(3);
    return lines.join(u'\n');
}

// The statement as it was before the plans: every condition on RECEIPT as it
// stands, the database left to choose, rows in id order.
SqlStatement Unplanned(const ReceiptQueryCriteria& c)
{
    SqlStatement st = ReceiptQuery::Build(c);
    st.sql.replace(u" not indexed"_s, QString());
    return st;
}

void WaitUntilFilled(RecordListModel& m)
{
    QTRY_VERIFY_WITH_TIMEOUT(!m.IsFilling(), 20000);
}

} // namespace

void TestReceiptQuery::firstScreenIsTheTopOfTheResult_data()
{
    using K = ReceiptQuery::Plan;
    QTest::addColumn<bool>("dayByDay");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QDate>("from"); // invalid: that end open
    QTest::addColumn<QDate>("to");
    QTest::addColumn<K::Kind>("plan");
    QTest::addColumn<bool>("withoutDateIndex"); // a book made without the issue-day index

    const QString all = ReceiptQuery::SelectAllText();
    const QDate none;
    const QDate first = kFirstDay, last = kFirstDay.addDays(kDays - 1);
    const QDate march(2023, 3, 1), marchEnd(2023, 3, 31);
    for (const bool dayByDay : {true, false}) {
        const char* layout = dayByDay ? "saved day by day" : "saved out of day order";
        auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s, %s", what, layout) << dayByDay; };
        row("part of a number") << u"12"_s << all << all << all << all << none << none << K::ById << false;
        row("part of a number, every day") << u"99"_s << all << all << all << all << first << last << K::ById << false;
        row("part of an address, every day")
            << all << u"栋"_s << all << all << all << first << last << K::ById << false;
        row("an address with _") << all << u"A_1"_s << all << all << all << first << last << K::ById << false;
        row("a month") << all << all << all << all << all << march << marchEnd << (dayByDay ? K::IdSpan : K::DateIndex)
                       << false;
        row("a month, part of an address") << all << u"南苑"_s << all << all << all << march << marchEnd
                                           << (dayByDay ? K::IdSpan : K::DateIndex) << false;
        row("from a day on") << all << all << all << all << all << last.addDays(-20) << none
                             << (dayByDay ? K::IdSpan : K::DateIndex) << false;
        row("up to a day") << all << all << all << all << all << none << first.addDays(500) << K::ById << false;
        // Many receipts of other days before the first of theirs by id: the
        // days' ids are asked first. Out of day order, the first receipts
        // by id hold many of theirs.
        row("the last 300 days") << all << all << all << all << all << first.addDays(300) << last
                                 << (dayByDay ? K::IdSpan : K::ById) << false;
        row("the last 300 days, remark") << all << all << all << all << u"转账"_s << first.addDays(300) << last
                                         << (dayByDay ? K::IdSpan : K::ById) << false;
        row("300 days in the middle") << all << all << all << all << all << first.addDays(150) << first.addDays(449)
                                      << K::ById << false;
        row("days without receipts") << all << all << all << all << all << QDate(2030, 1, 1) << QDate(2030, 2, 1)
                                     << K::DateIndex << false;
        row("issuer") << all << all << u"李四"_s << all << all << first << last << K::ById << false;
        row("payee, a month") << all << all << all << u"王会计"_s << all << march << marchEnd
                              << (dayByDay ? K::IdSpan : K::DateIndex) << false;
        row("issuer and payee") << all << all << u"张三"_s << u"李四"_s << all << first << last << K::ById << false;
        row("remark") << all << all << all << all << u"押金"_s << first << last << K::ById << false;
        row("remark with %") << all << all << all << all << u"50%"_s << first << last << K::ById << false;
        row("a month, no issue-day index")
            << all << all << all << all << all << march << marchEnd << (dayByDay ? K::IdSpan : K::ById) << true;
        row("nothing found") << u"x"_s << all << all << all << all << first << last << K::ById << false;
    }
}

void TestReceiptQuery::firstScreenIsTheTopOfTheResult()
{
    QFETCH(bool, dayByDay);
    QFETCH(QString, number);
    QFETCH(QString, address);
    QFETCH(QString, issuer);
    QFETCH(QString, payee);
    QFETCH(QString, remark);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(ReceiptQuery::Plan::Kind, plan);
    QFETCH(bool, withoutDateIndex);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, dayByDay);
    if (withoutDateIndex)
        folder.exec(u"drop index receipt_rdate"_s);
    const ReceiptQueryCriteria c{number, address, issuer, payee, remark, from, to};

    const ReceiptQuery::Plan chosen = ReceiptQuery::ChoosePlan(db, c);
    QCOMPARE(chosen.kind, plan);
    const SqlStatement st = ReceiptQuery::Build(c, chosen);
    // Many days' receipts are read in id order: nothing is sorted before the
    // first row. Only the index's few rows are. (The plan read is SQLite's;
    // the server's planner makes its own.)
    if (!db.IsServer()) {
        const QString queryPlan = QueryPlan(db, st);
        if (plan == ReceiptQuery::Plan::DateIndex)
            QVERIFY2(queryPlan.contains(u"receipt_rdate"_s), qPrintable(queryPlan));
        else
            QVERIFY2(!queryPlan.contains(u"TEMP B-TREE"_s), qPrintable(queryPlan));
        if (plan == ReceiptQuery::Plan::IdSpan)
            QVERIFY2(queryPlan.contains(u"INTEGER PRIMARY KEY"_s), qPrintable(queryPlan));
    }

    // The same rows in the same order as the statement without a plan.
    RecordListModel full;
    const SqlStatement unplanned = Unplanned(c);
    QVERIFY(unplanned.sql.endsWith(u" order by id asc"_s));
    full.Load(db, unplanned.sql, unplanned.params, true);
    QCOMPARE(ReceiptQuery::Build(db, c).sql, st.sql);

    RecordListModel m;
    m.StartFill(db, st.sql, st.params, true, QDate::currentDate(), 10);
    const int firstRows = std::min(10, full.rowCount());
    QCOMPARE(m.rowCount(), firstRows);
    QCOMPARE(Rows(m), Rows(full).mid(0, firstRows));
    WaitUntilFilled(m);
    QCOMPARE(Rows(m), Rows(full));
    QCOMPARE(m.SummaryText(u"热水"_s), full.SummaryText(u"热水"_s));
}

void TestReceiptQuery::sortWhileSearchFills_data()
{
    // Clicks on column headers right after the search starts and after some
    // rows came; the same clicks on the whole result give the order.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QList<int>>("early");
    QTest::addColumn<QList<int>>("later");
    using C = RecordListModel;
    const QDate every = kFirstDay, lastDays = kFirstDay.addDays(kDays - 200);
    QTest::newRow("every day: rent, then address") << every << QList<int>{C::ColRent} << QList<int>{C::ColAddress};
    QTest::newRow("every day: date twice, then 序号")
        << every << QList<int>{C::ColDate, C::ColDate} << QList<int>{C::ColSeq};
    QTest::newRow("the last 200 days: payee while filling") << lastDays << QList<int>{} << QList<int>{C::ColPayee};
}

void TestReceiptQuery::sortWhileSearchFills()
{
    QFETCH(QDate, from);
    QFETCH(QList<int>, early);
    QFETCH(QList<int>, later);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, true);
    ReceiptQueryCriteria c;
    c.address = u"栋"_s;
    c.from = from;
    c.to = kFirstDay.addDays(kDays - 1);
    const SqlStatement st = ReceiptQuery::Build(db, c);

    RecordListModel full;
    full.Load(db, st.sql, st.params, true);
    QVERIFY(full.rowCount() > 1000);
    for (int column : early + later)
        full.HeaderClicked(column);

    RecordListModel m;
    m.StartFill(db, st.sql, st.params, true, QDate::currentDate(), 30);
    QVERIFY(m.IsFilling());
    for (int column : early)
        m.HeaderClicked(column);
    QTRY_VERIFY(m.rowCount() > 30 || !m.IsFilling());
    for (int column : later)
        m.HeaderClicked(column);
    WaitUntilFilled(m);
    QCOMPARE(Rows(m), Rows(full));
    QCOMPARE(m.sortColumn(), full.sortColumn());
    QCOMPARE(m.sortAscending(), full.sortAscending());
    QCOMPARE(m.SummaryText(u"热水"_s), full.SummaryText(u"热水"_s));
}

QTEST_MAIN(TestReceiptQuery)
#include "tst_receiptquery.moc"
