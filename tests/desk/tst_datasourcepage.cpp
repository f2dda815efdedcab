// The data-source page of the settings window, driven through its controls:
// only administrators see it, saving writes Brennix.ini (and the password only
// to the password file), and the connection test names what failed.
#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/Database.h"
#include "app/IniSettings.h"
#include "app/PgConnection.h"
#include "app/PgPassFile.h"
#include "app/Settings.h"
#include "desk/ui/CDataSourcePage.h"
#include "desk/ui/CSettingsDlg.h"
#include "desk/ui/CSettingsTab.h"
#include "desk/ui/DataSourcePageControls.h"
#include "tests/support/TestPassFile.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace DataSourcePageControls;
using namespace Qt::StringLiterals;

namespace {
// Drives the data-source settings page through its controls as a user would, while RecordingPrompt
// collects the prompts it raises so each test can check their texts, captions, icons and buttons.
// Find looks a control up by the decimal string of its id, so every control the tests touch must
// carry that string as its object name. ClosedPort yields a loopback port that refuses
// connections, and FillServer types a whole ServerBook into the page. Each test sets up its own
// ProgramFolder, and a TestPassFile where passwords matter, before building the page, because the
// page shows the choice that is already stored when it is created.
template <class T>
T* Find(QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    // Calling listen without a port lets the system choose a free one; closing it straight away
    // leaves a port with no listener. If even that bind fails, port 1 is returned instead.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 1;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Fills the page's server fields and chooses the server book.
void FillServer(CDataSourcePage& page, const ServerBook& s, bool remember)
{
    // The server radio is clicked first so the page is on the server book before its fields are
    // filled.
    Find<QRadioButton>(&page, IdServerBook)->click();
    Find<QLineEdit>(&page, IdHost)->setText(s.host);
    Find<QLineEdit>(&page, IdPort)->setText(QString::number(s.port));
    Find<QLineEdit>(&page, IdDatabase)->setText(s.database);
    Find<QLineEdit>(&page, IdUser)->setText(s.user);
    Find<QLineEdit>(&page, IdPassword)->setText(s.password);
    auto* mode = Find<QComboBox>(&page, IdSslMode);
    // findText gives -1 for a mode the combo does not list, and index -1 leaves the combo with no
    // selection.
    mode->setCurrentIndex(mode->findText(s.sslMode));
    // This box decides whether saving writes the password to the password file (see
    // saveWritesTheIni).
    Find<QCheckBox>(&page, IdRememberPassword)->setChecked(remember);
}

// Clicks a push button by id, failing the test when the button is absent or disabled, so a click
// never silently does nothing.
void Click(QWidget* page, int id)
{
    auto* b = Find<QPushButton>(page, id);
    QVERIFY(b && b->isEnabled());
    b->click();
}

// The confirmation the page shows once a save has gone through; tests compare the recorded prompts
// against it.
const QString kSaved = u"数据源已保存，重新启动程序后使用新的账本。"_s;
} // namespace

class TestDataSourcePage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void administratorsOnly_data();
    void administratorsOnly();
    void showsTheStoredChoice();
    void saveWritesTheIni_data();
    void saveWritesTheIni();
    void testNamesTheFailure();
    void testAgainstTheServer_data();
    void testAgainstTheServer();
    void moveOnlyFromTheLocalBook();
    void moveCopiesTheLocalBook();
    void screenshot();
};

// Runs before every test row: the process book goes back to a default BookLocation, which the
// tests treat as the local book, and the session password is emptied, so one test's choice never
// reaches the next.
void TestDataSourcePage::init()
{
    BookChoice::SetProcessBook(BookLocation());
    BookChoice::SetSessionPassword(QString());
}

void TestDataSourcePage::administratorsOnly_data()
{
    // power is the rights string passed to Settings::SetCurrentUser; "1" is expected to show the
    // page and "0" to hide it.
    QTest::addColumn<QString>("power");
    QTest::addColumn<bool>("shown");
    QTest::newRow("administrator") << u"1"_s << true;
    QTest::newRow("normal user") << u"0"_s << false;
}

