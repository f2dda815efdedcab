// The record list filled in the background: the first screen, the rest from
// the worker, sorts and changes while it fills, the summary kept without
// recounting, and closing while it fills.
#include "app/SqliteReader.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListFill.h"
#include "desk/RecordListModel.h"
#include "receipt/Fees.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <algorithm>

class TestRecordListFill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void firstScreenIsTheTopOfTheFullListing_data();
    void firstScreenIsTheTopOfTheFullListing();
    void sortWhileFillingGivesTheFullListOrder_data();
    void sortWhileFillingGivesTheFullListOrder();
    void summaryEqualsRecountAfterChanges_data();
    void summaryEqualsRecountAfterChanges();
    void modelTesterWhileFilling();
    void destroyedWhileFilling();
    void slicesOverTheirTimeStillListEveryRow();
    void saveWhileFillingIsNotHeldUp();
    void statementErrorsComeAtOnce();
    void storedTextsComeBackExactly_data();
    void storedTextsComeBackExactly();
};

using namespace Qt::StringLiterals;

namespace {

// Many receipts, quickly: few addresses and staff (many equal keys), amounts
// stored as numbers, the third amount as text (some of it no number at all).
void AddReceipts(CDatabase& db, int n, const QDate& firstDay = QDate(2024, 1, 1))
{
    const QStringList addresses{u"1栋101室"_s, u"锦绣花园605室"_s, u"A座"_s, u"b座"_s, u"南苑"_s};
    const QStringList thirds{u"12.50"_s, u"0.0"_s, u"abc"_s, u"7"_s, u"3.3元"_s};
    SqliteBatch batch(db, u"insert into RECEIPT ([NO],[Rdate],[district],[waterfee],[elecfee],[housefee],"
                          "[total_money],[standby3],[Remark],[Tdate],[standby6]) values(?,?,?,?,?,?,?,?,?,?,?)"_s);
    for (int i = 0; i < n; ++i) {
        const QDate d = firstDay.addDays(i % 400);
        const double water = (i * 37 % 1000) / 100.0;
        const double elec = (i * 53 % 5000) / 100.0 + 0.005 * (i % 3 == 0); // some beyond whole cents
        const double rent = 500 + 50 * (i % 7);
        batch.Run({QString::number(i + 1).rightJustified(7, u'0'), d.toString(u"yyyy-MM-dd"_s) + u" 10:00:00"_s,
                   addresses[i % addresses.size()], water, elec, rent, water + elec + rent, thirds[i % thirds.size()],
                   i % 4 ? QVariant() : QVariant(u"备注"_s), d.toString(u"yyyy-MM-dd"_s), QString::number(i % 31)});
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

void WaitUntilFilled(RecordListModel& m)
{
    QTRY_VERIFY_WITH_TIMEOUT(!m.IsFilling(), 20000);
}

RangeBounds Bounds()
{
    return ComputeRangeBounds(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
}

} // namespace

void TestRecordListFill::firstScreenIsTheTopOfTheFullListing_data()
{
    QTest::addColumn<int>("range");
    QTest::newRow("所有记录") << int(AllRecords);
    QTest::newRow("最近20条记录") << int(Last20);
    QTest::newRow("最近一个月记录") << int(LastMonth);
    QTest::newRow("当前月记录") << int(CurrentMonth);
    QTest::newRow("当天记录") << int(Today);
}

void TestRecordListFill::firstScreenIsTheTopOfTheFullListing()
{
    QFETCH(int, range);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 6000, QDate(2023, 6, 1));
    const RangeStatement st = StatementForRange(range, Bounds());
    RecordListModel full;
    full.Load(db, st.sql, st.params, true);
    QVERIFY(full.rowCount() > 0);

    RecordListModel m;
    QSignalSpy finished(&m, &RecordListModel::fillFinished);
    m.StartFill(db, st.sql, st.params, true, QDate::currentDate(), 10);
    // Before the event loop runs: the top of the list and nothing else.
    const int first = std::min(10, full.rowCount());
    QCOMPARE(m.rowCount(), first);
    QCOMPARE(Rows(m), Rows(full).mid(0, first));
    QCOMPARE(m.IsFilling(), full.rowCount() > 10);
    WaitUntilFilled(m);
    QCOMPARE(Rows(m), Rows(full));
    QCOMPARE(m.SummaryText(u"热水"_s), full.SummaryText(u"热水"_s));
    QCOMPARE(finished.size(), 1);
}

void TestRecordListFill::sortWhileFillingGivesTheFullListOrder_data()
{
    // Clicks on column headers, made right after the listing starts and
    // after some rows came; the same clicks on the full list give the order.
    QTest::addColumn<QList<int>>("early");
    QTest::addColumn<QList<int>>("later");
    using C = RecordListModel;
    QTest::newRow("address") << QList<int>{C::ColAddress} << QList<int>{};
    QTest::newRow("address twice (descending)") << QList<int>{C::ColAddress, C::ColAddress} << QList<int>{};
    QTest::newRow("rent, then address") << QList<int>{C::ColRent} << QList<int>{C::ColAddress};
    QTest::newRow("third amount as text") << QList<int>{} << QList<int>{C::ColThirdFee};
    QTest::newRow("date, then 序号 back") << QList<int>{C::ColDate} << QList<int>{C::ColSeq, C::ColSeq};
    QTest::newRow("period, total, remark") << QList<int>{C::ColPeriod, C::ColTotal} << QList<int>{C::ColRemark};
}

void TestRecordListFill::sortWhileFillingGivesTheFullListOrder()
{
    QFETCH(QList<int>, early);
    QFETCH(QList<int>, later);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 5000); // a first screen and several batches
    const QString sql = StatementForRange(AllRecords, {}).sql;

    RecordListModel full;
    full.Load(db, sql, {}, true);
    for (int c : early + later)
        full.HeaderClicked(c);

    RecordListModel m;
    m.StartFill(db, sql, {}, true, QDate::currentDate(), 30);
    for (int c : early)
        m.HeaderClicked(c);
    // Some batches in, the fill still running.
    QTRY_VERIFY(m.rowCount() > 30 || !m.IsFilling());
    for (int c : later)
        m.HeaderClicked(c);
    WaitUntilFilled(m);
    QCOMPARE(m.rowCount(), full.rowCount());
    QCOMPARE(Rows(m), Rows(full));
    QCOMPARE(m.sortColumn(), full.sortColumn());
    QCOMPARE(m.sortAscending(), full.sortAscending());
}

void TestRecordListFill::summaryEqualsRecountAfterChanges_data()
{
    // Steps: 'd' deletes rows 0 and 2, 'c' changes row 1, 's' saves a new
    // receipt, 'o' sorts by 总金额, 'w' waits for the fill.
    QTest::addColumn<QString>("steps");
    QTest::newRow("saves") << u"sss"_s;
    QTest::newRow("deletes while filling") << u"dd"_s;
    QTest::newRow("change while filling") << u"c"_s;
    QTest::newRow("mixed while filling") << u"dcsdcs"_s;
    QTest::newRow("sort, delete, save") << u"odsc"_s;
    QTest::newRow("after the fill") << u"wdcsds"_s;
}

void TestRecordListFill::summaryEqualsRecountAfterChanges()
{
    QFETCH(QString, steps);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 3000);
    const QString sql = StatementForRange(AllRecords, {}).sql;
    RecordListModel m;
    m.StartFill(db, sql, {}, false, QDate::currentDate(), 20);
    int saved = 0;
    QElapsedTimer stepClock;
    for (QChar step : steps)
        try {
            stepClock.start();
            switch (step.unicode()) {
            case 'd': {
                const QStringList numbers{m.text(0, RecordListModel::ColNo), m.text(2, RecordListModel::ColNo)};
                DeskStore::DeleteReceipts(db, numbers); // waits while the fill reads
                m.RemoveRowsAt({0, 2});
                break;
            }
            case 'c': {
                ReceiptForm f;
                DeskStore::LoadReceipt(db, m.text(1, RecordListModel::ColNo), f, QDate::currentDate());
                f.rent = u"1234.56"_s;
                f.waterAmount = u"0.01"_s;
                RecomputeTotal(f);
                DeskStore::SaveChangedReceipt(db, f);
                // Row 1, or where the end of the listing has sorted it meanwhile.
                const int at = m.RefreshRow(f.number, f, 1);
                QVERIFY(at >= 0);
                QCOMPARE(m.text(at, RecordListModel::ColNo), f.number);
                break;
            }
            case 's': {
                ReceiptForm f;
                f.number = DeskStore::NextReceiptNumber(db);
                f.issueDate = QDateTime::currentDateTime();
                f.rent = QString::number(100 + ++saved) + u".25"_s;
                f.elecAmount = u"3.30"_s;
                f.thirdAmount = u"2.5"_s;
                RecomputeTotal(f);
                DeskStore::InsertReceipt(db, f);
                const int row = m.AppendRow(f);
                QCOMPARE(row, m.rowCount() - 1);
                QCOMPARE(m.text(row, RecordListModel::ColNo), f.number);
                break;
            }
            case 'o': m.HeaderClicked(RecordListModel::ColTotal); break;
            case 'w': m.WaitForFill(); break;
            }
        } catch (const DbError& e) {
            QFAIL(qPrintable(u"step "_s + step + u" after "_s + QString::number(stepClock.elapsed()) + u" ms: "_s +
                             e.text()));
        }
    WaitUntilFilled(m);
    // Kept without recounting, equal to a recount and to a fresh listing.
    QVERIFY(m.ShownTotals() == m.RecountedTotals());
    const QString kept = m.SummaryText(u"热水"_s);
    m.RecomputeSummary();
    QCOMPARE(m.SummaryText(u"热水"_s), kept);
    RecordListModel fresh;
    fresh.Load(db, sql);
    QCOMPARE(fresh.rowCount(), m.rowCount());
    QCOMPARE(fresh.SummaryText(u"热水"_s), kept);

