#pragma once
// A write transaction on one connection. It takes the database's write lock at
// once (BEGIN IMMEDIATE), so that two programs saving on one database take
// turns instead of both reading the same state and then colliding. Unless
// committed, it is rolled back when it goes out of scope, so a failure between
// two statements never leaves half of the work stored.
#include "app/Database.h"

class PgConnection;

class CTransaction {
public:
    explicit CTransaction(CDatabase& db); // throws DbError
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    void Commit(); // throws DbError; the transaction is then rolled back

private:
    CDatabase& m_db;
    bool m_open = false;
};

// Holds the database's write lock for a moment without writing anything, so
// that no other connection can commit meanwhile (two snapshots taken under it
// see the same state). Taken only when the connection is outside a transaction
// and the lock can be had; Held() says whether it was. Released by Release() or
// when it goes out of scope; never throws.
class CWriteLockHold {
public:
    explicit CWriteLockHold(CDatabase& db);
    ~CWriteLockHold();
    CWriteLockHold(const CWriteLockHold&) = delete;
    CWriteLockHold& operator=(const CWriteLockHold&) = delete;

    bool Held() const { return m_handle != nullptr || m_server != nullptr; }
    void Release();

private:
    sqlite3* m_handle = nullptr;
    PgConnection* m_server = nullptr;
};
