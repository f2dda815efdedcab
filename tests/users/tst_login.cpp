// The login: the first user on an empty USER table, the password check with
// its messages, the stored choices, and no password readable in the file.
#include "app/AppState.h"
#include "app/Startup.h"
#include "controls/ShowNotices.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "shell/CReceiptApp.h"
#include "tests/support/BookFaults.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "users/Login.h"
#include "users/Passwords.h"
#include "users/ui/CLoginDlg.h"
#include "users/ui/LoginDlgControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Start-up's settings with their messages shown, as start-up shows them.
[[maybe_unused]] Startup::Settings ShownStartupSettings()
{
    // Start-up's notices go through ShowNotices, the same route start-up uses, so the tests can
    // read them back from the recorded prompts.
    Startup::Settings s = Startup::LoadStartupSettings();
    ShowNotices(s.notices);
    return s;
}
} // namespace

namespace {
// The login's steps with their messages shown, as the login window shows them.
template <class... Args>
Login::Result ShownConfirm(Args&&... args)
{
    // Every argument is forwarded to Login::Confirm as given, and the result's notices are then
    // shown. The tests check those notices through RecordingPrompt's records.
    Login::Result r = Login::Confirm(std::forward<Args>(args)...);
    ShowNotices(r.notices);
    return r;
}
// LoadUsers may add an admin row to an empty USER table, as emptyUserTableCreatesAdmin checks. Its
// notices are shown before the list is returned.
[[maybe_unused]] Login::UserList ShownLoadUsers()
{
    Login::UserList list = Login::LoadUsers();
    ShowNotices(list.notices);
    return list;
}
} // namespace

using namespace Qt::StringLiterals;
using namespace LoginDlgControls;

namespace {
// The tests find controls by objectName, which they expect to be the decimal text of the control
// id; an id of 5 would be looked up as "5".
QString Name(Id id)
{
    return QString::number(id);
}

// The statement is parameterised, so a name such as O'Neil needs no quoting. The code is stored
// exactly as passed, which lets tests store either a hash or a clear-text password.
void AddUser(ProgramFolder& folder, const QString& name, const QString& power, const QString& code)
{
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values(?, ?, ?)"_s, {name, power, code});
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // initTestCase_data adds global rows, so QtTest runs every test below once per row that
    // AddBookRows supplies, and init runs USE_BOOK_OF_ROW before each of those runs.
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    // Passwords::Init must succeed before any test hashes or verifies a code; if initTestCase
    // fails, QtTest runs none of the tests.
    void initTestCase() { QVERIFY(Passwords::Init()); }
    void emptyUserTableCreatesAdmin();
    void adminLogsInThroughTheWindow();
    void loginWindowEndsWithItsResult();
    void passwordCheck_data();
    void passwordCheck();
    void failureMessages();
    void statementErrorKeepsWindowOpen();
    void storesChoices_data();
    void storesChoices();
    void rememberedUserSelection_data();
    void rememberedUserSelection();
    void caseDifferentNamesStayApart_data();
    void caseDifferentNamesStayApart();
    void noPasswordReadableInDatabaseFile();
    void loginScreenshot();
    void wrongPasswordsSlowDownTheWindow();
};

void TestLogin::emptyUserTableCreatesAdmin()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    // A fresh ProgramFolder starts with no users; count(*) comes back as the text "0".
    QCOMPARE(folder.value(u"select count(*) from [USER]"_s), QStringLiteral("0"));
    const Login::UserList list = ShownLoadUsers();
    QVERIFY(list.opened);
    QVERIFY(list.createdAdmin);
    QCOMPARE(list.names, QStringList{u"admin"_s});
    // Columns are read by position: 1 is the name, 2 the power, 3 the code. value(0) gives an
    // empty list when there is no row, so the checks fail instead of crashing.
    const QStringList user = folder.rows(u"select * from [USER]"_s).value(0);
    QCOMPARE(user.value(1), QStringLiteral("admin"));
    QCOMPARE(user.value(2), QString());        // no power: an administrator
    QVERIFY(Passwords::IsHash(user.value(3))); // the empty password, hashed
    const QStringList row1 = folder.rows(u"select * from [USER_SET] where id = 1"_s).value(0);
    QCOMPARE(row1.mid(3, 4), (QStringList{u"admin"_s, u"0"_s, u"收款收据"_s, u""_s}));
    // The match set5 = '' does not find a NULL. That pins the column to an empty string, which the
    // positional read above cannot tell apart from NULL.
    QCOMPARE(folder.rows(u"select * from [USER_SET] where id = 1 and set5 = ''"_s).size(), 1);

