// The settings rows of the receipt desk, the unit prices, the item lists and
// the prefill of a new receipt from the newest receipt of an address.
#include "app/AppState.h"
#include "desk/DeskStore.h"
#include "receipt/ItemLists.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include "desk/ui/ReceiptDlgControls.h"

#include <QtTest>

using namespace ReceiptDlgControls;

// initTestCase_data adds global rows from AddBookRows, so every test below runs once per row, and
// init switches to that row's book before each run.
class TestDeskSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void defaultsForEmptyCells();
    void table2RowIsInsertedWhenMissing();
    void storedValuesAreLoaded();
    void formOptionsAreStored();
    void captionsAreStored_data();
    void captionsAreStored();
    void unitPrices();
    void itemLists();
    void prefillFromNewestReceiptByDate();
    void prefillOfUnbilledAddressClears();
    void prefillKeepsThirdItemOfTwoRowsAtZero();
    void prefillSkipsReceiptsWithoutReadings_data();
    void prefillSkipsReceiptsWithoutReadings();
};

void TestDeskSettings::defaultsForEmptyCells()
{
    ProgramFolder folder;
    // The table2 row holds printer, offsets, display range and margins; here row5 is '3'. The
    // update then empties set4 (title) and set10 (right note) of USER_SET row 1.
    folder.exec(QStringLiteral("insert into table2 values ('1','1','0','0','3','10','10')"));
    folder.exec(QStringLiteral("update USER_SET set set4 = NULL, set10 = NULL where id = 1"));
    CDatabase db;
    QVERIFY(db.Open());
    // Both fields are preset to values other than those the fresh book stores, so the compares
    // below prove LoadSettings wrote them.
    ReceiptForm f;
    f.itemRowMode = 0;
    f.round = false;
    int range = -1;
    // With row2 holding '1', the printer name comes from this callback instead of from the table.
    DeskStore::LoadSettings(db, f, range, [] { return QStringLiteral("默认打印机"); });
    QCOMPARE(f.addrLabel, QStringLiteral("房间地址"));
    // The address label is also copied to the global g_addrLabel, which the print code reads.
    QCOMPARE(g_addrLabel, QStringLiteral("房间地址"));
    QCOMPARE(f.thirdCaption, QStringLiteral("热水费(吨)"));
    QCOMPARE(f.depositCaption, QStringLiteral("押金"));
    QCOMPARE(f.cleanCaption, QStringLiteral("卫生费"));
    QCOMPARE(f.manageCaption, QStringLiteral("管理费"));
    QCOMPARE(f.netCaption, QStringLiteral("网费"));
    QCOMPARE(f.itemRowMode, 1);
    QVERIFY(f.round);
    QCOMPARE(g_outerLine, QStringLiteral("3"));
    QCOMPARE(g_innerLine, QStringLiteral("2"));
    QCOMPARE(g_customPaperWidth, 2410);
    QCOMPARE(g_customPaperHeight, 933);
    QCOMPARE(g_printerName, QStringLiteral("默认打印机"));
    // The display range comes from table2 row5, here '3'.
    QCOMPARE(range, 3);
    // Taken as stored, empty included.
    QCOMPARE(g_receiptTitle, QString());
    QCOMPARE(g_rightNote, QString());
}

void TestDeskSettings::table2RowIsInsertedWhenMissing()
{
    ProgramFolder folder;
    // A fresh book has no table2 row at all.
    QCOMPARE(folder.value(QStringLiteral("select count(*) from table2")), QStringLiteral("0"));
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    int range = -1;
    // The margins are zeroed so the compares prove LoadSettings read the 10 and 10 of the row it
    // inserted.
    g_marginX = g_marginY = 0;
    DeskStore::LoadSettings(db, f, range);
    // The inserted row is '1','1','0','0','0','10','10': default printer, zero offsets, range 0,
    // margins 10 and 10.
    QCOMPARE(folder.rows(QStringLiteral("select row1, row2, row3, row4, row5, row6, row7 from table2")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("10")}}));
    QCOMPARE(g_marginX, 10);
    QCOMPARE(g_marginY, 10);
    QCOMPARE(g_offsetX, 0);
    QCOMPARE(range, 0);
    // The second start finds the row and inserts no other.
    DeskStore::LoadSettings(db, f, range);
    QCOMPARE(folder.value(QStringLiteral("select count(*) from table2")), QStringLiteral("1"));
}

