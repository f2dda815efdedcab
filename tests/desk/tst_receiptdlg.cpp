// The main window driven through its real widgets, found by their numbers:
// typing a receipt, saving it through the save menu, and the form's keyboard,
// wheel, caption and item-row handling, checked against the database, the
// record list and the recorded messages.
#include "app/AppState.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "search/ui/CSortListCtrl.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Types a text key by key (QTest::keyClicks takes Latin-1 only).
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber()
            ? Qt::Key(c.toUpper().unicode()) : c == QLatin1Char('.') ? Qt::Key_Period
            : c == QLatin1Char('-') ? Qt::Key_Minus : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// A window over a fresh program folder, logged in as "admin".
struct Desk {
    ProgramFolder folder;
    RecordingPrompt prompt;
    std::unique_ptr<CReceiptDlg> dlg;

    explicit Desk(const std::function<void(ProgramFolder&)>& prepare = {})
    {
        if (prepare)
            prepare(folder);
        g_userName = QStringLiteral("admin");
        g_userRight = QStringLiteral("1");
        dlg = std::make_unique<CReceiptDlg>();
    }
    template <class T = QWidget>
    T* w(int id) const { return dlg->findChild<T*>(QString::number(id)); }
    QLineEdit* edit(int id) const { return w<QLineEdit>(id); }
    QString text(int id) const { return edit(id)->text(); }
    void type(int id, const QString& s) const
    {
        QLineEdit* e = edit(id);
        e->setFocus();
        TypeText(e, s);
    }
    void triggerMenu(const char* id) const
    {
        QAction* a = dlg->findChild<QAction*>(QString::fromLatin1(id));
        QVERIFY(a);
        a->trigger();
    }
    void focusOut(QWidget* widget) const
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }
    void showActive() const
    {
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    }
};
}

class TestReceiptDlg : public QObject {
    Q_OBJECT
private slots:
    void opensWithDefaults();
    void typedReceiptIsSavedListedAndSummed();
    void addressPrefillOnlyForNewReceipt();
    void zeroAndNegativeTotalsAreRefused_data();
    void zeroAndNegativeTotalsAreRefused();
    void addressCaptionRenamesListColumn();
    void itemRowSwitch();
    void numberEditsTakeDigitsOnly();
    void enterMovesFocusEscapeEnds();
    void wheelStepsNumberOrDates();
    void unitPriceStoredOnlyForNewReceipt();
    void openedReceiptRewritesItsOwnRow();
    void displayRangeRemembered();
    void normalUserCaptionAndServicePage();
};

void TestReceiptDlg::opensWithDefaults()
{
    Desk d;
    QVERIFY(d.folder.isValid());
    QCOMPARE(d.dlg->windowTitle(), S("KelvaroV3.5.9 —— 用户：admin（管理员）"));
    QCOMPARE(d.text(1004), QStringLiteral("0000001"));
    QCOMPARE(d.text(1043), S("房间地址"));
    QCOMPARE(d.text(1040), S("热水费(吨)"));
    QCOMPARE(d.text(1001), S("押金"));
    QCOMPARE(d.text(1002), S("卫生费"));
    QCOMPARE(d.text(1005), S("管理费"));
    QCOMPARE(d.text(1006), S("网费"));
    QCOMPARE(d.w<QComboBox>(1062)->currentIndex(), 1);
    QVERIFY(d.w<QCheckBox>(1067)->isChecked());
    // An empty set10 leaves the charge period on.
    QVERIFY(d.w<QCheckBox>(1056)->isChecked());
    QVERIFY(d.w<QDateTimeEdit>(1041)->isEnabled());
    d.w<QCheckBox>(1056)->click();
    QVERIFY(!d.w<QDateTimeEdit>(1041)->isEnabled() && !d.w<QDateTimeEdit>(1042)->isEnabled());
    QVERIFY(!g_periodOn);
    QCOMPARE(d.folder.value(QStringLiteral("select set10 from USER_SET where id = 3")), QStringLiteral("0"));
    QCOMPARE(d.text(1009), QStringLiteral("0.0"));
    for (int id : {1004, 1009, 1010, 1011, 1015, 1016, 1017, 1026, 1027, 1037, 1038, 1039})
        QVERIFY2(d.edit(id)->isReadOnly(), qPrintable(QString::number(id)));
    for (int id : {1007, 1008, 1012, 1019, 1029, 1043})
        QVERIFY2(!d.edit(id)->isReadOnly(), qPrintable(QString::number(id)));
    QCOMPARE(d.w<QPushButton>(1032)->text(), S("打印并保存(&P)"));
    QCOMPARE(d.w<QComboBox>(1064)->currentText(), S("所有记录"));
    // Charge period: the whole current month, to 23:00 on its last day.
    const QDate today = QDate::currentDate();
    QCOMPARE(d.dlg->form().periodStart, QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    QCOMPARE(d.dlg->form().periodEnd,
             QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 0)));
    // The table2 row was created with its defaults.
    QCOMPARE(d.folder.rows(QStringLiteral("select * from table2")),
             (QList<QStringList>{{"1", "1", "0", "0", "0", "10", "10"}}));
    QVERIFY(d.prompt.records.isEmpty());
}