    // A second fill adds nobody.
    QVERIFY(!ShownLoadUsers().createdAdmin);
    // The second LoadUsers found the admin row already there, so the count stays at one.
    QCOMPARE(folder.value(u"select count(*) from [USER]"_s), QStringLiteral("1"));

    // The new admin logs in with the empty password. The third argument is the direct-login
    // choice, which storesChoices shows being stored as set3.
    const Login::Result r = ShownConfirm(u"admin"_s, u""_s, false);
    QCOMPARE(int(r.outcome), int(Login::Outcome::Success));
    QCOMPARE(g_userName, QStringLiteral("admin"));
    // The admin's empty power is turned into the administrator label by RightName.
    QCOMPARE(RightName(g_userRight), QStringLiteral("管理员"));
    // No prompt appeared across creating, reloading and logging in.
    QVERIFY(prompt.records.isEmpty());
}

void TestLogin::adminLogsInThroughTheWindow()
{
    // Start-up's road without direct login: the login window, and after the
    // login the main window, showing the user as administrator.
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingExit exitService;
    CReceiptApp app;
    QString selected, mainCaption, mainId;
    bool focusInPassword = false, loginHiddenBehindMain = false;
    int loginResult = -1;
    QPointer<CLoginDlg> login;
    // RunLoginThenMainWindow blocks inside modal loops, so this timer is how the test acts
    // meanwhile. Every 20 ms it inspects the active modal widget.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* dlg = qobject_cast<CLoginDlg*>(w)) {
            // Once the login window has been seen, later ticks ignore it while it is still modal,
            // so the login button is clicked only once.
            if (login)
                return;
            login = dlg;
            // The selection and the focus are read before the click, while the window shows its
            // initial state.
            selected = w->findChild<QComboBox*>(Name(IdUserList))->currentText();
            focusInPassword = w->focusWidget() == w->findChild<QLineEdit*>(Name(IdPassword));
            // The main window runs once this click has closed the login window.
            QTimer::singleShot(0, w->findChild<QPushButton*>(Name(IdLoginButton)), &QPushButton::click);
        } else {
            // Any other modal widget is taken to be the main window. Polling stops, its id and
            // caption are read, and it is rejected so that RunLoginThenMainWindow can return.
            poll.stop();
            mainId = w->objectName();
            mainCaption = w->windowTitle();
            // The login window still exists while the main window runs, hidden.
            loginHiddenBehindMain = login && !login->isVisible();
            // The QPointer guards against a login window that has already been destroyed; -1
            // stands for "gone before this point".
            loginResult = login ? login->result() : -1;
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    poll.start(20);
    app.RunLoginThenMainWindow();
    // By the time RunLoginThenMainWindow returns, the login window has been deleted, which the
    // QPointer reports as null.
    QVERIFY(login.isNull());
    QCOMPARE(loginResult, int(QDialog::Accepted));
    QCOMPARE(selected, QStringLiteral("admin"));
    QVERIFY(focusInPassword);
    QCOMPARE(mainId, QString::number(ReceiptDlgControls::IdDialog));
    QCOMPARE(mainCaption, QStringLiteral("KelvaroV" BRENNIX_VERSION " —— 用户：admin（管理员）"));
    QVERIFY(loginHiddenBehindMain);
    // The login stored the admin as the remembered user in set2 of row 1.
    QCOMPARE(folder.value(u"select set2 from USER_SET where id = 1"_s), QStringLiteral("admin"));
    QVERIFY(exitService.codes.isEmpty());
}

