// The meter round's core: rows prepared from the book as the main window would
// prepare the form, readings worked through and marked, and the generation of
// all ticked rows as receipts in one transaction.
#include "app/Database.h"
#include "desk/MeterRound.h"
#include "search/TenantStore.h"
#include "tests/support/FailingTrigger.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Registers the address in addr_items and a tenant at it, named 租户 plus the address, with a lease
// from 2026-01-01 to 2027-12-31, so the December 2026 round of these tests falls inside it. A rent
// of 0, the default, stands for a register without rent: the prepared row then shows no rent at
// all.
void AddRoom(ProgramFolder& pf, const QString& address, double rent = 0)
{
    pf.exec(u"insert into addr_items (items) values (?)"_s, {address});
    CDatabase db;
    // A connection of the helper's own; a failed open ends only this helper, and the test that
    // called it is marked failed.
    QVERIFY(db.Open());
    Tenant t;
    t.name = u"租户"_s + address;
    t.address = address;
    t.rent = rent;
    t.dateFrom = QDate(2026, 1, 1);
    t.dateTo = QDate(2027, 12, 31);
    TenantStore::Add(db, t);
}

// A receipt of November with water and electricity readings.
void AddNovember(ProgramFolder& pf, const QString& no, const QString& address, const QString& water,
                 const QString& elec, const QString& issued = u"2026-11-05 10:00:00"_s)
{
    // Both meters start at 0 in this insert, so the given water and electricity become the month's
    // readings, which a December round takes as its last readings; rent 1000, cleaning 20 and
    // total 1020 are fixed, with the period ending 2026-11-30.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, eleclast, electhis, housefee,"
            " cleanfee, total_money, Tdate, standby6, standby5) values (?, ?, ?, ?, ?, ?, ?, 1000, 20, 1020,"
            " '2026-11-30', 29, '1')"_s,
            {no, issued, address, u"0"_s, water, u"0"_s, elec});
}

// The prices every prepared row gets. With them 12 tons of water come to 12 × 3.50 = 42.00, so a
// room with rent 1000 and a cleaning fee of 20 totals 1062.
ReceiptForm Base()
{
    ReceiptForm f;
    f.waterPrice = u"3.50"_s;
    f.elecPrice = u"1.20"_s;
    f.thirdPrice = u"20"_s;
    f.itemRowMode = 1;
    f.round = false;
    f.issuer = u"李四"_s;
    return f;
}

} // namespace

class TestMeterRound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void rowsOfTheUnpaidRooms();
    void warnings_data();
    void warnings();
    void generateSavesAllInRoomOrder();
    void generateSavesNothingWhenOneFails_data();
    void generateSavesNothingWhenOneFails();
    void pastedColumn();
};

void TestMeterRound::rowsOfTheUnpaidRooms()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    AddRoom(pf, u"1-102"_s, 1500);
    AddRoom(pf, u"1-101"_s); // no rent in the register: the last receipt's
    AddRoom(pf, u"1-103"_s, 900);
    AddNovember(pf, u"0000001"_s, u"1-101"_s, u"120"_s, u"3400"_s);
    // A fee-only receipt after it: the readings come from the one before.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, otherfee, total_money, Tdate, standby6)"
            " values ('0000002', '2026-11-20 09:00:00', '1-101', 80, 80, '', 0)"_s);
    // 1-103 has paid December.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, total_money, Tdate, standby6)"
            " values ('0000003', '2026-12-01 09:00:00', '1-103', 900, '2026-12-31', 30)"_s);

    CDatabase db;
    QVERIFY(db.Open());
    // December 2026 as seen on 3 December: 1-103 is left out because receipt 0000003 already
    // covers December, and the two rows come in address order, 1-101 before 1-102, though 1-102
    // was added first.
    QList<MeterRound::Row> rows = MeterRound::Prepare(db, Base(), {2026, 12}, QDate(2026, 12, 3));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].Address(), u"1-101"_s);
    QCOMPARE(rows[1].Address(), u"1-102"_s);
    const ReceiptForm& f = rows[0].form;
    // The last readings come from 0000001, the newest receipt that has them, since 0000002 carries
    // none.
    QCOMPARE(f.waterLast, u"120"_s);
    QCOMPARE(f.elecLast, u"3400"_s);
    QCOMPARE(f.otherFee, u"80"_s); // the newest receipt's fees
    QCOMPARE(f.rent, QString());   // the newest receipt had no rent, the register none either
    QCOMPARE(f.waterThis, QString());
    QCOMPARE(f.waterPrice, u"3.50"_s); // today's prices
    QCOMPARE(f.periodStart.date(), QDate(2026, 12, 1));
    QCOMPARE(f.periodEnd.date(), QDate(2026, 12, 31));
    QCOMPARE(rows[0].tenant, u"租户1-101"_s);
    // 1-102 has no receipt, so its rent comes from the register, 1500 written with two decimals,
    // and its last readings stay empty.
    QCOMPARE(rows[1].form.rent, u"1500.00"_s);
    QCOMPARE(rows[1].form.waterLast, QString());

    // Index 0 is water, 1 electricity. Water: 130 − 120 = 10 tons at 3.50 = 35.00; electricity:
    // 3500.5 − 3400 = 100.5 kWh at 1.20 = 120.60; total 35.00 + 120.60 + the other fee 80 =
    // 235.60.
    MeterRound::SetReading(rows[0], 0, u"130"_s);
    MeterRound::SetReading(rows[0], 1, u"3500.5"_s);
    QCOMPARE(rows[0].form.waterUsed, u"10.00"_s);
    QCOMPARE(rows[0].form.waterAmount, u"35.00"_s);
    QCOMPARE(rows[0].form.elecAmount, u"120.60"_s);
    QCOMPARE(rows[0].form.total, u"235.60"_s);
    // With the electricity reading cleared its amount drops out: 35.00 + 80 = 115.00.
    MeterRound::SetReading(rows[0], 1, QString()); // cleared: nothing for electricity
    QCOMPARE(rows[0].form.total, u"115.00"_s);
    // Here the other fee of 80 is the form's only fee, and the text shows it as 80.00.
    QCOMPARE(MeterRound::FeesText(rows[0].form), u"80.00"_s);
}

