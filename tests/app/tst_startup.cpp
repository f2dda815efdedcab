// Start-up: the single-instance lock, the command-line switches, the remembered
// user and the choice of the first window.
#include "app/AppState.h"
#include "app/Startup.h"
#include "app/ui/CReceiptApp.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/ui/LoginDlgControls.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kLoginWindow = QString::number(LoginDlgControls::IdDialog);
const QString kMainWindow = QString::number(ReceiptDlgControls::IdDialog);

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
                auto* combo = w->findChild<QComboBox*>(QString::number(LoginDlgControls::IdUserList));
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
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    {
        QFile stale(dir2.filePath(u"Pellorin.lock"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(deadPid) + "\nbrennix\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    Startup::InstanceLock taker(Startup::InstanceLockName(), dir2.path());
    QCOMPARE(int(taker.Acquire()), int(Startup::LockState::Acquired));

    // A folder where no lock can be made.
    Startup::InstanceLock nowhere(Startup::InstanceLockName(), dir.filePath(u"no/such/folder"_s));
    QCOMPARE(int(nowhere.Acquire()), int(Startup::LockState::CannotCreate));
}

void TestStartup::serverSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("server");
    QTest::newRow("none") << QStringList{u"brennix"_s} << false;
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
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('admin', '', ?)"_s, {Passwords::Hash(u""_s)});
    if (userExists)
        folder.exec(u"insert into [USER] ([userName],[power],[code]) values('wang', '0', ?)"_s,
                    {Passwords::Hash(u""_s)});
    folder.exec(u"update USER_SET set set2 = 'wang', set3 = ? where id = 1"_s, {set3});

    const Startup::Settings s = Startup::LoadStartupSettings();
    QCOMPARE(s.lastUser, QStringLiteral("wang"));
    QCOMPARE(s.userFound, userExists);
    QCOMPARE(g_userName, QStringLiteral("wang"));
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
    QVERIFY(QFile::remove(folder.databasePath()));
    const Startup::Settings s = Startup::LoadStartupSettings();
    QVERIFY(!s.opened);
    QVERIFY(s.lastUser.isEmpty());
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
    QFile blocker(blocked.filePath(u"Brennix"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", blocked.path().toLocal8Bit());
    Startup::RegisterDataSource(folder.path());
    QVERIFY(QFile::exists(folder.file(u"Brennix.reg"_s)));
    CDatabase db;
    const bool opened = db.Open();
    qputenv("XDG_CONFIG_HOME", oldXdg);
    QVERIFY(opened);
    QCOMPARE(QFileInfo(db.FilePath()).canonicalFilePath(), QFileInfo(folder.databasePath()).canonicalFilePath());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