void TestLogin::loginWindowEndsWithItsResult()
{
    // On its own the login window only logs in: it ends Accepted and opens no
    // other window; the user is set for whoever runs it.
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, u"0"_s, Passwords::Hash(u""_s));
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    QSignalSpy loggedIn(&dlg, &CLoginDlg::loggedIn);
    QStringList otherWindows;
    QTimer poll;
    // The click must happen only once, because the dialog may stay the active modal widget for a
    // few more ticks.
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == &dlg && !clicked) {
            clicked = true;
            w->findChild<QPushButton*>(Name(IdLoginButton))->click();
        } else if (w && w != &dlg) {
            otherWindows << w->objectName();
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    poll.start(20);
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QTest::qWait(100); // a window opened after the login would be caught here
    poll.stop();
    QVERIFY(clicked);
    QCOMPARE(otherWindows, QStringList());
    // loggedIn fired exactly once for the single click.
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(g_userName, QStringLiteral("wang"));
    // Here the stored power "0" becomes g_userRight as it is. In the admin case, RightName turned
    // an empty power into a label.
    QCOMPARE(g_userRight, QStringLiteral("0"));
    QVERIFY(prompt.records.isEmpty());
}

void TestLogin::passwordCheck_data()
{
    QTest::addColumn<QString>("stored"); // "hash:<pw>" or the clear code itself
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("hash, exact") << u"hash:Mieten2024"_s << u"Mieten2024"_s << true;
    QTest::newRow("hash, letter case differs") << u"hash:Mieten2024"_s << u"mieten2024"_s << false;
    QTest::newRow("hash, trailing blank") << u"hash:Mieten2024"_s << u"Mieten2024 "_s << false;
    // Only the hash of the empty password is stored, so a typed single blank must fail. Typed text
    // is therefore not trimmed before the check.
    QTest::newRow("hash of empty, typed blank") << u"hash:"_s << u" "_s << false;
    QTest::newRow("hash, Chinese") << u"hash:收据密码"_s << u"收据密码"_s << true;
    QTest::newRow("clear text, exact") << u"Mieten2024"_s << u"Mieten2024"_s << true;
    QTest::newRow("clear text, letter case differs") << u"Mieten2024"_s << u"MIETEN2024"_s << false;
    // An empty clear-text code matches an empty typed password.
    QTest::newRow("clear text, empty") << u""_s << u""_s << true;
}

void TestLogin::passwordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    ProgramFolder folder;
    RecordingPrompt prompt;
    // "hash:" is five characters long, so mid(5) is the password. For example, "hash:Mieten2024"
    // stores the hash of "Mieten2024". A row without the prefix stores its text as a clear code.
    const bool hashed = stored.startsWith(u"hash:");
    const QString code = hashed ? Passwords::Hash(stored.mid(5)) : stored;
    AddUser(folder, u"wang"_s, u"0"_s, code);

    const Login::Result r = ShownConfirm(u"wang"_s, typed, false);
    // The stored code is read back after the attempt to see whether the login rewrote it.
    const QString after = folder.value(u"select code from [USER] where userName = 'wang'"_s);
    if (accepted) {
        QCOMPARE(int(r.outcome), int(Login::Outcome::Success));
        QCOMPARE(r.power, QStringLiteral("0"));
        QCOMPARE(g_userRight, QStringLiteral("0"));
        QVERIFY(prompt.records.isEmpty());
        // A clear text from an older file is replaced by its hash at this login.
        QVERIFY(Passwords::IsHash(after));
        QCOMPARE(Passwords::Verify(typed, after), Passwords::Check::Match);
        // A code that was already a hash is kept exactly as it was, not hashed again.
        if (hashed)
            QCOMPARE(after, code);
    } else {
        QCOMPARE(int(r.outcome), int(Login::Outcome::WrongPassword));
        QCOMPARE(prompt.records.size(), 1);
        QCOMPARE(prompt.records[0].text, QStringLiteral("请输入正确的密码!"));
        QCOMPARE(prompt.records[0].caption, QStringLiteral("密码错误"));
        QCOMPARE(prompt.records[0].icon, Prompt::Warning);
        // A refused attempt leaves the stored code untouched, even when it is clear text.
        QCOMPARE(after, code);
        QVERIFY(g_userName.isEmpty());
    }
}