    // Rows saved, rewritten and deleted since the listing still sort by their
    // own cells: each sort equals a plain stable sort of the rows' texts.
    for (int column : {int(RecordListModel::ColAddress), int(RecordListModel::ColTotal),
                       int(RecordListModel::ColRemark), int(RecordListModel::ColNo), int(RecordListModel::ColDate)}) {
        QList<QStringList> expected;
        for (int r = 0; r < m.rowCount(); ++r)
            expected << m.rowTexts(r);
        const SortKind kind = RecordListModel::ColumnSortKind(column);
        std::stable_sort(expected.begin(), expected.end(), [&](const QStringList& a, const QStringList& b) {
            return CompareByKind(kind, a[column], b[column]) < 0;
        });
        m.sort(column, Qt::AscendingOrder);
        QStringList got, want;
        for (int r = 0; r < m.rowCount(); ++r) {
            got << m.rowTexts(r).join(u'|');
            want << expected[r].join(u'|');
        }
        QCOMPARE(got, want);
    }
}

void TestRecordListFill::modelTesterWhileFilling()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 4000);
    RecordListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QPersistentModelIndex top = [&] {
        m.StartFill(db, StatementForRange(AllRecords, {}).sql, {}, true, QDate::currentDate(), 5);
        return QPersistentModelIndex(m.index(3, RecordListModel::ColNo));
    }();
    m.RemoveRowsAt({0});
    QTRY_VERIFY(m.rowCount() > 100);
    m.HeaderClicked(RecordListModel::ColAddress);
    WaitUntilFilled(m);
    QCOMPARE(m.rowCount(), 4000 - 1);
    QCOMPARE(top.data().toString(), u"0000004"_s); // followed its row
    m.StartFill(db, StatementForRange(Last20, {}).sql);
    QCOMPARE(m.rowCount(), 20);
}

