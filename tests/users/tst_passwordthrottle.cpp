// The wait after wrong passwords: kept per user name in the book, so neither a
// new window nor a restart of the program gives free tries, and applied to
// every password check: the login, the change of a password, the confirmation
// before a user is deleted and before bookkeeping starts afresh.
#include "app/AppState.h"
#include "app/Database.h"
#include "controls/ShowNotices.h"
#include "desk/ui/DataMaintenanceActions.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "users/Login.h"
#include "users/PasswordThrottle.h"
#include "users/Passwords.h"
#include "users/ui/CDeleteUserDlg.h"
#include "users/ui/CLoginDlg.h"
#include "users/ui/CModifyUserDlg.h"
#include "users/ui/DeleteUserDlgControls.h"
#include "users/ui/LoginDlgControls.h"
#include "users/ui/ModifyUserDlgControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The login's steps with their messages shown, as the login window shows them.
template <class... Args>
Login::Result ShownConfirm(Args&&... args)
{
    Login::Result r = Login::Confirm(std::forward<Args>(args)...);
    ShowNotices(r.notices);
    return r;
}
[[maybe_unused]] Login::UserList ShownLoadUsers()
{
    Login::UserList list = Login::LoadUsers();
    ShowNotices(list.notices);
    return list;
}
} // namespace

using namespace Qt::StringLiterals;

namespace {
QString g_hashPw; // "pw", made once: each hash takes a noticeable fraction of a second

const QDateTime kStart(QDate(2026, 12, 17), QTime(9, 0));

template <class W>
W* Child(QWidget* parent, int id)
{
    W* w = parent->findChild<W*>(QString::number(id));
    if (!w)
        qWarning("control %d not found", id);
    return w;
}

void AddUser(ProgramFolder& folder, const QString& name, const QString& code)
{
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values(?, '1', ?)"_s, {name, code});
}

int StoredFailures(ProgramFolder& folder, const QString& name)
{
    return folder.value(u"select failures from login_failures where userName = ?"_s, {name}).toInt();
}

// One of the dialogs that confirm a password, driven through its widgets.
struct PasswordDialog {
    std::unique_ptr<QDialog> dlg;
    std::function<void(const QString&)> type; // puts a password into its field(s)
    int okButton = 0;
};

PasswordDialog OpenDialog(const QString& kind, const QString& user, const PasswordThrottle::Clock& clock)
{
    PasswordDialog d;
    if (kind == u"change password"_s) {
        auto* dlg = new CModifyUserDlg;
        dlg->setUser(user);
        dlg->setClock(clock);
        dlg->showForm();
        d.dlg.reset(dlg);
        d.okButton = ModifyUserDlgControls::IdModifyButton;
        d.type = [dlg](const QString& old) {
            Child<QLineEdit>(dlg, ModifyUserDlgControls::IdOldPassword)->setText(old);
            Child<QLineEdit>(dlg, ModifyUserDlgControls::IdNewPassword)->setText(u"neu"_s);
            Child<QLineEdit>(dlg, ModifyUserDlgControls::IdConfirm)->setText(u"neu"_s);
        };
    } else {
        auto* dlg = new CDeleteUserDlg;
        dlg->setUser(user);
        dlg->setClock(clock);
        dlg->showForm();
        d.dlg.reset(dlg);
        d.okButton = DeleteUserDlgControls::IdOkButton;
        d.type = [dlg](const QString& pw) { Child<QLineEdit>(dlg, DeleteUserDlgControls::IdPassword)->setText(pw); };
    }
    return d;
}
} // namespace

class TestPasswordThrottle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void initTestCase();
    void waitsGrowAndAreKeptInTheBook();
    void loginWaitHoldsAcrossRestart();
    void dialogsWait_data();
    void dialogsWait();
    void restartOfBookkeepingWaits();
    void readOnlyBookStillChecksPasswords();
};

void TestPasswordThrottle::initTestCase()
{
    QVERIFY(Passwords::Init());
    g_hashPw = Passwords::Hash(u"pw"_s);
}