void TestLogin::failureMessages()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, u"0"_s, Passwords::Hash(u"x"_s));
    // An empty name is refused as EmptyName, not as an unknown user.
    QCOMPARE(int(ShownConfirm(u""_s, u"x"_s, false).outcome), int(Login::Outcome::EmptyName));
    QCOMPARE(int(ShownConfirm(u"li"_s, u"x"_s, false).outcome), int(Login::Outcome::NoSuchUser));
    // The apostrophe reaches the lookup without breaking it: the outcome is NoSuchUser, not an
    // error.
    QCOMPARE(int(ShownConfirm(u"O'Neil"_s, u"x"_s, false).outcome), int(Login::Outcome::NoSuchUser));
    QCOMPARE(prompt.records.size(), 3);
    QCOMPARE(prompt.records[0].text, QStringLiteral("用户名不能为空!"));
    QCOMPARE(prompt.records[0].caption, QStringLiteral("错误"));
    // The message starts with the typed name, followed by two spaces.
    QCOMPARE(prompt.records[1].text, QStringLiteral("li  此用户名不存在!可能已被删除"));
    QCOMPARE(prompt.records[1].caption, QStringLiteral("用户名错误"));
    QCOMPARE(prompt.records[1].icon, Prompt::Warning);
    QCOMPARE(prompt.records[2].text, QStringLiteral("O'Neil  此用户名不存在!可能已被删除"));

    // The book has gone: said, and nobody is logged in.
    {
        // BookGone is confined to this block. The window test further down again reaches the book,
        // since it gets a wrong-password message and not the open error.
        const BookGone gone(folder);
        QVERIFY(gone.ok());
        // Clearing the records makes the comparison below see only this attempt's messages.
        prompt.clear();
        QCOMPARE(int(ShownConfirm(u"wang"_s, u"x"_s, false).outcome), int(Login::Outcome::CannotOpen));
        QCOMPARE(prompt.texts(), QStringList{u"不能打开数据库"_s});
        QVERIFY(g_userName.isEmpty());
    }

    // The window: a wrong password empties the field and stays open.
    prompt.clear();
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    QString afterWrong = u"not read"_s;
    int messagesAfterWrong = -1;
    // The handler drives the open dialog: it types a wrong password, clicks, reads the field and
    // the message count, then quits so that exec returns.
    WhenModal([&](QWidget* w) {
        w->findChild<QLineEdit*>(Name(IdPassword))->setText(u"X"_s);
        w->findChild<QPushButton*>(Name(IdLoginButton))->click();
        afterWrong = w->findChild<QLineEdit*>(Name(IdPassword))->text();
        messagesAfterWrong = prompt.records.size();
        w->findChild<QPushButton*>(Name(IdQuitButton))->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    // The initial "not read" was overwritten with an empty text, so the wrong password emptied the
    // field.
    QCOMPARE(afterWrong, QString());
    QCOMPARE(messagesAfterWrong, 1);
    QCOMPARE(prompt.lastText(), QStringLiteral("请输入正确的密码!"));
}

void TestLogin::statementErrorKeepsWindowOpen()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, u"0"_s, Passwords::Hash(u""_s));
    // Storing the choices fails: the statement's error, not a missing file.
    RefuseUpdates(folder, u"USER_SET"_s, u"USER_SET is busy"_s);
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    bool stillOpen = false;
    WhenModal([&](QWidget* w) {
        w->findChild<QPushButton*>(Name(IdLoginButton))->click();
        // This is read right after the click. The password was right, yet the window stays visible
        // because storing the choices failed.
        stillOpen = w->isVisible();
        w->findChild<QPushButton*>(Name(IdQuitButton))->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(stillOpen);
    QCOMPARE(prompt.records.size(), 1);
    // This failure is shown with the Stop icon, not the Warning used for wrong passwords. Its text
    // carries the statement's error, which names USER_SET.
    QCOMPARE(prompt.records[0].icon, Prompt::Stop);
    QVERIFY2(prompt.records[0].text.contains(u"USER_SET"), qPrintable(prompt.records[0].text));
    // Nobody is logged in even though the password matched.
    QVERIFY(g_userName.isEmpty());
}

void TestLogin::storesChoices_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("set3");
    QTest::newRow("ticked") << true << u"1"_s;
    QTest::newRow("clear") << false << u"0"_s;
}