void TestReceiptDlg::typedReceiptIsSavedListedAndSummed()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("update price set price = '3.2' where items = ?"), {S("水费")});
        f.exec(QStringLiteral("insert into people_items values (?)"), {S("王会计")});
    });
    QCOMPARE(d.text(1010), QStringLiteral("3.2"));

    // Typing the address completes nothing (no list entries) and keeps the text.
    auto* address = d.w<QComboBox>(1000);
    address->lineEdit()->setFocus();
    TypeText(address->lineEdit(), S("幸福路3号"));
    QCOMPARE(address->currentText(), S("幸福路3号"));

    d.type(1007, QStringLiteral("120"));
    d.type(1008, QStringLiteral("135.5"));
    QCOMPARE(d.text(1009), QStringLiteral("15.50"));
    QCOMPARE(d.text(1011), QStringLiteral("49.60"));
    d.type(1012, QStringLiteral("800"));
    QCOMPARE(d.text(1026), QStringLiteral("850"));
    QCOMPARE(d.text(1027), S("捌佰伍拾元整"));
    // Without rounding the total keeps its cents.
    d.w<QCheckBox>(1067)->click();
    QCOMPARE(d.text(1026), QStringLiteral("849.60"));
    QCOMPARE(d.text(1027), S("捌佰肆拾玖元陆角"));
    QCOMPARE(d.folder.value(QStringLiteral("select set2 from USER_SET where id = 3")), QStringLiteral("0"));

    auto* issuer = d.w<QComboBox>(1022);
    issuer->lineEdit()->setFocus();
    TypeText(issuer->lineEdit(), S("王"));
    QCOMPARE(issuer->currentText(), S("王会计"));   // completed from the staff list

    d.triggerMenu("32771");   // 仅保存(&S)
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
    QCOMPARE(d.dlg->recordList()->SelectedRows(), QList<int>{0});
    const QString summary = d.w<QLabel>(1058)->text();
    QVERIFY2(summary.contains(S("房租: 800.00元")), qPrintable(summary));
    QVERIFY2(summary.contains(S("水费: 49.60元")), qPrintable(summary));
    QVERIFY2(summary.contains(S("总额: 849.60元")), qPrintable(summary));
    QCOMPARE(d.dlg->SelectedRowTexts().size(), 1);

    // The form is ready for the next receipt.
    QCOMPARE(d.text(1004), QStringLiteral("0000002"));
    QCOMPARE(address->currentText(), QString());
    QCOMPARE(d.text(1007), QString());
    QCOMPARE(d.text(1011), QStringLiteral("0.0"));
    QCOMPARE(d.text(1010), QStringLiteral("3.2"));
    QCOMPARE(issuer->currentText(), S("王会计"));
    QCOMPARE(d.w<QPushButton>(1032)->text(), S("保存并打印(&M)"));

    // A second receipt is appended and becomes the only selected row.
    d.type(1012, QStringLiteral("500"));
    d.triggerMenu("32771");
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(d.dlg->recordList()->SelectedRows(), QList<int>{1});
    QVERIFY(d.w<QLabel>(1058)->text().contains(S("房租: 1300.00元")));
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("2"));

    // A new window lists both receipts from the database.
    CReceiptDlg again;
    QCOMPARE(again.recordModel()->rowCount(), 2);
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("1004"))->text(), QStringLiteral("0000003"));
}

