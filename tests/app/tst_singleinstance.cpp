// The real program: one instance at a time, and a killed instance does not
// keep the next start out. Each start runs from a private program folder with
// its own temporary folder (where the lock lives) and config folder; message
// boxes go to a file (BRENNIX_PROMPT_LOG) instead of blocking the program.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartIsRefused();

private:
    QString readLog() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void start(QProcess& p)
    {
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_elsewhere.path());   // started from another folder
        p.setProgram(m_program);
        p.start();
        QVERIFY(p.waitForStarted());
    }

    QTemporaryDir m_folder, m_tmp, m_config, m_elsewhere;
    QString m_program, m_log;
    QProcessEnvironment m_env;
};

void TestSingleInstance::secondStartIsRefused()
{
    m_program = m_folder.filePath("brennix");
    m_log = m_folder.filePath("prompts.txt");
    QVERIFY(QFile::copy(ProgramPath(), m_program));
    QVERIFY(QFile::copy(BuildDir() + "/NewBrennix.nksj", m_folder.filePath("Brennix.ksj")));
    QFile::setPermissions(m_folder.filePath("Brennix.ksj"), QFile::ReadOwner | QFile::WriteOwner);
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("TMPDIR", m_tmp.path());
    m_env.insert("XDG_CONFIG_HOME", m_config.path());
    m_env.insert("QT_QPA_PLATFORM", "offscreen");
    m_env.insert("BRENNIX_PROMPT_LOG", m_log);
    const QString lockFile = m_tmp.filePath("Pellorin.lock");

    QProcess first;
    start(first);
    // Up when its lock is taken and the login window has made the first user.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile) && QFile::exists(m_folder.filePath("FontSet.ini")), 15000);
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(readLog(), QStringLiteral("Brennix\tKelvaro已运行！\n"));
    QCOMPARE(first.state(), QProcess::Running);

    // One program folder: what the program writes lands beside it, not in the
    // folder it was started from.
    QVERIFY(QFile::exists(m_folder.filePath("Brennix.ini")));
    QVERIFY(QDir(m_elsewhere.path()).entryList(QDir::Files).isEmpty());

    // A crash leaves the lock file behind, but not held.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(QFile::exists(lockFile));
    QFile::remove(m_log);

    QProcess third;
    start(third);
    QTest::qWait(2500);
    QCOMPARE(third.state(), QProcess::Running);
    QCOMPARE(readLog(), QString());
    third.kill();
    third.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
