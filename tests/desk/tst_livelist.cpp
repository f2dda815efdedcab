// Lists that follow receipts changed elsewhere: the record list applies the
// inserted, updated and deleted receipts in place (on a local book, fed the
// changes directly), and on a server book the announcements of another
// connection reach the list, its summary and the main window.
#include "app/BookListener.h"
#include "app/ReceiptChanges.h"
#include "app/Transaction.h"
#include "controls/CSortListCtrl.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestLiveList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void payloads_data();
    void payloads();
    void changesApplyInPlace_data();
    void changesApplyInPlace();
    void ownSaveIsNotListedTwice();
    void changesWaitForTheFill();
    // A second connection writes; the announcements do the rest (server only).
    void anotherDesksReceiptsReachTheList_data();
    void anotherDesksReceiptsReachTheList();
    void listenerComesBackAfterTheConnectionEnds();
    void mainWindowFollowsAnotherDesk();
};

namespace {

const QDateTime kNow(QDate(2024, 3, 15), QTime(12, 0, 0));

qint64 AddReceipt(CDatabase& db, const QString& no, const QDateTime& issued, const QString& address,
                  const QString& rent)
{
    ReceiptForm f;
    f.number = no;
    f.issueDate = issued;
    f.address = address;
    f.rent = rent;
    f.waterAmount = u"1.25"_s;
    RecomputeTotal(f);
    DeskStore::InsertReceipt(db, f);
    CRecordset rs(db);
    rs.Open(u"select id from RECEIPT where NO = ?"_s, {no});
    return rs.GetFieldValue(0).toLongLong();
}

// Columns 1-24 of every row, in the list's order.
QList<QStringList> Rows(const RecordListModel& m)
{
    QList<QStringList> rows;
    for (int r = 0; r < m.rowCount(); ++r)
        rows << m.rowTexts(r).mid(1);
    return rows;
}

} // namespace

void TestLiveList::payloads_data()
{
    QTest::addColumn<QStringList>("payloads");
    QTest::addColumn<QList<qint64>>("inserted");
    QTest::addColumn<QList<qint64>>("updated");
    QTest::addColumn<QList<qint64>>("deleted");
    QTest::addColumn<bool>("reload");
    QTest::newRow("each kind") << QStringList{u"I 5"_s, u"U 7"_s, u"D 9"_s} << QList<qint64>{5} << QList<qint64>{7}
                               << QList<qint64>{9} << false;
    QTest::newRow("inserted then deleted")
        << QStringList{u"I 5"_s, u"U 5"_s, u"D 5"_s} << QList<qint64>{} << QList<qint64>{} << QList<qint64>{5} << false;
    QTest::newRow("deleted then inserted again")
        << QStringList{u"D 5"_s, u"I 5"_s} << QList<qint64>{5} << QList<qint64>{} << QList<qint64>{} << false;
    QTest::newRow("reload among rows") << QStringList{u"U 3"_s, u"reload"_s} << QList<qint64>{} << QList<qint64>{3}
                                       << QList<qint64>{} << true;
    QTest::newRow("not announcements") << QStringList{u"X 3"_s, u"I"_s, u"I x"_s, u"D -2"_s, u"U 3 4"_s, u""_s}
                                       << QList<qint64>{} << QList<qint64>{} << QList<qint64>{} << false;
}

void TestLiveList::payloads()
{
    if (ServerRow())
        QSKIP("the same on both books");
    QFETCH(QStringList, payloads);
    QFETCH(QList<qint64>, inserted);
    QFETCH(QList<qint64>, updated);
    QFETCH(QList<qint64>, deleted);
    QFETCH(bool, reload);
    ReceiptChanges c;
    for (const QString& p : payloads)
        c.AddPayload(p.toUtf8());
    auto set = [](const QList<qint64>& l) { return QSet<qint64>(l.begin(), l.end()); };
    QCOMPARE(c.inserted, set(inserted));
    QCOMPARE(c.updated, set(updated));
    QCOMPARE(c.deleted, set(deleted));
    QCOMPARE(c.reload, reload);
}

void TestLiveList::changesApplyInPlace_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("sortColumn"); // -1: unsorted
    QTest::addColumn<int>("order");
    QTest::newRow("all, unsorted") << int(AllRecords) << -1 << int(Qt::AscendingOrder);
    QTest::newRow("all, by address") << int(AllRecords) << int(RecordListModel::ColAddress) << int(Qt::AscendingOrder);
    QTest::newRow("all, by rent descending")
        << int(AllRecords) << int(RecordListModel::ColRent) << int(Qt::DescendingOrder);
    QTest::newRow("all, by 序号 descending")
        << int(AllRecords) << int(RecordListModel::ColSeq) << int(Qt::DescendingOrder);
    QTest::newRow("last month, unsorted") << int(LastMonth) << -1 << int(Qt::AscendingOrder);
    QTest::newRow("current month, by date")
        << int(CurrentMonth) << int(RecordListModel::ColDate) << int(Qt::AscendingOrder);
}

