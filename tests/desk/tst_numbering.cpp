// Receipt numbers, the refusals of a zero or negative total, and the saving
// of a receipt (insert and update) read back from the database.
#include "app/AppState.h"
#include "desk/DeskStore.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void firstNumberOnEmptyTable();
    void numbering_data();
    void numbering();
    void deletedNumbersAreNotIssuedAgain_data();
    void deletedNumbersAreNotIssuedAgain();
    void bookWithoutCounterRow();
    void numberRaisedByHandIsContinued();
    void refusals_data();
    void refusals();
    void savedReceiptReadsBackColumnByColumn();
    void updateRewritesByNumber();
    void issuerAndPayeeBecomeDefaults();
};

namespace {
ReceiptForm SampleForm()
{
    ReceiptForm f;
    f.number = QStringLiteral("0000042");
    f.address = QStringLiteral("3栋 O'Neil 201");
    f.issueDate = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7));
    f.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0));
    f.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 0, 0));
    f.waterLast = QStringLiteral("120");
    f.waterThis = QStringLiteral("135.5");
    f.waterPrice = QStringLiteral("3.2");
    f.elecLast = QStringLiteral("1000");
    f.elecThis = QStringLiteral("1100");
    f.elecPrice = QStringLiteral("0.5283");
    f.thirdLast = QStringLiteral("5");
    f.thirdThis = QStringLiteral("7.5");
    f.thirdPrice = QStringLiteral("12");
    f.rent = QStringLiteral("800");
    f.cleanFee = QStringLiteral("10");
    f.depositFee = QStringLiteral("500");
    f.manageFee = QStringLiteral("20");
    f.netFee = QStringLiteral("50");
    f.otherFee = QStringLiteral("3.333");
    f.remark = QStringLiteral("三月房租");
    f.issuer = QStringLiteral("张三");
    f.payee = QStringLiteral("李四");
    f.round = false;
    OnReadingChanged(f, MeteredItem::Water);
    OnReadingChanged(f, MeteredItem::Elec);
    OnReadingChanged(f, MeteredItem::Third);
    return f;
}

// Only the number is filled, which is enough for numbering, since numbering looks at the receipt
// saved last.
void InsertNo(ProgramFolder& folder, const QString& no)
{
    folder.exec(QStringLiteral("insert into RECEIPT ([NO]) values (?)"), {no});
}
} // namespace

void TestNumbering::firstNumberOnEmptyTable()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // With no receipt and no counter value, numbering starts at 0000001; one insert moves it to
    // 0000002.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000001"));
    ReceiptForm f = SampleForm();
    f.number = DeskStore::NextReceiptNumber(db);
    DeskStore::InsertReceipt(db, f);
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000002"));
}

void TestNumbering::numbering_data()
{
    QTest::addColumn<QString>("lastNo");
    QTest::addColumn<QString>("next");
    // Numbers are seven digits with leading zeros and follow the leading digits of the last
    // number: 12-b → 13 → 0000013. A number without leading digits, or an empty one, restarts at
    // 0000001, and past 9999999 the width grows to eight digits, 10000000.
    QTest::newRow("ordinary") << "0000041"
                              << "0000042";
    QTest::newRow("non-digit") << "A0001"
                               << "0000001";
    QTest::newRow("empty") << ""
                           << "0000001";
    QTest::newRow("digits then text") << "12-b"
                                      << "0000013";
    QTest::newRow("eight digits") << "9999999"
                                  << "10000000";
}

void TestNumbering::numbering()
{
    QFETCH(QString, lastNo);
    QFETCH(QString, next);
    ProgramFolder folder;
    // The receipt saved last decides, not the highest number.
    InsertNo(folder, QStringLiteral("0999999"));
    InsertNo(folder, lastNo);
    CDatabase db;
    QVERIFY(db.Open());
    QCOMPARE(DeskStore::NextReceiptNumber(db), next);
}

namespace {
// Saves count new receipts through the store, as the save menu does; returns
// the numbers used.
QStringList SaveNew(CDatabase& db, int count)
{
    QStringList used;
    for (int i = 0; i < count; ++i) {
        ReceiptForm f = SampleForm();
        f.number = DeskStore::NextReceiptNumber(db);
        // A true result from SaveNewReceipt is taken to mean the saved number differs from the one
        // taken just before, and it fails the test.
        if (DeskStore::SaveNewReceipt(db, f))
            QTest::qFail("the number shown was not the number saved", __FILE__, __LINE__);
        used << f.number;
    }
    return used;
}
} // namespace