void TestDeskSettings::storedValuesAreLoaded()
{
    ProgramFolder folder;
    // row2 is a printer name this time, row3 and row4 are the offsets 8 and -4, and the empty row5
    // reads as range 0.
    folder.exec(QStringLiteral("insert into table2 values ('1','HP LaserJet','8','-4','','12','16')"));
    // In USER_SET row 1, accountantSet is the address label, set4 the title, set5 the bottom note,
    // set6 the paper size, set7 the issuer, set8 the payee and set10 the right note.
    folder.exec(QStringLiteral("update USER_SET set accountantSet='房号', set4='收据', set5='底注', set6='4', "
                               "set7='张三', set8='李四', set10='右注' where id=1"));
    // USER_SET row 2 holds the custom paper width and height in set6 and set7.
    folder.exec(QStringLiteral("update USER_SET set set6='2000', set7='1000' where id=2"));
    // In USER_SET row 3, accountantSet '0' is the two-row mode, set2 '0' turns rounding off, set3
    // is the third caption, set4 and set5 the outer and inner lines, set6 to set9 the fee
    // captions, and set10 '0' turns the period off.
    folder.exec(QStringLiteral("update USER_SET set accountantSet='0', set2='0', set3='燃气(方)', set4='5', "
                               "set5='1', set6='订金', set7='清洁费', set8='物业费', set9='宽带', set10='0' "
                               "where id=3"));
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    // The third item is preset with readings and an amount; loading two-row mode has to zero them.
    f.thirdLast = QStringLiteral("5");
    f.thirdThis = QStringLiteral("9");
    f.thirdAmount = QStringLiteral("20.00");
    int range = -1;
    // The global period flag starts on, so reading set10 '0' must switch it off.
    g_periodOn = true;
    DeskStore::LoadSettings(db, f, range);
    QCOMPARE(f.addrLabel, QStringLiteral("房号"));
    QCOMPARE(g_receiptTitle, QStringLiteral("收据"));
    QCOMPARE(g_bottomNote, QStringLiteral("底注"));
    QCOMPARE(g_paperSize, 4);
    QCOMPARE(f.issuer, QStringLiteral("张三"));
    QCOMPARE(f.payee, QStringLiteral("李四"));
    QCOMPARE(g_rightNote, QStringLiteral("右注"));
    QCOMPARE(g_printerName, QStringLiteral("HP LaserJet"));
    QCOMPARE(g_offsetX, 8);
    QCOMPARE(g_offsetY, -4);
    QCOMPARE(range, 0);
    QCOMPARE(g_marginX, 12);
    QCOMPARE(g_marginY, 16);
    QCOMPARE(g_customPaperWidth, 2000);
    QCOMPARE(g_customPaperHeight, 1000);
    QCOMPARE(f.itemRowMode, 0);
    QCOMPARE(f.thirdLast, QStringLiteral("0.0")); // two rows: the third item is zeroed
    QCOMPARE(f.thirdAmount, QStringLiteral("0.0"));
    QVERIFY(!f.round);
    QCOMPARE(f.thirdCaption, QStringLiteral("燃气(方)"));
    QCOMPARE(g_outerLine, QStringLiteral("5"));
    QCOMPARE(g_innerLine, QStringLiteral("1"));
    QCOMPARE(f.depositCaption, QStringLiteral("订金"));
    QCOMPARE(f.cleanCaption, QStringLiteral("清洁费"));
    QCOMPARE(f.manageCaption, QStringLiteral("物业费"));
    QCOMPARE(f.netCaption, QStringLiteral("宽带"));
    QVERIFY(!g_periodOn);
    QVERIFY(!f.period);
}

