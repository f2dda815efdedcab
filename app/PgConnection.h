#pragma once
// One connection to a server book, straight on libpq. Statements come in
// SQLite's flavour and are translated (app/SqlDialect.h) and prepared once per
// connection; parameters travel as text, in the types the server expects for
// them (an empty text where a number or date is expected is sent as NULL).
// Failures throw DbError: a lost server gives ServerLostText() and the next
// statement outside a transaction reconnects by itself.
#include "app/BookLocation.h"
#include "app/Database.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <libpq-fe.h>
#include <memory>

// "无法连接数据库服务器，请检查网络和服务器后重试。"
QString ServerLostText();

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

class PgConnection {
public:
    // Why a connection could not be made, for the data-source page's test.
    enum class Failure {
        None,
        Unreachable,     // nothing answers at host and port
        PasswordRefused, // the server refused the password (or the user)
        PasswordMissing, // the server asked for a password and none was given
        DatabaseMissing, // the login works but there is no such database
        Other,
    };

    explicit PgConnection(ServerBook book);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects (TCP keepalives on, so a vanished server is noticed within
    // about 30 s). False with why and the server's text on failure.
    bool Connect(Failure* why = nullptr, QString* text = nullptr);
    bool IsOpen() const;
    void Close();
    PGconn* handle() const { return m_conn; }
    const ServerBook& book() const { return m_book; }

    // Runs a statement in SQLite's flavour. Throws DbError.
    PgResult Run(const QString& sql, const QVariantList& params = {});
    // Opens a cursor named cursor for a SELECT in SQLite's flavour, inside
    // the open transaction: rows then come with "fetch n from cursor".
    void DeclareCursor(const QByteArray& cursor, const QString& sql, const QVariantList& params);
    // Runs a statement already in PostgreSQL's flavour, without parameters.
    // Throws DbError.
    PgResult RunNative(const QByteArray& sql);
    // Ends the open transaction with COMMIT. A transaction in which a
    // statement failed ends in a rollback on the server, whose COMMIT still
    // answers success: that, and a transaction lost with its connection,
    // throw DbError, as nothing of it was stored.
    void Commit();
    // Ends the transaction open on this connection, if any, keeping nothing
    // of it (rollback); after a connection lost inside a transaction, lets
    // statements run again (on a new connection). Never throws.
    void EndTransaction();
    // Rows changed by the last Run.
    int RowsAffected() const { return m_rowsAffected; }
    // True inside BEGIN ... COMMIT on this connection.
    bool InTransaction() const;

    // The Chinese text for a failed result or a lost connection.
    QString ErrorText(const PGresult* result) const;

private:
    struct Prepared {
        QByteArray name;
        QVector<Oid> types;
    };
    const Prepared& Prepare(const QString& sql);
    // The parameter texts of params for p's types (null for NULL).
    QList<QByteArray> ParamTexts(const Prepared& p, const QVariantList& params, QList<const char*>& values) const;
    PgResult Checked(PGresult* r);
    void EnsureConnected();
    // What every connection of this program sets after connecting.
    void SessionSettings();

    ServerBook m_book;
    PGconn* m_conn = nullptr;
    QHash<QString, Prepared> m_prepared;
    int m_rowsAffected = 0;
    // The statement running was inside a transaction; the connection was lost
    // inside one: until its owner ends it, no statement may run on a new
    // connection as if the transaction's earlier statements had been stored.
    bool m_statementInTransaction = false;
    bool m_lostTransaction = false;
};

// The server's text of a value read as SQLite's numeric affinity would give it:
// "12.50" -> "12.5", "3.00" -> "3". isInteger tells which it became.
QByteArray NumericAsSqlite(const char* s, int n, bool* isInteger);

// Checks a server book for the data-source page: connects, and tells whether
// the database is a Brennix book (or empty, to be set up), of another program,
// or of a newer version. The text is Chinese, ready to show.
struct ServerCheck {
    enum Result {
        Ok,
        EmptyDatabase,
        Unreachable,
        PasswordRefused,
        PasswordMissing,
        DatabaseMissing,
        NotABook,
        NewerBook,
        Other
    };
    Result result = Other;
    QString text;
};
ServerCheck CheckServerBook(const ServerBook& book);
// What a failed Connect() of book is told as (why and the server's text from it).
ServerCheck ConnectFailure(const ServerBook& book, PgConnection::Failure why, const QString& text);
