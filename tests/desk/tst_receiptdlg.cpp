// The main window driven through its real widgets, found by their numbers:
// typing a receipt, saving it through the save menu, and the form's keyboard,
// wheel, caption and item-row handling, checked against the database, the
// record list and the recorded messages.
#include "app/AppState.h"
#include "controls/CSortListCtrl.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "desk/ui/SettingsDlgControls.h"
#include "print/ReceiptRenderer.h"
#include "print/ui/PrintJobs.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/ClientDlgControls.h"
#include "search/ui/QueryDlgControls.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "update/ui/AboutDlgControls.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using namespace ReceiptDlgControls;

namespace {
// Builds a QString from a UTF-8 literal; most expected texts in these tests are Chinese.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The amounts the digit boxes of rows 1-6 show, added up in cents.
qint64 BoxCents(const ReceiptRenderer& r)
{
    qint64 sum = 0;
    for (int row = 1; row <= 6; ++row) {
        QString boxes;
        // Columns 6 to 13 of a row are concatenated and read as a count of cents, e.g. boxes
        // spelling "4960" add 4960 cents, that is 49.60.
        for (int c = 6; c <= 13; ++c)
            boxes += r.m_cellText[row][c];
        // A leading minus marks a negative amount: it is cut off before toLongLong and the sign is
        // applied afterwards, so "-1000" adds -1000 cents.
        const bool negative = boxes.startsWith(u'-');
        const qint64 cents = boxes.mid(negative ? 1 : 0).toLongLong();
        sum += negative ? -cents : cents;
    }
    return sum;
}
}

// Because initTestCase_data adds global rows, Qt Test runs every test function once per row from
// AddBookRows, and init runs USE_BOOK_OF_ROW before each of those runs.
class TestReceiptDlg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void opensWithDefaults();
    void typedReceiptIsSavedListedAndSummed();
    void addressPrefillOnlyForNewReceipt();
    void zeroAndNegativeTotalsAreRefused_data();
    void zeroAndNegativeTotalsAreRefused();
    void addressCaptionRenamesListColumn();
    void itemRowSwitch();
    void numberEditsTakeDigitsOnly();
    void decimalsPerFieldKind_data();
    void decimalsPerFieldKind();
    void enterMovesFocusEscapeEnds();
    void wheelStepsNumberOrDates();
    void unitPriceStoredOnlyForNewReceipt();
    void openedReceiptRewritesItsOwnRow();
    void displayRangeRemembered();
    void normalUserCaptionAndServicePage();
    void enterChainFromAddressToTotal();
    void leavingAsksOnlyWithUnsavedTyping_data();
    void leavingAsksOnlyWithUnsavedTyping();
    void numberTakenMeanwhileIsSaidBeforePrinting();
    void amountBeyondTheReceiptIsRefused();
    void displayRangeFollowsTheClock();
    void listingAfterSaveStartsAtTop_data();
    void listingAfterSaveStartsAtTop();
};

// A fresh database opens on receipt 0000001 with the default captions, item-row index 1, rounding
// on and the charge period on. Unticking the period check disables both date pickers, clears
// g_periodOn and stores "0" in set10 of USER_SET row 3.
void TestReceiptDlg::opensWithDefaults()
{
    Desk d;
    QVERIFY(d.folder.isValid());
    // The title carries the user name and the administrator role; the normal-user title is checked
    // in normalUserCaptionAndServicePage.
    QCOMPARE(d.dlg->windowTitle(), S("KelvaroV" BRENNIX_VERSION " —— 用户：admin（管理员）"));
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000001"));
    QCOMPARE(d.text(IdAddressCaption), S("房间地址"));
    QCOMPARE(d.text(IdThirdCaption), S("热水费(吨)"));
    QCOMPARE(d.text(IdDepositCaption), S("押金"));
    QCOMPARE(d.text(IdCleanCaption), S("卫生费"));
    QCOMPARE(d.text(IdManageCaption), S("管理费"));
    QCOMPARE(d.text(IdNetCaption), S("网费"));
    QCOMPARE(d.w<QComboBox>(IdItemRows)->currentIndex(), 1);
    QVERIFY(d.w<QCheckBox>(IdRoundCheck)->isChecked());
    // An empty set10 leaves the charge period on.
    QVERIFY(d.w<QCheckBox>(IdPeriodCheck)->isChecked());
    QVERIFY(d.w<QDateTimeEdit>(IdPeriodStart)->isEnabled());
    d.w<QCheckBox>(IdPeriodCheck)->click();
    QVERIFY(!d.w<QDateTimeEdit>(IdPeriodStart)->isEnabled() && !d.w<QDateTimeEdit>(IdPeriodEnd)->isEnabled());
    QVERIFY(!g_periodOn);
    QCOMPARE(d.folder.value(QStringLiteral("select set10 from USER_SET where id = 3")), QStringLiteral("0"));
    QCOMPARE(d.text(IdWaterUsed), QStringLiteral("0.0"));
    // Fields the dialog fills itself are read-only, while the readings, the fees typed by hand and
    // the address caption are editable.
    for (int id : {IdReceiptNumber, IdWaterUsed, IdWaterPrice, IdWaterAmount, IdElecUsed, IdElecPrice, IdElecAmount,
                   IdTotal, IdTotalWords, IdThirdPrice, IdThirdUsed, IdThirdAmount})
        QVERIFY2(d.edit(id)->isReadOnly(), qPrintable(QString::number(id)));
    for (int id : {IdWaterLast, IdWaterThis, IdRent, IdCleanFee, IdOtherFee, IdAddressCaption})
        QVERIFY2(!d.edit(id)->isReadOnly(), qPrintable(QString::number(id)));
    // This save-button label differs from the one shown after a save or after "新建", so the label
    // tells the first start apart.
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->text(), S("打印并保存(&P)"));
    QCOMPARE(d.w<QComboBox>(IdDisplayRange)->currentText(), S("所有记录"));
    // Charge period: the whole current month, to 23:00 on its last day.
    const QDate today = QDate::currentDate();
    // Worked example: in a 30-day month the period runs from day 1 at 00:00 to day 30 at 23:00.
    QCOMPARE(d.dlg->form().periodStart, QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    QCOMPARE(d.dlg->form().periodEnd, QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 0)));
    // The table2 row was created with its defaults.
    QCOMPARE(d.folder.rows(QStringLiteral("select row1, row2, row3, row4, row5, row6, row7 from table2")),
             (QList<QStringList>{{S("1"), S("1"), S("0"), S("0"), S("0"), S("10"), S("10")}}));
    // No message box may be shown while the window opens.
    QVERIFY(d.prompt.records.isEmpty());
}