void TestPasswordThrottle::waitsGrowAndAreKeptInTheBook()
{
    ProgramFolder folder;
    QDateTime now = kStart;
    const PasswordThrottle::Clock clock = [&now] { return now; };
    QList<int> waits;
    for (int i = 0; i < 14; ++i) {
        // A fresh throttle and connection for every try: the count is the book's.
        CDatabase db;
        QVERIFY(db.Open());
        PasswordThrottle t(clock);
        t.Failed(db, u"wang"_s);
        waits << t.SecondsToWait(db, u"wang"_s);
        now = now.addSecs(waits.last());
    }
    QCOMPARE(waits, (QList<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
    QCOMPARE(StoredFailures(folder, u"wang"_s), 14);

    CDatabase db;
    QVERIFY(db.Open());
    PasswordThrottle t(clock);
    QCOMPARE(t.SecondsToWait(db, u"li"_s), 0);   // each name counts for itself,
    QCOMPARE(t.SecondsToWait(db, u"Wang"_s), 0); // letter case included
    t.Failed(db, u"wang"_s);
    now = now.addMSecs(500);
    QCOMPARE(t.SecondsToWait(db, u"wang"_s), 10); // whole seconds, rounded up
    now = now.addSecs(-3600);
    QCOMPARE(t.SecondsToWait(db, u"wang"_s), 10); // a clock set back waits no longer
    t.Succeeded(db, u"wang"_s);
    QCOMPARE(folder.value(u"select count(*) from login_failures"_s), u"0"_s);
    t.Failed(db, u"wang"_s);
    QCOMPARE(t.SecondsToWait(db, u"wang"_s), 0); // counting starts again
}

void TestPasswordThrottle::loginWaitHoldsAcrossRestart()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, g_hashPw);
    QDateTime now = kStart;
    const PasswordThrottle::Clock clock = [&now] { return now; };
    using namespace LoginDlgControls;

    // Three wrong passwords, then the program ends.
    {
        CLoginDlg dlg;
        dlg.setUser(u"wang"_s);
        dlg.setClock(clock);
        WhenModal([&](QWidget* w) {
            for (int i = 0; i < 3; ++i) {
                Child<QLineEdit>(w, IdPassword)->setText(u"guess%1"_s.arg(i));
                Child<QPushButton>(w, IdLoginButton)->click();
            }
            Child<QPushButton>(w, IdQuitButton)->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }
    QCOMPARE(prompt.texts(), QStringList(3, u"请输入正确的密码!"_s));
    QCOMPARE(StoredFailures(folder, u"wang"_s), 3);

    // The next start: the window opens waiting, and the right password is not
    // even checked until the wait is over.
    now = now.addMSecs(400);
    prompt.clear();
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    dlg.setClock(clock);
    QString hintAtOpen;
    bool enabledAtOpen = true;
    Login::Outcome outcomeWhileWaiting = Login::Outcome::Success;
    WhenModal([&](QWidget* w) {
        auto* login = Child<QPushButton>(w, IdLoginButton);
        auto* hint = w->findChild<QLabel*>(u"waitHint"_s);
        hintAtOpen = hint->isVisible() ? hint->text() : QString();
        enabledAtOpen = login->isEnabled();
        PasswordThrottle other(clock); // any other check of the name on the same file
        outcomeWhileWaiting = ShownConfirm(u"wang"_s, u"pw"_s, false, other).outcome;
        now = now.addMSecs(600);
        QTRY_VERIFY(login->isEnabled());
        Child<QLineEdit>(w, IdPassword)->setText(u"pw"_s);
        login->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(hintAtOpen, Login::WaitText(1));
    QVERIFY(!enabledAtOpen);
    QCOMPARE(int(outcomeWhileWaiting), int(Login::Outcome::MustWait));
    QCOMPARE(prompt.texts(), QStringList());
    QCOMPARE(g_userName, u"wang"_s);
    QCOMPARE(folder.value(u"select count(*) from login_failures"_s), u"0"_s);
}

void TestPasswordThrottle::dialogsWait_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("wrongText");
    QTest::newRow("change password") << u"change password"_s << u"旧密码错误!"_s;
    QTest::newRow("delete user") << u"delete user"_s << u"密码错误!"_s;
}

void TestPasswordThrottle::dialogsWait()
{
    QFETCH(QString, kind);
    QFETCH(QString, wrongText);
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"admin"_s, g_hashPw);
    AddUser(folder, u"Admin"_s, g_hashPw);
    QDateTime now = kStart;
    const PasswordThrottle::Clock clock = [&now] { return now; };

    PasswordDialog d = OpenDialog(kind, u"admin"_s, clock);
    for (int i = 0; i < 3; ++i) {
        d.type(u"guess%1"_s.arg(i));
        Child<QPushButton>(d.dlg.get(), d.okButton)->click();
    }
    QCOMPARE(prompt.texts(), QStringList(3, wrongText));
    // Reopened, the dialog still waits, and the right password is refused unchecked.
    prompt.clear();
    d = OpenDialog(kind, u"admin"_s, clock);
    d.type(u"pw"_s);
    Child<QPushButton>(d.dlg.get(), d.okButton)->click();
    QCOMPARE(prompt.texts(), QStringList{PasswordThrottle::WaitText(1)});
    QCOMPARE(prompt.records[0].caption, u"密码错误"_s);
    QCOMPARE(prompt.records[0].icon, Prompt::Warning);
    QCOMPARE(d.dlg->result(), int(QDialog::Rejected));
    QCOMPARE(folder.value(u"select [code] from [USER] where [userName] = 'admin'"_s), g_hashPw);
    // The login of that name waits as well; the other name does not.
    PasswordThrottle loginThrottle(clock);
    QCOMPARE(int(ShownConfirm(u"admin"_s, u"pw"_s, false, loginThrottle).outcome), int(Login::Outcome::MustWait));
    QCOMPARE(int(ShownConfirm(u"Admin"_s, u"pw"_s, false, loginThrottle).outcome), int(Login::Outcome::Success));

    // Once the wait is over the right password goes through and clears the count.
    now = now.addSecs(1);
    prompt.clear();
    d.type(u"pw"_s);
    Child<QPushButton>(d.dlg.get(), d.okButton)->click();
    QCOMPARE(d.dlg->result(), int(QDialog::Accepted));
    QCOMPARE(folder.value(u"select count(*) from login_failures"_s), u"0"_s);
}

void TestPasswordThrottle::restartOfBookkeepingWaits()
{
    // The restart asks the current user's password; after many wrong ones (a
    // record made moments ago) even the right one is refused and nothing changes.
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingExit exit;
    AddUser(folder, u"admin"_s, g_hashPw);
    folder.exec(u"insert into RECEIPT ([NO]) values ('0000001')"_s);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, folder.file(u"NewBrennix.nksj"_s)));
    folder.exec(u"insert into login_failures (userName, failures, last_failure) values ('admin', 20, ?)"_s,
                {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;

    QObject watch;
    int messagesAfterTry = -1;
    WhenModal(
        [&](QWidget* w) {
            Child<QLineEdit>(w, DeleteUserDlgControls::IdPassword)->setText(u"pw"_s);
            Child<QPushButton>(w, DeleteUserDlgControls::IdOkButton)->click();
            messagesAfterTry = int(prompt.records.size());
            if (w->isVisible())
                Child<QPushButton>(w, DeleteUserDlgControls::IdCancelButton)->click();
        },
        &watch);
    CDatabase mainDb;
    QVERIFY(mainDb.OpenBook(folder.book()));
    DataMaintenanceActions::RestartBookkeeping(nullptr, mainDb);

    QCOMPARE(messagesAfterTry, 2); // the question, then the wait
    const QString waitText = prompt.records.value(1).text;
    QVERIFY2(waitText == PasswordThrottle::WaitText(10) || waitText == PasswordThrottle::WaitText(9),
             qPrintable(waitText));
    QCOMPARE(exit.codes, QList<int>());
    QCOMPARE(folder.value(u"select count(*) from RECEIPT"_s), u"1"_s);
}

void TestPasswordThrottle::readOnlyBookStillChecksPasswords()
{
    // A book of an older version without the table, on a file nobody may
    // write: passwords are still checked, wrong ones slow down the window that
    // saw them, and nothing fails for want of writing.
    if (ServerRow())
        QSKIP("a book file nobody may write: a server book has no file");
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, u"wang"_s, g_hashPw);
    folder.exec(u"drop table login_failures"_s);
    ImmutableFile frozen(folder.databasePath());
    if (!frozen.ok())
        QSKIP("chattr +i is not available on this file system");
    {
        CDatabase db;
        QVERIFY(db.Open());
        QVERIFY(db.IsReadOnly());
    }
    QDateTime now = kStart;
    using namespace LoginDlgControls;
    CLoginDlg dlg;
    dlg.setUser(u"wang"_s);
    dlg.setClock([&now] { return now; });
    QString hint;
    WhenModal([&](QWidget* w) {
        for (int i = 0; i < 3; ++i) {
            Child<QLineEdit>(w, IdPassword)->setText(u"guess"_s);
            Child<QPushButton>(w, IdLoginButton)->click();
        }
        auto* label = w->findChild<QLabel*>(u"waitHint"_s);
        hint = label->isVisible() ? label->text() : QString();
        now = now.addSecs(1);
        QTRY_VERIFY(Child<QPushButton>(w, IdLoginButton)->isEnabled());
        Child<QLineEdit>(w, IdPassword)->setText(u"pw"_s);
        Child<QPushButton>(w, IdLoginButton)->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(hint, Login::WaitText(1));
    QCOMPARE(prompt.texts(), QStringList(3, u"请输入正确的密码!"_s));
    QCOMPARE(g_userName, u"wang"_s);
}

QTEST_MAIN(TestPasswordThrottle)
#include "tst_passwordthrottle.moc"
