// The test fixture for both books: every function runs on a local and on a
// server book, each use gets a database of its own on the test server, and a
// program folder opens the book of its row.
#include "app/BookChoice.h"
#include "app/Database.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QSettings>
#include <QtTest>
#include <libpq-fe.h>
#include <memory>

namespace {
struct PgConnClose {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnClose>;

PgConn ConnectTo(const ServerBook& b)
{
    const QByteArray host = b.host.toUtf8(), port = QByteArray::number(b.port), db = b.database.toUtf8(),
                     user = b.user.toUtf8(), password = b.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char* values[] = {host.constData(),     port.constData(), db.constData(), user.constData(),
                            password.constData(), "disable",        nullptr};
    return PgConn(PQconnectdbParams(keys, values, 0));
}

// The first field of a one-row select on c, or "error: ...".
QString ValueOn(PGconn* c, const char* sql)
{
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c, sql), PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1)
        return QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(c));
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// How many databases of that name the server has.
QString DatabasesNamed(const QString& name)
{
    const PgConn c = ConnectTo(TestServerBook(QStringLiteral("postgres")));
    if (PQstatus(c.get()) != CONNECTION_OK)
        return QStringLiteral("no connection");
    const QByteArray sql = "select count(*) from pg_database where datname = '" + name.toLatin1() + "'";
    return ValueOn(c.get(), sql.constData());
}
} // namespace

class TestTestServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void folderOpensTheBookOfItsRow();
    void localFolderAfterServerFolder();
    void eachDatabaseFreshAndDroppedInUse();
};

void TestTestServer::folderOpensTheBookOfItsRow()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    QCOMPARE(folder.isServer(), ServerRow());
    QCOMPARE(BookChoice::ProcessBook().IsServer(), ServerRow());

    // The built book's settings rows are there on both books.
    QCOMPARE(folder.value(QStringLiteral("select count(*) from USER_SET")), QStringLiteral("4"));
    folder.exec(QStringLiteral("update USER_SET set set2 = ? where id = 2"), {QStringLiteral("收款")});
    CDatabase db;
    QVERIFY(db.Open());
    QCOMPARE(db.IsServer(), ServerRow());
    CRecordset rs(db);
    rs.Open(QStringLiteral("select set2 from USER_SET where id = 2"));
    QCOMPARE(rs.GetFieldValue(0), QStringLiteral("收款"));

    QSettings ini(folder.file(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    if (!ServerRow()) {
        QCOMPARE(folder.book().file, folder.databasePath());
        QVERIFY(!ini.contains(QStringLiteral("Book/Kind")));
        return;
    }
    const ServerBook server = *folder.book().server;
    QCOMPARE(ini.value(QStringLiteral("Book/Kind")).toString(), QStringLiteral("server"));
    QCOMPARE(ini.value(QStringLiteral("Book/Database")).toString(), server.database);
    QCOMPARE(ini.value(QStringLiteral("Book/Port")).toInt(), server.port);
    QCOMPARE(ini.value(QStringLiteral("Book/SslMode")).toString(), QStringLiteral("disable"));
    // The password stays in memory.
    QFile raw(folder.file(QStringLiteral("Brennix.ini")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!server.password.isEmpty());
    QVERIFY(!raw.readAll().contains(server.password.toUtf8()));
}

void TestTestServer::localFolderAfterServerFolder()
{
    if (ServerRow())
        return; // the row's own folder is not used: one of each kind is made here
    if (!HaveTestServer())
        QSKIP("needs the test server");
    QString serverDatabase;
    {
        ProgramFolder server(ProgramFolder::Server);
        QVERIFY(server.isValid());
        QVERIFY(server.isServer());
        serverDatabase = server.book().server->database;
        QCOMPARE(DatabasesNamed(serverDatabase), QStringLiteral("1"));
    }
    // Its database is gone with it.
    QCOMPARE(DatabasesNamed(serverDatabase), QStringLiteral("0"));
    ProgramFolder local(ProgramFolder::Local);
    QVERIFY(local.isValid());
    QVERIFY(!BookChoice::ProcessBook().IsServer());
    CDatabase db;
    QVERIFY(db.Open());
    QVERIFY(!db.IsServer());
    QCOMPARE(local.value(QStringLiteral("select count(*) from USER_SET")), QStringLiteral("4"));
}

void TestTestServer::eachDatabaseFreshAndDroppedInUse()
{
    if (!ServerRow())
        return;
    QString firstName;
    PgConn left; // still open when its database is dropped
    {
        TestServerDatabase first;
        QVERIFY2(first.ok(), qPrintable(first.error()));
        TestServerDatabase second;
        QVERIFY2(second.ok(), qPrintable(second.error()));
        QVERIFY(first.name() != second.name());
        firstName = first.name();

        // A fresh database holds no tables, and its login works.
        left = ConnectTo(first.book());
        QCOMPARE(PQstatus(left.get()), CONNECTION_OK);
        QCOMPARE(ValueOn(left.get(), "select current_database()"), first.name());
        QCOMPARE(ValueOn(left.get(), "select count(*) from pg_tables where schemaname = 'public'"),
                 QStringLiteral("0"));
    }
    QCOMPARE(DatabasesNamed(firstName), QStringLiteral("0"));
    QVERIFY(ValueOn(left.get(), "select 1").startsWith(QStringLiteral("error: ")));

    // A wrong password is refused: the cluster checks logins.
    ServerBook wrong = TestServerBook(QStringLiteral("postgres"));
    wrong.password = QStringLiteral("not the password");
    const PgConn refused = ConnectTo(wrong);
    QVERIFY(PQstatus(refused.get()) != CONNECTION_OK);
}

QTEST_GUILESS_MAIN(TestTestServer)
#include "tst_testserver.moc"
