/*
 * Connects to the test server named by the BRENNIX_TEST_PG_ variables, runs single statements on
 * its maintenance database, and makes and drops throwaway databases. Each RunOnTestServer call
 * opens its own libpq connection and closes it on return, so no connection is held between
 * statements. AddBookRows records in a file-level flag that the test case has book rows. ServerRow
 * reads the global "server" column only when that flag is set and the current function is one that
 * has global data.
 */
#include "TestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <libpq-fe.h>
#include <memory>

namespace {
QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Deleter that makes PgConn call PQfinish on every return path.
struct PgConnClose {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnClose>;

// A connection to the server's maintenance database, or null with error set.
PgConn ConnectMaintenance(QString* error)
{
    if (!HaveTestServer()) {
        if (error)
            *error = QStringLiteral("no test server (BRENNIX_TEST_PG_HOST is not set)");
        return nullptr;
    }
    const ServerBook b = TestServerBook(QStringLiteral("postgres"));
    const QByteArray host = b.host.toUtf8(), port = QByteArray::number(b.port), user = b.user.toUtf8(),
                     password = b.password.toUtf8(), ssl = b.sslMode.toUtf8();
    // Both arrays end in null, as PQconnectdbParams requires. The final 0 keeps dbname a plain
    // name rather than a connection string.
    const char* keys[] = {"host",     "port",    "dbname",          "user",
                          "password", "sslmode", "connect_timeout", "application_name",
                          nullptr};
    // A null value leaves the key out, so with an empty password none is sent and libpq may look
    // for one elsewhere, such as its password file.
    const char* values[] = {host.constData(),
                            port.constData(),
                            "postgres",
                            user.constData(),
                            password.isEmpty() ? nullptr : password.constData(),
                            ssl.constData(),
                            "10",
                            "brennix_tests",
                            nullptr};
    PgConn c(PQconnectdbParams(keys, values, 0));
    // A null connection comes only from a failed allocation; otherwise PQstatus tells whether the
    // login worked.
    if (!c || PQstatus(c.get()) != CONNECTION_OK) {
        if (error)
            *error = c ? QString::fromUtf8(PQerrorMessage(c.get())).trimmed() : QStringLiteral("out of memory");
        return nullptr;
    }
    return c;
}

// A database name no other process or use takes: pid, a counter, and chance.
QString FreshName()
{
    // Shared by all calls in the process, so each call gets its own number. E.g. pid 4242, third
    // call, draw 0x1a gives brennix_t4242_2_0000001a (hex, padded to 8).
    static QAtomicInt counter;
    return QStringLiteral("brennix_t%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Set by AddBookRows; until then ServerRow answers false without reading QTest's global data.
bool s_bookRows = false;
} // namespace

bool HaveTestServer()
{
    return !Env("BRENNIX_TEST_PG_HOST").isEmpty();
}

ServerBook TestServerBook(const QString& database)
{
    ServerBook b;
    b.host = Env("BRENNIX_TEST_PG_HOST");
    bool numbered = false;
    const int port = Env("BRENNIX_TEST_PG_PORT").toInt(&numbered);
    // A missing or non-numeric port falls back to 5432, PostgreSQL's default.
    b.port = numbered ? port : 5432;
    b.database = database;
    b.user = Env("BRENNIX_TEST_PG_USER");
    b.password = Env("BRENNIX_TEST_PG_PASSWORD");
    b.sslMode = QStringLiteral("disable");
    return b;
}

bool RunOnTestServer(const QByteArray& sql, QString* error)
{
    const PgConn c = ConnectMaintenance(error);
    if (!c)
        return false;
    // The result is cleared on every path. A null result from PQexec makes PQresultStatus report a
    // fatal error, so it counts as a failure.
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.constData()), PQclear);
    // Commands and statements that return rows both count as success.
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(c.get())).trimmed();
        return false;
    }
    return true;
}

TestServerDatabase::TestServerDatabase()
    : m_name(FreshName())
{
    // The name is made of letters, digits and underscores only; quoted all the same.
    m_created = RunOnTestServer("create database \"" + m_name.toLatin1() + '"', &m_error);
}

TestServerDatabase::~TestServerDatabase()
{
    if (!m_created)
        return;
    QString error;
    // "if exists" lets the drop pass even when the database is already gone.
    if (!RunOnTestServer("drop database if exists \"" + m_name.toLatin1() + "\" with (force)", &error))
        qWarning("test database %s not dropped: %s", qPrintable(m_name), qPrintable(error));
}

void AddBookRows()
{
    s_bookRows = true;
    QTest::addColumn<bool>("server");
    QTest::newRow("local") << false;
    QTest::newRow("server") << true;
}

bool ServerRow()
{
    if (!s_bookRows)
        return false;
    // The global data is there for the test functions, init() and cleanup().
    const QByteArray function(QTest::currentTestFunction());
    // E.g. a ProgramFolder made in initTestCase gets false here and therefore a local book.
    if (function == "initTestCase" || function == "initTestCase_data" || function == "cleanupTestCase")
        return false;
    QFETCH_GLOBAL(bool, server);
    return server;
}