void TestLogin::storesChoices()
{
    QFETCH(bool, direct);
    QFETCH(QString, set3);
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, u"0"_s, Passwords::Hash(u""_s));
    QCOMPARE(int(ShownConfirm(u"wang"_s, u""_s, direct).outcome), int(Login::Outcome::Success));
    // set2 receives the logged-in name, and set3 receives the direct-login choice as "1" or "0".
    QCOMPARE(folder.rows(u"select set2, set3 from USER_SET where id = 1"_s).value(0), (QStringList{u"wang"_s, set3}));
}

void TestLogin::rememberedUserSelection_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("selected");
    QTest::newRow("still there") << u"Zhao"_s << u"Zhao"_s;
    // With no remembered name, the first entry of the list is chosen, and admin comes first.
    QTest::newRow("empty: first in order") << u""_s << u"admin"_s;
    // Only the very name is chosen: never another user in its place.
    QTest::newRow("a prefix chooses no one") << u"zh"_s << u""_s;
    QTest::newRow("letter case differs") << u"zhao"_s << u""_s;
    QTest::newRow("deleted, no prefix") << u"bob"_s << u""_s;
}

void TestLogin::rememberedUserSelection()
{
    QFETCH(QString, remembered);
    QFETCH(QString, selected);
    ProgramFolder folder;
    RecordingPrompt prompt;
    // The users are inserted out of order, so the list's order must come from the dialog, not from
    // insertion.
    for (const QString& n : {u"wang"_s, u"Zhao"_s, u"admin"_s, u"li"_s})
        AddUser(folder, n, u"0"_s, Passwords::Hash(u""_s));
    CLoginDlg dlg;
    dlg.setUser(remembered);
    QStringList items;
    QString current;
    WhenModal([&](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>(Name(IdUserList));
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // currentIndex -1 means nothing is chosen; that case is read as an empty string.
        current = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        if (selected.isEmpty())
            w->findChild<QPushButton*>(Name(IdLoginButton))->click(); // no selection: name empty
        w->findChild<QPushButton*>(Name(IdQuitButton))->click();
    });
    dlg.exec();
    // In code-point order "Zhao" would come first, since 'Z' precedes 'a'. It comes last here, so
    // the expected order ignores letter case.
    QCOMPARE(items, (QStringList{u"admin"_s, u"li"_s, u"wang"_s, u"Zhao"_s}));
    QCOMPARE(current, selected);
    if (selected.isEmpty())
        QCOMPARE(prompt.texts(), QStringList{u"用户名不能为空!"_s});
}

void TestLogin::caseDifferentNamesStayApart_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("other");
    QTest::newRow("lower case remembered") << u"clerk"_s << u"Clerk"_s;
    QTest::newRow("capital remembered") << u"Clerk"_s << u"clerk"_s;
}

