// The login: the first user on an empty USER table, the password check with
// its messages, the stored choices, and no password readable in the file.
#include "app/AppState.h"
#include "desk/ui/CReceiptDlg.h"
#include "tests/support/TestSupport.h"
#include "users/Login.h"
#include "users/Passwords.h"
#include "users/ui/CLoginDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// While a window runs modally: calls f with the modal window once it is up.
void WhenModal(std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start(20);
}

void AddUser(ProgramFolder& folder, const QString& name, const QString& power, const QString& code)
{
    folder.exec("insert into [USER] ([userName],[power],[code]) values(?, ?, ?)", {name, power, code});
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Passwords::Init()); }
    void emptyUserTableCreatesAdmin();
    void adminLogsInThroughTheWindow();
    void passwordCheck_data();
    void passwordCheck();
    void failureMessages();
    void statementErrorKeepsWindowOpen();
    void storesChoices_data();
    void storesChoices();
    void rememberedUserSelection_data();
    void rememberedUserSelection();
    void noPasswordReadableInDatabaseFile();
    void loginScreenshot();
};

void TestLogin::emptyUserTableCreatesAdmin()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    QCOMPARE(folder.value("select count(*) from [USER]"), QStringLiteral("0"));
    const Login::UserList list = Login::LoadUsers();
    QVERIFY(list.opened);
    QVERIFY(list.createdAdmin);
    QCOMPARE(list.names, QStringList{"admin"});
    const QStringList user = folder.rows("select * from [USER]").value(0);
    QCOMPARE(user.value(1), QStringLiteral("admin"));
    QCOMPARE(user.value(2), QString());                       // no power: an administrator
    QVERIFY(Passwords::IsHash(user.value(3)));                 // the empty password, hashed
    const QStringList row1 = folder.rows("select * from [USER_SET] where id = 1").value(0);
    QCOMPARE(row1.mid(3, 4), (QStringList{"admin", "0", "收款收据", ""}));
    QCOMPARE(folder.rows("select * from [USER_SET] where id = 1 and set5 = ''").size(), 1);

    // A second fill adds nobody.
    QVERIFY(!Login::LoadUsers().createdAdmin);
    QCOMPARE(folder.value("select count(*) from [USER]"), QStringLiteral("1"));

    const Login::Result r = Login::Confirm("admin", "", false);
    QCOMPARE(int(r.outcome), int(Login::Outcome::Success));
    QCOMPARE(g_userName, QStringLiteral("admin"));
    QCOMPARE(RightName(g_userRight), QStringLiteral("管理员"));
    QVERIFY(prompt.records.isEmpty());
}

