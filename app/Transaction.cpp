#include "app/Transaction.h"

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