// With a water price of 3.2, readings 120 and 135.5 give 15.50 used and 15.5 × 3.2 = 49.60; adding
// rent 800 gives 849.60, shown as 850 while rounding is on.
void TestReceiptDlg::typedReceiptIsSavedListedAndSummed()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("update price set price = '3.2' where items = ?"), {S("水费")});
        f.exec(QStringLiteral("insert into people_items values (?)"), {S("王会计")});
    });
    QCOMPARE(d.text(IdWaterPrice), QStringLiteral("3.2"));

    // Typing the address completes nothing (no list entries) and keeps the text.
    auto* address = d.w<QComboBox>(IdAddress);
    address->lineEdit()->setFocus();
    TypeText(address->lineEdit(), S("幸福路3号"));
    QCOMPARE(address->currentText(), S("幸福路3号"));

    d.type(IdWaterLast, QStringLiteral("120"));
    d.type(IdWaterThis, QStringLiteral("135.5"));
    QCOMPARE(d.text(IdWaterUsed), QStringLiteral("15.50"));
    QCOMPARE(d.text(IdWaterAmount), QStringLiteral("49.60"));
    d.type(IdRent, QStringLiteral("800"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("850"));
    QCOMPARE(d.text(IdTotalWords), S("捌佰伍拾元整"));
    // Without rounding the total keeps its cents.
    d.w<QCheckBox>(IdRoundCheck)->click();
    QCOMPARE(d.text(IdTotal), QStringLiteral("849.60"));
    QCOMPARE(d.text(IdTotalWords), S("捌佰肆拾玖元陆角"));
    QCOMPARE(d.folder.value(QStringLiteral("select set2 from USER_SET where id = 3")), QStringLiteral("0"));

    auto* issuer = d.w<QComboBox>(IdIssuer);
    issuer->lineEdit()->setFocus();
    // One typed character is enough for the completer to fill in the only entry inserted into
    // people_items.
    TypeText(issuer->lineEdit(), S("王"));
    QCOMPARE(issuer->currentText(), S("王会计")); // completed from the staff list

    // The save-only command stores without printing; an empty prompt record list means no refusal
    // or error box appeared.
    d.triggerMenu(IdCmdSaveOnly); // 仅保存(&S)
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));

    const QList<QStringList> rows = d.folder.rows(QStringLiteral(
        "select NO, district, waterlast, waterthis, waterfee, housefee, total_money, accountant, standby5, waterprice "
        "from RECEIPT"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QStringLiteral("0000001"));
    QCOMPARE(rows[0][1], S("幸福路3号"));
    QCOMPARE(rows[0][2].toDouble(), 120.0);
    QCOMPARE(rows[0][3].toDouble(), 135.5);
    QCOMPARE(rows[0][4].toDouble(), 49.6);
    QCOMPARE(rows[0][5].toDouble(), 800.0);
    QCOMPARE(rows[0][6].toDouble(), 849.6);
    QCOMPARE(rows[0][7], S("王会计"));
    QCOMPARE(rows[0][8], QStringLiteral("1"));
    QCOMPARE(rows[0][9].toDouble(), 3.2);
    // Issuer stored as the default of the next receipt.
    QCOMPARE(d.folder.value(QStringLiteral("select set7 from USER_SET where id = 1")), S("王会计"));

    // The list has the new row, selected alone, and the summary its sums.
    RecordListModel* model = d.dlg->recordModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->text(0, RecordListModel::ColNo), QStringLiteral("0000001"));
    QCOMPARE(model->text(0, RecordListModel::ColAddress), S("幸福路3号"));
    // After a save the new row is the only selection, and SelectedRowTexts returns that one row.
    QCOMPARE(d.dlg->recordList()->SelectedRows(), QList<int>{0});
    const QString summary = d.w<QLabel>(IdSummary)->text();
    QVERIFY2(summary.contains(S("房租: 800.00元")), qPrintable(summary));
    QVERIFY2(summary.contains(S("水费: 49.60元")), qPrintable(summary));
    QVERIFY2(summary.contains(S("总额: 849.60元")), qPrintable(summary));
    QCOMPARE(d.dlg->SelectedRowTexts().size(), 1);

    // The form is ready for the next receipt.
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000002"));
    QCOMPARE(address->currentText(), QString());
    QCOMPARE(d.text(IdWaterLast), QString());
    QCOMPARE(d.text(IdWaterAmount), QStringLiteral("0.0"));
    QCOMPARE(d.text(IdWaterPrice), QStringLiteral("3.2"));
    QCOMPARE(issuer->currentText(), S("王会计"));
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->text(), S("保存并打印(&P)"));

    // A second receipt is appended and becomes the only selected row.
    d.type(IdRent, QStringLiteral("500"));
    d.triggerMenu(IdCmdSaveOnly);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(d.dlg->recordList()->SelectedRows(), QList<int>{1});
    QVERIFY(d.w<QLabel>(IdSummary)->text().contains(S("房租: 1300.00元")));
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("2"));

    // A new window lists both receipts from the database.
    CReceiptDlg again;
    QCOMPARE(again.recordModel()->rowCount(), 2);
    QCOMPARE(again.findChild<QLineEdit*>(QString::number(IdReceiptNumber))->text(), QStringLiteral("0000003"));
}