void TestNumbering::deletedNumbersAreNotIssuedAgain_data()
{
    QTest::addColumn<QStringList>("deleted");
    QTest::newRow("the newest") << QStringList{QStringLiteral("0000015")};
    QTest::newRow("the three newest") << QStringList{QStringLiteral("0000013"), QStringLiteral("0000014"),
                                                     QStringLiteral("0000015")};
    QTest::newRow("an older one") << QStringList{QStringLiteral("0000007")};
    QTest::newRow("all of them") << QStringList{};
}

void TestNumbering::deletedNumbersAreNotIssuedAgain()
{
    QFETCH(QStringList, deleted);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const QStringList saved = SaveNew(db, 15);
    QCOMPARE(saved.first(), QStringLiteral("0000001"));
    QCOMPARE(saved.last(), QStringLiteral("0000015"));
    // An empty row means all fifteen are deleted.
    if (deleted.isEmpty())
        deleted = saved;
    // DeleteReceipts returns how many receipts it removed, here one per number given.
    QCOMPARE(DeskStore::DeleteReceipts(db, deleted), int(deleted.size()));

    // A printed 0000015 may be in the tenant's hands: numbering goes on after it.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000016"));
    QCOMPARE(SaveNew(db, 2), (QStringList{QStringLiteral("0000016"), QStringLiteral("0000017")}));
    // A second connection (the look-up's own) sees the same.
    CDatabase aux;
    QVERIFY(aux.Open());
    // aux is a second connection on the same book and reads the counter the first one advanced;
    // the counter row holds 17 as a plain number, not padded.
    QCOMPARE(DeskStore::NextReceiptNumber(aux), QStringLiteral("0000018"));
    QCOMPARE(folder.value(QStringLiteral("select last_no from receipt_counter where id = 1")), QStringLiteral("17"));
}

void TestNumbering::bookWithoutCounterRow()
{
    // A book of an older version: its receipts were numbered without the
    // counter, which it does not have; the open adds the table, empty.
    if (ServerRow())
        QSKIP("A server book has had the counter since its first version");
    ProgramFolder folder;
    folder.exec(QStringLiteral("drop table receipt_counter"));
    for (int n = 1; n <= 15; ++n)
        InsertNo(folder, QString::asprintf("%.7d", n));
    CDatabase db;
    QVERIFY(db.Open());
    QCOMPARE(folder.value(QStringLiteral("select count(*) from receipt_counter")), QStringLiteral("0"));
    // With an empty counter the next number comes from the receipts: 0000015 + 1.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000016"));
    QCOMPARE(SaveNew(db, 1), QStringList{QStringLiteral("0000016")});
    // The first save writes the counter row, 16.
    QCOMPARE(folder.value(QStringLiteral("select last_no from receipt_counter where id = 1")), QStringLiteral("16"));
    QCOMPARE(DeskStore::DeleteReceipts(db, {QStringLiteral("0000015"), QStringLiteral("0000016")}), 2);
    // After the two newest are deleted, the counter's 16 keeps numbering at 0000017.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000017"));

    // A new book (the template, no counter row) starts again at 0000001.
    ProgramFolder fresh;
    CDatabase newBook;
    QVERIFY(newBook.Open());
    QCOMPARE(fresh.value(QStringLiteral("select count(*) from receipt_counter")), QStringLiteral("0"));
    QCOMPARE(DeskStore::NextReceiptNumber(newBook), QStringLiteral("0000001"));
}

void TestNumbering::numberRaisedByHandIsContinued()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    SaveNew(db, 3);
    // The newest receipt renumbered by hand past the counter.
    folder.exec(QStringLiteral("update RECEIPT set NO = '0000500' where NO = '0000003'"));
    // The number after the newest receipt's 500 is taken over the counter's 3: 0000501.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000501"));
    QCOMPARE(SaveNew(db, 1), QStringList{QStringLiteral("0000501")});
    // Deleting it does not bring the lower numbers back.
    QCOMPARE(DeskStore::DeleteReceipts(db, {QStringLiteral("0000501"), QStringLiteral("0000500")}), 2);
    // Saving 0000501 moved the counter to 501, and that keeps 0000502 after both receipts are
    // deleted.
    QCOMPARE(DeskStore::NextReceiptNumber(db), QStringLiteral("0000502"));
}