void TestDeskSettings::formOptionsAreStored()
{
    ProgramFolder folder;
    folder.exec(QStringLiteral("insert into table2 values ('1','1','0','0','0','10','10')"));
    CDatabase db;
    QVERIFY(db.Open());
    // Each Store call writes one cell: row mode, rounding and period go to USER_SET row 3, and the
    // display range goes to table2 row5.
    DeskStore::StoreItemRowMode(db, 0);
    DeskStore::StoreRounding(db, false);
    DeskStore::StorePeriod(db, true);
    DeskStore::StoreDisplayRange(db, 4);
    QCOMPARE(folder.rows(QStringLiteral("select accountantSet, set2, set10 from USER_SET where id=3")).first(),
             QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));
    // StorePeriod also sets the global period flag at once, without waiting for LoadSettings.
    QVERIFY(g_periodOn);
    QCOMPARE(folder.value(QStringLiteral("select row5 from table2")), QStringLiteral("4"));
    ReceiptForm f;
    int range = -1;
    // Reading back through LoadSettings proves each stored option round-trips.
    DeskStore::LoadSettings(db, f, range);
    QCOMPARE(range, 4);
    QCOMPARE(f.itemRowMode, 0);
    QVERIFY(!f.round);
    QVERIFY(f.period);
}

void TestDeskSettings::captionsAreStored_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("select");
    // Each row pairs a caption control id with the USER_SET cell that StoreCaption must write for
    // it.
    QTest::newRow("deposit") << int(IdDepositCaption) << "select set6 from USER_SET where id=3";
    QTest::newRow("clean") << int(IdCleanCaption) << "select set7 from USER_SET where id=3";
    QTest::newRow("manage") << int(IdManageCaption) << "select set8 from USER_SET where id=3";
    QTest::newRow("net") << int(IdNetCaption) << "select set9 from USER_SET where id=3";
    QTest::newRow("third item") << int(IdThirdCaption) << "select set3 from USER_SET where id=3";
    QTest::newRow("address") << int(IdAddressCaption) << "select accountantSet from USER_SET where id=1";
}

void TestDeskSettings::captionsAreStored()
{
    QFETCH(int, control);
    QFETCH(QString, select);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // The apostrophe checks that the caption is quoted properly when written to SQL.
    const QString caption = QStringLiteral("租户's 费");
    DeskStore::StoreCaption(db, control, caption);
    QCOMPARE(folder.value(select), caption);
    // Only the address caption also updates the global g_addrLabel.
    QCOMPARE(g_addrLabel == caption, control == IdAddressCaption);
}

void TestDeskSettings::unitPrices()
{
    ProgramFolder folder;
    // Prices are stored as text in price rows keyed by item name.
    folder.exec(QStringLiteral("update price set price='3.20' where items='水费'"));
    folder.exec(QStringLiteral("update price set price='0.5283' where items='电费'"));
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    f.thirdPrice = QStringLiteral("keep");
    // With 10.00 used and a price of 3.20, the water amount becomes 32.00, which shows the
    // recalculation ran after the prices were loaded.
    f.waterUsed = QStringLiteral("10.00");
    DeskStore::LoadUnitPrices(db, f);
    QCOMPARE(f.waterPrice, QStringLiteral("3.20"));
    QCOMPARE(f.elecPrice, QStringLiteral("0.5283"));
    QCOMPARE(f.thirdPrice, QStringLiteral("keep"));   // the inserted row has no price
    QCOMPARE(f.waterAmount, QStringLiteral("32.00")); // the change handlers ran
    // LoadUnitPrices inserts the missing hot-water row with an empty price.
    QCOMPARE(folder.rows(QStringLiteral("select items, price from price where items='热水费'")),
             QList<QStringList>({{QStringLiteral("热水费"), QString()}}));

    DeskStore::StoreUnitPrice(db, MeteredItem::Third, QStringLiteral("12.34567"));
    DeskStore::StoreUnitPrice(db, MeteredItem::Water, QStringLiteral("3.5"));
    DeskStore::StoreUnitPrice(db, MeteredItem::Elec, QString());
    // Stored prices keep two to four decimals: 12.34567 rounds to 12.3457, 3.5 becomes 3.50, and
    // an empty price becomes 0.00.
    QCOMPARE(folder.value(QStringLiteral("select price from price where items='热水费'")), QStringLiteral("12.3457"));
    QCOMPARE(folder.value(QStringLiteral("select price from price where items='水费'")), QStringLiteral("3.50"));
    QCOMPARE(folder.value(QStringLiteral("select price from price where items='电费'")), QStringLiteral("0.00"));
    ReceiptForm g;
    DeskStore::LoadUnitPrices(db, g);
    QCOMPARE(g.thirdPrice, QStringLiteral("12.3457"));
    // A second load finds the hot-water row and adds no duplicate.
    QCOMPARE(folder.value(QStringLiteral("select count(*) from price where items='热水费'")), QStringLiteral("1"));
}