void TestReceiptDlg::addressPrefillOnlyForNewReceipt()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into addr_items values (?)"), {S("东街5号")});
        f.exec(QStringLiteral("insert into RECEIPT (NO, Rdate, district, waterthis, electhis, housefee, payee, standby2) "
                              "values ('0000001', '2024-01-05 10:00:00', ?, 88.5, 1200, 650, ?, '7')"),
               {S("东街5号"), S("李四")});
        f.exec(QStringLiteral("insert into RECEIPT (NO, Rdate, district, waterthis, electhis, housefee) "
                              "values ('0000002', '2023-12-05 10:00:00', ?, 80, 1100, 600)"),
               {S("东街5号")});
    });
    auto* address = d.w<QComboBox>(1000);
    QCOMPARE(address->count(), 1);
    address->setCurrentIndex(0);
    emit address->activated(0);
    // The newest receipt by issue date gives last month's readings and charges.
    QCOMPARE(d.text(1007), QStringLiteral("88.5"));
    QCOMPARE(d.text(1013), QStringLiteral("1200"));
    QCOMPARE(d.text(1012), QStringLiteral("650"));
    QCOMPARE(d.text(1018), QStringLiteral("7"));
    QCOMPARE(d.w<QComboBox>(1023)->currentText(), S("李四"));
    QCOMPARE(d.text(1026), QStringLiteral("650"));

    // Typing an unknown address clears them again.
    address->lineEdit()->setFocus();
    address->lineEdit()->selectAll();
    TypeText(address->lineEdit(), S("西"));
    QCOMPARE(address->currentText(), S("西"));
    QCOMPARE(d.text(1007), QString());
    QCOMPARE(d.text(1011), QStringLiteral("0.0"));

    // In the opened mode a changed address leaves the receipt's values alone.
    d.type(1012, QStringLiteral("999"));
    d.w<QPushButton>(1032)->setText(S("修改并打印(&M)"));
    address->setCurrentIndex(0);
    emit address->activated(0);
    QCOMPARE(d.text(1012), QStringLiteral("999"));
}

void TestReceiptDlg::zeroAndNegativeTotalsAreRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("waterLast");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty, save only") << "32771" << "" << "" << S("此次房租总金额为0，输入错误，请重新输入！");
    QTest::newRow("zero rent, save and print") << "32772" << "" << "0" << S("此次房租总金额为0，输入错误，请重新输入！");
    QTest::newRow("negative, save only") << "32771" << "10" << "" << S("此次房租总金额小于0，输入错误，请重新输入！");
}

void TestReceiptDlg::zeroAndNegativeTotalsAreRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, waterLast);
    QFETCH(QString, rent);
    QFETCH(QString, message);
    Desk d([](ProgramFolder& f) { f.exec(QStringLiteral("update price set price = '2' where items = ?"), {S("水费")}); });
    if (!waterLast.isEmpty()) {
        d.type(1007, waterLast);   // this month below last month: a negative amount
        d.type(1008, QStringLiteral("5"));
        d.w<QCheckBox>(1067)->click();
        QCOMPARE(d.text(1026), QStringLiteral("-10.00"));
    }
    if (!rent.isEmpty())
        d.type(1012, rent);
    d.triggerMenu(command.toLatin1().constData());
    QCOMPARE(d.prompt.texts(), QStringList{message});
    QCOMPARE(d.prompt.records[0].caption, QString());   // the program's name
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 0);
    QCOMPARE(d.text(1004), QStringLiteral("0000001"));
    QCOMPARE(d.text(1012), rent);   // the form keeps its values
}