void TestDataSourcePage::administratorsOnly()
{
    QFETCH(QString, power);
    QFETCH(bool, shown);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // The user is set before the dialog is built, because the dialog decides its pages when it is
    // constructed.
    Settings::SetCurrentUser(u"someone"_s, power);
    CSettingsDlg dlg;
    CSettingsTab* tab = dlg.tab();
    // Administrators get one page more than normal users, four instead of three.
    QCOMPARE(tab->PageCount(), shown ? 4 : 3);
    QCOMPARE(Find<CDataSourcePage>(&dlg, IdPage) != nullptr, shown);
    QCOMPARE(dlg.dataSourcePage() != nullptr, shown);
    if (shown) {
        QCOMPARE(tab->Title(CSettingsDlg::DataSourcePageIndex), u"数据源"_s);
        QCOMPARE(tab->Page(CSettingsDlg::DataSourcePageIndex), dlg.dataSourcePage());
    }
    // Building the dialog raises no prompt for either kind of user.
    QVERIFY(prompt.records.isEmpty());
}

void TestDataSourcePage::showsTheStoredChoice()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    TestPassFile pass;
    RecordingPrompt prompt;
    ServerBook s;
    s.host = u"db.office"_s;
    s.port = 6543;
    s.database = u"brennix"_s;
    s.user = u"clerk"_s;
    s.sslMode = u"require"_s;
    QString why;
    // The server choice goes to the ini first and holds no password; the password is set
    // afterwards and goes only to the password file that TestPassFile provides.
    QVERIFY(BookChoice::StoreInIni(BookLocation::Server(s), &why));
    s.password = u"kept"_s;
    QVERIFY(PgPassFile::StorePassword(s, &why));

    CDataSourcePage page;
    QVERIFY(Find<QRadioButton>(&page, IdServerBook)->isChecked());
    QCOMPARE(Find<QLineEdit>(&page, IdHost)->text(), u"db.office"_s);
    QCOMPARE(Find<QLineEdit>(&page, IdPort)->text(), u"6543"_s);
    QCOMPARE(Find<QLineEdit>(&page, IdDatabase)->text(), u"brennix"_s);
    QCOMPARE(Find<QLineEdit>(&page, IdUser)->text(), u"clerk"_s);
    QCOMPARE(Find<QComboBox>(&page, IdSslMode)->currentText(), u"require"_s);
    // With a password kept in the password file, the remember box comes up checked.
    QVERIFY(Find<QCheckBox>(&page, IdRememberPassword)->isChecked());
    // The kept password never enters the window.
    QVERIFY(Find<QLineEdit>(&page, IdPassword)->text().isEmpty());
    QCOMPARE(Find<QLineEdit>(&page, IdPassword)->echoMode(), QLineEdit::Password);

    // Back to the local book: the server's fields are greyed.
    Find<QRadioButton>(&page, IdLocalBook)->click();
    // Choosing the local book disables the server fields and the test button.
    QVERIFY(!Find<QLineEdit>(&page, IdHost)->isEnabled());
    QVERIFY(!Find<QPushButton>(&page, IdTestButton)->isEnabled());
    Click(&page, IdSaveButton);
    // Saving the local book asks nothing first; the only prompt is the confirmation.
    QCOMPARE(prompt.texts(), QStringList{kSaved});
    QVERIFY(!BookChoice::ReadFromIni(folder.databasePath()).IsServer());
}

void TestDataSourcePage::saveWritesTheIni_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<int>("answer"); // to "save anyway?" after the failed test
    QTest::addColumn<bool>("saved");
    // The server is a closed port, so the connection test run on save fails and the page asks
    // whether to save anyway; Yes stores the server book, No leaves the local book in the ini.
    QTest::newRow("saved anyway, password remembered") << true << int(Prompt::AnswerYes) << true;
    QTest::newRow("saved anyway, password not remembered") << false << int(Prompt::AnswerYes) << true;
    QTest::newRow("not saved") << true << int(Prompt::AnswerNo) << false;
}