// Two receipts share the address; the one issued 2024-01-05 is newer than 2023-12-05, so its
// this-month readings 88.5 and 1200, its rent 650, its payee and its standby2 value "7" become the
// new receipt's last readings and charges. Nothing is consumed yet, so the total is the rent, 650.
void TestReceiptDlg::addressPrefillOnlyForNewReceipt()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into addr_items values (?)"), {S("东街5号")});
        f.exec(QStringLiteral(
                   "insert into RECEIPT (NO, Rdate, district, waterthis, electhis, housefee, payee, standby2) "
                   "values ('0000001', '2024-01-05 10:00:00', ?, 88.5, 1200, 650, ?, '7')"),
               {S("东街5号"), S("李四")});
        f.exec(QStringLiteral("insert into RECEIPT (NO, Rdate, district, waterthis, electhis, housefee) "
                              "values ('0000002', '2023-12-05 10:00:00', ?, 80, 1100, 600)"),
               {S("东街5号")});
    });
    auto* address = d.w<QComboBox>(IdAddress);
    QCOMPARE(address->count(), 1);
    address->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so the
    // test emits it to run the dialog's handler.
    emit address->activated(0);
    // The newest receipt by issue date gives last month's readings and charges.
    QCOMPARE(d.text(IdWaterLast), QStringLiteral("88.5"));
    QCOMPARE(d.text(IdElecLast), QStringLiteral("1200"));
    QCOMPARE(d.text(IdRent), QStringLiteral("650"));
    QCOMPARE(d.text(IdThirdLast), QStringLiteral("7"));
    QCOMPARE(d.w<QComboBox>(IdPayee)->currentText(), S("李四"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("650"));

    // Typing an unknown address clears them again.
    address->lineEdit()->setFocus();
    // Selecting all first makes the typed character replace the whole address.
    address->lineEdit()->selectAll();
    TypeText(address->lineEdit(), S("西"));
    QCOMPARE(address->currentText(), S("西"));
    QCOMPARE(d.text(IdWaterLast), QString());
    QCOMPARE(d.text(IdWaterAmount), QStringLiteral("0.0"));

    // In the opened mode a changed address leaves the receipt's values alone.
    d.type(IdRent, QStringLiteral("999"));
    // After switching to the opened-receipt mode, choosing the known address again must leave the
    // typed rent 999 in place.
    d.dlg->SetFormMode(CReceiptDlg::FormMode::OpenedReceipt);
    address->setCurrentIndex(0);
    emit address->activated(0);
    QCOMPARE(d.text(IdRent), QStringLiteral("999"));
}

// A zero total, whether nothing is typed or rent is 0, and a negative total get different
// messages; the rows cover both the save-only and the save-and-print command.
void TestReceiptDlg::zeroAndNegativeTotalsAreRefused_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("waterLast");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty, save only") << int(IdCmdSaveOnly) << ""
                                      << "" << S("此次房租总金额为0，输入错误，请重新输入！");
    QTest::newRow("zero rent, save and print") << int(IdCmdSaveAndPrint) << ""
                                               << "0" << S("此次房租总金额为0，输入错误，请重新输入！");
    QTest::newRow("negative, save only") << int(IdCmdSaveOnly) << "10"
                                         << "" << S("此次房租总金额小于0，输入错误，请重新输入！");
}

void TestReceiptDlg::zeroAndNegativeTotalsAreRefused()
{
    QFETCH(int, command);
    QFETCH(QString, waterLast);
    QFETCH(QString, rent);
    QFETCH(QString, message);
    Desk d(
        [](ProgramFolder& f) { f.exec(QStringLiteral("update price set price = '2' where items = ?"), {S("水费")}); });
    if (!waterLast.isEmpty()) {
        // With a price of 2, readings 10 then 5 give -5 used and -10 to pay; rounding is turned
        // off so the total shows "-10.00".
        d.type(IdWaterLast, waterLast); // this month below last month: a negative amount
        d.type(IdWaterThis, QStringLiteral("5"));
        d.w<QCheckBox>(IdRoundCheck)->click();
        QCOMPARE(d.text(IdTotal), QStringLiteral("-10.00"));
    }
    if (!rent.isEmpty())
        d.type(IdRent, rent);
    d.triggerMenu(command);
    QCOMPARE(d.prompt.texts(), QStringList{message});
    QCOMPARE(d.prompt.records[0].caption, QString()); // the program's name
    // A refused save stores nothing, adds no list row and does not use up the receipt number.
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 0);
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000001"));
    QCOMPARE(d.text(IdRent), rent); // the form keeps its values
}

// Column 2 of the record list is headed by the address caption. Editing that caption renames the
// header at once, sets g_addrLabel and stores the text in accountantSet of USER_SET row 1.
void TestReceiptDlg::addressCaptionRenamesListColumn()
{
    Desk d;
    QCOMPARE(d.dlg->recordModel()->headerData(2, Qt::Horizontal).toString(), S("房间地址"));
    QLineEdit* cap = d.edit(IdAddressCaption);
    cap->selectAll();
    d.type(IdAddressCaption, S("铺位"));
    // The caption change is taken when the field loses focus, not key by key.
    d.focusOut(cap);
    QCOMPARE(d.dlg->recordModel()->headerData(2, Qt::Horizontal).toString(), S("铺位"));
    QCOMPARE(g_addrLabel, S("铺位"));
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 1")), S("铺位"));

    // Another caption is stored but reaches the list only at the next start.
    QLineEdit* deposit = d.edit(IdDepositCaption);
    deposit->selectAll();
    d.type(IdDepositCaption, S("保证金"));
    d.focusOut(deposit);
    QCOMPARE(d.folder.value(QStringLiteral("select set6 from USER_SET where id = 3")), S("保证金"));
    QCOMPARE(d.dlg->recordModel()->headerData(RecordListModel::ColDeposit, Qt::Horizontal).toString(), S("押金"));
    // A new window reads every caption from USER_SET, so the stored deposit caption appears in its
    // list header.
    CReceiptDlg again;
    QCOMPARE(again.findChild<QLineEdit*>(QString::number(IdAddressCaption))->text(), S("铺位"));
    QCOMPARE(again.recordModel()->headerData(RecordListModel::ColDeposit, Qt::Horizontal).toString(), S("保证金"));
}

