// A server book against faults and foreign hands: a transaction whose
// statement failed, or whose connection was lost, never commits half of its
// work; Brennix.ini values, however odd, reach the server as one value each;
// the connection test calls empty only what opening sets up; a desk killed
// in the middle of a move, a backup or a restore leaves the server book and
// the target file as they were. Skipped without a test server.
#include "app/BookChoice.h"
#include "app/BookCopy.h"
#include "app/Database.h"
#include "app/IniSettings.h"
#include "app/PgConnection.h"
#include "app/SqliteReader.h"
#include "app/Transaction.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// The child's part in killedCopyChangesNothing: which copy it runs.
const char* const kChildVariable = "BRENNIX_TEST_KILLED_COPY";

QString Value(const ServerBook& book, const QString& sql)
{
    CDatabase db;
    if (!db.OpenBook(BookLocation::Server(book)))
        return u"(no book: %1)"_s.arg(db.OpenFailure());
    CRecordset rs(db);
    rs.Open(sql);
    return rs.GetFieldValue(0);
}

// A local book with n receipts of 1.25 each.
void FillReceipts(const QString& path, int n)
{
    CDatabase db;
    QVERIFY(db.OpenFile(path));
    db.ExecuteSQL(u"insert into RECEIPT ([NO], [Rdate], [total_money]) "
                  "with recursive k(i) as (select 1 union all select i + 1 from k where i < ?) "
                  "select printf('%07d', i), '2024-03-05 10:00:00', '1.25' from k"_s,
                  {n});
}

QByteArray Hash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// The child: runs one copy and, once rows are on their way, says so and
// waits to be killed.
int RunCopyToBeKilled()
{
    const QString what = qEnvironmentVariable(kChildVariable);
    const ServerBook book = TestServerBook(qEnvironmentVariable("BRENNIX_TEST_KILLED_DB"));
    const QString file = qEnvironmentVariable("BRENNIX_TEST_KILLED_FILE");
    const qint64 at = qEnvironmentVariableIntValue("BRENNIX_TEST_KILLED_AT");
    const auto stall = [at](qint64 done, qint64) {
        if (done >= at) {
            fputs("copying\n", stdout);
            fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        return true;
    };
    if (what == "move"_L1)
        return BookCopy::MoveToServer(file, book, stall).ok ? 0 : 1;
    if (what == "backup"_L1)
        return BookCopy::BackupServer(book, file, stall).ok ? 0 : 1;
    CDatabase db;
    if (!db.OpenBook(BookLocation::Server(book)))
        return 2;
    return BookCopy::RestoreServer(file, db, stall).ok ? 0 : 1;
}
} // namespace

class TestServerSafety : public QObject {
    Q_OBJECT
private slots:
    void init();
    void failedTransactionNeverCommits_data();
    void failedTransactionNeverCommits();
    void iniValuesStayOneValue_data();
    void iniValuesStayOneValue();
    void checkCallsEmptyOnlyWhatOpeningSetsUp();
    void killedCopyChangesNothing_data();
    void killedCopyChangesNothing();
};

void TestServerSafety::init()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestServerSafety::failedTransactionNeverCommits_data()
{
    QTest::addColumn<bool>("batch");          // SqliteBatch, else CTransaction
    QTest::addColumn<bool>("connectionLost"); // the server ends the connection, else a statement fails
    QTest::newRow("transaction, statement failed") << false << false;
    QTest::newRow("transaction, connection lost") << false << true;
    QTest::newRow("batch, statement failed") << true << false;
    QTest::newRow("batch, connection lost") << true << true;
}

void TestServerSafety::failedTransactionNeverCommits()
{
    QFETCH(bool, batch);
    QFETCH(bool, connectionLost);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    const QString insert = u"insert into price (items, price) values (?, ?)"_s;

    // A caller that goes on after a failed statement (it took the failure
    // for a duplicate, say) must not be told that its work was stored.
    const auto fail = [&] {
        try {
            if (connectionLost) {
                QVERIFY(RunOnTestServer("select pg_terminate_backend(" +
                                        QByteArray::number(PQbackendPID(db.Server()->handle())) + ")"));
                db.ExecuteSQL(insert, {u"电视"_s, u"20"_s});
            } else {
                db.ExecuteSQL(u"insert into no_such_table (x) values (1)"_s);
            }
            QFAIL("the statement did not fail");
        } catch (const DbError&) {
        }
    };
    bool committed = true;
    if (batch) {
        SqliteBatch b(db, insert);
        b.Run({u"燃气"_s, u"3.5"_s});
        fail();
        try {
            b.Commit();
        } catch (const DbError& e) {
            committed = false;
            QVERIFY(!e.text().isEmpty());
        }
    } else {
        CTransaction t(db);
        db.ExecuteSQL(insert, {u"燃气"_s, u"3.5"_s});
        fail();
        try {
            t.Commit();
        } catch (const DbError& e) {
            committed = false;
            QVERIFY(!e.text().isEmpty());
        }
    }
    QVERIFY(!committed);
    QCOMPARE(Value(server.book(), u"select count(*) from price"_s), u"2"_s);
    // The connection serves the next transaction.
    CTransaction t(db);
    db.ExecuteSQL(insert, {u"燃气"_s, u"3.5"_s});
    t.Commit();
    QCOMPARE(Value(server.book(), u"select count(*) from price"_s), u"3"_s);
}