void TestDataSourcePage::saveWritesTheIni()
{
    QFETCH(bool, remember);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The ini is created up front so it can be opened and searched further down, even in the row
    // where nothing is saved.
    IniSettings::EnsureExists();
    TestPassFile pass;
    RecordingPrompt prompt;
    CDataSourcePage page;
    QVERIFY(!Find<QRadioButton>(&page, IdServerBook)->isChecked());

    ServerBook s;
    s.host = u"127.0.0.1"_s;
    s.port = ClosedPort();
    s.database = u"brennix"_s;
    s.user = u"clerk"_s;
    // The colon in the password checks that the password file escapes it, giving se\:cret in the
    // expected line below.
    s.password = u"se:cret"_s;
    s.sslMode = u"disable"_s;
    FillServer(page, s, remember);
    // The queued answer goes to the next prompt, which is the save-anyway question.
    prompt.AnswerNext(answer);
    Click(&page, IdSaveButton);

    // Asked first, with 否 as the default, naming why the test failed.
    QVERIFY(!prompt.records.isEmpty());
    const PromptRecord& question = prompt.records.first();
    QCOMPARE(question.buttons, Prompt::YesNoDefaultNo);
    // The question carries the same failure text that CheckServerBook gives for this book, so the
    // user sees why the test failed.
    QVERIFY2(question.text.contains(CheckServerBook(s).text), qPrintable(question.text));

    const BookLocation stored = BookChoice::ReadFromIni(folder.databasePath());
    QCOMPARE(stored.IsServer(), saved);
    {
        QFile ini(IniSettings::FilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // "cret" is part of the password both with and without its escape, so this proves the ini
        // holds no form of it.
        QVERIFY(!ini.readAll().contains("cret"));
    }
    if (!saved) {
        // On No, the question is the only prompt and no password file is created.
        QCOMPARE(prompt.records.size(), 1);
        QVERIFY(!QFile::exists(pass.path()));
        return;
    }
    QVERIFY(*stored.server == s);
    QCOMPARE(prompt.lastText(), kSaved);
    QCOMPARE(pass.bytes(),
             remember ? "127.0.0.1:" + QByteArray::number(s.port) + ":brennix:clerk:se\\:cret\n" : QByteArray());
}

void TestDataSourcePage::testNamesTheFailure()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    CDataSourcePage page;
    ServerBook s;
    s.host = u"127.0.0.1"_s;
    s.port = ClosedPort();
    s.database = u"brennix"_s;
    s.user = u"clerk"_s;
    s.sslMode = u"disable"_s;
    FillServer(page, s, false);
    Click(&page, IdTestButton);

    // CheckServerBook is called directly on the same book to get the text the page should have
    // shown; a closed port gives Unreachable.
    const ServerCheck check = CheckServerBook(s);
    QCOMPARE(check.result, ServerCheck::Unreachable);
    // One click gives exactly one prompt, with that text, the 测试连接 caption and the Stop icon.
    QCOMPARE(prompt.texts(), QStringList{check.text});
    QCOMPARE(prompt.records.first().caption, u"测试连接"_s);
    QCOMPARE(prompt.records.first().icon, Prompt::Stop);

    // Without a server or a database there is nothing to test.
    prompt.clear();
    // With the database field emptied, the test stops at the check for filled-in fields and shows
    // only that request.
    Find<QLineEdit>(&page, IdDatabase)->clear();
    Click(&page, IdTestButton);
    QCOMPARE(prompt.texts(), QStringList{u"请填写服务器和数据库。"_s});
}

void TestDataSourcePage::testAgainstTheServer_data()
{
    // Each row varies only the password typed into the page; the book on the server is set up with
    // the right one.
    QTest::addColumn<QString>("password"); // "right", "wrong" or "none"
    QTest::addColumn<int>("result");
    QTest::newRow("right password") << u"right"_s << int(ServerCheck::Ok);
    QTest::newRow("wrong password") << u"wrong"_s << int(ServerCheck::PasswordRefused);
    QTest::newRow("no password") << u"none"_s << int(ServerCheck::PasswordMissing);
}

void TestDataSourcePage::testAgainstTheServer()
{
    QFETCH(QString, password);
    QFETCH(int, result);
    if (!HaveTestServer())
        QSKIP("no test server (BRENNIX_TEST_PG_HOST)");
    std::optional<ServerBook> server = TestServerBook(u"postgres"_s);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The password file is left empty so a stored password cannot rescue a wrong or missing typed
    // one.
    TestPassFile pass; // empty: only the typed password counts
    RecordingPrompt prompt;
    // A book set up on the server, in a database of its own.
    TestServerDatabase book;
    QVERIFY(book.ok());
    server->database = book.name();
    {
        // The book is opened with the right password in its own scope, so the connection is closed
        // again before the page tries its own.
        CDatabase db;
        QVERIFY2(db.OpenBook(BookLocation::Server(*server)), qPrintable(db.OpenFailure()));
    }

    // The password is changed only after the book has been opened, so the server side is always
    // set up correctly.
    if (password == u"wrong"_s)
        server->password += u"-wrong"_s;
    else if (password == u"none"_s)
        server->password.clear();
    CDataSourcePage page;
    FillServer(page, *server, false);
    Click(&page, IdTestButton);
    const ServerCheck check = CheckServerBook(*server);
    QCOMPARE(int(check.result), result);
    QCOMPARE(prompt.texts(), QStringList{check.text});
    // Success has one fixed text, and every failure text names the user that was refused.
    if (result == ServerCheck::Ok)
        QCOMPARE(check.text, u"连接成功。"_s);
    else
        QVERIFY2(check.text.contains(server->user), qPrintable(check.text));
}

