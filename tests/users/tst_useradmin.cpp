// User administration: the users page with its rights button, the add,
// change-password and delete dialogs, the refusals with their messages, the
// passwords kept as hashes, and user names that differ only in letter case.
#include "app/AppState.h"
#include "tests/support/BookFaults.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/UserAdmin.h"
#include "users/ui/AddUserDlgControls.h"
#include "users/ui/CAddUserDlg.h"
#include "users/ui/CDeleteUserDlg.h"
#include "users/ui/CModifyUserDlg.h"
#include "users/ui/CUserPage.h"
#include "users/ui/DeleteUserDlgControls.h"
#include "users/ui/ModifyUserDlgControls.h"
#include "users/ui/UserPageControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Hashes made once: each takes a noticeable fraction of a second.
QString g_hashPw;  // "pw"
// Hash of "old". It is filled once by initTestCase together with g_hashPw, so every test that
// stores or compares these hashes relies on initTestCase having run first.
QString g_hashOld; // "old"

// Looks up a control whose object name is the decimal id, such as "1001" for id 1001. When none is
// found it warns and returns null, so callers that dereference the result at once fail right
// there.
template <class W>
W* Child(QWidget* parent, int id)
{
    W* w = parent->findChild<W*>(QString::number(id));
    if (!w)
        qWarning("control %d not found", id);
    return w;
}

// Writes the row straight into the USER table with bound values and stores code as given. Tests
// pass a hash made in initTestCase, never plain text, so the dialogs see stored codes shaped as
// they expect.
void AddUser(ProgramFolder& folder, const QString& name, const QString& power, const QString& code)
{
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values(?, ?, ?)"_s, {name, power, code});
}

// Returns the power column of the row named name, as text. The rights test compares it with "1",
// "0" or "".
QString Power(ProgramFolder& folder, const QString& name)
{
    return folder.value(u"select [power] from [USER] where [userName] = ?"_s, {name});
}

// Returns the stored code of the named row, used to check that a hash changed or stayed exactly as
// inserted.
QString Code(ProgramFolder& folder, const QString& name)
{
    return folder.value(u"select [code] from [USER] where [userName] = ?"_s, {name});
}

// The list as shown: "number|name|rights" per row.
QStringList ListRows(CUserPage& page)
{
    // Reads the model behind the view rather than the painted text, so the rows can be compared
    // without the widget being visible.
    auto* list = Child<QAbstractItemView>(&page, UserPageControls::IdUserList);
    QStringList rows;
    // Each row becomes number, name and rights joined by a bar, for example "3|bob|管理员".
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << list->model()->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Compares column 1 with name using exact QString equality, so "admin" and "Admin" find different
// rows. Returns -1 when no row has that name.
int RowOf(CUserPage& page, const QString& name)
{
    auto* list = Child<QAbstractItemView>(&page, UserPageControls::IdUserList);
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 1).data().toString() == name)
            return r;
    return -1;
}

