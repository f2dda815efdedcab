// Start-up: the single-instance lock, the command-line switches, the remembered
// user and the choice of the first window.
#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/DataSource.h"
#include "app/IniSettings.h"
#include "app/PgConnection.h"
#include "app/Startup.h"
#include "controls/ShowNotices.h"
#include "desk/DeskStore.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "search/TenantStore.h"
#include "search/ui/CClientDlg.h"
#include "shell/CReceiptApp.h"
#include "tests/support/TestPassFile.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/ui/LoginDlgControls.h"
#include "users/ui/ServerPasswordDlgControls.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

namespace {
// Start-up's settings with their messages shown, as start-up shows them.
[[maybe_unused]] Startup::Settings ShownStartupSettings()
{
    Startup::Settings s = Startup::LoadStartupSettings();
    // The notices are shown only after loading has returned. Tests that check a RecordingPrompt
    // therefore find start-up's messages there, such as the database message in
    // databaseMissingStillOpensLogin.
    ShowNotices(s.notices);
    return s;
}
} // namespace

using namespace Qt::StringLiterals;

namespace {
// Windows are told apart by objectName, which holds the dialog's id as a decimal string.
// FirstWindow returns that string, and the firstWindow rows compare against these two values.
const QString kLoginWindow = QString::number(LoginDlgControls::IdDialog);
const QString kMainWindow = QString::number(ReceiptDlgControls::IdDialog);

// Runs app.RunFirstWindow() and returns the objectName of the window that
// opened (and the user list's selection, when it is the login window).
QString FirstWindow(CReceiptApp& app, QString* selection = nullptr)
{
    QString id;
    // RunFirstWindow blocks inside the window's modal loop, so the window is inspected from this
    // timer. It runs in that loop and checks every 20 ms for an active modal widget.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The timer is stopped before the dialog is closed, so a later tick cannot catch and
            // reject a second modal window.
            poll.stop();
            id = w->objectName();
            if (selection) {
                // If the user list is missing or has no current item (index -1), the selection is
                // empty. firstWindow expects that when the remembered user has been deleted.
                auto* combo = w->findChild<QComboBox*>(QString::number(LoginDlgControls::IdUserList));
                *selection = combo && combo->currentIndex() >= 0 ? combo->currentText() : QString();
            }
            // Rejecting the dialog ends its modal loop, so RunFirstWindow returns and the captured
            // id can be handed back.
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    // The timer is started before RunFirstWindow, because that call does not return until the
    // window is closed.
    poll.start(20);
    app.RunFirstWindow();
    return id;
}

// The environment variable that makes this test program the second program
// folder's start (run as a process of its own by twoProgramFoldersKeepTheirOwnBooks).
constexpr char kSecondFolderVar[] = "BRENNIX_TEST_SECOND_PROGRAM_FOLDER";

// A book of its own: a remembered user, a receipt title, a water price, one
// tenant and the receipt saved last.
struct Book {
    // lastNo is the number of the receipt already saved. UseOwnBook expects the next number after
    // it, for example 0000010 then 0000011, and 0500010 then 0500011.
    QString user, title, waterPrice, tenant, lastNo;
};
// The two books differ in every field, including the range of receipt numbers, so any value read
// from the wrong book fails a comparison.
Book BookA()
{
    return {u"甲楼"_s, u"甲楼收据"_s, u"3.5"_s, u"张甲"_s, u"0000010"_s};
}
Book BookB()
{
    return {u"乙楼"_s, u"乙楼收据"_s, u"6"_s, u"李乙"_s, u"0500010"_s};
}

bool WriteBook(const QString& path, const Book& b)
{
    CDatabase db;
    // The file is opened by path rather than through the data source, so exactly the given book is
    // written.
    if (!db.OpenFile(path))
        return false;
    // In row 1 of USER_SET, set2 is read back at start-up as the remembered user (lastUser) and
    // set4 as the receipt title (g_receiptTitle).
    db.ExecuteSQL(u"update USER_SET set set2 = ?, set4 = ? where id = 1"_s, {b.user, b.title});
    // The remembered user is also added as a USER row, so that start-up reports userFound for it.
    db.ExecuteSQL(u"insert into [USER] ([userName],[power],[code]) values (?, '1', '')"_s, {b.user});
    db.ExecuteSQL(u"update price set price = ? where items = '水费'"_s, {b.waterPrice});
    db.ExecuteSQL(u"insert into client (name, address) values (?, '1室')"_s, {b.tenant});
    // This saved receipt is the one NextReceiptNumber counts on from.
    db.ExecuteSQL(u"insert into RECEIPT ([NO], [district], [housefee]) values (?, '1室', 800)"_s, {b.lastNo});
    return true;
}

// What a running program does after start-up, each step on connections of
// its own, as its windows open them: reads the settings, lists the tenants,
// numbers and saves a receipt. Every step must find the program's own book.
void UseOwnBook(const QString& folder, const Book& b, const QString& next)
{
    // canonicalFilePath resolves links and relative parts, so two spellings of the same file
    // compare equal. It is empty for a file that does not exist.
    const QString own = QFileInfo(QDir(folder).filePath(u"Brennix.ksj"_s)).canonicalFilePath();
    CDatabase db;
    // Open() is given no path. Which book it reaches is decided by start-up's choice of book and
    // the registered data source, and that choice is what is checked here.
    QVERIFY(db.Open());
    QCOMPARE(QFileInfo(db.FilePath()).canonicalFilePath(), own);

    const Startup::Settings s = ShownStartupSettings();
    QVERIFY(s.opened);
    QCOMPARE(s.lastUser, b.user);
    QVERIFY(s.userFound);

    ReceiptForm form;
    int range = 0;
    DeskStore::LoadSettings(db, form, range);
    QCOMPARE(g_receiptTitle, b.title);
    DeskStore::LoadUnitPrices(db, form);
    QCOMPARE(form.waterPrice, b.waterPrice);

    // The tenant list reads from the book once shown. A single row holding the book's own tenant
    // shows that it read this program's book and not the other one.
    CClientDlg register_;
    register_.show();
    QCOMPARE(register_.model()->rowCount(), 1);
    QCOMPARE(register_.model()->At(0).name, b.tenant);
    register_.close();

    // The number is taken on a second connection that is closed before the save, the way a window
    // would do it.
    CDatabase aux;
    QVERIFY(aux.Open());
    form.number = DeskStore::NextReceiptNumber(aux);
    aux.Close();
    QCOMPARE(form.number, next);
    form.address = u"1室"_s;
    form.rent = u"900"_s;
    RecomputeTotal(form);
    // SaveNewReceipt returns true when it reports that the number was taken elsewhere. False means
    // the save went through under this number.
    QVERIFY2(!DeskStore::SaveNewReceipt(db, form), "told that another place took the number");
    // The number is unchanged, so the save did not renumber the receipt.
    QCOMPARE(form.number, next);
}
// The process's book as start-up took it, back to none when the test ends.
struct ProcessBookGuard {
    // Clearing the process book and the session password keeps a server choice or a typed password
    // from reaching later tests in the same process.
    ~ProcessBookGuard()
    {
        BookChoice::SetProcessBook(BookLocation());
        BookChoice::SetSessionPassword(QString());
    }
};

// Chooses a server book in the program folder's Brennix.ini.
void ChooseServer(const ServerBook& s)
{
    QString why;
    // StoreInIni fills why when it fails, and the message shows it.
    QVERIFY2(BookChoice::StoreInIni(BookLocation::Server(s), &why), qPrintable(why));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void instanceLock();
    void serverSwitches_data();
    void serverSwitches();
    void leadingInt_data();
    void leadingInt();
    void firstWindow_data();
    void firstWindow();
    void databaseMissingStillOpensLogin();
    void dataSourceFallbackFile();
    void twoProgramFoldersKeepTheirOwnBooks();
    // secondProgramFolder skips in an ordinary run. It only works when
    // twoProgramFoldersKeepTheirOwnBooks starts this program with kSecondFolderVar set.
    void secondProgramFolder();
    void bookChosenInIni();
    void serverPasswordAskedAtStart_data();
    void serverPasswordAskedAtStart();
};

void TestStartup::instanceLock()
{
    QTemporaryDir dir;
    {
        // Two locks with the same name and folder: while the first is held, the second reports
        // AlreadyRunning.
        Startup::InstanceLock first(Startup::InstanceLockName(), dir.path());
        QCOMPARE(int(first.Acquire()), int(Startup::LockState::Acquired));
        QVERIFY(first.FilePath().endsWith(u"/Pellorin.lock"));
        Startup::InstanceLock second(Startup::InstanceLockName(), dir.path());
        QCOMPARE(int(second.Acquire()), int(Startup::LockState::AlreadyRunning));
    }
    // Released with its holder.
    Startup::InstanceLock again(Startup::InstanceLockName(), dir.path());
    QCOMPARE(int(again.Acquire()), int(Startup::LockState::Acquired));

    // A lock left by a process that has ended is taken over.
    QTemporaryDir dir2;
    QProcess gone;
    gone.start(u"true"_s);
    QVERIFY(gone.waitForFinished());
    // When processId() reports 0 for the ended process, 999999 is written instead.
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    {
        QFile stale(dir2.filePath(u"Pellorin.lock"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The lock file holds a process id, a program name and a host, one per line. This host and
        // an ended process make the lock stale.
        stale.write(QByteArray::number(deadPid) + "\nbrennix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    Startup::InstanceLock taker(Startup::InstanceLockName(), dir2.path());
    QCOMPARE(int(taker.Acquire()), int(Startup::LockState::Acquired));

    // A folder where no lock can be made.
    Startup::InstanceLock nowhere(Startup::InstanceLockName(), dir.filePath(u"no/such/folder"_s));
    // The folder does not exist, so the lock file cannot be created.
    QCOMPARE(int(nowhere.Acquire()), int(Startup::LockState::CannotCreate));
}

void TestStartup::serverSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("server");
    QTest::newRow("none") << QStringList{u"brennix"_s} << false;
    // Either a slash or a dash introduces the switch, and case does not matter. A bare word or a
    // longer word is not a switch.
    QTest::newRow("/RegServer") << QStringList{u"brennix"_s, u"/RegServer"_s} << true;
    QTest::newRow("-unregserver") << QStringList{u"brennix"_s, u"-unregserver"_s} << true;
    QTest::newRow("no dash") << QStringList{u"brennix"_s, u"RegServer"_s} << false;
    QTest::newRow("other word") << QStringList{u"brennix"_s, u"-RegServers"_s} << false;
}

void TestStartup::serverSwitches()
{
    QFETCH(QStringList, args);
    QFETCH(bool, server);
    QCOMPARE(Startup::HasServerSwitch(args), server);
}

void TestStartup::leadingInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1") << u"1"_s << 1;
    QTest::newRow("0") << u"0"_s << 0;
    QTest::newRow("empty") << u""_s << 0;
    QTest::newRow("letters") << u"yes"_s << 0;
    // Digits are read from the start up to the first non-digit. Text with no leading digit,
    // including empty text, gives 0.
    QTest::newRow("digits then letters") << u"12ab"_s << 12;
}

void TestStartup::leadingInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(Startup::LeadingInt(text), value);
}

void TestStartup::firstWindow_data()
{
    QTest::addColumn<QString>("set3");
    QTest::addColumn<bool>("userExists");
    QTest::addColumn<QString>("window");
    // set3 goes through the same leading-number reading, so empty text and letters both mean 0,
    // which opens the login window. The value 1 opens the main window only while the remembered
    // user still exists.
    QTest::newRow("direct login, user there") << u"1"_s << true << kMainWindow;
    QTest::newRow("direct login, user deleted") << u"1"_s << false << kLoginWindow;
    QTest::newRow("no direct login") << u"0"_s << true << kLoginWindow;
    QTest::newRow("empty flag") << u""_s << true << kLoginWindow;
    QTest::newRow("letters") << u"ja"_s << true << kLoginWindow;
}

void TestStartup::firstWindow()
{
    QFETCH(QString, set3);
    QFETCH(bool, userExists);
    QFETCH(QString, window);
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingExit exitService;
    // admin is added in every row, so when wang is left out the login list still has a user in it.
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('admin', '', ?)"_s, {Passwords::Hash(u""_s)});
    if (userExists)
        folder.exec(u"insert into [USER] ([userName],[power],[code]) values('wang', '0', ?)"_s,
                    {Passwords::Hash(u""_s)});
    // set2 names wang whether or not a USER row for wang exists.
    folder.exec(u"update USER_SET set set2 = 'wang', set3 = ? where id = 1"_s, {set3});

    const Startup::Settings s = ShownStartupSettings();
    QCOMPARE(s.lastUser, QStringLiteral("wang"));
    QCOMPARE(s.userFound, userExists);
    QCOMPARE(g_userName, QStringLiteral("wang"));
    // The user's right comes from the USER row, so it is empty when the row is missing. The name
    // is still taken from the settings.
    QCOMPARE(g_userRight, userExists ? QStringLiteral("0") : QString());

    CReceiptApp app;
    app.SetStartupSettings(s);
    QString selection;
    QCOMPARE(FirstWindow(app, &selection), window);
    if (window == kLoginWindow)
        QCOMPARE(selection, userExists ? QStringLiteral("wang") : QString());
}

void TestStartup::databaseMissingStillOpensLogin()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    // Removing the book makes opening fail, which is the case this test covers.
    QVERIFY(QFile::remove(folder.databasePath()));
    const Startup::Settings s = ShownStartupSettings();
    QVERIFY(!s.opened);
    QVERIFY(s.lastUser.isEmpty());
    // With no book, autoLogin stays 0, and start-up falls back to the login window.
    QCOMPARE(s.autoLogin, 0);
    QCOMPARE(prompt.texts(), QStringList{u"不能打开数据库"_s});
    // The fonts are loaded all the same.
    QVERIFY(QFile::exists(folder.file(u"FontSet.ini"_s)));
    CReceiptApp app;
    QCOMPARE(FirstWindow(app), kLoginWindow);
}

void TestStartup::dataSourceFallbackFile()
{
    ProgramFolder folder;
    // The per-user entry cannot be written: its folder is a file.
    QTemporaryDir blocked;
    // A file named Brennix sits where the per-user entry's folder would be, so that folder cannot
    // be made. RegisterDataSource must then write Brennix.reg in the program folder.
    QFile blocker(blocked.filePath(u"Brennix"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", blocked.path().toLocal8Bit());
    Startup::RegisterDataSource(folder.path());
    QVERIFY(QFile::exists(folder.file(u"Brennix.reg"_s)));
    CDatabase db;
    const bool opened = db.Open();
    // The variable is restored before the checks, so a failing QVERIFY, which returns at once,
    // does not leave it pointing at the temporary folder.
    qputenv("XDG_CONFIG_HOME", oldXdg);
    QVERIFY(opened);
    QCOMPARE(QFileInfo(db.FilePath()).canonicalFilePath(), QFileInfo(folder.databasePath()).canonicalFilePath());
}

void TestStartup::twoProgramFoldersKeepTheirOwnBooks()
{
    // Building A's program is started first and keeps running.
    ProgramFolder a;
    RecordingPrompt prompt;
    QVERIFY(WriteBook(a.databasePath(), BookA()));
    // A takes its folder and registers first, so the shared per-user entry names A's book before B
    // starts.
    Startup::TakeProgramFolder(a.path());
    Startup::RegisterDataSource(a.path());

    // Then building B's program starts from its own folder, for the same user:
    // it registers the data source for its book and works in it.
    QTemporaryDir b;
    const QString bBook = b.filePath(u"Brennix.ksj"_s);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, bBook));
    // QFile::copy keeps the source's permissions. Owner read and write let WriteBook change the
    // copy.
    QFile::setPermissions(bBook, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(WriteBook(bBook, BookB()));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSecondFolderVar), b.path());
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    // B runs as a separate process of this same test program, running only secondProgramFolder
    // with B's folder in the environment.
    second.start(QCoreApplication::applicationFilePath(), {u"secondProgramFolder"_s});
    QVERIFY(second.waitForFinished(60000));
    const QByteArray output = second.readAll();
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, output.constData());
    // SKIP in the output means the child did not see the variable and checked nothing.
    QVERIFY2(!output.contains("SKIP"), output.constData());

    // The shared entry now names B's book, as registered at B's start ...
    QSettings entry(DataSource::UserEntryFile(), QSettings::IniFormat);
    QCOMPARE(QFileInfo(entry.value(g_dsnName + u"/DBQ"_s).toString()).canonicalFilePath(),
             QFileInfo(bBook).canonicalFilePath());

    // ... and A's program, still running, keeps to A's book all the same.
    UseOwnBook(a.path(), BookA(), u"0000011"_s);
    // A failing check inside UseOwnBook returns only from UseOwnBook, so failure is checked here
    // before going on.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));

    // Each book must hold its first receipt plus exactly one new one from its own program.
    QCOMPARE(a.rows(u"select NO, housefee from RECEIPT order by id"_s),
             (QList<QStringList>{{u"0000010"_s, u"800"_s}, {u"0000011"_s, u"900"_s}}));
    CDatabase bDb;
    QVERIFY(bDb.OpenFile(bBook));
    CRecordset rs(bDb);
    QStringList bNumbers;
    for (rs.Open(u"select NO from RECEIPT order by id"_s); !rs.IsEOF(); rs.MoveNext())
        bNumbers << rs.GetFieldValue(0);
    QCOMPARE(bNumbers, (QStringList{u"0500010"_s, u"0500011"_s}));
}