void TestDeskSettings::itemLists()
{
    ProgramFolder folder;
    folder.exec(QStringLiteral("insert into addr_items values ('B-2')"));
    folder.exec(QStringLiteral("insert into addr_items values ('A-1')"));
    folder.exec(QStringLiteral("insert into people_items values ('张三')"));
    CDatabase db;
    QVERIFY(db.Open());
    // Items come back in the order they were inserted, B-2 before A-1, not sorted.
    QCOMPARE(ItemLists::LoadItems(db, QStringLiteral("addr_items")),
             QStringList({QStringLiteral("B-2"), QStringLiteral("A-1")}));
    QCOMPARE(ItemLists::LoadItems(db, QStringLiteral("people_items")), QStringList({QStringLiteral("张三")}));
    // An empty list table gives an empty list.
    QCOMPARE(ItemLists::LoadItems(db, QStringLiteral("remark_items")), QStringList());
    // A table name carrying extra SQL also gives an empty list.
    QCOMPARE(ItemLists::LoadItems(db, QStringLiteral("USER; drop table RECEIPT")), QStringList());
}

void TestDeskSettings::prefillFromNewestReceiptByDate()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // Every receipt saved here shares the same address and fees and differs only in number, issue
    // date, water reading and rent.
    auto save = [&](const char* no, QDate issued, const char* waterThis, const char* rent) {
        ReceiptForm f;
        f.number = QLatin1String(no);
        f.address = QStringLiteral("3栋201");
        f.issueDate = QDateTime(issued, QTime(9, 0));
        f.waterThis = QLatin1String(waterThis);
        f.elecThis = QStringLiteral("2000");
        f.thirdThis = QStringLiteral("33");
        f.rent = QLatin1String(rent);
        f.cleanFee = QStringLiteral("10");
        f.depositFee = QStringLiteral("20");
        f.netFee = QStringLiteral("30");
        f.manageFee = QStringLiteral("40");
        f.otherFee = QStringLiteral("5");
        f.issuer = QStringLiteral("甲");
        f.payee = QStringLiteral("乙");
        DeskStore::InsertReceipt(db, f);
    };
    save("0000002", QDate(2024, 3, 1), "150", "800"); // newest by date, lower number
    save("0000003", QDate(2024, 2, 1), "120", "700");
    ReceiptForm f;
    // With rounding off, the figures below come out exactly as computed.
    f.round = false;
    f.waterPrice = QStringLiteral("2");
    f.waterThis = QStringLiteral("160");
    f.remark = QStringLiteral("留着");
    f.number = QStringLiteral("0000004");
    // The form already holds this month's water reading, a remark and a new number; the prefill
    // must keep all three.
    DeskStore::LoadLastReadings(db, QStringLiteral("3栋201"), f);
    QCOMPARE(f.address, QStringLiteral("3栋201"));
    QCOMPARE(f.waterLast, QStringLiteral("150"));
    QCOMPARE(f.elecLast, QStringLiteral("2000"));
    QCOMPARE(f.thirdLast, QStringLiteral("33"));
    QCOMPARE(f.rent, QStringLiteral("800"));
    QCOMPARE(f.cleanFee, QStringLiteral("10"));
    QCOMPARE(f.depositFee, QStringLiteral("20"));
    QCOMPARE(f.netFee, QStringLiteral("30"));
    QCOMPARE(f.manageFee, QStringLiteral("40"));
    QCOMPARE(f.otherFee, QStringLiteral("5"));
    QCOMPARE(f.issuer, QStringLiteral("甲"));
    QCOMPARE(f.payee, QStringLiteral("乙"));
    // This month's readings, remark and number are not touched; the fees rerun.
    QCOMPARE(f.waterThis, QStringLiteral("160"));
    QCOMPARE(f.remark, QStringLiteral("留着"));
    QCOMPARE(f.number, QStringLiteral("0000004"));
    // Water used is 160 minus the 150 taken from the newest receipt, which is 10.00, and at price
    // 2 that is 20.00.
    QCOMPARE(f.waterUsed, QStringLiteral("10.00"));
    QCOMPARE(f.waterAmount, QStringLiteral("20.00"));
    // 925.00 is rent 800 plus fees 10, 20, 30, 40 and 5 plus water 20; electricity and the third
    // item have no reading this month and add nothing.
    QCOMPARE(f.total, QStringLiteral("925.00"));
}