void TestRecordListFill::destroyedWhileFilling()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 20000);
    const QString sql = StatementForRange(AllRecords, {}).sql;
    for (int events : {0, 1, 5}) {
        auto m = std::make_unique<RecordListModel>();
        m->StartFill(db, sql, {}, true, QDate::currentDate(), 10);
        for (int i = 0; i < events; ++i)
            QCoreApplication::processEvents();
        m.reset();                         // stops the worker and waits for it
        QCoreApplication::processEvents(); // a wake-up posted before is dropped
    }
    // A fill replaced by another, then the file is writable again at once.
    RecordListModel m;
    m.StartFill(db, sql, {}, true, QDate::currentDate(), 10);
    m.StartFill(db, sql, {}, true, QDate::currentDate(), 10);
    m.Clear();
    QVERIFY(!m.IsFilling());
    QElapsedTimer t;
    t.start();
    db.ExecuteSQL(u"delete from RECEIPT where id = 1"_s);
    QVERIFY(t.elapsed() < 1000);
}

// On a machine so busy that every batch takes longer than a whole slice, each
// slice takes one batch and the listing still comes whole and in order.
void TestRecordListFill::slicesOverTheirTimeStillListEveryRow()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 20000);
    const RangeStatement st = StatementForRange(AllRecords, Bounds());
    RecordListModel full;
    full.Load(db, st.sql, st.params, true);

    RecordListModel m;
    qint64 now = 0;
    int readings = 0;
    m.SetSliceClock([&] {
        ++readings;
        return now += 50000000; // 50 ms each time the clock is read
    });
    m.StartFill(db, st.sql, st.params, true, QDate::currentDate(), 10);
    WaitUntilFilled(m);
    QCOMPARE(Rows(m), Rows(full));
    QCOMPARE(m.SummaryText(u"热水"_s), full.SummaryText(u"热水"_s));
    QVERIFY(readings > 0);
}