void TestReceiptDlg::addressCaptionRenamesListColumn()
{
    Desk d;
    QCOMPARE(d.dlg->recordModel()->headerData(2, Qt::Horizontal).toString(), S("房间地址"));
    QLineEdit* cap = d.edit(1043);
    cap->selectAll();
    d.type(1043, S("铺位"));
    d.focusOut(cap);
    QCOMPARE(d.dlg->recordModel()->headerData(2, Qt::Horizontal).toString(), S("铺位"));
    QCOMPARE(g_addrLabel, S("铺位"));
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 1")), S("铺位"));

    // Another caption is stored but reaches the list only at the next start.
    QLineEdit* deposit = d.edit(1001);
    deposit->selectAll();
    d.type(1001, S("保证金"));
    d.focusOut(deposit);
    QCOMPARE(d.folder.value(QStringLiteral("select set6 from USER_SET where id = 3")), S("保证金"));
    QCOMPARE(d.dlg->recordModel()->headerData(RecordListModel::ColDeposit, Qt::Horizontal).toString(), S("押金"));
    CReceiptDlg again;
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("1043"))->text(), S("铺位"));
    QCOMPARE(again.recordModel()->headerData(RecordListModel::ColDeposit, Qt::Horizontal).toString(), S("保证金"));
}

void TestReceiptDlg::itemRowSwitch()
{
    Desk d([](ProgramFolder& f) { f.exec(QStringLiteral("insert into price (items, price) values (?, '5')"), {S("热水费")}); });
    QCOMPARE(d.text(1037), QStringLiteral("5"));
    d.type(1018, QStringLiteral("10"));
    d.type(1035, QStringLiteral("12"));
    d.type(1012, QStringLiteral("100"));
    QCOMPARE(d.text(1039), QStringLiteral("10.00"));
    QCOMPARE(d.text(1026), QStringLiteral("110"));

    auto* rows = d.w<QComboBox>(1062);
    rows->setCurrentIndex(0);
    emit rows->activated(0);
    QCOMPARE(d.text(1018), QStringLiteral("0.0"));
    QCOMPARE(d.text(1035), QStringLiteral("0.0"));
    QCOMPARE(d.text(1039), QStringLiteral("0.0"));
    QCOMPARE(d.text(1026), QStringLiteral("100"));
    for (int id : {1018, 1035, 1037})
        QVERIFY(!d.edit(id)->isEnabled());
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 3")), QStringLiteral("0"));

    rows->setCurrentIndex(1);
    emit rows->activated(1);
    for (int id : {1018, 1035, 1037})
        QVERIFY(d.edit(id)->isEnabled());
    QCOMPARE(d.text(1018), QStringLiteral("0.0"));
    QCOMPARE(d.folder.value(QStringLiteral("select accountantSet from USER_SET where id = 3")), QStringLiteral("1"));

    // Ticking 单价(勾选修改) makes the unit prices editable, unticking read-only again.
    d.w<QCheckBox>(1069)->click();
    for (int id : {1010, 1016, 1037})
        QVERIFY(!d.edit(id)->isReadOnly());
    d.w<QCheckBox>(1069)->click();
    for (int id : {1010, 1016, 1037})
        QVERIFY(d.edit(id)->isReadOnly());
}

void TestReceiptDlg::numberEditsTakeDigitsOnly()
{
    Desk d;
    d.type(1007, QStringLiteral("1a-2.5x"));
    QCOMPARE(d.text(1007), QStringLiteral("12.5"));
    QTest::keyClick(d.edit(1007), Qt::Key_Backspace);
    QCOMPARE(d.text(1007), QStringLiteral("12."));
    d.type(1029, QStringLiteral("-3"));
    QCOMPARE(d.text(1029), QStringLiteral("3"));
    // Text from an input method is filtered alike.
    QInputMethodEvent ime;
    ime.setCommitString(S("５a"));
    QApplication::sendEvent(d.edit(1029), &ime);
    QCOMPARE(d.text(1029), QStringLiteral("3"));
    QInputMethodEvent digits;
    digits.setCommitString(QStringLiteral("7"));
    QApplication::sendEvent(d.edit(1029), &digits);
    QCOMPARE(d.text(1029), QStringLiteral("37"));
    // Caption edits take any text.
    d.edit(1002)->clear();
    d.type(1002, QStringLiteral("a-b"));
    QCOMPARE(d.text(1002), QStringLiteral("a-b"));
}

