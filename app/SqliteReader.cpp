/*
 * Reads and writes a book either through an SQLite handle or through a PostgreSQL connection,
 * behind one interface. SqliteReader prepares and binds an SQLite statement, or hands the work to
 * PgRows when the database or connection has a server, and its Server* members forward to PgRows.
 * SqliteConnection opens a second read-only SQLite handle or a new server connection, and
 * BeginRead and EndRead wrap the reads in one transaction. SqliteBatch runs one statement
 * repeatedly inside a write transaction, which Commit ends and the destructor otherwise rolls
 * back. Failures surface as DbError exceptions.
 */
#include "app/SqliteReader.h"

#include "app/DbErrorText.h"
#include "app/PgConnection.h"
#include "app/ServerSchema.h"

#include <QByteArray>
#include <QThread>
#include <QVariant>
#include <cstring>

namespace {

// Throws instead of returning null, so callers can use the handle directly.
sqlite3* HandleOf(const CDatabase& db)
{
    sqlite3* h = db.SqliteHandle();
    if (!h)
        throw DbError(CannotOpenDatabaseText());
    return h;
}

// Reads the handle's latest error code and message, so it must run before another call on h
// replaces them.
[[noreturn]] void ThrowLast(sqlite3* h)
{
    throw DbError(DbErrorMessage(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))));
}

sqlite3_stmt* Prepare(sqlite3* h, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // Only the first statement in sql is compiled, because the tail pointer is discarded.
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
        // Finalizing the null statement left by a failed prepare is harmless.
        sqlite3_finalize(st);
        ThrowLast(h);
    }
    return st;
}