void TestRecordListFill::saveWhileFillingIsNotHeldUp()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 5000);
    const QString sql = StatementForRange(AllRecords, {}).sql;
    auto save = [&](const QString& rent) {
        ReceiptForm f;
        f.number = DeskStore::NextReceiptNumber(db);
        f.issueDate = QDateTime::currentDateTime();
        f.rent = rent;
        f.waterAmount = u"1.10"_s;
        RecomputeTotal(f);
        DeskStore::InsertReceipt(db, f);
        return f;
    };

    {
        // The listing holds its snapshot, its worker not yet reading: a save
        // goes through at once (it used to wait for the listing's end, and
        // fail after the busy wait with "database is locked").
        std::unique_ptr<RecordRows::Batch> first;
        RecordListFill fill(db, sql, {}, false, QDate::currentDate(), 10, &first);
        QElapsedTimer t;
        t.start();
        try {
            save(u"801"_s);
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(folder.value(u"select count(*) from RECEIPT"_s), u"5001"_s); // committed, seen by others

        // The listing stays in its snapshot: the rows and the sums of 5000.
        fill.Start({});
        fill.Wait();
        RecordRows::Totals listed;
        qsizetype rows = first->offsets.size();
        listed += first->totals;
        for (const auto& b : fill.Take()) {
            QVERIFY2(b->error.isEmpty(), qPrintable(b->error));
            rows += qsizetype(b->offsets.size());
            listed += b->totals;
        }
        QCOMPARE(rows, 5000);
        const std::optional<RecordRows::Totals> sums = fill.TakeAggregate();
        QVERIFY(sums.has_value());
        QVERIFY(*sums == listed);
    }

    // The window's way: saved and appended while the list fills; the list and
    // the database both hold it, the summary equals a recount.
    RecordListModel m;
    m.StartFill(db, sql, {}, false, QDate::currentDate(), 10);
    const bool filling = m.IsFilling();
    QElapsedTimer t;
    t.start();
    const ReceiptForm f = save(u"802"_s);
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    m.AppendRow(f);
    QVERIFY(filling);
    WaitUntilFilled(m);
    QCOMPARE(m.rowCount(), 5002);
    QVERIFY(m.ShownTotals() == m.RecountedTotals());
    RecordListModel fresh;
    fresh.Load(db, sql);
    // The same receipts; the saved one last, numbered after the listing.
    QStringList listed, stored;
    for (int r = 0; r < m.rowCount(); ++r) {
        listed << m.text(r, RecordListModel::ColNo);
        stored << fresh.text(r, RecordListModel::ColNo);
    }
    QCOMPARE(listed, stored);
    QCOMPARE(m.text(m.rowCount() - 1, RecordListModel::ColNo), f.number);
    QCOMPARE(m.text(m.rowCount() - 1, RecordListModel::ColSeq), u"5002"_s);
}