void TestLogin::adminLogsInThroughTheWindow()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingExit exitService;
    QString selected, mainCaption, mainId;
    bool focusInPassword = false;
    CLoginDlg dlg;
    QTimer poll;
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (w == &dlg && !clicked) {
            clicked = true;
            selected = w->findChild<QComboBox*>("1002")->currentText();
            focusInPassword = w->focusWidget() == w->findChild<QLineEdit*>("1007");
            // The main window runs inside this click.
            QTimer::singleShot(0, w->findChild<QPushButton*>("1"), &QPushButton::click);
        } else if (w != &dlg) {
            poll.stop();
            mainId = w->objectName();
            mainCaption = w->windowTitle();
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    poll.start(20);
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(selected, QStringLiteral("admin"));
    QVERIFY(focusInPassword);
    QCOMPARE(mainId, QStringLiteral("102"));
    QCOMPARE(mainCaption, QStringLiteral("KelvaroV3.5.9 —— 用户：admin（管理员）"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(folder.value("select set2 from USER_SET where id = 1"), QStringLiteral("admin"));
}

void TestLogin::passwordCheck_data()
{
    QTest::addColumn<QString>("stored");      // "hash:<pw>" or the clear code itself
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("hash, exact") << "hash:Mieten2024" << "Mieten2024" << true;
    QTest::newRow("hash, letter case differs") << "hash:Mieten2024" << "mieten2024" << false;
    QTest::newRow("hash, trailing blank") << "hash:Mieten2024" << "Mieten2024 " << false;
    QTest::newRow("hash of empty, typed blank") << "hash:" << " " << false;
    QTest::newRow("hash, Chinese") << "hash:收据密码" << "收据密码" << true;
    QTest::newRow("clear text, exact") << "Mieten2024" << "Mieten2024" << true;
    QTest::newRow("clear text, letter case differs") << "Mieten2024" << "MIETEN2024" << false;
    QTest::newRow("clear text, empty") << "" << "" << true;
}

void TestLogin::passwordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    ProgramFolder folder;
    RecordingPrompt prompt;
    const bool hashed = stored.startsWith("hash:");
    const QString code = hashed ? Passwords::Hash(stored.mid(5)) : stored;
    AddUser(folder, "wang", "0", code);

    const Login::Result r = Login::Confirm("wang", typed, false);
    const QString after = folder.value("select code from [USER] where userName = 'wang'");
    if (accepted) {
        QCOMPARE(int(r.outcome), int(Login::Outcome::Success));
        QCOMPARE(r.power, QStringLiteral("0"));
        QCOMPARE(g_userRight, QStringLiteral("0"));
        QVERIFY(prompt.records.isEmpty());
        // A clear text from an older file is replaced by its hash at this login.
        QVERIFY(Passwords::IsHash(after));
        QCOMPARE(Passwords::Verify(typed, after), Passwords::Check::Match);
        if (hashed)
            QCOMPARE(after, code);
    } else {
        QCOMPARE(int(r.outcome), int(Login::Outcome::WrongPassword));
        QCOMPARE(prompt.records.size(), 1);
        QCOMPARE(prompt.records[0].text, QStringLiteral("请输入正确的密码!"));
        QCOMPARE(prompt.records[0].caption, QStringLiteral("密码错误"));
        QCOMPARE(prompt.records[0].icon, Prompt::Warning);
        QCOMPARE(after, code);
        QVERIFY(g_userName.isEmpty());
    }
}

void TestLogin::failureMessages()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, "wang", "0", Passwords::Hash("x"));
    QCOMPARE(int(Login::Confirm("", "x", false).outcome), int(Login::Outcome::EmptyName));
    QCOMPARE(int(Login::Confirm("li", "x", false).outcome), int(Login::Outcome::NoSuchUser));
    QCOMPARE(int(Login::Confirm("O'Neil", "x", false).outcome), int(Login::Outcome::NoSuchUser));
    QCOMPARE(prompt.records.size(), 3);
    QCOMPARE(prompt.records[0].text, QStringLiteral("用户名不能为空!"));
    QCOMPARE(prompt.records[0].caption, QStringLiteral("错误"));
    QCOMPARE(prompt.records[1].text, QStringLiteral("li  此用户名不存在!可能已被删除"));
    QCOMPARE(prompt.records[1].caption, QStringLiteral("用户名错误"));
    QCOMPARE(prompt.records[1].icon, Prompt::Warning);
    QCOMPARE(prompt.records[2].text, QStringLiteral("O'Neil  此用户名不存在!可能已被删除"));

    // The database file has gone: said, and nobody is logged in.
    const QString moved = folder.file("moved.ksj");
    QVERIFY(QFile::rename(folder.databasePath(), moved));
    prompt.clear();
    QCOMPARE(int(Login::Confirm("wang", "x", false).outcome), int(Login::Outcome::CannotOpen));
    QCOMPARE(prompt.texts(), QStringList{"不能打开数据库"});
    QVERIFY(g_userName.isEmpty());
    QVERIFY(QFile::rename(moved, folder.databasePath()));

    // The window: a wrong password empties the field and stays open.
    prompt.clear();
    CLoginDlg dlg;
    dlg.m_strUser = "wang";
    QString afterWrong = "not read";
    int messagesAfterWrong = -1;
    WhenModal([&](QWidget* w) {
        w->findChild<QLineEdit*>("1007")->setText("X");
        w->findChild<QPushButton*>("1")->click();
        afterWrong = w->findChild<QLineEdit*>("1007")->text();
        messagesAfterWrong = prompt.records.size();
        w->findChild<QPushButton*>("2")->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(afterWrong, QString());
    QCOMPARE(messagesAfterWrong, 1);
    QCOMPARE(prompt.lastText(), QStringLiteral("请输入正确的密码!"));
}

void TestLogin::statementErrorKeepsWindowOpen()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, "wang", "0", Passwords::Hash(""));
    folder.exec("drop table USER_SET");
    CLoginDlg dlg;
    dlg.m_strUser = "wang";
    bool stillOpen = false;
    WhenModal([&](QWidget* w) {
        w->findChild<QPushButton*>("1")->click();
        stillOpen = w->isVisible();
        w->findChild<QPushButton*>("2")->click();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(stillOpen);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].icon, Prompt::Stop);
    QVERIFY2(prompt.records[0].text.contains("USER_SET"), qPrintable(prompt.records[0].text));
    QVERIFY(g_userName.isEmpty());
}