void TestDeskSettings::prefillOfUnbilledAddressClears()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    // Every field is preset, so the compares below prove that an address with no receipt clears
    // them.
    f.waterLast = QStringLiteral("1");
    f.elecLast = QStringLiteral("2");
    f.thirdLast = QStringLiteral("3");
    f.rent = QStringLiteral("4");
    f.otherFee = QStringLiteral("5");
    f.issuer = QStringLiteral("甲");
    f.payee = QStringLiteral("乙");
    f.waterUsed = f.waterAmount = f.elecUsed = f.elecAmount = f.thirdUsed = f.thirdAmount = QStringLiteral("9.00");
    DeskStore::LoadLastReadings(db, QStringLiteral("新房"), f);
    for (const QString* t : {&f.waterLast, &f.elecLast, &f.thirdLast, &f.rent, &f.otherFee, &f.issuer, &f.payee})
        QCOMPARE(*t, QString());
    for (const QString* t : {&f.waterUsed, &f.waterAmount, &f.elecUsed, &f.elecAmount, &f.thirdUsed, &f.thirdAmount})
        QCOMPARE(*t, QStringLiteral("0.0"));
    // The cleared total reads "0", while the other computed fields read "0.0".
    QCOMPARE(f.total, QStringLiteral("0"));
}

void TestDeskSettings::prefillKeepsThirdItemOfTwoRowsAtZero()
{
    // The address was last billed with three item rows (hot water 10 -> 35);
    // the form now has two, and the hot-water tariff is still in the table.
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm last;
    last.number = QStringLiteral("0000001");
    last.address = QStringLiteral("C101");
    last.thirdLast = QStringLiteral("10");
    last.thirdThis = QStringLiteral("35");
    last.rent = QStringLiteral("1000");
    DeskStore::InsertReceipt(db, last);

    ReceiptForm f;
    f.itemRowMode = 0;
    // ApplyItemRowMode puts the form into its two-row state before the prefill runs.
    ApplyItemRowMode(f);
    f.thirdPrice = QStringLiteral("5");
    DeskStore::LoadLastReadings(db, QStringLiteral("C101"), f);
    QCOMPARE(f.rent, QStringLiteral("1000"));
    QCOMPARE(f.thirdLast, QStringLiteral("0.0"));
    QCOMPARE(f.thirdAmount, QStringLiteral("0.0"));
    // With the third item held at zero, the total is the rent alone.
    QCOMPARE(f.total, QStringLiteral("1000")); // no hidden hot-water credit of 35 x 5

    // With three rows the third item is taken over as before.
    ReceiptForm three;
    // Only the price is set, so this form keeps its default row mode.
    three.thirdPrice = QStringLiteral("5");
    DeskStore::LoadLastReadings(db, QStringLiteral("C101"), three);
    QCOMPARE(three.thirdLast, QStringLiteral("35"));
}