// The third item costs 5; readings 10 and 12 give 2 × 5 = 10.00, and with rent 100 the total is
// 110.
void TestReceiptDlg::itemRowSwitch()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into price (items, price) values (?, '5')"), {S("热水费")});
    });
    QCOMPARE(d.text(IdThirdPrice), QStringLiteral("5"));
    d.type(IdThirdLast, QStringLiteral("10"));
    d.type(IdThirdThis, QStringLiteral("12"));
    d.type(IdRent, QStringLiteral("100"));
    QCOMPARE(d.text(IdThirdAmount), QStringLiteral("10.00"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("110"));

    auto* rows = d.w<QComboBox>(IdItemRows);
    // Index 0 turns the third item row off: its readings are zeroed and recomputed, its fields
    // disabled, accountantSet of USER_SET row 3 set to "0", and the total drops back to the rent
    // alone.
    rows->setCurrentIndex(0);
    emit rows->activated(0);
    QCOMPARE(d.text(IdThirdLast), QStringLiteral("0.0"));
    QCOMPARE(d.text(IdThirdThis), QStringLiteral("0.0"));
    // The zeroed row's consumption and amount are worked through, not left at 2.00 and 10.00.
    QCOMPARE(d.text(IdThirdUsed), QStringLiteral("0.00"));
    QCOMPARE(d.text(IdThirdAmount), QStringLiteral("0.00"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("100"));
    for (int id : {IdThirdLast, IdThirdThis, IdThirdPrice})
        QVERIFY(!d.edit(id)->isEnabled());
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 3")), QStringLiteral("0"));

    // Index 1 enables the fields again and stores "1", but the earlier readings are not brought
    // back.
    rows->setCurrentIndex(1);
    emit rows->activated(1);
    for (int id : {IdThirdLast, IdThirdThis, IdThirdPrice})
        QVERIFY(d.edit(id)->isEnabled());
    QCOMPARE(d.text(IdThirdLast), QStringLiteral("0.0"));
    QCOMPARE(d.text(IdThirdUsed), QStringLiteral("0.00"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("100"));
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 3")), QStringLiteral("1"));

    // Ticking 单价(勾选修改) makes the unit prices editable, unticking read-only again.
    d.w<QCheckBox>(IdEditPricesCheck)->click();
    for (int id : {IdWaterPrice, IdElecPrice, IdThirdPrice})
        QVERIFY(!d.edit(id)->isReadOnly());
    d.w<QCheckBox>(IdEditPricesCheck)->click();
    for (int id : {IdWaterPrice, IdElecPrice, IdThirdPrice})
        QVERIFY(d.edit(id)->isReadOnly());
}

// Typed key by key, each refused character is dropped on its own, so "1a-2.5x" leaves "12.5";
// after Backspace the trailing point is still accepted.
void TestReceiptDlg::numberEditsTakeDigitsOnly()
{
    Desk d;
    d.type(IdWaterLast, QStringLiteral("1a-2.5x"));
    QCOMPARE(d.text(IdWaterLast), QStringLiteral("12.5"));
    QTest::keyClick(d.edit(IdWaterLast), Qt::Key_Backspace);
    QCOMPARE(d.text(IdWaterLast), QStringLiteral("12."));
    d.type(IdOtherFee, QStringLiteral("-3"));
    QCOMPARE(d.text(IdOtherFee), QStringLiteral("3"));
    // Text from an input method is filtered alike.
    QInputMethodEvent ime;
    // An input-method commit is judged as a whole: "５a" is refused entirely, so the full-width
    // five is not kept either and the field stays "3".
    ime.setCommitString(S("５a"));
    QApplication::sendEvent(d.edit(IdOtherFee), &ime);
    QCOMPARE(d.text(IdOtherFee), QStringLiteral("3"));
    QInputMethodEvent digits;
    digits.setCommitString(QStringLiteral("7"));
    QApplication::sendEvent(d.edit(IdOtherFee), &digits);
    QCOMPARE(d.text(IdOtherFee), QStringLiteral("37"));
    // Pasting goes through the same filter; full-width digits become ASCII.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,000.5x"));
    d.edit(IdOtherFee)->paste();
    QCOMPARE(d.text(IdOtherFee), QStringLiteral("37"));
    QGuiApplication::clipboard()->setText(S("１２．５"));
    d.edit(IdRent)->paste();
    QCOMPARE(d.text(IdRent), QStringLiteral("12.5"));
    // Caption edits take any text.
    d.edit(IdCleanCaption)->clear();
    d.type(IdCleanCaption, QStringLiteral("a-b"));
    QCOMPARE(d.text(IdCleanCaption), QStringLiteral("a-b"));
}

// Typing past a field's decimal limit drops the extra keys, so 2.675 shows 2.67 by cutting, not
// rounding. Pasting too many decimals leaves the field empty, while a paste with spaces or
// thousands separators, including the full-width comma, is cleaned and kept.
void TestReceiptDlg::decimalsPerFieldKind_data()
{
    QTest::addColumn<QList<int>>("fields"); // each gets the same input
    QTest::addColumn<QString>("how");       // "type" key by key, "paste" over the field
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    const QList<int> rent{IdRent};
    // Money keeps two decimals.
    QTest::newRow("rent typed 2.675") << rent << "type"
                                      << "2.675"
                                      << "2.67";
    QTest::newRow("rent typed 3471.475") << rent << "type"
                                         << "3471.475"
                                         << "3471.47";
    QTest::newRow("rent pasted 3471.475") << rent << "paste"
                                          << "3471.475"
                                          << "";
    QTest::newRow("rent pasted 1,000.50") << rent << "paste"
                                          << "1,000.50"
                                          << "1000.50";
    QTest::newRow("rent pasted ' 42 '") << rent << "paste"
                                        << " 42 "
                                        << "42";
    QTest::newRow("rent pasted, still no number") << rent << "paste"
                                                  << "1,0a0"
                                                  << "";
    QTest::newRow("other fee pasted 1，234.5") << QList<int>{IdOtherFee} << "paste" << S("1，234.5") << "1234.5";
    QTest::newRow("three charges typed 333333.333") << QList<int>{IdNetFee, IdDepositFee, IdCleanFee} << "type"
                                                    << "333333.333"
                                                    << "333333.33";
    // Unit prices keep four.
    QTest::newRow("water price typed 0.09372") << QList<int>{IdWaterPrice} << "type"
                                               << "0.09372"
                                               << "0.0937";
    QTest::newRow("water price pasted 0.09372") << QList<int>{IdWaterPrice} << "paste"
                                                << "0.09372"
                                                << "";
    QTest::newRow("water price pasted 0.5283") << QList<int>{IdWaterPrice} << "paste"
                                               << "0.5283"
                                               << "0.5283";
    // Readings are stored with two decimals, like amounts.
    QTest::newRow("third reading typed 12.345") << QList<int>{IdThirdThis} << "type"
                                                << "12.345"
                                                << "12.34";
    QTest::newRow("water reading pasted 1,012.5") << QList<int>{IdWaterLast} << "paste"
                                                  << "1,012.5"
                                                  << "1012.5";
}

// Water this is 1000 and water last 0, unless the row tests water last itself. Every field under
// test is selected first, so the input replaces its text.
void TestReceiptDlg::decimalsPerFieldKind()
{
    QFETCH(QList<int>, fields);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    Desk d;
    d.w<QCheckBox>(IdRoundCheck)->click(); // the total keeps its cents
    d.w<QCheckBox>(IdEditPricesCheck)->click();
    // A thousand cubic metres of water, so that a price's fifth decimal would count.
    d.type(IdWaterThis, QStringLiteral("1000"));
    if (!fields.contains(IdWaterLast))
        d.type(IdWaterLast, QStringLiteral("0"));
    for (int id : fields) {
        QLineEdit* e = d.edit(id);
        e->setFocus();
        e->selectAll();
        if (how == QLatin1String("type")) {
            TypeText(e, input);
        } else {
            QGuiApplication::clipboard()->setText(input);
            e->paste();
        }
        QCOMPARE(e->text(), shown);
    }
    // ReadScaled with 2 and CentsOfSum compare in whole cents, so a total whose cents differ from
    // the sum of its nine amounts fails here.
    d.dlg->takeControls();
    const ReceiptForm form = d.dlg->form();
    QCOMPARE(ReadScaled(form.total, 2),
             CentsOfSum({&form.waterAmount, &form.elecAmount, &form.thirdAmount, &form.rent, &form.cleanFee,
                         &form.depositFee, &form.netFee, &form.manageFee, &form.otherFee}));
    // The digit boxes show the cents the total and the words are made of.
    ReceiptRenderer renderer;
    renderer.FillReceiptCells(form);
    QCOMPARE(BoxCents(renderer), ReadScaled(form.total, 2));
    // A zero or negative total is refused by the save command, so storing and reprinting are
    // checked only for positive totals.
    if (ReadScaled(form.total, 2) <= 0)
        return;

    // What is stored and reprinted from the list is what was shown.
    d.triggerMenu(IdCmdSaveOnly);
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
    // value(0) on an empty result gives an empty list, so a missing row shows up as a failed
    // comparison rather than an out-of-range access.
    const QStringList stored = d.folder.rows(QStringLiteral("select total_money, waterprice from RECEIPT")).value(0);
    QCOMPARE(ReadScaled(stored.value(0), 2), ReadScaled(form.total, 2));
    if (!form.waterPrice.isEmpty())
        QCOMPARE(ReadScaled(stored.value(1), 6), ReadScaled(form.waterPrice, 6));
    // The reprint is built from the list row's texts and the stored data, and must give the same
    // box cents as the form.
    const PrintJobs::PrintRow reprint =
        PrintJobs::LoadReceiptFromListRow(d.dlg->recordModel()->rowTexts(0), d.dlg->form(), &d.dlg->mainDb());
    renderer.FillReceiptCells(reprint.form);
    QCOMPARE(BoxCents(renderer), ReadScaled(form.total, 2));
}

// Enter moves focus to the next field instead of closing the dialog; Escape with nothing typed
// rejects and hides it.
void TestReceiptDlg::enterMovesFocusEscapeEnds()
{
    Desk d;
    d.showActive();
    d.edit(IdWaterLast)->setFocus();
    QTRY_VERIFY(d.edit(IdWaterLast)->hasFocus());
    QTest::keyClick(d.edit(IdWaterLast), Qt::Key_Return);
    QVERIFY(d.edit(IdWaterThis)->hasFocus());
    QVERIFY(d.dlg->isVisible());
    QTest::keyClick(d.edit(IdWaterThis), Qt::Key_Escape);
    QVERIFY(!d.dlg->isVisible());
    QCOMPARE(d.dlg->result(), int(QDialog::Rejected));
}

void TestReceiptDlg::wheelStepsNumberOrDates()
{
    Desk d;
    d.showActive();
    // Sends one wheel event at the widget's centre; a vertical delta of 120 is one notch up, -120
    // one notch down.
    auto wheel = [&](QWidget* target, int delta) {
        const QPoint at(target->width() / 2, target->height() / 2);
        QWheelEvent ev(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &ev);
    };
    const QDate issue = d.w<QDateTimeEdit>(IdIssueDate)->date();
    QLineEdit* rent = d.edit(IdRent);
    rent->setFocus();
    QTRY_VERIFY(rent->hasFocus());
    // One notch up on the empty rent field gives 1.0 and a total of 1, and a notch down does not
    // go below 1.
    wheel(rent, 120);
    QCOMPARE(rent->text(), QStringLiteral("1.0"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("1"));
    QCOMPARE(d.w<QDateTimeEdit>(IdIssueDate)->date(), issue); // a stepped number leaves the dates alone
    wheel(rent, -120);
    QCOMPARE(rent->text(), QStringLiteral("1.0")); // not below 1

    // Focus elsewhere: the enabled date pickers step.
    d.edit(IdReceiptNumber)->setFocus();
    QTRY_VERIFY(d.edit(IdReceiptNumber)->hasFocus());
    wheel(d.edit(IdReceiptNumber), -120);
    QCOMPARE(d.w<QDateTimeEdit>(IdIssueDate)->date(), issue.addDays(-1));
    QCOMPARE(rent->text(), QStringLiteral("1.0"));
}

// In the new-receipt mode, leaving the price field stores the price in the price table. In the
// opened-receipt mode it does not, and "新建" reloads the stored 0.5283 rather than keeping the
// typed 0.9.
void TestReceiptDlg::unitPriceStoredOnlyForNewReceipt()
{
    Desk d;
    d.w<QCheckBox>(IdEditPricesCheck)->click();
    QLineEdit* price = d.edit(IdElecPrice);
    d.type(IdElecPrice, QStringLiteral("0.5283"));
    d.focusOut(price);
    QCOMPARE(d.folder.value(QStringLiteral("select price from price where items = ?"), {S("电费")}),
             QStringLiteral("0.5283"));

    // An opened receipt's price never reaches the price table, and "新建" brings the tariff back.
    d.dlg->SetFormMode(CReceiptDlg::FormMode::OpenedReceipt);
    price->selectAll();
    d.type(IdElecPrice, QStringLiteral("0.9"));
    d.focusOut(price);
    QCOMPARE(d.folder.value(QStringLiteral("select price from price where items = ?"), {S("电费")}),
             QStringLiteral("0.5283"));
    d.w<QPushButton>(IdNewButton)->click();
    QCOMPARE(price->text(), QStringLiteral("0.5283"));
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->text(), S("保存并打印(&P)"));
}

// Two receipts are saved, with rent 100 and 200; two clicks on the number column sort it
// descending, so 0000001 moves to list row 1.
void TestReceiptDlg::openedReceiptRewritesItsOwnRow()
{
    Desk d;
    d.type(IdRent, QStringLiteral("100"));
    d.triggerMenu(IdCmdSaveOnly);
    d.type(IdRent, QStringLiteral("200"));
    d.triggerMenu(IdCmdSaveOnly);
    RecordListModel* model = d.dlg->recordModel();
    QCOMPARE(model->rowCount(), 2);

    // Sort by 单号 descending: receipt 0000001 moves to the second row.
    d.dlg->recordList()->OnColumnClick(RecordListModel::ColNo);
    d.dlg->recordList()->OnColumnClick(RecordListModel::ColNo);
    QCOMPARE(model->text(1, RecordListModel::ColNo), QStringLiteral("0000001"));

    // Receipt 0000001 opened when it was still in the first row, changed and saved.
    d.dlg->setEditRow(0);
    d.edit(IdReceiptNumber)->setText(QStringLiteral("0000001"));
    d.dlg->SetFormMode(CReceiptDlg::FormMode::OpenedReceipt);
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->text(), S("修改并打印(&P)"));
    d.edit(IdRent)->clear();
    d.type(IdRent, QStringLiteral("150"));
    d.triggerMenu(IdCmdSaveOnly);
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));

    const QList<QStringList> rows = d.folder.rows(QStringLiteral("select NO, housefee from RECEIPT order by id"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], QStringLiteral("0000001"));
    QCOMPARE(rows[0][1].toDouble(), 150.0);
    QCOMPARE(rows[1][1].toDouble(), 200.0);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->text(1, RecordListModel::ColRent), QStringLiteral("150.00"));
    QCOMPARE(model->text(0, RecordListModel::ColNo), QStringLiteral("0000002"));
    QCOMPARE(model->text(0, RecordListModel::ColRent), QStringLiteral("200.00"));
    // The summary adds 150 + 200 = 350.00.
    QVERIFY(d.w<QLabel>(IdSummary)->text().contains(S("房租: 350.00元")));
    // Back in the new-receipt mode with the next number.
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->text(), S("保存并打印(&P)"));
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000003"));
}