void TestMeterRound::warnings_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QStringList>("warnings");
    // The room's last six receipts used 10, 12, 11, 9, 10 and 30 tons: median
    // 10.5; the last reading is 187.
    QTest::newRow("usual") << u"197"_s << QStringList();
    // Sorted, the six uses are 9, 10, 10, 11, 12, 30, so the median is (10 + 11) / 2 = 10.5 and
    // the limit is 3 × 10.5 = 31.5 tons over 187: 218.5 uses exactly 31.5 and passes, while 218.51
    // goes over by one hundredth.
    QTest::newRow("three times the median") << u"218.5"_s << QStringList();
    QTest::newRow("over three times the median")
        << u"218.51"_s << QStringList{u"水表用量超过近六次中位数（10.50）的三倍"_s};
    // Below 187 warns of a reading lower than last month's, exactly 187 of a use of zero; an empty
    // reading gives no warning.
    QTest::newRow("below the last reading") << u"186.99"_s << QStringList{u"水表本月读数小于上月读数"_s};
    QTest::newRow("nothing used") << u"187"_s << QStringList{u"水表用量为零"_s};
    QTest::newRow("not read") << QString() << QStringList();
}

void TestMeterRound::warnings()
{
    QFETCH(QString, reading);
    QFETCH(QStringList, warnings);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    AddRoom(pf, u"A"_s, 1000);
    int last = 100;
    int day = 1;
    // Seven May receipts, numbered and dated by the day 1 to 7, each starting where the one before
    // ended: 100 → 105 → 115 → 127 → 138 → 147 → 157 → 187.
    for (int used : {5, 10, 12, 11, 9, 10, 30}) { // the oldest (5) is beyond the six
        pf.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, total_money, Tdate, standby6)"
                " values (?, ?, 'A', ?, ?, 1, '', 0)"_s,
                {QString::number(day), u"2026-05-%1 10:00:00"_s.arg(day, 2, 10, QLatin1Char('0')),
                 QString::number(last), QString::number(last + used)});
        last += used;
        ++day;
    }
    QCOMPARE(last, 187);
    CDatabase db;
    QVERIFY(db.Open());
    QList<MeterRound::Row> rows = MeterRound::Prepare(db, Base(), {2026, 12}, QDate(2026, 12, 3));
    QCOMPARE(rows.size(), 1);
    // The median is kept in hundredths, 10.5 tons as 1050; index 0 is the water meter.
    QCOMPARE(rows[0].medianUse[0], qint64(1050));
    MeterRound::SetReading(rows[0], 0, reading);
    QCOMPARE(rows[0].warnings, warnings);
}