void TestStartup::secondProgramFolder()
{
    const QString folder = qEnvironmentVariable(kSecondFolderVar);
    if (folder.isEmpty())
        QSKIP("the second program of twoProgramFoldersKeepTheirOwnBooks");
    RecordingPrompt prompt;
    ResetAppState();
    Startup::TakeProgramFolder(folder);
    Startup::RegisterDataSource(folder);
    UseOwnBook(folder, BookB(), u"0500011"_s);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

void TestStartup::bookChosenInIni()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    ProcessBookGuard guard;
    // Nothing chosen: the file beside the program, nothing to ask.
    BookLocation book = Startup::TakeBook(folder.path());
    QVERIFY(!book.IsServer());
    QCOMPARE(QFileInfo(book.file).canonicalFilePath(), QFileInfo(folder.databasePath()).canonicalFilePath());
    QCOMPARE(Startup::CheckProcessBook().next, Startup::ServerLogin::GoOn);
    QVERIFY(Startup::CheckProcessBook().notices.isEmpty());

    // A server that does not answer: said, and start-up goes on as with a book
    // that cannot be opened.
    QTcpServer probe;
    // Listening and then closing yields a local port that nothing listens on, so the connection is
    // refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    ServerBook s;
    s.host = u"127.0.0.1"_s;
    s.port = probe.serverPort();
    probe.close();
    s.database = u"brennix"_s;
    s.user = u"clerk"_s;
    s.sslMode = u"disable"_s;
    ChooseServer(s);
    book = Startup::TakeBook(folder.path());
    QVERIFY(book.IsServer());
    QVERIFY(BookChoice::ProcessBook().server == s);
    const Startup::ServerLogin login = Startup::CheckProcessBook();
    QCOMPARE(login.next, Startup::ServerLogin::GoOn);
    // The expected notice is built from CheckServerBook's own text for the same server, so the
    // test does not depend on its wording.
    const QList<Notice> told{Notice{CheckServerBook(s).text, Startup::ServerBookCaption(), Prompt::Stop}};
    QCOMPARE(login.notices, told);
}