// Another desk inserts two receipts (one outside the range), rewrites two
// (one moves in a sorted list, one leaves the range) and deletes one: the
// list then holds what a fresh listing sorted alike holds, its sums are
// exact, the selected row is still selected and nothing was reset.
void TestLiveList::changesApplyInPlace()
{
    QFETCH(int, range);
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    const QDateTime day = kNow.addDays(-2);
    QList<qint64> ids;
    const QStringList addresses{u"东楼101"_s, u"A-3"_s, u"西楼202"_s, u"B-1"_s, u"南楼8"_s, u"C-9"_s};
    for (int i = 0; i < addresses.size(); ++i)
        ids << AddReceipt(db, u"%1"_s.arg(100 + i), day.addSecs(i * 60), addresses[i], QString::number(300 + 17 * i));
    const RangeStatement st = StatementForRange(range, ComputeRangeBounds(kNow));

    RecordListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.KeepReceiptIds(true);
    m.Load(db, st.sql, st.params);
    if (sortColumn >= 0)
        m.sort(sortColumn, Qt::SortOrder(order));
    QCOMPARE(m.rowCount(), addresses.size());
    const int kept = m.FindReceipt(u"103"_s);
    QPersistentModelIndex selected(m.index(kept, RecordListModel::ColNo));
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&m, &QAbstractItemModel::layoutChanged);

    // Another desk's work.
    ReceiptChanges c;
    const qint64 newId = AddReceipt(db, u"200"_s, kNow.addSecs(-60), u"北楼1"_s, u"999.5"_s);
    c.inserted << newId << AddReceipt(db, u"201"_s, kNow.addMonths(-3), u"D-0"_s, u"50"_s); // outside the month ranges
    db.ExecuteSQL(u"update RECEIPT set district = ?, housefee = ?, total_money = ? where id = ?"_s,
                  {u"A-0"_s, u"5000.00"_s, u"5001.25"_s, ids[0]});
    db.ExecuteSQL(u"update RECEIPT set Rdate = ? where id = ?"_s, {u"2023-01-05 08:00:00"_s, ids[2]});
    db.ExecuteSQL(u"delete from RECEIPT where id = ?"_s, {ids[4]});
    c.updated << ids[0] << ids[2];
    c.deleted << ids[4];
    m.ApplyChanges(c);

    RecordListModel fresh;
    fresh.Load(db, st.sql, st.params);
    if (sortColumn >= 0)
        fresh.sort(sortColumn, Qt::SortOrder(order));
    QCOMPARE(Rows(m), Rows(fresh));
    QCOMPARE(m.ShownTotals(), fresh.ShownTotals());
    QCOMPARE(m.ShownTotals(), m.RecountedTotals());
    QCOMPARE(m.sums().total, fresh.sums().total);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(layouts.count(), 0);
    QVERIFY(selected.isValid());
    QCOMPARE(m.text(selected.row(), RecordListModel::ColNo), u"103"_s);
    // The rows listed before keep their 序号; a new one is numbered on.
    const int added = m.FindReceipt(u"200"_s);
    QVERIFY(added >= 0);
    QCOMPARE(m.text(added, RecordListModel::ColSeq).toInt(), addresses.size() + 1);
    QCOMPARE(m.ReceiptId(added), newId);
    // Announced again (a desk hears its own saves too): nothing changes.
    const QList<QStringList> before = Rows(m);
    m.ApplyChanges(c);
    QCOMPARE(Rows(m), before);
    QCOMPARE(m.ShownTotals(), m.RecountedTotals());
}

// The desk's own save is appended at once; its announcement then finds the
// row by its number instead of listing the receipt a second time.
void TestLiveList::ownSaveIsNotListedTwice()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    AddReceipt(db, u"0000001"_s, kNow, u"A"_s, u"100"_s);
    const RangeStatement st = StatementForRange(AllRecords, ComputeRangeBounds(kNow));
    RecordListModel m;
    m.KeepReceiptIds(true);
    m.Load(db, st.sql, st.params);
    ReceiptForm f;
    f.number = u"0000002"_s;
    f.issueDate = kNow;
    f.address = u"B"_s;
    f.rent = u"80"_s;
    RecomputeTotal(f);
    QVERIFY(!DeskStore::SaveNewReceipt(db, f));
    const int row = m.AppendRow(f);
    QCOMPARE(m.ReceiptId(row), 0);
    CRecordset rs(db);
    rs.Open(u"select id from RECEIPT where NO = ?"_s, {f.number});
    const qint64 id = rs.GetFieldValue(0).toLongLong();
    ReceiptChanges c;
    c.inserted << id;
    m.ApplyChanges(c);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.ReceiptId(1), id);
    QCOMPARE(m.text(1, RecordListModel::ColSeq), u"2"_s);
    QCOMPARE(m.ShownTotals(), m.RecountedTotals());
    // Deleted elsewhere afterwards: the row goes.
    db.ExecuteSQL(u"delete from RECEIPT where id = ?"_s, {id});
    ReceiptChanges d;
    d.deleted << id;
    m.ApplyChanges(d);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.ShownTotals(), m.RecountedTotals());
}