// Binds params to the '?' of st in order; false when SQLite refuses one.
bool Bind(sqlite3_stmt* st, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        // Integers and bools bind as 64-bit integers, so true binds as 1.
        case QMetaType::Bool: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        default:
            // For any other type, a null variant binds NULL and anything else binds its string
            // form as UTF-8, which SQLITE_TRANSIENT makes SQLite copy before t goes away.
            if (v.isNull()) {
                rc = sqlite3_bind_null(st, i + 1);
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

// The rows of a server book's SELECT: the whole result at once, or, on a
// reading connection, through a cursor in batches (a first small one, so the
// first screen comes at once, then large ones). Each further batch is asked
// for on a thread of its own as soon as the one before it is there, so that
// the server and the wire work while the reader reads: only that thread uses
// the connection until the batch is taken. Two batches are then held at once,
// so they are of 5 000 rows (about 3 MB of the server's text each).
class PgRows {
public:
    PgRows(PgConnection& conn, const QString& sql, const QVariantList& params, bool cursor)
        : m_conn(conn)
    {
        if (cursor) {
            // A process-wide counter gives each cursor a distinct name.
            static QAtomicInt s_cursors;
            m_cursor = QByteArrayLiteral("brennix_rows") + QByteArray::number(s_cursors.fetchAndAddRelaxed(1));
            m_conn.DeclareCursor(m_cursor, sql, params);
            // Nothing has been fetched yet; m_more makes the first Next ask for rows.
            m_more = true;
        } else {
            Take(m_conn.Run(sql, params));
        }
        // Take fills m_kinds from this empty result, and m_rows is then 0, so the first Next
        // fetches.
        if (!m_result) {
            // The columns are known before the first batch: ask for none.
            Take(m_conn.RunNative(QByteArrayLiteral("fetch 0 from ") + m_cursor));
        }
    }
    ~PgRows()
    {
        // A running prefetch is waited for before the members it writes are destroyed.
        if (m_fetch)
            m_fetch->wait();
        m_next.reset();
        if (m_result)
            PQclear(m_result);
        // The cursor is closed only while the connection is open and inside a transaction.
        if (!m_cursor.isEmpty() && m_conn.IsOpen() && m_conn.InTransaction())
            PQclear(PQexec(m_conn.handle(), (QByteArrayLiteral("close ") + m_cursor).constData()));
    }
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    // Moves within the held batch, and at its end takes the next one. A batch shorter than asked
    // for means the cursor is exhausted: receiving 256 of 256 continues and starts the 5000-row
    // fetch in the background, while receiving 40 stops. Take resets m_row to -1, so setting it to
    // 0 here makes the new batch's first row current.
    bool Next()
    {
        if (++m_row < m_rows)
            return true;
        if (!m_more)
            return false;
        Take(Fetched());
        m_more = m_rows == m_asked;
        m_row = 0;
        if (m_more)
            Prefetch();
        return m_rows > 0;
    }
    int Columns() const { return m_columns; }

    SqliteReader::Type TypeOf(int c) const
    {
        if (PQgetisnull(m_result, m_row, c))
            return SqliteReader::Null;
        switch (m_kinds[c]) {
        case KindInteger: return SqliteReader::Integer;
        case KindFloat: return SqliteReader::Float;
        // Numeric columns report Integer or Float per row, according to whether the normalised
        // value has a fractional part.
        case KindNumeric: return Normalised(c).integer ? SqliteReader::Integer : SqliteReader::Float;
        default: return SqliteReader::Text;
        }
    }
    // The view points into the current result and is valid until the next batch is taken. A null
    // field gives a null view, and bool fields come out as 1 or 0.
    QByteArrayView Utf8(int c) const
    {
        if (PQgetisnull(m_result, m_row, c))
            return QByteArrayView();
        if (m_kinds[c] == KindNumeric)
            return Normalised(c).view;
        if (m_kinds[c] == KindBool)
            return PQgetvalue(m_result, m_row, c)[0] == 't' ? QByteArrayView("1") : QByteArrayView("0");
        return QByteArrayView(PQgetvalue(m_result, m_row, c), PQgetlength(m_result, m_row, c));
    }
    qint64 Int64(int c) const
    {
        const QByteArrayView t = Utf8(c);
        if (t.isNull())
            return 0;
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        // Text that is not an integer, such as 2.5, goes through Double and is truncated toward
        // zero, giving 2.
        return ok ? v : qint64(Double(c));
    }
    double Double(int c) const
    {
        const QByteArrayView t = Utf8(c);
        return t.isNull() ? 0.0 : t.toDouble();
    }
    bool IsText(int c) const { return m_kinds[c] == KindText; }

private:
    enum Kind : char { KindText, KindInteger, KindFloat, KindNumeric, KindBool };

    QByteArray NextFetch()
    {
        // The first batch is 256 rows and every later one 5000. m_asked is kept for Next's test of
        // the cursor's end.
        m_asked = m_batches++ == 0 ? 256 : 5000;
        return QByteArrayLiteral("fetch ") + QByteArray::number(m_asked) + QByteArrayLiteral(" from ") + m_cursor;
    }
    // Starts asking for the next batch.
    void Prefetch()
    {
        const QByteArray sql = NextFetch();
        // The thread writes only m_next or the error fields, and Fetched reads them only after
        // wait returns.
        m_fetch.reset(QThread::create([this, sql] {
            try {
                m_next = m_conn.RunNative(sql);
            } catch (const DbError& e) {
                m_fetchError = e.text();
                m_fetchFailed = true;
            }
        }));
        m_fetch->start();
    }
    // The next batch: the one asked for, or asked for now.
    PgResult Fetched()
    {
        // Without a prefetch in flight, as for the first batch, the fetch runs on this thread.
        if (!m_fetch)
            return m_conn.RunNative(NextFetch());
        m_fetch->wait();
        m_fetch.reset();
        // A failed prefetch stops further fetching, and its text is thrown here on the reader's
        // thread.
        if (m_fetchFailed) {
            m_fetchFailed = false;
            m_more = false;
            throw DbError(m_fetchError);
        }
        return std::move(m_next);
    }
    // A per-column cache of one normalised numeric field; row and generation identify which field
    // it holds.
    struct Scratch {
        int row = -1;
        int generation = -1;
        bool integer = false;
        QByteArrayView view;
        QByteArray text;
    };

    // Frees the previous batch and takes ownership of r's result. m_generation tells row 0 of one
    // batch from row 0 of the next for the scratch cache. Column kinds are computed once, from the
    // first result.
    void Take(PgResult r)
    {
        if (m_result)
            PQclear(m_result);
        m_result = r.release();
        m_rows = PQntuples(m_result);
        m_row = -1;
        ++m_generation;
        if (m_kinds.empty()) {
            m_columns = PQnfields(m_result);
            m_kinds.resize(size_t(m_columns));
            m_scratch.resize(size_t(m_columns));
            for (int c = 0; c < m_columns; ++c) {
                switch (PQftype(m_result, c)) {
                case 20:
                case 21:
                case 23:
                case 26: m_kinds[size_t(c)] = KindInteger; break;
                case 700:
                case 701: m_kinds[size_t(c)] = KindFloat; break;
                case 1700: m_kinds[size_t(c)] = KindNumeric; break;
                case 16: m_kinds[size_t(c)] = KindBool; break;
                // Any type code not listed is treated as text.
                default: m_kinds[size_t(c)] = KindText; break;
                }
            }
        }
    }
    // The field of a numeric column as SQLite's numeric affinity writes it:
    // mostly the server's text without its trailing zeros (a view of it),
    // otherwise made in the column's scratch.
    const Scratch& Normalised(int c) const
    {
        Scratch& s = m_scratch[size_t(c)];
        // Recomputed only when the row or the batch has changed since the last call for this
        // column.
        if (s.row != m_row || s.generation != m_generation) {
            const char* t = PQgetvalue(m_result, m_row, c);
            const int n = PQgetlength(m_result, m_row, c);
            const int kept = NumericPrefix(t, n, &s.integer);
            if (kept >= 0) {
                // When trimming is enough, the view points into the result and nothing is copied.
                s.view = QByteArrayView(t, kept);
            } else {
                s.text = NumericAsSqlite(t, n, &s.integer);
                s.view = s.text;
            }
            s.row = m_row;
            s.generation = m_generation;
        }
        return s;
    }
    // The length of the start of s that NumericAsSqlite keeps, or -1 when it
    // writes something else ("-0.00" as "0", whole parts past 18 digits).
    static int NumericPrefix(const char* s, int n, bool* integer)
    {
        // Traced: "12.500" keeps 4 ("12.5", not integer), "7.000" keeps 1 ("7", integer), "-0.00"
        // returns -1 as a zero, and a 19-digit whole number returns -1.
        const void* found = std::memchr(s, '.', size_t(n));
        if (!found) {
            *integer = true;
            return n > 18 ? -1 : n;
        }
        const int dot = int(static_cast<const char*>(found) - s);
        int end = n;
        while (end > dot + 1 && s[end - 1] == '0')
            --end;
        if (end > dot + 1) {
            *integer = false;
            return end;
        }
        *integer = true;
        // Whole parts that are empty, a lone minus, or minus zero all count as zero.
        const bool zero = dot == 0 || (dot == 1 && s[0] == '-') || (dot == 2 && s[0] == '-' && s[1] == '0');
        return zero || dot > 18 ? -1 : dot;
    }

    PgConnection& m_conn;
    QByteArray m_cursor;
    PGresult* m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
    int m_columns = 0;
    int m_batches = 0;
    int m_generation = 0;
    int m_asked = 0;
    bool m_more = false;
    // Set only while a prefetch is in flight; Fetched resets it after waiting.
    std::unique_ptr<QThread> m_fetch;
    PgResult m_next;
    QString m_fetchError;
    bool m_fetchFailed = false;
    std::vector<Kind> m_kinds;
    mutable std::vector<Scratch> m_scratch;
};

// These forward to PgRows; m_pg is set only by a constructor that found a server.
bool SqliteReader::ServerNext()
{
    return m_pg->Next();
}
int SqliteReader::ServerColumnCount() const
{
    return m_pg->Columns();
}
SqliteReader::Type SqliteReader::ServerType(int column) const
{
    return m_pg->TypeOf(column);
}
qint64 SqliteReader::ServerInt64(int column) const
{
    return m_pg->Int64(column);
}
double SqliteReader::ServerDouble(int column) const
{
    return m_pg->Double(column);
}
QByteArrayView SqliteReader::ServerUtf8(int column) const
{
    return m_pg->Utf8(column);
}

namespace {
// Server books have no SQLite handle, so m_db stays null for them.
sqlite3* HandleOfLocal(const CDatabase& db)
{
    return db.IsServer() ? nullptr : HandleOf(db);
}
} // namespace

SqliteReader::SqliteReader(CDatabase& db, const QString& sql, const QVariantList& params)
    : m_db(HandleOfLocal(db))
{
    if (!db.IsOpen())
        throw DbError(CannotOpenDatabaseText());
    if (PgConnection* server = db.Server()) {
        // Without a reading connection, the server's rows come in one result, with no cursor.
        m_pg = new PgRows(*server, sql, params, false);
        return;
    }
    m_st = Prepare(m_db, sql);
    // The error text is read before finalize runs.
    if (!Bind(m_st, params)) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_st);
        throw DbError(text);
    }
}

