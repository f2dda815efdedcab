#pragma once
// A write transaction on one connection. It takes the database's write lock at
// once (BEGIN IMMEDIATE), so that two programs saving on one database take
// turns instead of both reading the same state and then colliding. Unless
// committed, it is rolled back when it goes out of scope, so a failure between
// two statements never leaves half of the work stored.
#include "app/Database.h"

class CTransaction {
public:
    explicit CTransaction(CDatabase& db);   // throws DbError
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    void Commit();   // throws DbError; the transaction is then rolled back

private:
    CDatabase& m_db;
    bool m_open = false;
};
