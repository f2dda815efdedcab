// Texts are searched and stored as they were typed, without control
// characters: a NUL pasted into a search field would otherwise end the pattern
// ("ab\0cd" finding every "ab..."), and one pasted into a stored field would
// cut the text short for its readers.
#include "app/AppState.h"
#include "app/PlainText.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "receipt/ItemLists.h"
#include "search/ReceiptQuery.h"
#include "search/TenantStore.h"
#include "search/ui/CClientDlg.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/ClientDlgControls.h"
#include "search/ui/QueryDlgControls.h"
#include "tests/support/TestSupport.h"
#include "users/UserAdmin.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QDateTime kNow(QDate(2026, 3, 31), QTime(15, 20, 5));

// The field's text edit: a line edit, or the edit of an editable combo box.
QLineEdit* EditOf(QWidget* root, int id)
{
    QWidget* w = root->findChild<QWidget*>(QString::number(id));
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

// Pastes text into the field, as the user does with Ctrl+V.
void Paste(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

void Click(QWidget* root, int id)
{
    root->findChild<QPushButton*>(QString::number(id))->click();
}

// The RECEIPT column a query box searches.
QString ReceiptColumn(int box)
{
    using namespace QueryDlgControls;
    switch (box) {
    case IdNumber: return u"NO"_s;
    case IdAddress: return u"district"_s;
    case IdIssuer: return u"accountant"_s;
    case IdPayee: return u"payee"_s;
    default: return u"Remark"_s;
    }
}

// The client column a register field holds.
QString ClientColumn(int field)
{
    using namespace ClientDlgControls;
    switch (field) {
    case IdName: return u"name"_s;
    case IdIdCard: return u"card"_s;
    case IdTel: return u"tel"_s;
    case IdQQ: return u"qq"_s;
    case IdCompany: return u"company"_s;
    default: return u"address"_s;
    }
}

QString& CriterionOf(ReceiptQueryCriteria& c, int box)
{
    using namespace QueryDlgControls;
    switch (box) {
    case IdNumber: return c.number;
    case IdAddress: return c.address;
    case IdIssuer: return c.issuer;
    case IdPayee: return c.payee;
    default: return c.remark;
    }
}

// The field of a tenant, or of a tenant search, that a register field holds.
template <class T>
QString& FieldOf(T& t, int field)
{
    using namespace ClientDlgControls;
    switch (field) {
    case IdName: return t.name;
    case IdIdCard: return t.card;
    case IdTel: return t.tel;
    case IdQQ: return t.qq;
    case IdCompany: return t.company;
    default: return t.address;
    }
}

QStringList ListedNumbers(const QString& sql, const QVariantList& params)
{
    CDatabase db;
    if (!db.Open())
        return {u"cannot open"_s};
    RecordListModel model;
    model.Load(db, sql, params);
    QStringList numbers;
    for (int r = 0; r < model.rowCount(); ++r)
        numbers << model.text(r, RecordListModel::ColNo);
    return numbers;
}
} // namespace

class TestControlChars : public QObject {
    Q_OBJECT
private slots:
    void searchedAndStoredWithout_data();
    void searchedAndStoredWithout();
    void storedTextsWithout();
    void pastedInTheMiddle();
};

void TestControlChars::searchedAndStoredWithout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed"); // always "abcd" once the control characters are gone

    const QString nul = u"ab"_s + QChar(0) + u"cd"_s;
    using namespace QueryDlgControls;
    for (const auto& [name, id] : {std::pair{"number", int(IdNumber)},
                                   {"address", int(IdAddress)},
                                   {"issuer", int(IdIssuer)},
                                   {"payee", int(IdPayee)},
                                   {"remark", int(IdRemark)}})
        QTest::addRow("query, %s, NUL", name) << u"query"_s << id << nul;
    QTest::newRow("query, remark, tab") << u"query"_s << int(IdRemark) << u"ab\tcd"_s;
    QTest::newRow("query, address, line breaks and DEL") << u"query"_s << int(IdAddress)
                                                         << u"a\r\nb\x7f"
                                                            u"cd"_s;

    using namespace ClientDlgControls;
    for (const auto& [name, id] : {std::pair{"name", int(IdName)},
                                   {"card", int(IdIdCard)},
                                   {"tel", int(IdTel)},
                                   {"qq", int(ClientDlgControls::IdQQ)},
                                   {"company", int(IdCompany)},
                                   {"address", int(ClientDlgControls::IdAddress)}})
        QTest::addRow("tenants, %s, NUL", name) << u"tenants"_s << id << nul;
    QTest::newRow("tenants, name, line feed") << u"tenants"_s << int(IdName) << u"ab\ncd"_s;
    QTest::newRow("tenants, company, escape and line separator") << u"tenants"_s << int(IdCompany)
                                                                 << u"a\x1b"
                                                                    u"b\u2028cd"_s;
}