// Changes that come while the list fills wait for its end and are applied then.
void TestLiveList::changesWaitForTheFill()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    QList<qint64> ids;
    {
        CTransaction t(db);
        for (int i = 0; i < 3000; ++i)
            ids << AddReceipt(db, QString::number(10000 + i), kNow, u"R%1"_s.arg(i % 37), QString::number(i % 500));
        t.Commit();
    }
    const RangeStatement st = StatementForRange(AllRecords, ComputeRangeBounds(kNow));
    RecordListModel m;
    m.KeepReceiptIds(true);
    QSignalSpy finished(&m, &RecordListModel::fillFinished);
    m.StartFill(db, st.sql, st.params, false, kNow.date(), 64);
    QVERIFY(m.IsFilling());
    ReceiptChanges c;
    c.inserted << AddReceipt(db, u"99999"_s, kNow, u"新"_s, u"12.34"_s);
    db.ExecuteSQL(u"delete from RECEIPT where id = ?"_s, {ids[5]});
    c.deleted << ids[5];
    m.ApplyChanges(c);
    QVERIFY(m.HasQueuedChanges());
    QVERIFY(finished.wait(10000));
    QTRY_VERIFY(!m.HasQueuedChanges());
    RecordListModel fresh;
    fresh.Load(db, st.sql, st.params);
    QCOMPARE(Rows(m), Rows(fresh));
    QCOMPARE(m.ShownTotals(), fresh.ShownTotals());
}

namespace {

// A receipt saved by another desk through its own connection.
ReceiptForm SaveElsewhere(CDatabase& db, const QString& address, const QString& rent)
{
    ReceiptForm f;
    f.issueDate = QDateTime::currentDateTime();
    f.address = address;
    f.rent = rent;
    f.waterAmount = u"0.33"_s;
    RecomputeTotal(f);
    DeskStore::SaveNewReceipt(db, f);
    return f;
}

// The list equals a fresh listing sorted alike, with exact sums.
bool ListIsCurrent(const RecordListModel& m, CDatabase& db, int sortColumn, Qt::SortOrder order, bool periodOn = false)
{
    RecordListModel fresh;
    fresh.Load(db, m.ListingSql(), m.ListingParams(), periodOn);
    if (sortColumn >= 0)
        fresh.sort(sortColumn, order);
    return Rows(m) == Rows(fresh) && m.ShownTotals() == fresh.ShownTotals() && m.ShownTotals() == m.RecountedTotals();
}

} // namespace

void TestLiveList::anotherDesksReceiptsReachTheList_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::newRow("unsorted") << -1 << int(Qt::AscendingOrder);
    QTest::newRow("by rent descending") << int(RecordListModel::ColRent) << int(Qt::DescendingOrder);
}

