// Saving a receipt as one transaction: numbers taken at save time are unique
// across connections and programs, and a failure stores nothing.
#include "app/Database.h"
#include "desk/DeskStore.h"
#include "tests/support/FailingTrigger.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QThread>
#include <QtTest>
#include <memory>

// Each test runs once per global data row, on the book that init selects for that row.
class TestSaveTransaction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void secondConnectionGetsNextNumber();
    void concurrentSavesNeverShareANumber();
    void storedNumberIsPassedOver();
    void failureAfterInsertStoresNothing();
    void olderFileGetsUniqueIndex();
    void olderFileWithDuplicatesIsLeftAlone();
};

namespace {
ReceiptForm Form(const QString& shownNumber)
{
    ReceiptForm f;
    f.number = shownNumber;
    f.address = QStringLiteral("1栋101室");
    f.rent = QStringLiteral("800");
    f.issuer = QStringLiteral("张三");
    f.payee = QStringLiteral("李四");
    // RecomputeTotal runs last, so the form's total matches the rent set above.
    RecomputeTotal(f);
    return f;
}

// The built database without the unique index, as files made before it were.
void DropUniqueIndex(ProgramFolder& folder)
{
    // The index is dropped through the folder, so a CDatabase opened afterwards sees a file
    // without it.
    folder.exec(QStringLiteral("drop index receipt_no_unique"));
}
} // namespace

void TestSaveTransaction::secondConnectionGetsNextNumber()
{
    ProgramFolder folder;
    CDatabase a, b;
    QVERIFY(a.Open());
    QVERIFY(b.Open());
    // Both forms were prepared before either saved: both show 0000001.
    ReceiptForm fa = Form(DeskStore::NextReceiptNumber(a));
    ReceiptForm fb = Form(DeskStore::NextReceiptNumber(b));
    QCOMPARE(fb.number, QStringLiteral("0000001"));

    // A false result means the receipt kept the number its form showed.
    QVERIFY(!DeskStore::SaveNewReceipt(a, fa));
    QCOMPARE(fa.number, QStringLiteral("0000001"));
    // 0000001 is taken by now, so the save gives b the next free number and returns true to report
    // the change.
    QVERIFY(DeskStore::SaveNewReceipt(b, fb));
    QCOMPARE(fb.number, QStringLiteral("0000002"));
    // The message shown for a taken number names the number actually given.
    QVERIFY(DeskStore::NumberTakenText(QStringLiteral("0000001"), fb.number).contains(QStringLiteral("0000002")));

    QCOMPARE(folder.rows(QStringLiteral("select NO, accountant, payee from RECEIPT order by id")),
             (QList<QStringList>{{QStringLiteral("0000001"), QStringLiteral("张三"), QStringLiteral("李四")},
                                 {QStringLiteral("0000002"), QStringLiteral("张三"), QStringLiteral("李四")}}));
    // The save also writes the issuer into set7 of USER_SET row 1.
    QCOMPARE(folder.value(QStringLiteral("select set7 from USER_SET where id=1")), QStringLiteral("张三"));
}

namespace {
// Saves count receipts on a connection of its own, run on a thread of its own.
struct Saver {
    // Saves count receipts on a connection of its own, collecting the numbers stored or the first
    // error.
    Saver(BookLocation b, int n)
        : book(std::move(b))
        , count(n)
    {
    }
    BookLocation book;
    int count = 0;
    // Holds, in order, the number each saved form ended up with after any change made at save
    // time.
    QStringList numbers;
    // Stays empty unless opening failed or a DbError ended the loop early.
    QString error;

    void Run()
    {
        CDatabase db;
        if (!db.OpenBook(book)) {
            error = QStringLiteral("cannot open");
            return;
        }
        try {
            for (int i = 0; i < count; ++i) {
                // Each form shows the number it would have had when prepared.
                ReceiptForm f = Form(DeskStore::NextReceiptNumber(db));
                // The result is not needed here, because f.number holds the stored number either
                // way.
                DeskStore::SaveNewReceipt(db, f);
                numbers << f.number;
            }
        } catch (const DbError& e) {
            error = e.text();
        }
    }
};
} // namespace

