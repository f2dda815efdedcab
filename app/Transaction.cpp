#include "app/Transaction.h"

#include <sqlite3.h>

CTransaction::CTransaction(CDatabase& db)
    : m_db(db)
{
    m_db.ExecuteSQL(QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

CTransaction::~CTransaction()
{
    if (!m_open)
        return;
    try {
        m_db.ExecuteSQL(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // SQLite has already rolled back after some errors; nothing is left to undo.
    }
}

void CTransaction::Commit()
{
    m_db.ExecuteSQL(QStringLiteral("COMMIT"));
    m_open = false;
}

CWriteLockHold::CWriteLockHold(CDatabase& db)
{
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
}