void TestControlChars::searchedAndStoredWithout()
{
    QFETCH(QString, window);
    QFETCH(int, field);
    QFETCH(QString, typed);
    ProgramFolder folder;
    RecordingPrompt prompt;

    if (window == u"query"_s) {
        // "ab" is what a NUL after "ab" used to find: only "abcd" is meant.
        const QString column = ReceiptColumn(field);
        for (const QString& value : {u"ab"_s, u"abcd"_s})
            folder.exec(u"insert into RECEIPT ([NO], [Rdate], [%1]) values (?, '2026-03-15 10:00:00', ?)"_s.arg(
                            column == u"NO"_s ? u"Remark"_s : column),
                        {u"No-"_s + value, value});
        if (column == u"NO"_s)
            folder.exec(u"update RECEIPT set [NO] = [Remark]"_s);
        const QStringList expected{column == u"NO"_s ? u"abcd"_s : u"No-abcd"_s};

        QList<SqlStatement> made;
        CQueryDlg dlg([&made](const QString& sql, const QVariantList& params) { made << SqlStatement{sql, params}; });
        dlg.setClock([] { return kNow; });
        QLineEdit* edit = EditOf(&dlg, field);
        QVERIFY(edit);
        Paste(edit, typed);
        QCOMPARE(edit->text(), u"abcd"_s); // the box shows what is searched
        Click(&dlg, QueryDlgControls::IdSearchButton);
        QCOMPARE(made.size(), 1);
        QCOMPARE(ListedNumbers(made[0].sql, made[0].params), expected);

        // The search itself, given the text as it came.
        ReceiptQueryCriteria c;
        CriterionOf(c, field) = typed;
        const SqlStatement st = ReceiptQuery::Build(c);
        QCOMPARE(ListedNumbers(st.sql, st.params), expected);
    } else {
        const QString column = ClientColumn(field);
        folder.exec(u"insert into client (%1) values ('ab')"_s.arg(column)); // what "ab\0cd" used to find
        folder.exec(u"insert into client (%1) values ('abcd')"_s.arg(column));

        CClientDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* edit = EditOf(&dlg, field);
        QVERIFY(edit);
        Paste(edit, typed);
        QCOMPARE(edit->text(), u"abcd"_s); // the field shows what is searched and stored
        Click(&dlg, ClientDlgControls::IdSearchButton);
        QCOMPARE(dlg.model()->rowCount(), 1);
        QCOMPARE(dlg.model()->At(0).id, 2);

        // Added as a new tenant (a name is required): stored as shown.
        if (field != ClientDlgControls::IdName)
            EditOf(&dlg, ClientDlgControls::IdName)->setText(u"租客"_s);
        Click(&dlg, ClientDlgControls::IdAddButton);
        QCOMPARE(prompt.texts(), QStringList{u"添加完成！"_s});
        prompt.clear();
        QCOMPARE(folder.value(u"select %1 from client where id = 3"_s.arg(column)), u"abcd"_s);

        // The store itself, given the text as it came.
        CDatabase db;
        QVERIFY(db.Open());
        TenantCriteria c;
        Tenant t;
        FieldOf(c, field) = typed;
        FieldOf(t, field) = typed;
        const QList<Tenant> found = TenantStore::Search(db, c);
        QCOMPARE(found.size(), 2); // the row added through the window and the one before
        const qint64 id = TenantStore::Add(db, t);
        QCOMPARE(folder.value(u"select %1 from client where id = ?"_s.arg(column), {id}), u"abcd"_s);
    }
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

void TestControlChars::storedTextsWithout()
{
    // Every other text typed into a stored field: the receipt, the next
    // defaults, the item lists and a new user's name.
    ProgramFolder folder;
    RecordingPrompt prompt;
    const QString nul = u"ab"_s + QChar(0) + u"cd"_s;
    CDatabase db;
    QVERIFY(db.Open());

    ReceiptForm form;
    form.number = u"0000001"_s;
    form.address = u"3栋\t201"_s;
    form.remark = nul;
    form.issuer = u"王\n会计"_s;
    form.payee = u"李四\r"_s;
    form.thirdLast = u"1\x00"_s + u"2"_s;
    form.thirdThis = u"15\x1f"_s;
    form.rent = u"800"_s;
    form.total = u"800"_s;
    DeskStore::InsertReceipt(db, form);
    QCOMPARE(folder.rows(u"select district, Remark, accountant, payee, standby1, standby2 from RECEIPT"_s).value(0),
             (QStringList{u"3栋201"_s, u"abcd"_s, u"王会计"_s, u"李四"_s, u"12"_s, u"15"_s}));
    form.remark = u"ab\x7f"
                  u"ef"_s;
    QCOMPARE(DeskStore::UpdateReceipt(db, form), 1);
    QCOMPARE(folder.value(u"select Remark from RECEIPT"_s), u"abef"_s);
    DeskStore::StoreIssuerPayee(db, form.issuer, form.payee);
    QCOMPARE(folder.rows(u"select set7, set8 from USER_SET where id = 1"_s).value(0),
             (QStringList{u"王会计"_s, u"李四"_s}));

    ItemLists::Add(db, u"addr_items"_s, nul);
    QCOMPARE(ItemLists::LoadItems(db, u"addr_items"_s), QStringList{u"abcd"_s});
    ItemLists::Change(db, u"addr_items"_s, u"abcd"_s, u"ab\ncd\n2"_s);
    QCOMPARE(ItemLists::LoadItems(db, u"addr_items"_s), QStringList{u"abcd2"_s});
    db.Close();

    QCOMPARE(int(UserAdmin::AddUser(nul, u"pw"_s, u"pw"_s, 0).outcome), int(UserAdmin::AddOutcome::Added));
    QCOMPARE(folder.value(u"select userName from [USER]"_s), u"abcd"_s);
    // The name as kept is the one the duplicate test compares.
    QCOMPARE(int(UserAdmin::AddUser(u"abcd"_s, u"pw"_s, u"pw"_s, 0).outcome), int(UserAdmin::AddOutcome::Duplicate));
}

void TestControlChars::pastedInTheMiddle()
{
    // The cursor stays behind what was pasted; other characters stay as they are.
    QLineEdit edit;
    edit.setValidator(new CPlainTextValidator(&edit));
    edit.setText(u"房租"_s);
    edit.setCursorPosition(1);
    QGuiApplication::clipboard()->setText(u"\t3月\r\n"_s);
    edit.paste();
    QCOMPARE(edit.text(), u"房3月租"_s);
    QCOMPARE(edit.cursorPosition(), 3);
    QCOMPARE(WithoutControlChars(u"\U0001F3E0 ü ä \u00a0x"_s), u"\U0001F3E0 ü ä \u00a0x"_s);
    QVERIFY(!HasControlChars(u"普通文本"_s));
}

QTEST_MAIN(TestControlChars)
#include "tst_controlchars.moc"