// row5 "1" in table2 selects the last-20 listing, so of 25 receipts numbers 0000006 to 0000025 are
// shown and the summary totals 20 × 10 = 200.00.
void TestReceiptDlg::displayRangeRemembered()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into table2 values ('1','1','0','0','1','10','10')"));
        for (int i = 1; i <= 25; ++i)
            f.exec(
                QStringLiteral(
                    "insert into RECEIPT (NO, Rdate, housefee, total_money) values (?, '2024-01-05 10:00:00', 10, 10)"),
                {QString::asprintf("%07d", i)});
    });
    auto* range = d.w<QComboBox>(IdDisplayRange);
    QCOMPARE(range->currentText(), S("最近20条记录"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 20);
    QCOMPARE(d.dlg->recordModel()->text(0, RecordListModel::ColNo), QStringLiteral("0000006"));
    QVERIFY(d.w<QLabel>(IdSummary)->text().contains(S("总额: 200.00元")));
    // A listing leaves typing in the form alone.
    auto* remark = d.w<QComboBox>(IdRemark);
    remark->lineEdit()->setFocus();
    TypeText(remark->lineEdit(), S("押一付三"));
    d.w<QPushButton>(IdShowAllButton)->click(); // the hidden "显示全部(&A)"
    QCOMPARE(remark->currentText(), S("押一付三"));
    // The show-all click keeps the list at 20 rows; only choosing index 0 lists all 25, giving
    // 250.00 and storing "0" in row5.
    QCOMPARE(d.dlg->recordModel()->rowCount(), 20);
    range->setCurrentIndex(0);
    emit range->activated(0);
    QCOMPARE(remark->currentText(), S("押一付三"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 25);
    QVERIFY(d.w<QLabel>(IdSummary)->text().contains(S("总额: 250.00元")));
    QCOMPARE(d.folder.value(QStringLiteral("select row5 from table2")), QStringLiteral("0"));
}

// Built without Desk: g_userRight "0" gives the normal-user title. The service button and F1 must
// open the same service page.
void TestReceiptDlg::normalUserCaptionAndServicePage()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingUrls urls;
    g_userName = S("小张");
    g_userRight = QStringLiteral("0");
    CReceiptDlg dlg;
    QCOMPARE(dlg.windowTitle(), S("KelvaroV" BRENNIX_VERSION " —— 用户：小张（普通用户）"));
    dlg.findChild<QPushButton*>(QString::number(IdServiceButton))->click();
    QTest::keyClick(dlg.findChild<QLineEdit*>(QString::number(IdWaterLast)), Qt::Key_F1);
    QCOMPARE(urls.opened.size(), 2);
    QVERIFY(urls.opened[0].endsWith(QStringLiteral("/service.html")));
    QCOMPARE(urls.opened[1], urls.opened[0]);
    // About, settings, query and the tenant register open their windows modally.
    const QList<std::pair<int, int>> windows = {{IdAboutButton, AboutDlgControls::IdDialog},
                                                {IdSettingsButton, SettingsDlgControls::IdDialog},
                                                {IdQueryButton, QueryDlgControls::IdDialog},
                                                {IdTenantButton, ClientDlgControls::IdDialog}};
    for (const auto& [button, window] : windows) {
        QString modal;
        // A zero-delay single shot fires once the modal window's event loop runs; it records the
        // window's objectName and closes it, which lets click() return.
        QTimer::singleShot(0, &dlg, [&modal] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                modal = w->objectName();
                w->close();
            }
        });
        dlg.findChild<QPushButton*>(QString::number(button))->click();
        QCOMPARE(modal, QString::number(window));
    }
    // Export cancelled in its save dialog: nothing is said.
    RecordingFileDialogs files;
    // One file dialog is expected, and no message box after it.
    dlg.findChild<QPushButton*>(QString::number(IdExportButton))->click();
    QCOMPARE(files.shown, 1);
    QVERIFY(prompt.records.isEmpty());
}