SqliteReader::SqliteReader(SqliteConnection& connection, const QString& sql, const QVariantList& params)
    : m_db(connection.handle())
{
    if (PgConnection* server = connection.server()) {
        // Inside a reading connection's transaction, the server's rows are read through a cursor
        // in batches.
        m_pg = new PgRows(*server, sql, params, connection.IsReading());
        return;
    }
    m_st = Prepare(m_db, sql);
    if (!Bind(m_st, params)) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_st);
        throw DbError(text);
    }
}

SqliteReader::~SqliteReader()
{
    // Deleting m_pg first waits for any prefetch; finalizing the null m_st of a server reader does
    // nothing.
    delete m_pg;
    sqlite3_finalize(m_st);
}

void SqliteReader::Fail() const
{
    ThrowLast(m_db);
}

bool SqliteReader::HasTextAffinity(int column) const
{
    if (m_pg)
        return m_pg->IsText(column);
    // SQLite's affinity rules: INT first, then CHAR, CLOB or TEXT.
    const char* declared = sqlite3_column_decltype(m_st, column);
    // Expressions have no declared type and so count as not text.
    if (!declared)
        return false;
    const QByteArray t = QByteArray(declared).toUpper();
    // INT is tested first, so a declared POINT has no text affinity.
    if (t.contains("INT"))
        return false;
    return t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT");
}