void TestStartup::serverPasswordAskedAtStart_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("password typed") << false;
    QTest::newRow("cancelled") << true;
}

void TestStartup::serverPasswordAskedAtStart()
{
    QFETCH(bool, cancel);
    if (!HaveTestServer())
        QSKIP("no test server (BRENNIX_TEST_PG_HOST)");
    std::optional<ServerBook> server = TestServerBook(u"postgres"_s);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    ProcessBookGuard guard;
    // The password file is empty, so no remembered password can fill in the one cleared below.
    TestPassFile pass; // empty: nothing remembered
    const QString password = server->password;
    // The password is cleared before it is stored, so start-up has none and must ask, and the real
    // password is kept for the dialog.
    server->password.clear();
    ChooseServer(*server);
    Startup::TakeBook(folder.path());
    QCOMPARE(Startup::CheckProcessBook().next, Startup::ServerLogin::AskPassword);

    // The window names server and user; a wrong password is asked again with
    // the server's refusal, then the right one opens the way.
    QStringList labels, reasons;
    int shown = 0;
    // answer runs on each modal password window. It records the label and the reason, types a
    // wrong password on the first showing, and on the second showing either cancels or types the
    // right password.
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        QCOMPARE(w->objectName(), QString::number(ServerPasswordDlgControls::IdDialog));
        QCOMPARE(w->windowTitle(), u"服务器账本"_s);
        labels << w->findChild<QLabel*>(QString::number(ServerPasswordDlgControls::IdServerLabel))->text();
        auto* reason = w->findChild<QLabel*>(QString::number(ServerPasswordDlgControls::IdReason));
        // The reason counts only while its label is visible to the window. Hidden on the first
        // showing, it records as empty.
        reasons << (reason->isVisibleTo(w) ? reason->text() : QString());
        ++shown;
        if (cancel && shown == 2) {
            w->findChild<QPushButton*>(QString::number(ServerPasswordDlgControls::IdCancelButton))->click();
            return;
        }
        w->findChild<QLineEdit*>(QString::number(ServerPasswordDlgControls::IdPassword))
            ->setText(shown == 1 ? u"wrong"_s : password);
        w->findChild<QPushButton*>(QString::number(ServerPasswordDlgControls::IdOkButton))->click();
        // After a wrong password the window is shown again. WhenModal is armed again from the
        // event loop so that it catches that second showing.
        if (shown == 1)
            QTimer::singleShot(0, [&] { WhenModal(answer); });
    };
    WhenModal(answer);
    CReceiptApp app;
    const bool goesOn = app.LogInToServerBook();
    QCOMPARE(goesOn, !cancel);
    // Both rows see exactly two showings: the cancel happens on the second one.
    QCOMPARE(shown, 2);
    QVERIFY2(labels[0].contains(server->host) && labels[0].contains(server->user), qPrintable(labels[0]));
    QVERIFY2(reasons[0].isEmpty(), qPrintable(reasons[0]));
    ServerBook wrong = *server;
    wrong.password = u"wrong"_s;
    QCOMPARE(reasons[1], CheckServerBook(wrong).text);
    QVERIFY(prompt.records.isEmpty());
    // The typed password is the session's, never written to the ini.
    QCOMPARE(BookChoice::ProcessBook().server->password, cancel ? u"wrong"_s : password);
    QFile ini(IniSettings::FilePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The ini's raw bytes are searched, so the password may not appear anywhere in the file, under
    // any key.
    QVERIFY(!ini.readAll().contains(password.toUtf8()));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