void TestMeterRound::generateSavesAllInRoomOrder()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    // Rooms are added out of order, 3, 1, 2, 4, so the rows coming back as 1, 2, 3, 4 show the
    // sorting: rows[1] is room 2 and rows[3] room 4.
    for (const QString& room : {u"3"_s, u"1"_s, u"2"_s, u"4"_s})
        AddRoom(pf, room, 1000);
    AddNovember(pf, u"0000005"_s, u"2"_s, u"5"_s, u"0"_s);
    // 0000041, for an address that is no room, is the receipt saved last, so the numbers go on
    // from it, 0000042 to 0000044, one per ticked row in room order.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, total_money, Tdate, standby6)"
            " values ('0000041', '2026-10-01 09:00:00', 'X', 5, '', 0)"_s);
    CDatabase db;
    QVERIFY(db.Open());
    QList<MeterRound::Row> rows = MeterRound::Prepare(db, Base(), {2026, 12}, QDate(2026, 12, 3));
    QCOMPARE(rows.size(), 4);
    rows[3].ticked = false; // room 4 is left for later
    // Room 2's last water reading is 5 from its November receipt, so 17 gives 12 tons.
    MeterRound::SetReading(rows[1], 0, u"17"_s);
    const QDateTime issued(QDate(2026, 12, 3), QTime(9, 30));
    const MeterRound::Outcome outcome = MeterRound::Generate(db, rows, issued);
    QCOMPARE(outcome.message, QString());
    QCOMPARE(outcome.numbers, (QStringList{u"0000042"_s, u"0000043"_s, u"0000044"_s}));
    // The filter skips the X receipt and room 2's November one. Each new receipt takes the issue
    // time as Rdate and the end of December as Tdate; rooms 1 and 3, not read, save a water
    // reading of 0 and only their rent, 1000.
    QCOMPARE(
        pf.rows(u"select NO, district, waterthis, total_money, Rdate, Tdate, standby6 from RECEIPT"
                " where district <> 'X' and Rdate >= '2026-12' order by NO"_s),
        (QList<QStringList>{
            {u"0000042"_s, u"1"_s, u"0"_s, u"1000"_s, u"2026-12-03 09:30:00"_s, u"2026-12-31 00:00:00"_s, u"30"_s},
            // 12 tons at 3.50, the register's rent, the last receipt's cleaning fee
            {u"0000043"_s, u"2"_s, u"17"_s, u"1062"_s, u"2026-12-03 09:30:00"_s, u"2026-12-31 00:00:00"_s, u"30"_s},
            {u"0000044"_s, u"3"_s, u"0"_s, u"1000"_s, u"2026-12-03 09:30:00"_s, u"2026-12-31 00:00:00"_s, u"30"_s}}));
    // The month is now paid for those rooms; only room 4 is left.
    QCOMPARE(MeterRound::Prepare(db, Base(), {2026, 12}, QDate(2026, 12, 3)).size(), 1);
}

void TestMeterRound::generateSavesNothingWhenOneFails_data()
{
    QTest::addColumn<bool>("failC");      // the database refuses the third insert
    QTest::addColumn<QString>("rentOfB"); // the second room's rent: "0" makes its total zero
    QTest::addColumn<int>("failedRow");
    QTest::addColumn<QString>("message");
    // Rows come sorted A, B, C, D, so C is row 2 and B row 1; the database failure's message
    // begins with the room and a full-width colon, the zero total's with the room and the same
    // refusal CheckTotal gives.
    QTest::newRow("database fails in the middle") << true << u"1000"_s << 2 << u"C："_s;
    QTest::newRow("a row with a zero total")
        << false << u"0"_s << 1 << u"B：此次房租总金额为0，输入错误，请重新输入！"_s;
}

void TestMeterRound::generateSavesNothingWhenOneFails()
{
    QFETCH(bool, failC);
    QFETCH(QString, rentOfB);
    QFETCH(int, failedRow);
    QFETCH(QString, message);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    for (const QString& room : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        AddRoom(pf, room, 1000);
    // The trigger makes the insert of any receipt for district C fail with the message disk I/O.
    if (failC)
        AddFailingTrigger(pf, u"fail_c"_s, u"insert"_s, u"RECEIPT"_s, u"NEW.district = 'C'"_s, u"disk I/O"_s);
    CDatabase db;
    QVERIFY(db.Open());
    QList<MeterRound::Row> rows = MeterRound::Prepare(db, Base(), {2026, 12}, QDate(2026, 12, 3));
    QCOMPARE(rows.size(), 4);
    rows[1].form.rent = rentOfB;
    // The total is recomputed after the rent changes so that it follows it; with rent "0" and no
    // readings it becomes 0.
    RecomputeTotal(rows[1].form);
    const MeterRound::Outcome outcome = MeterRound::Generate(db, rows, QDateTime::currentDateTime());
    QCOMPARE(outcome.failedRow, failedRow);
    QVERIFY2(outcome.message.startsWith(message), qPrintable(outcome.message));
    QVERIFY(outcome.numbers.isEmpty());
    // Either failure leaves nothing behind: no receipt, the counter not moved past 0, and no form
    // given a number.
    QCOMPARE(pf.value(u"select count(*) from RECEIPT"_s), u"0"_s);
    QCOMPARE(pf.value(u"select count(*) from receipt_counter where last_no > 0"_s), u"0"_s);
    for (const MeterRound::Row& row : rows)
        QCOMPARE(row.form.number, QString());
}

void TestMeterRound::pastedColumn()
{
    // Lines end with \r\n and are trimmed; an empty line stays as an empty entry, only the first
    // tab-separated cell counts, so 140\t9 gives 140, and the final line break adds no entry.
    QCOMPARE(MeterRound::PastedColumn(u"120\r\n 130.5\r\n\r\n140\t9\r\n"_s),
             (QStringList{u"120"_s, u"130.5"_s, QString(), u"140"_s}));
    // A single value without a line break is one entry.
    QCOMPARE(MeterRound::PastedColumn(u"7"_s), QStringList{u"7"_s});
}

QTEST_MAIN(TestMeterRound)
#include "tst_meterround.moc"
