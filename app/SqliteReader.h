#pragma once
// The data layer for big reads and bulk writes, straight on the connection
// behind a CDatabase (SQLite's C API, or libpq on a server book):
//   SqliteReader  one SELECT read forward-only, each field in its stored type,
//                 texts as the database's own UTF-8 bytes without a copy;
//   SqliteBatch   one INSERT or UPDATE run for many rows in one transaction;
//   SqliteConnection  a read-only connection of its own to the same file, for
//                 long reads on a worker thread.
// Parameters bind to '?' in order: whole numbers and booleans as integers,
// doubles as reals, a null QVariant as NULL, anything else as its text. A
// failing statement throws DbError with the database's own text, like CDatabase.
//
// The row accessors are inline so that a loop over millions of fields costs
// what the SQLite calls cost and no more.
#include "app/Database.h"

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <memory>
#include <sqlite3.h>

class SqliteConnection;
class PgConnection;
class PgRows;

class SqliteReader {
public:
    // The storage class of a field in the current row.
    enum Type {
        Integer = SQLITE_INTEGER,
        Float = SQLITE_FLOAT,
        Text = SQLITE_TEXT,
        Blob = SQLITE_BLOB,
        Null = SQLITE_NULL,
    };

    // Prepares sql on db's connection and binds params. Throws DbError (a
    // closed connection gives CannotOpenDatabaseText()).
    SqliteReader(CDatabase& db, const QString& sql, const QVariantList& params = {});
    SqliteReader(SqliteConnection& connection, const QString& sql, const QVariantList& params = {});
    ~SqliteReader();
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    // Moves to the next row; false after the last one. Throws DbError.
    bool Next()
    {
        if (m_pg)
            return ServerNext();
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail();
        return false;
    }

    int ColumnCount() const { return m_pg ? ServerColumnCount() : sqlite3_column_count(m_st); }
    // True when the column is a table column declared with text affinity
    // (TEXT, CHAR, CLOB): its fields are only ever Text, Blob or Null, so they
    // can be read as Utf8() without asking their type first.
    bool HasTextAffinity(int column) const;

    // The current row's fields. Asking for a field in a type other than its
    // own converts it, after which its ColumnType() is undefined: ask the type
    // first.
    Type ColumnType(int column) const
    {
        return m_pg ? ServerType(column) : static_cast<Type>(sqlite3_column_type(m_st, column));
    }
    qint64 Int64(int column) const { return m_pg ? ServerInt64(column) : sqlite3_column_int64(m_st, column); }
    double Double(int column) const { return m_pg ? ServerDouble(column) : sqlite3_column_double(m_st, column); }
    // The field as the database's text in UTF-8 (a number in SQLite's own
    // writing); NULL gives an empty view with a null data pointer. Valid until
    // the next Next() or conversion of the same field.
    QByteArrayView Utf8(int column) const
    {
        if (m_pg)
            return ServerUtf8(column);
        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return s ? QByteArrayView(s, sqlite3_column_bytes(m_st, column)) : QByteArrayView();
    }
    // The field as text; NULL gives a null QString.
    QString String(int column) const;

private:
    [[noreturn]] void Fail() const;
    // A server book's rows (app/PgRows): numbers read as SQLite's numeric
    // affinity gives them, so the readers need not know the kind of book.
    bool ServerNext();
    int ServerColumnCount() const;
    Type ServerType(int column) const;
    qint64 ServerInt64(int column) const;
    double ServerDouble(int column) const;
    QByteArrayView ServerUtf8(int column) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
    PgRows* m_pg = nullptr;
};

// A read-only connection to the file behind a CDatabase, opened beside it.
// It belongs to one thread at a time: opened and prepared on one, it may be
// handed to a worker thread that then alone uses it (Interrupt() excepted).
// On a server book its reader asks for the next batch of rows on a thread of
// its own while the current one is read: one reader at a time on it, and no
// other statement until that reader is gone.
class SqliteConnection {
public:
    // Opens the file of db read-only; a writer holding the file makes it
    // wait up to busyTimeoutMs. Throws DbError (CannotOpenDatabaseText()).
    explicit SqliteConnection(CDatabase& db, int busyTimeoutMs = 5000);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Starts a read transaction and takes its snapshot at once: every
    // statement on this connection then sees the database as it is now until
    // EndRead(). In write-ahead-log mode other connections go on committing
    // meanwhile; in rollback mode the shared lock keeps their commits out.
    // Throws DbError.
    void BeginRead();
    void EndRead();
    // Makes the statement running on this connection, on whatever thread,
    // stop soon with an error. Safe to call from any thread.
    void Interrupt();

    sqlite3* handle() const { return m_db; }
    // The server connection of a server book's reader; null for a local book.
    PgConnection* server() const { return m_pg.get(); }
    bool IsReading() const { return m_reading; }

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<PgConnection> m_pg;
    struct pg_cancel* m_cancel = nullptr;
    bool m_reading = false;
};

class SqliteBatch {
public:
    // Opens a transaction on db's connection and prepares sql. Throws DbError.
    SqliteBatch(CDatabase& db, const QString& sql);
    // Rolls back unless Commit() was called.
    ~SqliteBatch();
    SqliteBatch(const SqliteBatch&) = delete;
    SqliteBatch& operator=(const SqliteBatch&) = delete;

    // Runs the statement once with params. Throws DbError.
    void Run(const QVariantList& params);
    // Ends the transaction, keeping every row run. Throws DbError.
    void Commit();

private:
    [[noreturn]] void Fail() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
    PgConnection* m_server = nullptr;
    QString m_sql;
    bool m_open = false;
};

// UTF-8 to UTF-16: writes the text of n bytes at s to out, which has room
// for n units (UTF-16 never needs more units than UTF-8 has bytes), and
// returns the number of units written. A malformed sequence is replaced as
// QString::fromUtf8 replaces it.
qsizetype Utf8ToUtf16(const char* s, qsizetype n, char16_t* out);