void TestDataSourcePage::moveOnlyFromTheLocalBook()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    {
        CDataSourcePage page;
        // With the local book running and chosen, there is nothing to move; choosing the server
        // radio enables the button.
        QVERIFY(!Find<QPushButton>(&page, IdMoveButton)->isEnabled()); // the local book is chosen
        Find<QRadioButton>(&page, IdServerBook)->click();
        QVERIFY(Find<QPushButton>(&page, IdMoveButton)->isEnabled());
    }
    ServerBook current;
    current.host = u"db.office"_s;
    current.database = u"brennix"_s;
    // From here the process runs on a server book, while the ini still holds the local book.
    BookChoice::SetProcessBook(BookLocation::Server(current));
    CDataSourcePage page;
    // The page follows the stored ini choice, not the running book, so the server radio starts
    // unchecked.
    QVERIFY(Find<QRadioButton>(&page, IdServerBook)->isChecked() == false);
    Find<QRadioButton>(&page, IdServerBook)->click();
    // Even with the server radio chosen, moving stays disabled while the process itself is not on
    // the local book.
    QVERIFY(!Find<QPushButton>(&page, IdMoveButton)->isEnabled());
    QVERIFY(prompt.records.isEmpty());
}

void TestDataSourcePage::moveCopiesTheLocalBook()
{
    if (!HaveTestServer())
        QSKIP("no test server (BRENNIX_TEST_PG_HOST)");
    std::optional<ServerBook> server = TestServerBook(u"postgres"_s);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // One receipt is put into the local book so it can be looked for on the server after the move.
    folder.exec(u"insert into RECEIPT ([NO], [district], [housefee]) values ('0000001', '1室', 800)"_s);
    TestPassFile pass;
    RecordingPrompt prompt;
    TestServerDatabase book;
    QVERIFY(book.ok());
    server->database = book.name();

    CDataSourcePage page;
    FillServer(page, *server, false);
    // With No, only the Yes/No question appears and nothing is copied.
    prompt.AnswerNext(Prompt::AnswerNo); // "把本机账本复制到服务器…吗？"
    Click(&page, IdMoveButton);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records.first().buttons, Prompt::YesNo);

    prompt.clear();
    // Without a queued answer the move goes ahead, giving two prompts: the question and then the
    // result, whose text is printed if the icon is not Information.
    Click(&page, IdMoveButton);
    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(prompt.records.last().caption, u"迁移到服务器"_s);
    QVERIFY2(prompt.records.last().icon == Prompt::Information, qPrintable(prompt.lastText()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(*server)), qPrintable(db.OpenFailure()));
    CRecordset rs(db);
    rs.Open(u"select [NO] from RECEIPT"_s);
    // The copied receipt must be found on the server with its number intact.
    QVERIFY(!rs.IsEOF());
    QCOMPARE(rs.GetFieldValue(0), u"0000001"_s);
    rs.Close();
    db.Close();
    // The choice itself is not changed by the move.
    QVERIFY(!BookChoice::ReadFromIni(folder.databasePath()).IsServer());
}

void TestDataSourcePage::screenshot()
{
    // The screenshot is taken only when a folder is named in this variable.
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    TestPassFile pass;
    RecordingPrompt prompt;
    Settings::SetCurrentUser(u"admin"_s, u"1"_s);
    CSettingsDlg dlg;
    auto* page = qobject_cast<CDataSourcePage*>(dlg.dataSourcePage());
    QVERIFY(page);
    ServerBook s;
    s.host = u"192.168.1.20"_s;
    s.database = u"brennix"_s;
    s.user = u"clerk"_s;
    s.password = u"password"_s;
    s.sslMode = u"prefer"_s;
    FillServer(*page, s, true);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The data-source tab is brought to the front, and the short wait lets it repaint before the
    // dialog is grabbed.
    dlg.tab()->tabBar()->setCurrentIndex(CSettingsDlg::DataSourcePageIndex);
    QTest::qWait(100);
    QVERIFY(dlg.grab().save(dir + u"/datasource.png"_s));
}

QTEST_MAIN(TestDataSourcePage)
#include "tst_datasourcepage.moc"