void TestLogin::storesChoices_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("set3");
    QTest::newRow("ticked") << true << "1";
    QTest::newRow("clear") << false << "0";
}

void TestLogin::storesChoices()
{
    QFETCH(bool, direct);
    QFETCH(QString, set3);
    ProgramFolder folder;
    RecordingPrompt prompt;
    AddUser(folder, "wang", "0", Passwords::Hash(""));
    QCOMPARE(int(Login::Confirm("wang", "", direct).outcome), int(Login::Outcome::Success));
    QCOMPARE(folder.rows("select set2, set3 from USER_SET where id = 1").value(0), (QStringList{"wang", set3}));
}

void TestLogin::rememberedUserSelection_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("selected");
    QTest::newRow("still there") << "Zhao" << "Zhao";
    QTest::newRow("empty: first in order") << "" << "admin";
    QTest::newRow("prefix, letter case ignored") << "zh" << "Zhao";
    QTest::newRow("deleted, no prefix") << "bob" << "";
}

void TestLogin::rememberedUserSelection()
{
    QFETCH(QString, remembered);
    QFETCH(QString, selected);
    ProgramFolder folder;
    RecordingPrompt prompt;
    for (const char* n : {"wang", "Zhao", "admin", "li"})
        AddUser(folder, n, "0", Passwords::Hash(""));
    CLoginDlg dlg;
    dlg.m_strUser = remembered;
    QStringList items;
    QString current;
    WhenModal([&](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>("1002");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        current = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        if (selected.isEmpty())
            w->findChild<QPushButton*>("1")->click();   // no selection: name empty
        w->findChild<QPushButton*>("2")->click();
    });
    dlg.exec();
    QCOMPARE(items, (QStringList{"admin", "li", "wang", "Zhao"}));
    QCOMPARE(current, selected);
    if (selected.isEmpty())
        QCOMPARE(prompt.texts(), QStringList{"用户名不能为空!"});
}

void TestLogin::noPasswordReadableInDatabaseFile()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    // An older file kept the codes in the clear; the login replaces them.
    const QString secret1 = QStringLiteral("Geheim-Pa55-wang");
    const QString secret2 = QStringLiteral("收据密码Zhao77");
    AddUser(folder, "wang", "0", secret1);
    AddUser(folder, "Zhao", "", secret2);
    QCOMPARE(int(Login::Confirm("wang", secret1, false).outcome), int(Login::Outcome::Success));
    QCOMPARE(int(Login::Confirm("Zhao", secret2, true).outcome), int(Login::Outcome::Success));
    QFile f(folder.databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(secret1.toUtf8()));
    QVERIFY(!bytes.contains(secret2.toUtf8()));
    QVERIFY(bytes.contains("$argon2id$"));
    for (const QStringList& row : folder.rows("select code from [USER]"))
        QVERIFY(Passwords::IsHash(row.value(0)));
}

void TestLogin::loginScreenshot()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the window as it looks (docs/login.png).
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    RecordingPrompt prompt;
    QCursor::setPos(0, 0);   // keep the pointer off the buttons
    CLoginDlg dlg;
    bool saved = false;
    WhenModal([&](QWidget* w) {
        QTest::qWait(300);
        saved = w->grab().save(dir + "/login.png");
        w->findChild<QPushButton*>("2")->click();
    });
    dlg.exec();
    QVERIFY(saved);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