void TestLogin::caseDifferentNamesStayApart()
{
    // "clerk" and "Clerk" are two users with their own passwords and rights:
    // start-up, the window's choice, the password check and the count of wrong
    // passwords each keep to the remembered one.
    QFETCH(QString, remembered);
    QFETCH(QString, other);
    ProgramFolder folder;
    RecordingPrompt prompt;
    // Each password is the name plus "-pw", so "clerk-pw" and "Clerk-pw" differ only in letter
    // case.
    const auto password = [](const QString& name) { return name + u"-pw"_s; };
    // clerk gets power "0" and Clerk gets "1", so g_userRight reveals which of the two was
    // matched.
    const auto power = [](const QString& name) { return name == u"clerk"_s ? u"0"_s : u"1"_s; };
    for (const QString& n : {u"Clerk"_s, u"clerk"_s})
        AddUser(folder, n, power(n), Passwords::Hash(password(n)));
    // Row 1 of USER_SET remembers the tested name, with direct login off.
    folder.exec(u"update USER_SET set set2 = ?, set3 = '0' where id = 1"_s, {remembered});

    const Startup::Settings settings = ShownStartupSettings();
    QVERIFY(settings.userFound);
    QCOMPARE(settings.lastUser, remembered);
    // Loading the start-up settings already sets g_userRight from the remembered user's power.
    QCOMPARE(g_userRight, power(remembered));

    CLoginDlg dlg;
    dlg.setUser(settings.lastUser);
    QString selected;
    int failuresOfRemembered = -1, failuresOfOther = -1;
    WhenModal([&](QWidget* w) {
        selected = w->findChild<QComboBox*>(Name(IdUserList))->currentText();
        w->findChild<QLineEdit*>(Name(IdPassword))->setText(password(other)); // the other one's password
        w->findChild<QPushButton*>(Name(IdLoginButton))->click();
        // After the wrong attempt, the failure is counted only under the remembered name. The
        // other name gets no login_failures row at all, so its count is 0.
        failuresOfRemembered =
            folder.value(u"select failures from login_failures where userName = ?"_s, {remembered}).toInt();
        failuresOfOther = folder.value(u"select count(*) from login_failures where userName = ?"_s, {other}).toInt();
        w->findChild<QLineEdit*>(Name(IdPassword))->setText(password(remembered));
        // The right password on the second click logs in, and exec ends Accepted.
        w->findChild<QPushButton*>(Name(IdLoginButton))->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(selected, remembered);
    QCOMPARE(failuresOfRemembered, 1);
    QCOMPARE(failuresOfOther, 0);
    // Only the first attempt produced a message; the successful one is silent.
    QCOMPARE(prompt.texts(), QStringList{u"请输入正确的密码!"_s});
    QCOMPARE(g_userName, remembered);
    QCOMPARE(g_userRight, power(remembered));
    QCOMPARE(folder.value(u"select set2 from USER_SET where id = 1"_s), remembered);
}

void TestLogin::noPasswordReadableInDatabaseFile()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    // An older file kept the codes in the clear; the login replaces them.
    const QString secret1 = QStringLiteral("Geheim-Pa55-wang");
    const QString secret2 = QStringLiteral("收据密码Zhao77");
    AddUser(folder, u"wang"_s, u"0"_s, secret1);
    // Zhao has an empty power and logs in with direct login chosen, so both choices are stored
    // over the clear codes.
    AddUser(folder, u"Zhao"_s, u""_s, secret2);
    QCOMPARE(int(ShownConfirm(u"wang"_s, secret1, false).outcome), int(Login::Outcome::Success));
    QCOMPARE(int(ShownConfirm(u"Zhao"_s, secret2, true).outcome), int(Login::Outcome::Success));
    // Only a book kept in a local file can be scanned byte by byte; a server book has no such
    // file.
    if (!folder.isServer()) {
        QFile f(folder.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(secret1.toUtf8()));
        QVERIFY(!bytes.contains(secret2.toUtf8()));
        // The file must also contain at least one Argon2id-encoded hash string, which shows the
        // hashes were written there.
        QVERIFY(bytes.contains("$argon2id$"));
    }
    // After both logins, every code in USER is a hash.
    for (const QStringList& row : folder.rows(u"select code from [USER]"_s))
        QVERIFY(Passwords::IsHash(row.value(0)));
}

void TestLogin::loginScreenshot()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the window as it looks (docs/login.png).
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    // Without the variable the test is skipped, so ordinary runs write no image.
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    RecordingPrompt prompt;
    QCursor::setPos(0, 0); // keep the pointer off the buttons
    CLoginDlg dlg;
    bool saved = false;
    WhenModal([&](QWidget* w) {
        // The pause lets the dialog paint before it is grabbed.
        QTest::qWait(300);
        // save returns false if the image cannot be written, which fails the test.
        saved = w->grab().save(dir + u"/login.png"_s);
        w->findChild<QPushButton*>(Name(IdQuitButton))->click();
    });
    dlg.exec();
    QVERIFY(saved);
}