namespace {
// The control of the window that holds the keyboard focus (an editable combo
// box's own edit counts as the combo box).
int FocusedControl(const CReceiptDlg& dlg)
{
    // Walks up from the focus widget to the dialog and returns the first object name that parses
    // as an integer, or 0 if none does before the dialog is reached.
    for (QWidget* w = QApplication::focusWidget(); w && w != &dlg; w = w->parentWidget()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        if (ok)
            return id;
    }
    return 0;
}
} // namespace

// Enter from the address walks the fields in the order below and ends on the rounding check.
void TestReceiptDlg::enterChainFromAddressToTotal()
{
    Desk d;
    d.showActive();
    d.w<QComboBox>(IdAddress)->setFocus();
    QTRY_COMPARE(FocusedControl(*d.dlg), int(IdAddress));
    // Captions, unit prices while locked and the computed fields are not stops.
    const int expected[] = {IdWaterLast, IdWaterThis,  IdElecLast,  IdElecThis, IdThirdLast, IdThirdThis, IdRent,
                            IdCleanFee,  IdDepositFee, IdManageFee, IdNetFee,   IdOtherFee,  IdRemark,    IdRoundCheck};
    for (int id : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(FocusedControl(*d.dlg), id);
    }
    // A fee typed after Enter from 房租 is a fee, not a new caption.
    d.edit(IdRent)->setFocus();
    QTest::keyClick(d.edit(IdRent), Qt::Key_Return);
    TypeText(QApplication::focusWidget(), QStringLiteral("15"));
    QCOMPARE(d.text(IdCleanFee), QStringLiteral("15"));
    QCOMPARE(d.text(IdCleanCaption), S("卫生费"));
    // Ticking 单价(勾选修改) puts the unit prices into the chain.
    d.w<QCheckBox>(IdEditPricesCheck)->click();
    d.edit(IdWaterThis)->setFocus();
    QTest::keyClick(d.edit(IdWaterThis), Qt::Key_Return);
    QCOMPARE(FocusedControl(*d.dlg), int(IdWaterPrice));
}

