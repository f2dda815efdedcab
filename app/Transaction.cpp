#include "app/Transaction.h"

#include "app/PgConnection.h"
#include "app/ServerSchema.h"

#include <sqlite3.h>

namespace {
// On a server book, writers take turns as BEGIN IMMEDIATE makes them take
// turns on a local one: every write transaction first takes one advisory lock,
// held until its end. Readers never wait for it.
const QByteArray kBeginWrite =
    QByteArrayLiteral("begin; select pg_advisory_xact_lock(") + QByteArray::number(ServerSchema::kWriteLockKey) + ')';
} // namespace

CTransaction::CTransaction(CDatabase& db)
    : m_db(db)
{
    if (PgConnection* server = m_db.Server())
        server->RunNative(kBeginWrite);
    else
        m_db.ExecuteSQL(QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

CTransaction::~CTransaction()
{
    if (!m_open)
        return;
    try {
        if (PgConnection* server = m_db.Server()) {
            if (server->IsOpen())
                server->RunNative("rollback");
        } else {
            m_db.ExecuteSQL(QStringLiteral("ROLLBACK"));
        }
    } catch (const DbError&) {
        // SQLite has already rolled back after some errors, and a lost server
        // connection has rolled back by itself; nothing is left to undo.
    }
}

void CTransaction::Commit()
{
    if (PgConnection* server = m_db.Server()) {
        // The server's transaction ends with any COMMIT, also a refused one.
        m_open = false;
        server->Commit();
        return;
    }
    m_db.ExecuteSQL(QStringLiteral("COMMIT"));
    m_open = false;
}

CWriteLockHold::CWriteLockHold(CDatabase& db)
{
    if (PgConnection* server = db.Server()) {
        if (!server->InTransaction()) {
            try {
                server->RunNative(kBeginWrite);
                m_server = server;
            } catch (const DbError&) {
                if (server->IsOpen() && server->InTransaction())
                    PQclear(PQexec(server->handle(), "rollback"));
            }
        }
        return;
    }
    sqlite3* h = db.SqliteHandle();
    if (h && sqlite3_get_autocommit(h) && sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_handle = h;
}

CWriteLockHold::~CWriteLockHold()
{
    Release();
}

void CWriteLockHold::Release()
{
    if (m_handle)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    m_handle = nullptr;
    if (m_server && m_server->handle())
        PQclear(PQexec(m_server->handle(), "rollback"));
    m_server = nullptr;
}