void TestRecordListFill::statementErrorsComeAtOnce()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipts(db, 10);
    RecordListModel m;
    auto failure = [&](const QString& sql) {
        try {
            m.StartFill(db, sql);
        } catch (const DbError& e) {
            return e.text();
        }
        return QString();
    };
    QVERIFY(!failure(u"select * from NO_SUCH_TABLE"_s).isEmpty());
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.IsFilling());
    QCOMPARE(failure(u"select id, NO from RECEIPT"_s), u"记录列表需要 RECEIPT 的全部列"_s);
    db.Close();
    QCOMPARE(failure(StatementForRange(AllRecords, {}).sql), CannotOpenDatabaseText());
}

void TestRecordListFill::storedTextsComeBackExactly_data()
{
    // Texts that look like numbers or dates are kept as numbers or dates only
    // when they are written back the same; the others stay texts.
    QTest::addColumn<QString>("text");
    for (const char16_t* t : {u"0",
                              u"7",
                              u"-42",
                              u"0123",
                              u"-0",
                              u"-0.00",
                              u"12.5",
                              u"12.50",
                              u"12.500",
                              u"0.05",
                              u"1.",
                              u".5",
                              u"+3",
                              u" 3",
                              u"999999999999999999",
                              u"9999999999999999999",
                              u"123456789012345.67",
                              u"1234567890123456.7",
                              u"2024-03-05",
                              u"2024-02-30",
                              u"0000-01-01",
                              u"2024-3-5",
                              u"2024-03-05 10:00:00",
                              u"锦绣花园605室",
                              u"𠀀é"})
        QTest::newRow(QString::fromUtf16(t).toUtf8().constData()) << QString::fromUtf16(t);
}

void TestRecordListFill::storedTextsComeBackExactly()
{
    QFETCH(QString, text);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // The same text in several rows of one batch: the later ones are kept as
    // a step back to the first.
    for (int i = 0; i < 3; ++i)
        folder.exec(u"insert into RECEIPT ([NO],[standby3],[Remark],[accountant],[payee]) values (?, ?, ?, ?, ?)"_s,
                    {text + QString(i, u' '), text, text, text, text});
    RecordListModel m;
    m.Load(db, StatementForRange(AllRecords, {}).sql);
    QCOMPARE(m.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const QStringList row = m.rowTexts(r);
        QCOMPARE(row.value(RecordListModel::ColNo), text + QString(r, u' '));
        QCOMPARE(row.value(RecordListModel::ColPayee), text);
        QCOMPARE(row.value(RecordListModel::ColThirdFee), text);
        QCOMPARE(row.value(RecordListModel::ColRemark), text);
        QCOMPARE(m.text(r, RecordListModel::ColIssuer), text);
    }
    // The sum reads the text as the list reads amounts.
    QCOMPARE(m.sums().third, 3 * ReadNumber(text));
}

QTEST_MAIN(TestRecordListFill)
#include "tst_recordlistfill.moc"