// A mouse click on the row of a user.
void ClickRow(CUserPage& page, const QString& name)
{
    auto* list = Child<QAbstractItemView>(&page, UserPageControls::IdUserList);
    // Clicks the centre of the name cell in the viewport, so the view's own mouse handling runs,
    // unlike MarkRowByKeyboard.
    const QModelIndex index = list->model()->index(RowOf(page, name), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Marks a row as the keyboard does: current, without a click.
void MarkRowByKeyboard(CUserPage& page, const QString& name)
{
    auto* list = Child<QAbstractItemView>(&page, UserPageControls::IdUserList);
    // setCurrentIndex moves the current row without any mouse event. The rights test shows the
    // page then keeps its button caption unchanged.
    list->setCurrentIndex(list->model()->index(RowOf(page, name), 1));
}

// QVERIFY inside this void helper ends only the helper on failure and records the failure; the
// calling test goes on running.
void Click(QWidget* parent, int id)
{
    QPushButton* b = Child<QPushButton>(parent, id);
    QVERIFY(b);
    b->click();
}

void Type(QWidget* parent, int id, const QString& text)
{
    QLineEdit* e = Child<QLineEdit>(parent, id);
    QVERIFY(e);
    // setText replaces the whole text at once. Qt emits textChanged for it but not textEdited,
    // which only user typing emits.
    e->setText(text);
}

// No field of a window holds a stored password.
bool ShowsNoStoredCode(QWidget* w)
{
    // Scans every line edit in the window and its descendants. Any field holding a stored hash, or
    // either plain password used in these tests, counts as showing a stored password.
    for (const QLineEdit* e : w->findChildren<QLineEdit*>())
        if (Passwords::IsHash(e->text()) || e->text() == u"pw"_s || e->text() == u"old"_s)
            return false;
    return true;
}
} // namespace

class TestUserAdmin : public QObject {
    Q_OBJECT
private slots:
    // Adds the global data rows. init then runs USE_BOOK_OF_ROW before every test function, once
    // for each of those rows.
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void initTestCase();
    void rightsButton_data();
    void rightsButton();
    void addUser_data();
    void addUser();
    void changePassword_data();
    void changePassword();
    void changeForVanishedUserSaysSo();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteOtherUserAfterItsPassword();
    void normalUserSeesButtonsDisabledAndChangesPassword();
    void screenshots();
};

void TestUserAdmin::initTestCase()
{
    // Passwords::Init must succeed before any hash is made. A failed QVERIFY here stops the whole
    // test case.
    QVERIFY(Passwords::Init());
    g_hashPw = Passwords::Hash(u"pw"_s);
    g_hashOld = Passwords::Hash(u"old"_s);
}

void TestUserAdmin::rightsButton_data()
{
    QTest::addColumn<QString>("marked");     // empty: no row marked
    QTest::addColumn<bool>("byKeyboard");    // marked without a click
    QTest::addColumn<QString>("message");    // empty: none
    QTest::addColumn<QString>("caption");    // of the rights button afterwards
    QTest::addColumn<QStringList>("powers"); // admin, Admin, bob, carol afterwards

    // Powers in the order admin, Admin, bob, carol as AddUser creates them: carol alone starts as
    // "0".
    const QStringList before{u"1"_s, u"1"_s, u"1"_s, u"0"_s};
    QTest::newRow("no row marked") << QString() << false << u"请选择您要修改的行!"_s << u"设为管理员"_s << before;
    // A click updates the caption to match the clicked row's power, so clicking an administrator
    // shows "取消管理员" even though the change is refused.
    QTest::newRow("own rights refused") << u"admin"_s << false << u"不可取消用户自己的管理员权限！"_s << u"取消管理员"_s
                                        << before;
    // The same refusal, but marking the row without a click leaves the caption at its initial
    // "设为管理员".
    QTest::newRow("own rights refused, marked by keyboard")
        << u"admin"_s << true << u"不可取消用户自己的管理员权限！"_s << u"设为管理员"_s << before;
    // Only the "Admin" row drops to "0"; "admin", the current user, keeps "1".
    QTest::newRow("name differing in case is another user")
        << u"Admin"_s << false << QString() << u"取消管理员"_s << QStringList{u"1"_s, u"0"_s, u"1"_s, u"0"_s};
    QTest::newRow("remove administrator")
        << u"bob"_s << false << QString() << u"取消管理员"_s << QStringList{u"1"_s, u"1"_s, u"0"_s, u"0"_s};
    // A click on carol, a normal user, shows "设为管理员", and the write raises her power to "1".
    QTest::newRow("make administrator") << u"carol"_s << false << QString() << u"设为管理员"_s
                                        << QStringList{u"1"_s, u"1"_s, u"1"_s, u"1"_s};
    // Before any click the button writes an empty power: an administrator.
    QTest::newRow("marked by keyboard before any click")
        << u"carol"_s << true << QString() << u"设为管理员"_s << QStringList{u"1"_s, u"1"_s, u"1"_s, u""_s};
}

void TestUserAdmin::rightsButton()
{
    QFETCH(QString, marked);
    QFETCH(bool, byKeyboard);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QStringList, powers);

    ProgramFolder folder;
    RecordingPrompt prompt;
    const QStringList names{u"admin"_s, u"Admin"_s, u"bob"_s, u"carol"_s};
    for (const QString& n : names)
        AddUser(folder, n, n == u"carol"_s ? u"0"_s : u"1"_s, g_hashPw);
    // The page compares rows against this current user: "admin" with right "1".
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;

    CUserPage page;
    page.resize(420, 300);
    page.show();
    // The view must be exposed before visualRect gives real positions for the mouse clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The rows are numbered from 1, and rights are shown by name: "1" becomes 管理员 and "0" becomes
    // 普通用户.
    QCOMPARE(ListRows(page),
             (QStringList{u"1|admin|管理员"_s, u"2|Admin|管理员"_s, u"3|bob|管理员"_s, u"4|carol|普通用户"_s}));
    // newRight starts empty, which is the power the keyboard case finally writes.
    QVERIFY(page.newRight().isEmpty());

    if (!marked.isEmpty()) {
        if (byKeyboard)
            MarkRowByKeyboard(page, marked);
        else
            ClickRow(page, marked);
    }
    Click(&page, UserPageControls::IdRightButton);

    QCOMPARE(prompt.lastText(), message);
    if (!message.isEmpty())
        QCOMPARE(prompt.records.last().icon, Prompt::Warning);
    QCOMPARE(Child<QPushButton>(&page, UserPageControls::IdRightButton)->text(), caption);
    QStringList after;
    for (const QString& n : names)
        after << Power(folder, n);
    QCOMPARE(after, powers);
    // The list shows what was written; a write leaves no row marked.
    QCOMPARE(ListRows(page).value(RowOf(page, u"carol"_s)).section(u'|', 2), RightName(powers.value(3)));
    if (message.isEmpty())
        QCOMPARE(Child<QAbstractItemView>(&page, UserPageControls::IdUserList)->currentIndex().isValid(), false);
}

