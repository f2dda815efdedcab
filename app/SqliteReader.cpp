#include "app/SqliteReader.h"

#include "app/DbErrorText.h"

#include <QByteArray>
#include <QVariant>
#include <cstring>

namespace {

sqlite3* HandleOf(const CDatabase& db)
{
    sqlite3* h = db.SqliteHandle();
    if (!h)
        throw DbError(CannotOpenDatabaseText());
    return h;
}

[[noreturn]] void ThrowLast(sqlite3* h)
{
    throw DbError(DbErrorMessage(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))));
}

sqlite3_stmt* Prepare(sqlite3* h, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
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
        case QMetaType::Bool: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        default:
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

SqliteReader::SqliteReader(CDatabase& db, const QString& sql, const QVariantList& params)
    : m_db(HandleOf(db))
    , m_st(Prepare(m_db, sql))
{
    if (!Bind(m_st, params)) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_st);
        throw DbError(text);
    }
}

SqliteReader::SqliteReader(SqliteConnection& connection, const QString& sql, const QVariantList& params)
    : m_db(connection.handle())
    , m_st(Prepare(m_db, sql))
{
    if (!Bind(m_st, params)) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_st);
        throw DbError(text);
    }
}

SqliteReader::~SqliteReader()
{
    sqlite3_finalize(m_st);
}

void SqliteReader::Fail() const
{
    ThrowLast(m_db);
}

bool SqliteReader::HasTextAffinity(int column) const
{
    // SQLite's affinity rules: INT first, then CHAR, CLOB or TEXT.
    const char* declared = sqlite3_column_decltype(m_st, column);
    if (!declared)
        return false;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("INT"))
        return false;
    return t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT");
}

QString SqliteReader::String(int column) const
{
    const QByteArrayView t = Utf8(column);
    return t.data() ? QString::fromUtf8(t) : QString();
}

SqliteConnection::SqliteConnection(CDatabase& db, int busyTimeoutMs)
{
    const char* file = sqlite3_db_filename(HandleOf(db), "main");
    if (!file || !*file)
        throw DbError(CannotOpenDatabaseText());
    if (sqlite3_open_v2(file, &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(CannotOpenDatabaseText());
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    EndRead();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::BeginRead()
{
    if (m_reading)
        return;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowLast(m_db);
    m_reading = true;
    // Any read takes the shared lock, which the open transaction then keeps.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString text = DbErrorMessage(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        EndRead();
        throw DbError(text);
    }
}

void SqliteConnection::EndRead()
{
    if (!m_reading)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_reading = false;
}

void SqliteConnection::Interrupt()
{
    sqlite3_interrupt(m_db);
}

SqliteBatch::SqliteBatch(CDatabase& db, const QString& sql)
    : m_db(HandleOf(db))
{
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowLast(m_db);
    m_open = true;
    try {
        m_st = Prepare(m_db, sql);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_open = false;
        throw;
    }
}

SqliteBatch::~SqliteBatch()
{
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
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
    if (!Bind(m_st, params))
        Fail();
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        Fail();
}

void SqliteBatch::Commit()
{
    sqlite3_finalize(m_st);
    m_st = nullptr;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail();
    m_open = false;
}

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