void TestReceiptDlg::enterMovesFocusEscapeEnds()
{
    Desk d;
    d.showActive();
    d.edit(1007)->setFocus();
    QTRY_VERIFY(d.edit(1007)->hasFocus());
    QTest::keyClick(d.edit(1007), Qt::Key_Return);
    QVERIFY(d.edit(1008)->hasFocus());
    QVERIFY(d.dlg->isVisible());
    QTest::keyClick(d.edit(1008), Qt::Key_Escape);
    QVERIFY(!d.dlg->isVisible());
    QCOMPARE(d.dlg->result(), int(QDialog::Rejected));
}

void TestReceiptDlg::wheelStepsNumberOrDates()
{
    Desk d;
    d.showActive();
    auto wheel = [&](QWidget* target, int delta) {
        const QPoint at(target->width() / 2, target->height() / 2);
        QWheelEvent ev(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &ev);
    };
    const QDate issue = d.w<QDateTimeEdit>(1003)->date();
    QLineEdit* rent = d.edit(1012);
    rent->setFocus();
    QTRY_VERIFY(rent->hasFocus());
    wheel(rent, 120);
    QCOMPARE(rent->text(), QStringLiteral("1.0"));
    QCOMPARE(d.text(1026), QStringLiteral("1"));
    QCOMPARE(d.w<QDateTimeEdit>(1003)->date(), issue);   // a stepped number leaves the dates alone
    wheel(rent, -120);
    QCOMPARE(rent->text(), QStringLiteral("1.0"));       // not below 1

    // Focus elsewhere: the enabled date pickers step.
    d.edit(1004)->setFocus();
    QTRY_VERIFY(d.edit(1004)->hasFocus());
    wheel(d.edit(1004), -120);
    QCOMPARE(d.w<QDateTimeEdit>(1003)->date(), issue.addDays(-1));
    QCOMPARE(rent->text(), QStringLiteral("1.0"));
}

void TestReceiptDlg::unitPriceStoredOnlyForNewReceipt()
{
    Desk d;
    d.w<QCheckBox>(1069)->click();
    QLineEdit* price = d.edit(1016);
    d.type(1016, QStringLiteral("0.5283"));
    d.focusOut(price);
    QCOMPARE(d.folder.value(QStringLiteral("select price from price where items = ?"), {S("电费")}),
             QStringLiteral("0.5283"));

    // An opened receipt's price never reaches the price table, and "新建" brings the tariff back.
    d.w<QPushButton>(1032)->setText(S("修改并打印(&M)"));
    price->selectAll();
    d.type(1016, QStringLiteral("0.9"));
    d.focusOut(price);
    QCOMPARE(d.folder.value(QStringLiteral("select price from price where items = ?"), {S("电费")}),
             QStringLiteral("0.5283"));
    d.w<QPushButton>(1031)->click();
    QCOMPARE(price->text(), QStringLiteral("0.5283"));
    QCOMPARE(d.w<QPushButton>(1032)->text(), S("保存并打印(&M)"));
}

