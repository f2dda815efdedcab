// Start-up: the single-instance lock, the command-line switches, the remembered
// user and the choice of the first window.
#include "app/AppState.h"
#include "app/Startup.h"
#include "app/ui/CReceiptApp.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {
// Runs app.RunFirstWindow() and returns the objectName of the window that
// opened (and the user list's selection, when it is the login window).
QString FirstWindow(CReceiptApp& app, QString* selection = nullptr)
{
    QString id;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            poll.stop();
            id = w->objectName();
            if (selection) {
                auto* combo = w->findChild<QComboBox*>("1002");
                *selection = combo && combo->currentIndex() >= 0 ? combo->currentText() : QString();
            }
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    poll.start(20);
    app.RunFirstWindow();
    return id;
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
};

void TestStartup::instanceLock()
{
    QTemporaryDir dir;
    {
        Startup::InstanceLock first(Startup::InstanceLockName(), dir.path());
        QCOMPARE(int(first.Acquire()), int(Startup::LockState::Acquired));
        QVERIFY(first.FilePath().endsWith("/Pellorin.lock"));
        Startup::InstanceLock second(Startup::InstanceLockName(), dir.path());
        QCOMPARE(int(second.Acquire()), int(Startup::LockState::AlreadyRunning));
    }
    // Released with its holder.
    Startup::InstanceLock again(Startup::InstanceLockName(), dir.path());
    QCOMPARE(int(again.Acquire()), int(Startup::LockState::Acquired));

    // A lock left by a process that has ended is taken over.
    QTemporaryDir dir2;
    QProcess gone;
    gone.start("true");
    QVERIFY(gone.waitForFinished());
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    {
        QFile stale(dir2.filePath("Pellorin.lock"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(deadPid) + "\nbrennix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    Startup::InstanceLock taker(Startup::InstanceLockName(), dir2.path());
    QCOMPARE(int(taker.Acquire()), int(Startup::LockState::Acquired));

    // A folder where no lock can be made.
    Startup::InstanceLock nowhere(Startup::InstanceLockName(), dir.filePath("no/such/folder"));
    QCOMPARE(int(nowhere.Acquire()), int(Startup::LockState::CannotCreate));
}

void TestStartup::serverSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("server");
    QTest::newRow("none") << QStringList{"brennix"} << false;
    QTest::newRow("/RegServer") << QStringList{"brennix", "/RegServer"} << true;
    QTest::newRow("-unregserver") << QStringList{"brennix", "-unregserver"} << true;
    QTest::newRow("no dash") << QStringList{"brennix", "RegServer"} << false;
    QTest::newRow("other word") << QStringList{"brennix", "-RegServers"} << false;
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
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "yes" << 0;
    QTest::newRow("digits then letters") << "12ab" << 12;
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
    QTest::newRow("direct login, user there") << "1" << true << "102";
    QTest::newRow("direct login, user deleted") << "1" << false << "107";
    QTest::newRow("no direct login") << "0" << true << "107";
    QTest::newRow("empty flag") << "" << true << "107";
    QTest::newRow("letters") << "ja" << true << "107";
}

void TestStartup::firstWindow()
{
    QFETCH(QString, set3);
    QFETCH(bool, userExists);
    QFETCH(QString, window);
    ProgramFolder folder;
    RecordingPrompt prompt;
    RecordingExit exitService;
    folder.exec("insert into [USER] ([userName],[power],[code]) values('admin', '', ?)", {Passwords::Hash("")});
    if (userExists)
        folder.exec("insert into [USER] ([userName],[power],[code]) values('wang', '0', ?)", {Passwords::Hash("")});
    folder.exec("update USER_SET set set2 = 'wang', set3 = ? where id = 1", {set3});

    const Startup::Settings s = Startup::LoadStartupSettings();
    QCOMPARE(s.lastUser, QStringLiteral("wang"));
    QCOMPARE(s.userFound, userExists);
    QCOMPARE(g_userName, QStringLiteral("wang"));
    QCOMPARE(g_userRight, userExists ? QStringLiteral("0") : QString());

    CReceiptApp app;
    app.m_strLastUser = s.lastUser;
    app.m_nAutoLogin = s.autoLogin;
    app.m_bUserFound = s.userFound;
    QString selection;
    QCOMPARE(FirstWindow(app, &selection), window);
    if (window == "107")
        QCOMPARE(selection, userExists ? QStringLiteral("wang") : QString());
}

void TestStartup::databaseMissingStillOpensLogin()
{
    ProgramFolder folder;
    RecordingPrompt prompt;
    QVERIFY(QFile::remove(folder.databasePath()));
    const Startup::Settings s = Startup::LoadStartupSettings();
    QVERIFY(!s.opened);
    QVERIFY(s.lastUser.isEmpty());
    QCOMPARE(s.autoLogin, 0);
    QCOMPARE(prompt.texts(), QStringList{"不能打开数据库"});
    // The fonts are loaded all the same.
    QVERIFY(QFile::exists(folder.file("FontSet.ini")));
    CReceiptApp app;
    QCOMPARE(FirstWindow(app), QStringLiteral("107"));
}

void TestStartup::dataSourceFallbackFile()
{
    ProgramFolder folder;
    // The per-user entry cannot be written: its folder is a file.
    QTemporaryDir blocked;
    QFile blocker(blocked.filePath("Brennix"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", blocked.path().toLocal8Bit());
    Startup::RegisterDataSource(folder.path());
    QVERIFY(QFile::exists(folder.file("Brennix.reg")));
    CDatabase db;
    const bool opened = db.Open();
    qputenv("XDG_CONFIG_HOME", oldXdg);
    QVERIFY(opened);
    QCOMPARE(QFileInfo(db.FilePath()).canonicalFilePath(), QFileInfo(folder.databasePath()).canonicalFilePath());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