void TestUserAdmin::addUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("right"); // index of the rights list; -1 leaves the default
    QTest::addColumn<bool>("noDatabase");
    QTest::addColumn<QStringList>("messages"); // empty: added

    // "Admin" beside the existing "admin" is accepted as a new user. Right -1 keeps the
    // administrator default, so the power written is "1".
    QTest::newRow("name differing only in case")
        << u"Admin"_s << u"Secret"_s << u"Secret"_s << -1 << false << QStringList();
    // Index 0 of the rights list makes a normal user, power "0". The empty password is still
    // stored as a hash that verifies against "".
    QTest::newRow("normal user with empty password") << u"wang"_s << u""_s << u""_s << 0 << false << QStringList();
    QTest::newRow("exact duplicate") << u"admin"_s << u"x"_s << u"x"_s << -1 << false
                                     << QStringList{u"此用户名已存在,请选择其它用户名!"_s};
    QTest::newRow("empty name") << u""_s << u"x"_s << u"x"_s << -1 << false << QStringList{u"用户名不能为空!"_s};
    QTest::newRow("confirmation differs")
        << u"wang"_s << u"abc"_s << u"abC"_s << -1 << false << QStringList{u"两次输入的密码不同!"_s};
    // With the database gone, both messages appear in this order: the open failure first, then the
    // empty-name refusal.
    QTest::newRow("empty name, no database")
        << u""_s << u""_s << u""_s << -1 << true << QStringList{u"不能打开数据库"_s, u"用户名不能为空!"_s};
}

void TestUserAdmin::addUser()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(int, right);
    QFETCH(bool, noDatabase);
    QFETCH(QStringList, messages);

    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"admin"_s, u"1"_s, g_hashPw);
    // Held in an optional so the fault is built only for the noDatabase row and lasts until the
    // test returns.
    std::optional<BookGone> gone;
    if (noDatabase) {
        gone.emplace(folder);
        QVERIFY(gone->ok());
    }

    CAddUserDlg dlg;
    auto* rights = Child<QComboBox>(&dlg, AddUserDlgControls::IdRight);
    // The dialog opens with 管理员 chosen, which is what a right of -1 keeps.
    QCOMPARE(rights->currentText(), u"管理员"_s); // opens with administrator chosen
    if (right >= 0)
        rights->setCurrentIndex(right);
    Type(&dlg, AddUserDlgControls::IdName, name);
    Type(&dlg, AddUserDlgControls::IdPassword, password);
    Type(&dlg, AddUserDlgControls::IdConfirm, confirm);
    Click(&dlg, AddUserDlgControls::IdAddButton);

    QCOMPARE(prompt.texts(), messages);
    // The dialog is accepted only when no message was shown; any refusal leaves it rejected.
    QCOMPARE(dlg.result(), messages.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Without a database the table cannot be read back, so the checks stop here.
    if (noDatabase)
        return;
    QCOMPARE(Code(folder, u"admin"_s), g_hashPw); // the existing user is untouched
    const QList<QStringList> rows =
        folder.rows(u"select [userName],[power],[code] from [USER] where [userName] = ?"_s, {name});
    if (!messages.isEmpty()) {
        // A refused add leaves the table with only the admin inserted above.
        QCOMPARE(folder.value(u"select count(*) from [USER]"_s), u"1"_s);
        return;
    }
    QCOMPARE(rows.size(), 1);
    // Index 0 writes "0". The only other value used, the default -1, writes "1".
    QCOMPARE(rows[0][1], right == 0 ? u"0"_s : u"1"_s);
    const QString code = rows[0][2];
    // The stored code must be a hash, differ from the plain password, and verify against it.
    QVERIFY(Passwords::IsHash(code));
    QVERIFY(code != password);
    QCOMPARE(int(Passwords::Verify(password, code)), int(Passwords::Check::Match));
}

