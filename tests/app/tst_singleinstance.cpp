// The real program: one instance per database, whatever the environment of
// each copy, and a killed instance does not keep the next start out. Each
// start runs from a private program folder with its own temporary and config
// folders; message boxes go to a file (BRENNIX_PROMPT_LOG) instead of blocking
// the program. Start-up also makes the data files private, adds the unique
// receipt-number index where it can and hashes clear-text passwords.
#include "desk/DeskStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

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
        p.setWorkingDirectory(m_elsewhere.path()); // started from another folder
        p.setProgram(m_program);
        p.start();
        QVERIFY(p.waitForStarted());
    }

    QTemporaryDir m_folder, m_tmp, m_otherTmp, m_config, m_elsewhere;
    QString m_program, m_log;
    QProcessEnvironment m_env;
};

void TestSingleInstance::secondStartIsRefused()
{
    m_program = m_folder.filePath(u"brennix"_s);
    m_log = m_folder.filePath(u"prompts.txt"_s);
    QVERIFY(QFile::copy(ProgramPath(), m_program));
    const QString database = m_folder.filePath(u"Brennix.ksj"_s);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, database));
    // A file from before: readable by all, two receipts sharing a number, a
    // clear-text password.
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        CDatabase db;
        QVERIFY(db.OpenFile(database));
        db.ExecuteSQL(u"drop index receipt_no_unique"_s);
        db.ExecuteSQL(u"insert into RECEIPT ([NO]) values ('0000001')"_s);
        db.ExecuteSQL(u"insert into RECEIPT ([NO]) values ('0000001')"_s);
        db.ExecuteSQL(u"insert into [USER] ([userName], [code]) values ('old', 'secret')"_s);
    }
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(u"TMPDIR"_s, m_tmp.path());
    m_env.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
    m_env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    m_env.insert(u"BRENNIX_PROMPT_LOG"_s, m_log);
    const QString lockFile = m_folder.filePath(u"Brennix.ksj.lock"_s);

    QProcess first;
    start(first);
    // Up when its lock is taken and the login window has made the first user.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile) && QFile::exists(m_folder.filePath(u"FontSet.ini"_s)), 15000);
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(readLog(), u"Brennix\t"_s + DeskStore::DuplicateNumbersText() + u"\n"_s);
    QFile::remove(m_log);
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& name : {u"Brennix.ksj"_s, u"Brennix.ini"_s})
        QCOMPARE(QFile::permissions(m_folder.filePath(name)) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    {
        CDatabase db;
        QVERIFY(db.OpenFile(database));
        CRecordset rs(db);
        rs.Open(u"select code from [USER] where userName = 'old'"_s);
        QVERIFY(rs.GetFieldValue(0).startsWith(u"$argon2id$"_s));
    }

    // A second copy with its own temporary folder, as another login session
    // would have, still meets the lock of the database.
    QProcess second;
    m_env.insert(u"TMPDIR"_s, m_otherTmp.path());
    start(second);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(readLog(), QStringLiteral("Brennix\tKelvaro已运行！\n"));
    QCOMPARE(first.state(), QProcess::Running);

    // One program folder: what the program writes lands beside it, not in the
    // folder it was started from.
    QVERIFY(QFile::exists(m_folder.filePath(u"Brennix.ini"_s)));
    QVERIFY(QDir(m_elsewhere.path()).entryList(QDir::Files).isEmpty());

    // A crash leaves the lock file behind, but not held.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(QFile::exists(lockFile));
    QFile::remove(m_log);
    m_env.insert(u"TMPDIR"_s, m_tmp.path());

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