void TestNumbering::refusals_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");
    const QString zero = QStringLiteral("此次房租总金额为0，输入错误，请重新输入！");
    const QString negative = QStringLiteral("此次房租总金额小于0，输入错误，请重新输入！");
    // An empty total counts as zero; anything above zero, even 0.01, passes with an empty message.
    QTest::newRow("0") << "0" << zero;
    QTest::newRow("0.00") << "0.00" << zero;
    QTest::newRow("0.0") << "0.0" << zero;
    QTest::newRow("empty") << "" << zero;
    QTest::newRow("-5") << "-5" << negative;
    QTest::newRow("-0.01") << "-0.01" << negative;
    QTest::newRow("0.01") << "0.01"
                          << "";
    QTest::newRow("850") << "850"
                         << "";
}

void TestNumbering::refusals()
{
    QFETCH(QString, total);
    QFETCH(QString, message);
    ReceiptForm f;
    f.total = total;
    QCOMPARE(DeskStore::CheckTotal(f), message);
}

void TestNumbering::savedReceiptReadsBackColumnByColumn()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    const ReceiptForm f = SampleForm();
    QCOMPARE(f.total, QStringLiteral("1515.76"));
    DeskStore::InsertReceipt(db, f);

    // select * returns the 29 columns in table order; the loop starts at 1 because the id is the
    // database's.
    const QList<QStringList> rows = folder.rows(QStringLiteral("select * from RECEIPT"));
    QCOMPARE(rows.size(), 1);
    const QStringList r = rows.first();
    QCOMPARE(r.size(), 29);
    // Amounts computed by the form keep their own decimals (49.6, 52.83, 30.00), the other fee is
    // written with two, 3.333 → 3.33, and the period end at 23:00 is saved as midnight of its day.
    const char* const expected[] = {
        nullptr, // id, given by the database
        "0000042",
        "2024-03-05 09:05:07",
        "3栋 O'Neil 201",
        "120",
        "135.5",
        "49.6", // water last, this, amount
        "1000",
        "1100",
        "52.83", // electricity
        "800",   // rent
        "10",
        "500",
        "50",
        "20",      // cleanfee, TVfee, netfee, managefee
        "3.33",    // other, two decimals
        "1515.76", // total
        "三月房租",
        "张三",
        "李四",
        "3.2",
        "0.5283", // unit prices keep their decimals
        "5",
        "7.5",
        "30.00",
        "12",                  // third item as shown
        "1",                   // three rows
        "2024-03-31 00:00:00", // period end
        "30",                  // whole days of the period
    };
    static_assert(std::size(expected) == 29);
    for (int i = 1; i < 29; ++i)
        QVERIFY2(r[i] == QString::fromUtf8(expected[i]), qPrintable(QStringLiteral("column %1: %2").arg(i).arg(r[i])));
}

void TestNumbering::updateRewritesByNumber()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f = SampleForm();
    DeskStore::InsertReceipt(db, f);
    ReceiptForm other = SampleForm();
    other.number = QStringLiteral("0000043");
    DeskStore::InsertReceipt(db, other);

    // The rent changes to 900 and the total is recomputed to follow it; itemRowMode 0 is saved
    // into standby5 as 0.
    f.rent = QStringLiteral("900");
    f.itemRowMode = 0;
    f.issueDate = QDateTime(QDate(2024, 4, 1), QTime(14, 30, 0));
    RecomputeTotal(f);
    // UpdateReceipt finds the row by its number and returns how many rows changed; 0000043 keeps
    // its rent of 800.
    QCOMPARE(DeskStore::UpdateReceipt(db, f), 1);
    QCOMPARE(folder.value(QStringLiteral("select housefee from RECEIPT where NO='0000042'")), QStringLiteral("900"));
    QCOMPARE(folder.value(QStringLiteral("select Rdate from RECEIPT where NO='0000042'")),
             QStringLiteral("2024-04-01 14:30:00"));
    QCOMPARE(folder.value(QStringLiteral("select standby5 from RECEIPT where NO='0000042'")), QStringLiteral("0"));
    QCOMPARE(folder.value(QStringLiteral("select housefee from RECEIPT where NO='0000043'")), QStringLiteral("800"));
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("2"));

    // A number that is gone changes nothing.
    f.number = QStringLiteral("0000099");
    QCOMPARE(DeskStore::UpdateReceipt(db, f), 0);
}

void TestNumbering::issuerAndPayeeBecomeDefaults()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // The apostrophe in the issuer's name checks that it is stored as written; the two names land
    // in set7 and set8 of USER_SET's row 1.
    DeskStore::StoreIssuerPayee(db, QStringLiteral("王'五"), QStringLiteral("赵六"));
    QCOMPARE(folder.rows(QStringLiteral("select set7, set8 from USER_SET where id=1")).first(),
             QStringList({QStringLiteral("王'五"), QStringLiteral("赵六")}));
}

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