void TestLogin::wrongPasswordsSlowDownTheWindow()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, u"0"_s, Passwords::Hash(u"right"_s));
    // A fixed start time that the test moves by hand, so the waits do not depend on the real
    // clock.
    QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    // The lambda captures now by reference, so each change to now is seen the next time the dialog
    // reads its clock.
    dlg.setClock([&now] { return now; });
    QStringList hints;
    QList<bool> enabled;
    int messagesWhileWaiting = -1;
    WhenModal([&](QWidget* w) {
        auto* password = w->findChild<QLineEdit*>(Name(IdPassword));
        auto* login = w->findChild<QPushButton*>(Name(IdLoginButton));
        auto* hint = w->findChild<QLabel*>(u"waitHint"_s);
        // After each click, the helper records the hint's text if the hint is visible, and whether
        // the login button is still enabled.
        auto tryPassword = [&](const QString& text) {
            password->setText(text);
            login->click();
            hints << (hint->isVisible() ? hint->text() : QString());
            enabled << login->isEnabled();
        };
        // The first two wrong tries show no hint and keep the button enabled. The third shows
        // WaitText(1) and disables the button.
        for (int i = 0; i < 3; ++i)
            tryPassword(u"wrong"_s);
        now = now.addSecs(1); // the first wait is over
        // QTRY_VERIFY keeps the event loop running, so the dialog can notice the moved clock and
        // enable the button again.
        QTRY_VERIFY(login->isEnabled());
        // This fourth failure lengthens the wait to WaitText(2) and disables the button again.
        tryPassword(u"wrong"_s);
        // While it waits, Enter does not try: the button is disabled.
        const int before = prompt.records.size();
        password->setText(u"right"_s);
        QTest::keyClick(password, Qt::Key_Return);
        // A difference of zero means the Return key made no attempt at all.
        messagesWhileWaiting = prompt.records.size() - before;
        // Time passes: the hint goes and the right password logs in.
        now = now.addSecs(2);
        QTRY_VERIFY(login->isEnabled());
        // The wait is over, so the hint is hidden and recorded as empty.
        hints << (hint->isVisible() ? hint->text() : QString());
        tryPassword(u"right"_s);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    // Six entries: tries one and two give no hint, try three gives WaitText(1), try four gives
    // WaitText(2), then there is none after the wait and none after the right password.
    QCOMPARE(hints, (QStringList{QString(), QString(), Login::WaitText(1), Login::WaitText(2), QString(), QString()}));
    // Only the first four button states are compared; the state after the successful login is not
    // checked.
    QCOMPARE(enabled.mid(0, 4), (QList<bool>{true, true, false, false}));
    QCOMPARE(messagesWhileWaiting, 0);
    QCOMPARE(g_userName, u"wang"_s);
}

// QTEST_MAIN creates the application object that the widgets need and runs every private slot of
// TestLogin as a test.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