void TestReceiptDlg::leavingAsksOnlyWithUnsavedTyping_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("closeBox"); // else Escape
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    // An answer of 0 queues no reply and is used only where nothing was typed, so no question is
    // expected.
    QTest::newRow("nothing typed, Escape") << false << false << 0 << true;
    QTest::newRow("typed, Escape, No") << true << false << int(Prompt::AnswerNo) << false;
    QTest::newRow("typed, Escape, Yes") << true << false << int(Prompt::AnswerYes) << true;
    QTest::newRow("typed, close box, No") << true << true << int(Prompt::AnswerNo) << false;
}

void TestReceiptDlg::leavingAsksOnlyWithUnsavedTyping()
{
    QFETCH(bool, typed);
    QFETCH(bool, closeBox);
    QFETCH(int, answer);
    QFETCH(bool, ends);
    Desk d;
    d.showActive();
    if (typed)
        d.type(IdRent, QStringLiteral("800"));
    if (answer)
        d.prompt.AnswerNext(answer);
    if (closeBox) {
        d.dlg->close();
    } else {
        d.edit(IdRent)->setFocus();
        QTest::keyClick(d.edit(IdRent), Qt::Key_Escape);
    }
    QCOMPARE(d.prompt.texts(), typed ? QStringList{S("当前收据尚未保存，确定退出吗？")} : QStringList());
    for (const PromptRecord& r : d.prompt.records)
        QCOMPARE(r.buttons, Prompt::YesNoDefaultNo); // a stray Escape, then Enter, keeps the receipt
    QCOMPARE(d.dlg->isVisible(), !ends);
    if (!ends)
        QCOMPARE(d.text(IdRent), QStringLiteral("800")); // nothing typed is lost
}