void TestServerSafety::iniValuesStayOneValue_data()
{
    // What [Book] of a Brennix.ini says; each must reach libpq as it stands
    // (keywords with expand_dbname off), never as more connection settings.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("database with settings") << u"Database"_s << u"postgres user=postgres sslmode=disable"_s;
    QTest::newRow("database as a connection URI") << u"Database"_s << u"postgresql://postgres@/postgres"_s;
    QTest::newRow("database with quotes") << u"Database"_s << u"x' password='y"_s;
    QTest::newRow("user with settings") << u"User"_s << u"postgres dbname=postgres"_s;
    QTest::newRow("ssl mode unknown") << u"SslMode"_s << u"disable host=evil"_s;
    QTest::newRow("port huge") << u"Port"_s << u"99999999999999999999"_s;
}

void TestServerSafety::iniValuesStayOneValue()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    ProgramFolder folder(ProgramFolder::Local);
    QVERIFY(folder.isValid());
    IniSettings::EnsureExists();
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    const ServerBook real = server.book();
    {
        QSettings ini(IniSettings::FilePath(), QSettings::IniFormat);
        ini.setValue(u"Book/Kind"_s, u"server"_s);
        ini.setValue(u"Book/Host"_s, real.host);
        ini.setValue(u"Book/Port"_s, real.port);
        ini.setValue(u"Book/Database"_s, real.database);
        ini.setValue(u"Book/User"_s, real.user);
        ini.setValue(u"Book/SslMode"_s, u"disable"_s);
        ini.setValue(u"Book/"_s + key, value);
    }
    BookLocation chosen = BookChoice::ReadFromIni(folder.databasePath());
    QVERIFY(chosen.IsServer());
    chosen.server->password = real.password;
    if (key == "Port"_L1)
        QCOMPARE(chosen.server->port, 5432);
    if (key == "SslMode"_L1)
        QCOMPARE(chosen.server->sslMode, u"prefer"_s);
    if (key == "Database"_L1 || key == "User"_L1)
        QCOMPARE(key == "User"_L1 ? chosen.server->user : chosen.server->database, value);

    CDatabase db;
    const bool opened = db.OpenBook(chosen);
    if (key == "Database"_L1) {
        // No database of that name: refused by its name, never another one opened.
        QVERIFY(!opened);
        QVERIFY2(db.OpenFailure().contains(value), qPrintable(db.OpenFailure()));
    } else if (key == "User"_L1) {
        QVERIFY(!opened); // no such role
    } else if (key == "SslMode"_L1) {
        QVERIFY2(opened, qPrintable(db.OpenFailure())); // prefer: plain where the server has no SSL
        QCOMPARE(db.Location().server->host, real.host);
    }
}

void TestServerSafety::checkCallsEmptyOnlyWhatOpeningSetsUp()
{
    // A database of another program that holds only what information_schema
    // does not list (a materialized view): neither empty nor a book.
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    {
        PgConnection c(server.book());
        QVERIFY(c.Connect());
        c.RunNative("create materialized view orders as select 1 as id");
    }
    const ServerCheck check = CheckServerBook(server.book());
    QCOMPARE(int(check.result), int(ServerCheck::NotABook));
    CDatabase db;
    QVERIFY(!db.OpenBook(BookLocation::Server(server.book())));
    QCOMPARE(db.OpenFailure(), check.text);
}

void TestServerSafety::killedCopyChangesNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("move") << u"move"_s;
    QTest::newRow("backup") << u"backup"_s;
    QTest::newRow("restore") << u"restore"_s;
}

void TestServerSafety::killedCopyChangesNothing()
{
    QFETCH(QString, what);
    ProgramFolder folder(ProgramFolder::Local);
    QVERIFY(folder.isValid());
    FillReceipts(folder.databasePath(), 6000);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY2(Value(server.book(), u"select count(*) from receipt"_s) == "0"_L1,
             qPrintable(Value(server.book(), u"select 1"_s)));
    if (what != "move"_L1) {
        // A server book of 3000 receipts to back up or to restore over.
        CDatabase db;
        QVERIFY(db.OpenBook(BookLocation::Server(server.book())));
        db.ExecuteSQL(u"insert into receipt (no, total_money) select lpad(i::text, 7, '0'), 2.5"
                      " from generate_series(1, 3000) i"_s);
    }
    const QString before = Value(server.book(), u"select count(*) || '/' || sum(total_money) from receipt"_s);
    QTemporaryDir work;
    const QString target = work.filePath(u"备份.ksj"_s);
    if (what == "backup"_L1) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the backup of yesterday");
    }
    const QByteArray targetBefore = Hash(target);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), what);
    env.insert(u"BRENNIX_TEST_KILLED_DB"_s, server.name());
    // Rows on their way to the target: a restore first keeps the server's
    // 3000 receipts, then loads the file's.
    env.insert(u"BRENNIX_TEST_KILLED_AT"_s, what == "restore"_L1 ? u"5000"_s : u"2000"_s);
    env.insert(u"BRENNIX_TEST_KILLED_FILE"_s, what == "backup"_L1 ? target : folder.databasePath());
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(work.path());
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("copying") && child.state() == QProcess::Running; ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("copying"), said.constData());
    child.kill(); // SIGKILL: no destructor, no rollback of its own
    QVERIFY(child.waitForFinished());

    // The server rolled the copy back; the write lock went with it.
    QCOMPARE(Value(server.book(), u"select count(*) || '/' || sum(total_money) from receipt"_s), before);
    CDatabase db;
    QVERIFY(db.OpenBook(BookLocation::Server(server.book())));
    {
        CTransaction t(db);
        db.ExecuteSQL(u"insert into price (items, price) values ('燃气', '3.5')"_s);
        t.Commit();
    }
    // The target is as it was: the copy was being built beside it.
    QCOMPARE(Hash(target), targetBefore);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunCopyToBeKilled();
    TestServerSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serversafety.moc"
