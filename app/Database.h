#pragma once
// Thin data layer over Qt Sql: a connection opened by data-source name, single
// statements with bound parameters, forward-only rows read by position as text.
// A failing statement throws DbError carrying the database's own text; the
// window handler that ran it is abandoned and the text is shown to the user.
// Lists of many rows read through SqliteReader (app/SqliteReader.h), straight
// on the connection's SQLite handle.
#include "app/BookLocation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <stdexcept>

struct sqlite3;
class PgConnection;

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString& text() const { return m_text; }
private:
    QString m_text;
};

// The message shown when a connection cannot be opened.
inline QString CannotOpenDatabaseText()
{
    return QStringLiteral("不能打开数据库");
}

class CDatabase {
public:
    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the data source (default g_dsnName): the database file that this
    // process registered at its start, whatever the shared entry says now.
    // False when this process registered no such source or its file is missing
    // or unreadable; the caller then shows CannotOpenDatabaseText(). A missing
    // file is never created.
    bool Open(const QString& dsn = QString());
    // Opens a database file directly (tools, tests, maintenance).
    bool OpenFile(const QString& path);
    // Opens a book: a local file (as OpenFile) or a server book, set up on
    // first open when its database is empty. False when it cannot be opened;
    // OpenFailure() then says why in Chinese (server books).
    bool OpenBook(const BookLocation& where);
    QString OpenFailure() const { return m_openFailure; }
    // True on a server book.
    bool IsServer() const { return m_server != nullptr; }
    // Where this connection's book is, for a second connection to it.
    BookLocation Location() const;
    // The server connection behind a server book; null on a local book.
    PgConnection* Server() const { return m_server.get(); }

    // The book's own make-up, on either kind of book (names as in res/schema.sql).
    bool HasTable(const QString& table);
    bool HasIndex(const QString& index);
    QStringList TableColumns(const QString& table);
    bool IsOpen() const;
    // True when nothing can be written: the file (or its folder) is read-only.
    // Reading works; every writing statement fails with the read-only message.
    bool IsReadOnly() const;
    void Close();

    // Runs one INSERT, UPDATE or DELETE; params bind to '?' in order. Throws DbError.
    void ExecuteSQL(const QString& sql, const QVariantList& params = {});
    // Number of rows the last ExecuteSQL changed.
    int RowsAffected() const { return m_rowsAffected; }

    QSqlDatabase& db() { return m_db; }
    QString FilePath() const { return m_db.databaseName(); }
    // The SQLite handle behind the connection, for SqliteReader and SqliteBatch.
    sqlite3* SqliteHandle() const;

private:
    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<PgConnection> m_server;
    QString m_openFailure;
    int m_rowsAffected = 0;
};

class CRecordset {
public:
    explicit CRecordset(CDatabase& db);
    ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;
    // Runs a SELECT forward-only; params bind to '?' in order. Throws DbError.
    void Open(const QString& sql, const QVariantList& params = {});
    bool IsOpen() const { return m_open; }
    bool IsEOF() const { return m_eof; }
    void MoveNext();
    // Field by position as text; NULL gives an empty text.
    QString GetFieldValue(int pos) const;
    int GetFieldCount() const;
    void Close();

private:
    CDatabase& m_database;
    QSqlQuery m_query;
    // A server book's rows, read from the whole result.
    // A server book's rows, read from the whole result (owned; cleared by Close).
    struct pg_result* m_result = nullptr;
    int m_row = 0;
    bool m_open = false;
    bool m_eof = true;
};

// Double every single quote, for the few statements composed as text.
QString SqlQuote(const QString& text);

// The bound value for "column like ? escape '\'" that matches every value
// containing text literally: %, _ and the escape character \ are escaped.
QString LikeContainsPattern(const QString& text);
// The bound value for "column like ? escape '\'" that matches every value
// beginning with text literally.
QString LikePrefixPattern(const QString& text);