// The receipt 0000001 inserted behind the window's back forces the save onto 0000002. The prompt
// names both numbers, the other row keeps its total 5, the list shows 0000002 and the form moves
// to 0000003 with no unsaved input left.
void TestReceiptDlg::numberTakenMeanwhileIsSaidBeforePrinting()
{
    Desk d;
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000001"));
    // Another copy of the program on the same database saves 0000001 first.
    d.folder.exec(QStringLiteral("insert into RECEIPT ([NO], [total_money]) values ('0000001', 5)"));
    d.type(IdRent, QStringLiteral("800"));
    d.triggerMenu(IdCmdSaveOnly);
    QCOMPARE(d.prompt.texts(),
             QStringList{DeskStore::NumberTakenText(QStringLiteral("0000001"), QStringLiteral("0000002"))});
    QCOMPARE(d.folder.value(QStringLiteral("select housefee from RECEIPT where NO = '0000002'")),
             QStringLiteral("800"));
    QCOMPARE(d.folder.value(QStringLiteral("select total_money from RECEIPT where NO = '0000001'")),
             QStringLiteral("5"));
    QCOMPARE(d.dlg->recordModel()->text(0, RecordListModel::ColNo), QStringLiteral("0000002"));
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000003"));
    QVERIFY(!d.dlg->HasUnsavedInput());
}

void TestReceiptDlg::amountBeyondTheReceiptIsRefused()
{
    Desk d;
    // 1000000.00 is 100000000 cents, nine digits, one more than the eight boxes BoxCents reads.
    d.type(IdRent, QStringLiteral("1000000"));
    d.triggerMenu(IdCmdSaveAndPrint);
    QCOMPARE(d.prompt.texts(), QStringList{UnprintableAmountMessage(S("房租"))});
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    d.prompt.clear();
    // The preview button gives the same refusal, and still nothing is stored.
    QTest::mouseClick(d.w<QPushButton>(IdPreviewButton), Qt::LeftButton);
    QCOMPARE(d.prompt.texts(), QStringList{UnprintableAmountMessage(S("房租"))});
}

// row5 "4" selects today's receipts, so the receipt stamped now is listed.
void TestReceiptDlg::displayRangeFollowsTheClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    Desk d([&](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into table2 (row1, row2, row3, row4, row5, row6, row7) "
                              "values ('1', '1', '0', '0', '4', '10', '10')")); // 当天记录
        f.exec(QStringLiteral("insert into RECEIPT ([NO], [Rdate]) values ('0000001', ?)"),
               {now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    });
    QCOMPARE(d.dlg->recordModel()->rowCount(), 1);
    // The window stays open past midnight: the next listing shows the new day.
    d.dlg->setClock([now] { return now.addDays(1); });
    d.dlg->LoadRecordList();
    QCOMPARE(d.dlg->recordModel()->rowCount(), 0);
}

void TestReceiptDlg::listingAfterSaveStartsAtTop_data()
{
    QTest::addColumn<QString>("listing");
    QTest::newRow("a search") << QStringLiteral("search");
    QTest::newRow("a display range") << QStringLiteral("range");
    QTest::newRow("显示全部") << QStringLiteral("show all");
}

void TestReceiptDlg::listingAfterSaveStartsAtTop()
{
    QFETCH(QString, listing);
    const QDateTime now = QDateTime::currentDateTime();
    // 300 receipts dated now fall in every listing tested below.
    Desk d([&](ProgramFolder& f) {
        for (int i = 1; i <= 300; ++i)
            f.exec(QStringLiteral(
                       "insert into RECEIPT ([NO], [Rdate], [housefee], [total_money]) values (?, ?, 10, 10)"),
                   {QString::asprintf("%07d", i), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    });
    d.showActive();
    CSortListCtrl* list = d.dlg->recordList();
    // The count is polled because the list is expected to fill after the window is shown.
    QTRY_COMPARE(d.dlg->recordModel()->rowCount(), 300);

    // The saved receipt is appended at the bottom and scrolled into view.
    d.type(IdRent, QStringLiteral("500"));
    d.triggerMenu(IdCmdSaveOnly);
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
    // The saved receipt becomes row 300, the last, and the list scrolls down to it.
    QCOMPARE(list->SelectedRows(), QList<int>{300});
    QVERIFY(list->verticalScrollBar()->value() > 0);

    if (listing == QStringLiteral("search")) {
        // The query window hands its SQL and parameters to LoadRecordListFromQuery; the search
        // runs with the window's defaults.
        CQueryDlg query([&](const QString& sql,
                            const QVariantList& params) { d.dlg->LoadRecordListFromQuery(sql, params); },
                        d.dlg.get());
        query.findChild<QPushButton*>(QString::number(QueryDlgControls::IdSearchButton))->click();
    } else if (listing == QStringLiteral("range")) {
        auto* range = d.w<QComboBox>(IdDisplayRange);
        range->setCurrentIndex(3); // 当前月记录
        emit range->activated(3);
    } else {
        d.w<QPushButton>(IdShowAllButton)->click();
    }
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
    // The first rows are shown at once, from the first one on, and stay so as the rest comes.
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->rowAt(0), 0);
    QTRY_COMPARE(d.dlg->recordModel()->rowCount(), 301);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(d.dlg->recordModel()->text(list->rowAt(0), RecordListModel::ColNo), QStringLiteral("0000001"));
}

QTEST_MAIN(TestReceiptDlg)
#include "tst_receiptdlg.moc"