void TestUserAdmin::changePassword_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");

    QTest::newRow("right old password") << u"old"_s << u"new"_s << u"new"_s << u"用户信息修改成功!"_s;
    // The old password is compared case by case: "OLD" does not match a hash of "old".
    QTest::newRow("old password in other case") << u"OLD"_s << u"new"_s << u"new"_s << u"旧密码错误!"_s;
    QTest::newRow("wrong old password") << u""_s << u"new"_s << u"new"_s << u"旧密码错误!"_s;
    // The new password and its confirmation must match exactly; "new" and "New" differ.
    QTest::newRow("new passwords differ") << u"old"_s << u"new"_s << u"New"_s << u"两次输入的新密码不同!"_s;
}

void TestUserAdmin::changePassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, message);

    ProgramFolder folder;
    RecordingPrompt prompt;
    // Two users that differ only in case share one hash. Only "admin" may change, which the check
    // on "Admin" below confirms.
    AddUser(folder, u"admin"_s, u"1"_s, g_hashOld);
    AddUser(folder, u"Admin"_s, u"1"_s, g_hashOld);

    CModifyUserDlg dlg;
    // The user is set before showForm.
    dlg.setUser(u"admin"_s);
    dlg.showForm();
    Type(&dlg, ModifyUserDlgControls::IdOldPassword, oldPassword);
    Type(&dlg, ModifyUserDlgControls::IdNewPassword, newPassword);
    Type(&dlg, ModifyUserDlgControls::IdConfirm, confirm);
    Click(&dlg, ModifyUserDlgControls::IdModifyButton);

    // Only the success message counts as a change; every other row expects the stored code
    // unchanged.
    const bool changed = message == u"用户信息修改成功!"_s;
    QCOMPARE(prompt.texts(), QStringList{message});
    // Every refusal, even differing new passwords, carries the caption 密码错误.
    QCOMPARE(prompt.records[0].caption, changed ? u"修改成功"_s : u"密码错误"_s);
    QCOMPARE(dlg.result(), changed ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(Code(folder, u"Admin"_s), g_hashOld); // the other user is untouched
    const QString code = Code(folder, u"admin"_s);
    if (!changed) {
        QCOMPARE(code, g_hashOld);
        return;
    }
    QVERIFY(Passwords::IsHash(code));
    QCOMPARE(int(Passwords::Verify(newPassword, code)), int(Passwords::Check::Match));
    // After the change the old password no longer verifies against the stored code.
    QCOMPARE(int(Passwords::Verify(oldPassword, code)), int(Passwords::Check::Mismatch));
}