void TestReceiptDlg::openedReceiptRewritesItsOwnRow()
{
    Desk d;
    d.type(1012, QStringLiteral("100"));
    d.triggerMenu("32771");
    d.type(1012, QStringLiteral("200"));
    d.triggerMenu("32771");
    RecordListModel* model = d.dlg->recordModel();
    QCOMPARE(model->rowCount(), 2);

    // Sort by 单号 descending: receipt 0000001 moves to the second row.
    d.dlg->recordList()->OnColumnClick(RecordListModel::ColNo);
    d.dlg->recordList()->OnColumnClick(RecordListModel::ColNo);
    QCOMPARE(model->text(1, RecordListModel::ColNo), QStringLiteral("0000001"));

    // Receipt 0000001 opened when it was still in the first row, changed and saved.
    d.dlg->m_nEditRow = 0;
    d.edit(1004)->setText(QStringLiteral("0000001"));
    d.w<QPushButton>(1032)->setText(S("修改并打印(&M)"));
    d.edit(1012)->clear();
    d.type(1012, QStringLiteral("150"));
    d.triggerMenu("32771");
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));

    const QList<QStringList> rows = d.folder.rows(QStringLiteral("select NO, housefee from RECEIPT order by id"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], QStringLiteral("0000001"));
    QCOMPARE(rows[0][1].toDouble(), 150.0);
    QCOMPARE(rows[1][1].toDouble(), 200.0);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->text(1, RecordListModel::ColRent), QStringLiteral("150"));
    QCOMPARE(model->text(0, RecordListModel::ColNo), QStringLiteral("0000002"));
    QCOMPARE(model->text(0, RecordListModel::ColRent), QStringLiteral("200"));
    QVERIFY(d.w<QLabel>(1058)->text().contains(S("房租: 350.00元")));
    // Back in the new-receipt mode with the next number.
    QCOMPARE(d.w<QPushButton>(1032)->text(), S("保存并打印(&M)"));
    QCOMPARE(d.text(1004), QStringLiteral("0000003"));
}

void TestReceiptDlg::displayRangeRemembered()
{
    Desk d([](ProgramFolder& f) {
        f.exec(QStringLiteral("insert into table2 values ('1','1','0','0','1','10','10')"));
        for (int i = 1; i <= 25; ++i)
            f.exec(QStringLiteral("insert into RECEIPT (NO, Rdate, housefee, total_money) values (?, '2024-01-05 10:00:00', 10, 10)"),
                   {QString::asprintf("%07d", i)});
    });
    auto* range = d.w<QComboBox>(1064);
    QCOMPARE(range->currentText(), S("最近20条记录"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 20);
    QCOMPARE(d.dlg->recordModel()->text(0, RecordListModel::ColNo), QStringLiteral("0000006"));
    QVERIFY(d.w<QLabel>(1058)->text().contains(S("总额: 200.00元")));
    // A listing leaves typing in the form alone.
    auto* remark = d.w<QComboBox>(1025);
    remark->lineEdit()->setFocus();
    TypeText(remark->lineEdit(), S("押一付三"));
    d.w<QPushButton>(1033)->click();   // the hidden "显示全部(&A)"
    QCOMPARE(remark->currentText(), S("押一付三"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 20);
    range->setCurrentIndex(0);
    emit range->activated(0);
    QCOMPARE(remark->currentText(), S("押一付三"));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 25);
    QVERIFY(d.w<QLabel>(1058)->text().contains(S("总额: 250.00元")));
    QCOMPARE(d.folder.value(QStringLiteral("select row5 from table2")), QStringLiteral("0"));
}

void TestReceiptDlg::normalUserCaptionAndServicePage()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingUrls urls;
    g_userName = S("小张");
    g_userRight = QStringLiteral("0");
    CReceiptDlg dlg;
    QCOMPARE(dlg.windowTitle(), S("KelvaroV3.5.9 —— 用户：小张（普通用户）"));
    dlg.findChild<QPushButton*>(QStringLiteral("1066"))->click();
    QTest::keyClick(dlg.findChild<QLineEdit*>(QStringLiteral("1007")), Qt::Key_F1);
    QCOMPARE(urls.opened.size(), 2);
    QVERIFY(urls.opened[0].endsWith(QStringLiteral("/service.html")));
    QCOMPARE(urls.opened[1], urls.opened[0]);
    // The buttons of later windows are there and quiet.
    for (int id : {1030, 1034, 1036, 1048, 1050, 1051})
        dlg.findChild<QPushButton*>(QString::number(id))->click();
    QVERIFY(prompt.records.isEmpty());
}

QTEST_MAIN(TestReceiptDlg)
#include "tst_receiptdlg.moc"