void TestDeskSettings::prefillSkipsReceiptsWithoutReadings_data()
{
    // The room's receipts, oldest saved first: "issue date|water|electricity|
    // third item|其他" with the this-month readings as typed (empty: none).
    QTest::addColumn<QStringList>("receipts");
    QTest::addColumn<QStringList>("last"); // water, electricity, third item
    QTest::addColumn<QString>("otherFee"); // charges still come from the newest
    // Two normal months; each row adds receipts after them for the same room.
    const QStringList normal{QStringLiteral("2024-01-05|120|1200|10|"), QStringLiteral("2024-02-05|147|1290|15|")};
    QTest::newRow("repair with readings 0")
        << normal + QStringList{QStringLiteral("2024-02-20|0|0|0|200")}
        << QStringList{QStringLiteral("147"), QStringLiteral("1290"), QStringLiteral("15")} << QStringLiteral("200");
    QTest::newRow("repair with empty readings")
        << normal + QStringList{QStringLiteral("2024-02-20||||200")}
        << QStringList{QStringLiteral("147"), QStringLiteral("1290"), QStringLiteral("15")} << QStringLiteral("200");
    QTest::newRow("two repairs in a row")
        << normal + QStringList{QStringLiteral("2024-02-20|||0.00|200"), QStringLiteral("2024-02-25|0|0||50")}
        << QStringList{QStringLiteral("147"), QStringLiteral("1290"), QStringLiteral("15")} << QStringLiteral("50");
    // Each meter is skipped on its own: water comes from the newest receipt, while electricity and
    // the third item come from the one before.
    QTest::newRow("only water read last")
        << normal + QStringList{QStringLiteral("2024-03-05|160|||")}
        << QStringList{QStringLiteral("160"), QStringLiteral("1290"), QStringLiteral("15")} << QStringLiteral("0");
    QTest::newRow("only the third item skipped")
        << normal + QStringList{QStringLiteral("2024-03-05|160|1400||")}
        << QStringList{QStringLiteral("160"), QStringLiteral("1400"), QStringLiteral("15")} << QStringLiteral("0");
    // The readings come from the newest receipt by issue date, even when it was saved before an
    // older one.
    QTest::newRow("newest reading by issue date, not by saving")
        << QStringList{QStringLiteral("2024-02-05|147|1290|15|"), QStringLiteral("2024-01-05|120|1200|10|"),
                       QStringLiteral("2024-02-20|0|0||200")}
        << QStringList{QStringLiteral("147"), QStringLiteral("1290"), QStringLiteral("15")} << QStringLiteral("200");
    // When no receipt holds a reading, the readings come out as 0, 0 and empty, and the other fee
    // is still the newest one's 200.
    QTest::newRow("never read: the newest receipt as it is")
        << QStringList{QStringLiteral("2024-01-05|0|0||300"), QStringLiteral("2024-02-05||||200")}
        << QStringList{QStringLiteral("0"), QStringLiteral("0"), QString()} << QStringLiteral("200");
}

void TestDeskSettings::prefillSkipsReceiptsWithoutReadings()
{
    QFETCH(QStringList, receipts);
    QFETCH(QStringList, last);
    QFETCH(QString, otherFee);
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    int no = 0;
    auto save = [&](const QString& address, const QString& receipt) {
        // Fields are split on '|' as issue date, water, electricity, third item and other fee; an
        // empty field stays an empty string.
        const QStringList v = receipt.split(u'|');
        ReceiptForm f;
        // Receipt numbers are padded to seven digits: the first receipt gets 0000001.
        f.number = QString::asprintf("%.7d", ++no);
        f.address = address;
        f.issueDate = QDateTime(QDate::fromString(v[0], Qt::ISODate), QTime(9, 0));
        f.waterThis = v[1];
        f.elecThis = v[2];
        f.thirdThis = v[3];
        f.otherFee = v[4];
        // Every receipt has the same rent, so the rent compare only checks that it comes through.
        f.rent = QStringLiteral("800");
        DeskStore::InsertReceipt(db, f);
    };
    // Receipts are inserted in row order, and that order differs from issue-date order in some
    // rows.
    for (const QString& r : receipts)
        save(QStringLiteral("5栋301"), r);
    // Another room read later: never taken.
    save(QStringLiteral("5栋302"), QStringLiteral("2024-04-01|999|9999|99|"));

    ReceiptForm f;
    // Rounding is off so the readings compare exactly as typed.
    f.round = false;
    DeskStore::LoadLastReadings(db, QStringLiteral("5栋301"), f);
    // The other room's later, higher readings are never taken, so the prefill is limited to this
    // address.
    QCOMPARE((QStringList{f.waterLast, f.elecLast, f.thirdLast}), last);
    QCOMPARE(f.otherFee, otherFee);
    QCOMPARE(f.rent, QStringLiteral("800"));
}

QTEST_MAIN(TestDeskSettings)
#include "tst_desksettings.moc"