QString SqliteReader::String(int column) const
{
    const QByteArrayView t = Utf8(column);
    // A null field gives a null QString, told apart from an empty text by the view's data pointer.
    return t.data() ? QString::fromUtf8(t) : QString();
}

SqliteConnection::SqliteConnection(CDatabase& db, int busyTimeoutMs)
{
    // Server books get a connection of their own and a cancel object for Interrupt, and the busy
    // timeout becomes the server's lock timeout in milliseconds.
    if (db.IsServer()) {
        m_pg = std::make_unique<PgConnection>(*db.Location().server);
        if (!m_pg->Connect())
            throw DbError(ServerLostText());
        m_cancel = PQgetCancel(m_pg->handle());
        if (busyTimeoutMs > 0)
            m_pg->RunNative("set lock_timeout = " + QByteArray::number(busyTimeoutMs));
        return;
    }
    const char* file = sqlite3_db_filename(HandleOf(db), "main");
    if (!file || !*file)
        throw DbError(CannotOpenDatabaseText());
    // Reopens the file of db's main database read-only and without SQLite's internal mutex, so
    // this handle must be used by one thread at a time.
    if (sqlite3_open_v2(file, &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // The open may leave a handle even when it fails, and that handle must be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(CannotOpenDatabaseText());
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    // Ends any open read first; the cancel object is freed before the connection it belongs to.
    EndRead();
    if (m_cancel)
        PQfreeCancel(m_cancel);
    m_pg.reset();
    if (m_db)
        sqlite3_close_v2(m_db);
}

void SqliteConnection::BeginRead()
{
    // Calling it again while a read is open does nothing.
    if (m_reading)
        return;
    if (m_pg) {
        // The snapshot is taken by the first statement after BEGIN.
        m_pg->RunNative("begin isolation level repeatable read read only; select 1");
        m_reading = true;
        return;
    }
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowLast(m_db);
    m_reading = true;
    // Any read takes the shared lock, which the open transaction then keeps.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The error text is captured before EndRead's ROLLBACK can replace it.
        const QString text = DbErrorMessage(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        EndRead();
        throw DbError(text);
    }
}

void SqliteConnection::EndRead()
{
    if (!m_reading)
        return;
    // Cleared first, so an end that fails is not repeated by the destructor.
    m_reading = false;
    if (m_pg) {
        m_pg->EndTransaction();
        return;
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Interrupt()
{
    // Server reads are cancelled through the cancel object; the reason buffer is filled but never
    // read.
    if (m_cancel) {
        char why[256];
        PQcancel(m_cancel, why, int(sizeof why));
        return;
    }
    sqlite3_interrupt(m_db);
}

SqliteBatch::SqliteBatch(CDatabase& db, const QString& sql)
    : m_db(HandleOfLocal(db))
{
    if (!db.IsOpen())
        throw DbError(CannotOpenDatabaseText());
    if (PgConnection* server = db.Server()) {
        // The transaction-scoped advisory lock makes writers using the same key wait for each
        // other until commit or rollback. The SQL is kept and sent on each Run.
        server->RunNative(QByteArrayLiteral("begin; select pg_advisory_xact_lock(") +
                          QByteArray::number(ServerSchema::kWriteLockKey) + ')');
        m_server = server;
        m_sql = sql;
        m_open = true;
        return;
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once rather than at the first write.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowLast(m_db);
    m_open = true;
    try {
        m_st = Prepare(m_db, sql);
    } catch (...) {
        // A failed prepare rolls back, so the write lock is not kept.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        throw;
    }
}

SqliteBatch::~SqliteBatch()
{
    // Without Commit, the transaction is ended or rolled back here.
    if (m_server) {
        if (m_open)
            m_server->EndTransaction();
        return;
    }
    sqlite3_finalize(m_st);
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteBatch::Fail() const
{
    ThrowLast(m_db);
}

void SqliteBatch::Run(const QVariantList& params)
{
    if (m_server) {
        m_server->Run(m_sql, params);
        return;
    }
    // Each call resets the statement and clears its bindings, so a parameter left unbound in a
    // call is NULL rather than its previous value.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
    if (!Bind(m_st, params))
        Fail();
    const int rc = sqlite3_step(m_st);
    // Only one step is taken, and SQLITE_ROW counts as success.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        Fail();
}

void SqliteBatch::Commit()
{
    if (m_server) {
        // Cleared before the server commit, so a commit that throws leaves the destructor nothing
        // to end. On SQLite it is cleared only after COMMIT succeeds, so a failed commit is rolled
        // back by the destructor.
        m_open = false;
        m_server->Commit();
        return;
    }
    sqlite3_finalize(m_st);
    m_st = nullptr;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail();
    m_open = false;
}

// Decodes one- to three-byte UTF-8 directly into out, which needs room for n code units, and
// returns the number of units written. At the first sequence it does not handle itself, Qt's
// decoder takes the rest.
qsizetype Utf8ToUtf16(const char* s, qsizetype n, char16_t* out)
{
    char16_t* const begin = out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char* const end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            // Eight ASCII bytes at a time where there are that many.
            quint64 block = 0;
            // The mask tests the high bit of all eight bytes, and memcpy avoids an unaligned read.
            if (end - p >= 8 && (std::memcpy(&block, p, 8), (block & 0x8080808080808080ULL) == 0)) {
                for (int i = 0; i < 8; ++i)
                    out[i] = char16_t(p[i]);
                p += 8;
                out += 8;
            } else {
                *out++ = char16_t(c);
                ++p;
            }
        } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const unsigned u = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            // Overlong forms and surrogate values stop the direct path and are left to Qt.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                break;
            *out++ = char16_t(u);
            p += 3;
        } else if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80 && c >= 0xC2) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            break;
        }
    }
    if (p == end)
        return out - begin;
    // Four-byte sequences and anything malformed: Qt's decoder from here on.
    const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(p), end - p);
    std::memcpy(out, rest.constData(), size_t(rest.size()) * sizeof(char16_t));
    return out - begin + rest.size();
}