void TestUserAdmin::changeForVanishedUserSaysSo()
{
    // A user deleted after the dialog opened: no success is reported for a change of nothing.
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"admin"_s, u"1"_s, g_hashOld);
    CModifyUserDlg dlg;
    // "ghost" has no row in USER. The click leaves every field empty, and the dialog reports the
    // missing user instead of success.
    dlg.setUser(u"ghost"_s);
    dlg.showForm();
    Click(&dlg, ModifyUserDlgControls::IdModifyButton);
    QCOMPARE(prompt.texts(), QStringList{u"不存在此用户"_s});
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TestUserAdmin::deleteRefusals_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QString>("marked"); // empty: no row marked
    QTest::addColumn<int>("answer");     // to the question, when asked
    QTest::addColumn<QString>("message");

    const QStringList two{u"admin"_s, u"bob"_s};
    QTest::newRow("no row marked") << two << QString() << 0 << u"请选择您要删除的行!"_s;
    // The last-user refusal applies even when the only user, "Admin", is not the current user
    // "admin".
    QTest::newRow("last user") << QStringList{u"admin"_s} << u"admin"_s << 0 << u"当前只有一个用户不能再删除了!"_s;
    QTest::newRow("last user, not the current one")
        << QStringList{u"Admin"_s} << u"Admin"_s << 0 << u"当前只有一个用户不能再删除了!"_s;
    // Refusing to delete oneself names the user inside the message.
    QTest::newRow("oneself") << two << u"admin"_s << 0 << u"当前用户“ admin ”正在使用无法删除!"_s;
    // The message is the question itself. The preset answer No makes the page delete nothing.
    QTest::newRow("answered no") << two << u"bob"_s << int(Prompt::AnswerNo) << u"真的要删除用户“ bob ”吗？"_s;
}

void TestUserAdmin::deleteRefusals()
{
    QFETCH(QStringList, users);
    QFETCH(QString, marked);
    QFETCH(int, answer);
    QFETCH(QString, message);

    ProgramFolder folder;
    RecordingPrompt prompt;
    for (const QString& n : users)
        AddUser(folder, n, u"1"_s, g_hashPw);
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;
    // An answer of 0 presets nothing; only the row that reaches the question sets one.
    if (answer)
        prompt.AnswerNext(answer);

    CUserPage page;
    page.resize(420, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (!marked.isEmpty())
        ClickRow(page, marked);
    Click(&page, UserPageControls::IdDeleteButton);

    QCOMPARE(prompt.texts(), QStringList{message});
    // Each refusal, including the question, uses caption 注意 and the warning icon.
    QCOMPARE(prompt.records[0].caption, u"注意"_s);
    QCOMPARE(prompt.records[0].icon, Prompt::Warning);
    // The database and the list still hold every user that was inserted.
    QCOMPARE(folder.value(u"select count(*) from [USER]"_s), QString::number(users.size()));
    QCOMPARE(ListRows(page).size(), users.size());
}

void TestUserAdmin::deleteOtherUserAfterItsPassword()
{
    // "Admin" beside the current user "admin": deleting the one asks its own
    // password, refuses a wrong one, and leaves the other in place.
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"admin"_s, u"1"_s, g_hashOld);
    // "Admin" has the hash of "pw", while the current user "admin" has the hash of "old".
    AddUser(folder, u"Admin"_s, u"1"_s, g_hashPw);
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;

    CUserPage page;
    page.resize(420, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ClickRow(page, u"Admin"_s);

    QString title;
    bool noCodeShown = false;
    // Stays -1 if the password dialog never opens, so the comparison below then fails.
    int messagesAfterWrong = -1;
    // The callback is registered before the delete click that opens the dialog, and it receives
    // that dialog's window.
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        noCodeShown = ShowsNoStoredCode(w);
        Type(w, DeleteUserDlgControls::IdPassword, u"old"_s); // the current user's, not this one's
        Click(w, DeleteUserDlgControls::IdOkButton);
        // After the wrong password there are two records: the yes/no question and 密码错误!.
        messagesAfterWrong = int(prompt.records.size());
        Type(w, DeleteUserDlgControls::IdPassword, u"pw"_s);
        Click(w, DeleteUserDlgControls::IdOkButton);
    });
    Click(&page, UserPageControls::IdDeleteButton);

    QCOMPARE(title, u"对用户：Admin进行验证"_s);
    QVERIFY(noCodeShown);
    QCOMPARE(messagesAfterWrong, 2);
    QCOMPARE(prompt.texts(), (QStringList{u"真的要删除用户“ Admin ”吗？"_s, u"密码错误!"_s}));
    QCOMPARE(prompt.records[0].buttons, Prompt::YesNo);
    QCOMPARE(prompt.records[1].caption, u"密码错误"_s);
    // Only "admin" remains, and its hash is unchanged.
    QCOMPARE(folder.rows(u"select [userName],[code] from [USER]"_s), (QList<QStringList>{{u"admin"_s, g_hashOld}}));
    // The list reloads and renumbers the remaining user from 1.
    QCOMPARE(ListRows(page), QStringList{u"1|admin|管理员"_s});
}