// Within a second of each commit on another connection the list holds what
// a fresh listing holds, without ever being reset.
void TestLiveList::anotherDesksReceiptsReachTheList()
{
    if (!ServerRow())
        QSKIP("announcements come from a server book");
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase desk, other;
    QVERIFY(desk.Open());
    QVERIFY(other.Open());
    for (int i = 0; i < 5; ++i)
        SaveElsewhere(other, u"楼%1"_s.arg(i), QString::number(100 * (i + 1)));
    BookListener listener(*desk.Location().server);
    QVERIFY(listener.Start());
    RecordListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.KeepReceiptIds(true);
    connect(&listener, &BookListener::receiptsChanged, &m, &RecordListModel::ApplyChanges);
    const RangeStatement st = StatementForRange(AllRecords, ComputeRangeBounds(QDateTime::currentDateTime()));
    m.Load(desk, st.sql, st.params);
    if (sortColumn >= 0)
        m.sort(sortColumn, Qt::SortOrder(order));
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    const auto current = [&] { return ListIsCurrent(m, other, sortColumn, Qt::SortOrder(order)); };

    const ReceiptForm saved = SaveElsewhere(other, u"新楼"_s, u"250"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m.FindReceipt(saved.number) >= 0, 1000);
    QVERIFY(current());
    QCOMPARE(m.rowCount(), 6);

    ReceiptForm changed = saved;
    changed.rent = u"9000"_s;
    RecomputeTotal(changed);
    DeskStore::SaveChangedReceipt(other, changed);
    QTRY_VERIFY_WITH_TIMEOUT(current(), 1000);

    QCOMPARE(DeskStore::DeleteReceipts(other, {saved.number}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m.FindReceipt(saved.number) < 0, 1000);
    QVERIFY(current());
    QCOMPARE(resets.count(), 0);
}

// A listening connection ended on the server: the listener connects again
// by itself, announces a reload (changes may have been missed) and hears on.
void TestLiveList::listenerComesBackAfterTheConnectionEnds()
{
    if (!ServerRow())
        QSKIP("announcements come from a server book");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase other;
    QVERIFY(other.Open());
    BookListener listener(*other.Location().server);
    QVERIFY(listener.Start());
    QSignalSpy heard(&listener, &BookListener::receiptsChanged);
    QSignalSpy listening(&listener, &BookListener::listeningChanged);
    const int pid = listener.ServerPid();
    QVERIFY(pid > 0);
    CRecordset rs(other);
    rs.Open(u"select pg_terminate_backend(?)"_s, {pid});
    QTRY_VERIFY_WITH_TIMEOUT(listening.count() >= 2, 5000);
    QCOMPARE(listening.first().first().toBool(), false);
    QCOMPARE(listening.last().first().toBool(), true);
    QVERIFY(listener.IsListening());
    QVERIFY(listener.ServerPid() != pid);
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 1000);
    QVERIFY(heard.first().first().value<ReceiptChanges>().reload);
    heard.clear();
    SaveElsewhere(other, u"A"_s, u"1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 1000);
    QCOMPARE(heard.first().first().value<ReceiptChanges>().inserted.size(), 1);
}

// The real main window: another desk's save shows in its list and summary
// within a second, and the previewed number moves on past it, except while a
// saved receipt is open in the form.
void TestLiveList::mainWindowFollowsAnotherDesk()
{
    if (!ServerRow())
        QSKIP("announcements come from a server book");
    Desk d;
    QVERIFY(d.folder.isValid());
    QVERIFY(d.dlg->bookListener() && d.dlg->bookListener()->IsListening());
    RecordListModel* m = d.dlg->recordModel();
    CDatabase other;
    QVERIFY(other.Open());
    const QString shown = d.text(ReceiptDlgControls::IdReceiptNumber);
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    const ReceiptForm saved = SaveElsewhere(other, u"二号楼"_s, u"1234.5"_s);
    QCOMPARE(saved.number, shown); // the other desk took the number this one showed
    QTRY_VERIFY_WITH_TIMEOUT(m->FindReceipt(saved.number) >= 0, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(d.text(ReceiptDlgControls::IdReceiptNumber), DeskStore::NextReceiptNumber(other), 1000);
    QVERIFY(d.text(ReceiptDlgControls::IdReceiptNumber) != shown);
    QCOMPARE(d.w<QLabel>(ReceiptDlgControls::IdSummary)->text(), m->SummaryText(d.dlg->form().thirdCaption));
    QVERIFY(d.w<QLabel>(ReceiptDlgControls::IdSummary)->text().contains(u"1234.50"_s));
    QCOMPARE(resets.count(), 0);

    // A saved receipt open in the form keeps its number.
    d.dlg->SetFormMode(CReceiptDlg::FormMode::OpenedReceipt);
    const QString opened = d.text(ReceiptDlgControls::IdReceiptNumber);
    const ReceiptForm next = SaveElsewhere(other, u"三号楼"_s, u"10"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m->FindReceipt(next.number) >= 0, 1000);
    QCOMPARE(d.text(ReceiptDlgControls::IdReceiptNumber), opened);

    // The desk's own save, heard back, is listed once.
    d.dlg->OnNewReceipt();
    d.type(ReceiptDlgControls::IdRent, u"800"_s);
    d.triggerMenu(ReceiptDlgControls::IdCmdSaveOnly);
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
    const int rows = m->rowCount();
    const int own = m->FindReceipt(d.folder.value(u"select NO from RECEIPT order by id desc limit 1"_s));
    QCOMPARE(own, rows - 1);
    QTRY_VERIFY_WITH_TIMEOUT(m->ReceiptId(own) != 0, 1000);
    QCOMPARE(m->rowCount(), rows);
    QVERIFY(ListIsCurrent(*m, other, -1, Qt::AscendingOrder, g_periodOn));
}

QTEST_MAIN(TestLiveList)
#include "tst_livelist.moc"