// Two threads save 150 receipts each on separate connections to one book. The test then checks
// uniqueness both in the table and in the numbers each saver was told.
void TestSaveTransaction::concurrentSavesNeverShareANumber()
{
    ProgramFolder folder;
    constexpr int kEach = 150;
    Saver one(folder.book(), kEach), two(folder.book(), kEach);
    // The lambdas capture the savers by reference; the savers are declared before the threads, so
    // they outlive them.
    const std::unique_ptr<QThread> first(QThread::create([&one] { one.Run(); }));
    const std::unique_ptr<QThread> second(QThread::create([&two] { two.Run(); }));
    first->start();
    second->start();
    // The 60-second bound keeps a deadlock from hanging the run.
    QVERIFY(first->wait(60000));
    QVERIFY(second->wait(60000));
    QCOMPARE(one.error, QString());
    QCOMPARE(two.error, QString());
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QString::number(2 * kEach));
    // A distinct count equal to the row count means no two rows share a number.
    QCOMPARE(folder.value(QStringLiteral("select count(distinct NO) from RECEIPT")), QString::number(2 * kEach));
    QSet<QString> told(one.numbers.begin(), one.numbers.end());
    told.unite(QSet<QString>(two.numbers.begin(), two.numbers.end()));
    QCOMPARE(told.size(), 2 * kEach); // each saver was told the number it really got
}

void TestSaveTransaction::storedNumberIsPassedOver()
{
    ProgramFolder folder;
    // The receipt saved last is 0000005, but 0000006 exists from earlier numbering.
    folder.exec(QStringLiteral("insert into RECEIPT ([NO]) values ('0000006')"));
    folder.exec(QStringLiteral("insert into RECEIPT ([NO]) values ('0000005')"));
    CDatabase db;
    QVERIFY(db.Open());
    // The shown number follows the latest row, 0000005, not the highest stored one, so the form
    // shows 0000006.
    ReceiptForm f = Form(DeskStore::NextReceiptNumber(db));
    QCOMPARE(f.number, QStringLiteral("0000006"));
    QVERIFY(DeskStore::SaveNewReceipt(db, f));
    // 0000006 already exists, so the save moves on to 0000007.
    QCOMPARE(f.number, QStringLiteral("0000007"));
}

void TestSaveTransaction::failureAfterInsertStoresNothing()
{
    ProgramFolder folder;
    // The trigger makes the USER_SET update done during the save fail with a disk I/O error.
    AddFailingTrigger(folder, QStringLiteral("refuse_defaults"), QStringLiteral("update"), QStringLiteral("USER_SET"),
                      QString(), QStringLiteral("disk I/O error"));
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f = Form(QStringLiteral("0000001"));
    QVERIFY_THROWS_EXCEPTION(DbError, DeskStore::SaveNewReceipt(db, f));
    QCOMPARE(f.number, QStringLiteral("0000001"));
    // No rows means the receipt insert was undone together with the failed update.
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    // The connection is usable again: no transaction was left open.
    DropFailingTrigger(folder, QStringLiteral("refuse_defaults"), QStringLiteral("USER_SET"));
    // With the trigger gone, the same form saves under its shown number.
    QVERIFY(!DeskStore::SaveNewReceipt(db, f));
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("1"));
}

void TestSaveTransaction::olderFileGetsUniqueIndex()
{
    ProgramFolder folder;
    DropUniqueIndex(folder);
    folder.exec(QStringLiteral("insert into RECEIPT ([NO]) values ('0000001')"));
    CDatabase db;
    QVERIFY(db.Open());
    // The stored numbers are unique, so the index can be created and the call returns true.
    QVERIFY(DeskStore::EnsureUniqueReceiptNumbers(db));
    QVERIFY(DeskStore::EnsureUniqueReceiptNumbers(db)); // a second start finds it
    // The index now rejects a second 0000001.
    QVERIFY_THROWS_EXCEPTION(DbError, db.ExecuteSQL(QStringLiteral("insert into RECEIPT ([NO]) values ('0000001')")));
}

void TestSaveTransaction::olderFileWithDuplicatesIsLeftAlone()
{
    ProgramFolder folder;
    DropUniqueIndex(folder);
    folder.exec(QStringLiteral("insert into RECEIPT ([NO], [housefee]) values ('0000001', 1)"));
    folder.exec(QStringLiteral("insert into RECEIPT ([NO], [housefee]) values ('0000001', 2)"));
    CDatabase db;
    QVERIFY(db.Open());
    // Two rows share 0000001, so the index cannot be built; the call returns false and deletes
    // neither row.
    QVERIFY(!DeskStore::EnsureUniqueReceiptNumbers(db));
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT where NO='0000001'")), QStringLiteral("2"));
    QVERIFY(!DeskStore::DuplicateNumbersText().isEmpty());
    // Saving goes on with the next number.
    ReceiptForm f = Form(DeskStore::NextReceiptNumber(db));
    QVERIFY(!DeskStore::SaveNewReceipt(db, f));
    // The next number follows 0000001 and is free, so the receipt keeps it.
    QCOMPARE(f.number, QStringLiteral("0000002"));
}

QTEST_GUILESS_MAIN(TestSaveTransaction)
#include "tst_savetransaction.moc"