void TestUserAdmin::normalUserSeesButtonsDisabledAndChangesPassword()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"admin"_s, u"1"_s, g_hashOld);
    AddUser(folder, u"wang"_s, u"0"_s, g_hashPw);
    // Direct login is switched on in USER_SET row 1 so the cancel button has something to turn
    // off.
    folder.exec(u"update [USER_SET] set [set3] = '1' where id = 1"_s);
    g_userName = u"wang"_s;
    g_userRight = u"0"_s;

    CUserPage page;
    page.resize(420, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    using namespace UserPageControls;
    // For a normal user, rights, add and delete are disabled; modify and cancel direct login stay
    // enabled.
    const QList<std::pair<int, bool>> enabled{{IdRightButton, false},
                                              {IdAddButton, false},
                                              {IdDeleteButton, false},
                                              {IdModifyButton, true},
                                              {IdCancelDirectLogin, true}};
    for (const auto& [id, on] : enabled)
        QCOMPARE(Child<QPushButton>(&page, id)->isEnabled(), on);

    // Modify without a marked row.
    Click(&page, IdModifyButton);
    QCOMPARE(prompt.texts(), QStringList{u"请选择您要修改的行!"_s});
    prompt.clear();

    // Any user's password, given that user's old one.
    ClickRow(page, u"admin"_s);
    QString shownUser;
    bool readOnly = false, masked = false, noCodeShown = false;
    WhenModal([&](QWidget* w) {
        auto* user = Child<QLineEdit>(w, ModifyUserDlgControls::IdUser);
        shownUser = user->text();
        readOnly = user->isReadOnly();
        // The old password field echoes masked characters.
        masked = Child<QLineEdit>(w, ModifyUserDlgControls::IdOldPassword)->echoMode() == QLineEdit::Password;
        noCodeShown = ShowsNoStoredCode(w);
        Type(w, ModifyUserDlgControls::IdOldPassword, u"old"_s);
        Type(w, ModifyUserDlgControls::IdNewPassword, u"neu"_s);
        Type(w, ModifyUserDlgControls::IdConfirm, u"neu"_s);
        Click(w, ModifyUserDlgControls::IdModifyButton);
    });
    Click(&page, IdModifyButton);
    QCOMPARE(shownUser, u"admin"_s);
    QVERIFY(readOnly);
    QVERIFY(masked);
    QVERIFY(noCodeShown);
    QCOMPARE(prompt.texts(), QStringList{u"用户信息修改成功!"_s});
    // admin's stored code now verifies against "neu".
    QCOMPARE(int(Passwords::Verify(u"neu"_s, Code(folder, u"admin"_s))), int(Passwords::Check::Match));
    prompt.clear();

    Click(&page, IdCancelDirectLogin);
    QCOMPARE(prompt.texts(), QStringList{u"设置成功！"_s});
    // Cancelling direct login writes "0" back to set3.
    QCOMPARE(folder.value(u"select [set3] from [USER_SET] where id = 1"_s), u"0"_s);
}

QTEST_MAIN(TestUserAdmin)
void TestUserAdmin::screenshots()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the three user dialogs as they look.
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    // Runs only when the environment variable names a folder.
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    RecordingPrompt prompt;
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;
    CAddUserDlg add;
    CModifyUserDlg modify;
    modify.setUser(u"admin"_s);
    CDeleteUserDlg remove;
    remove.setUser(u"bob"_s);
    // Each dialog is paired with the file name its image is saved under.
    const QList<std::pair<QDialog*, QString>> dialogs = {{&add, u"settings-adduser.png"_s},
                                                         {&modify, u"settings-modifyuser.png"_s},
                                                         {&remove, u"settings-deleteuser.png"_s}};
    for (const auto& [dlg, name] : dialogs) {
        bool saved = false;
        // Fires 300 ms after exec starts. It grabs the shown dialog, saves it to the folder, and
        // rejects the dialog so that exec returns. The path is built once, when the lambda is
        // made.
        QTimer::singleShot(300, dlg, [&saved, dlg = dlg, path = dir + u"/"_s + name] {
            saved = dlg->grab().save(path);
            dlg->reject();
        });
        dlg->exec();
        // saved stays false when the image could not be written.
        QVERIFY(saved);
    }
}

#include "tst_useradmin.moc"
