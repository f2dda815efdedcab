#include "app/Database.h"

#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/BookSchema.h"
#include "app/DataSource.h"
#include "app/DbErrorText.h"
#include "app/IniSettings.h"
#include "app/PgConnection.h"
#include "app/ServerSchema.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

namespace {
QAtomicInt s_connectionCounter;

QString ErrorText(const QSqlError& e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    bool numbered = false;
    const int code = e.nativeErrorCode().toInt(&numbered);
    return numbered ? DbErrorMessage(code, t) : t;
}
} // namespace

CDatabase::CDatabase()
    : m_name(QStringLiteral("brennix-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1)))
{
}

CDatabase::~CDatabase()
{
    Close();
}

bool CDatabase::Open(const QString& dsn)
{
    const BookLocation book = BookChoice::ProcessBook();
    if (book.IsServer() && (dsn.isEmpty() || dsn == g_dsnName))
        return OpenBook(book);
    const QString path = DataSource::DatabasePath(dsn.isEmpty() ? g_dsnName : dsn);
    if (path.isEmpty())
        return false;
    return OpenFile(path);
}

bool CDatabase::OpenFile(const QString& path)
{
    Close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return false;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(info.absoluteFilePath());
    m_db.setUserName(IniSettings::DatabaseUser());
    // A file that cannot be written, or that lies in a folder where no journal
    // or log can be made, is opened for reading only: every writing statement
    // then fails with the read-only message, not with a failed journal.
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    m_db.setConnectOptions(writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"));
    if (!m_db.open()) {
        Close();
        return false;
    }
    // An unreadable or foreign file opens lazily in SQLite; touch it now so that
    // a broken file fails here rather than in the first handler.
    // An empty (zero-byte) or foreign file opens as an empty database: only a
    // file with this program's tables is taken, as if anything else were missing.
    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                   "and name in ('RECEIPT', 'USER', 'USER_SET')")) ||
        !probe.next() || probe.value(0).toInt() != 3) {
        probe = QSqlQuery();
        Close();
        return false;
    }
    // Deleted and overwritten content (an old password code, a deleted receipt)
    // is zeroed in the file instead of lingering in free pages.
    probe.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    // A book of an older version gets the tables added since. A read-only file
    // stays as it is: readers of the added tables take a missing one as empty.
    if (!IsReadOnly()) {
        // Write-ahead log: a save never waits for this program's own readers
        // (the record list filling in the background keeps its snapshot), and
        // readers never wait for a save. The -wal and -shm files take the
        // database file's permissions.
        probe.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        for (const QString& sql : BookSchema::UpgradeStatements())
            probe.exec(sql);
    }
    return true;
}

bool CDatabase::OpenBook(const BookLocation& where)
{
    if (!where.IsServer())
        return OpenFile(where.file);
    Close();
    auto conn = std::make_unique<PgConnection>(*where.server);
    PgConnection::Failure why = PgConnection::Failure::None;
    QString text;
    if (!conn->Connect(&why, &text)) {
        // Told from this try: trying again would make a desk wait twice as
        // long for a server that does not answer.
        m_openFailure = ConnectFailure(*where.server, why, text).text;
        return false;
    }
    try {
        switch (ServerSchema::Prepare(*conn)) {
        case ServerSchema::State::Ready: break;
        case ServerSchema::State::NotABook:
            m_openFailure =
                QStringLiteral("数据库 %1 不是本程序的账本，里面有其他程序的数据。").arg(where.server->database);
            return false;
        case ServerSchema::State::NewerBook:
            m_openFailure =
                QStringLiteral("数据库 %1 是更新版本的程序建立的账本，请先升级本程序。").arg(where.server->database);
            return false;
        }
    } catch (const DbError& e) {
        m_openFailure = e.text();
        return false;
    }
    m_server = std::move(conn);
    return true;
}

BookLocation CDatabase::Location() const
{
    if (m_server)
        return BookLocation::Server(m_server->book());
    return BookLocation::File(FilePath());
}

bool CDatabase::HasTable(const QString& table)
{
    CRecordset rs(*this);
    if (m_server)
        rs.Open(QStringLiteral("select 1 from information_schema.tables where table_schema = current_schema() "
                               "and table_name = lower(?)"),
                {table});
    else
        rs.Open(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ? collate nocase"),
                {table});
    return !rs.IsEOF();
}

bool CDatabase::HasIndex(const QString& index)
{
    CRecordset rs(*this);
    if (m_server)
        rs.Open(QStringLiteral("select 1 from pg_indexes where schemaname = current_schema() and indexname = lower(?)"),
                {index});
    else
        rs.Open(QStringLiteral("select 1 from sqlite_master where type = 'index' and name = ? collate nocase"),
                {index});
    return !rs.IsEOF();
}

QStringList CDatabase::TableColumns(const QString& table)
{
    CRecordset rs(*this);
    if (m_server)
        rs.Open(QStringLiteral(
                    "select column_name from information_schema.columns where table_schema = current_schema() "
                    "and table_name = lower(?) order by ordinal_position"),
                {table});
    else
        rs.Open(QStringLiteral("select name from pragma_table_info(?)"), {table});
    QStringList names;
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.GetFieldValue(0);
    return names;
}

bool CDatabase::IsReadOnly() const
{
    if (m_server)
        return false;
    sqlite3* h = SqliteHandle();
    if (!h)
        return false;
    if (sqlite3_db_readonly(h, "main") == 1)
        return true;
    // A writable file in a folder that is not: the journal cannot be made.
    return !QFileInfo(QFileInfo(m_db.databaseName()).absolutePath()).isWritable();
}

bool CDatabase::IsOpen() const
{
    if (m_server)
        return true;
    return m_db.isValid() && m_db.isOpen();
}

void CDatabase::Close()
{
    m_openFailure.clear();
    m_server.reset();
    if (IsOpen() && !IsReadOnly()) {
        // The last connection to close leaves one whole file in rollback mode,
        // with no -wal or -shm beside it: a copy of the bare file is complete
        // and the file stays readable from a folder that has become read-only.
        // While other connections are open the switch fails at once.
        if (sqlite3* h = SqliteHandle()) {
            sqlite3_busy_timeout(h, 0);
            sqlite3_exec(h, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        }
    }
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void CDatabase::ExecuteSQL(const QString& sql, const QVariantList& params)
{
    if (!IsOpen())
        throw DbError(CannotOpenDatabaseText());
    if (m_server) {
        m_server->Run(sql, params);
        m_rowsAffected = m_server->RowsAffected();
        return;
    }
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw DbError(ErrorText(q.lastError()));
    for (const QVariant& v : params)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(ErrorText(q.lastError()));
    m_rowsAffected = q.numRowsAffected();
}

sqlite3* CDatabase::SqliteHandle() const
{
    if (m_server || !IsOpen())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

CRecordset::CRecordset(CDatabase& db)
    : m_database(db)
{
}

CRecordset::~CRecordset()
{
    Close();
}

void CRecordset::Open(const QString& sql, const QVariantList& params)
{
    Close();
    if (!m_database.IsOpen())
        throw DbError(CannotOpenDatabaseText());
    if (PgConnection* server = m_database.Server()) {
        m_result = server->Run(sql, params).release();
        m_row = 0;
        m_open = true;
        m_eof = PQntuples(m_result) == 0;
        return;
    }
    m_query = QSqlQuery(m_database.db());
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(ErrorText(m_query.lastError()));
    for (const QVariant& v : params)
        m_query.addBindValue(v);
    if (!m_query.exec())
        throw DbError(ErrorText(m_query.lastError()));
    m_open = true;
    m_eof = !m_query.next();
}

void CRecordset::MoveNext()
{
    if (!m_open || m_eof)
        return;
    if (m_result) {
        m_eof = ++m_row >= PQntuples(m_result);
        return;
    }
    m_eof = !m_query.next();
}

QString CRecordset::GetFieldValue(int pos) const
{
    if (!m_open || m_eof)
        return QString();
    if (m_result) {
        PGresult* r = m_result;
        if (pos < 0 || pos >= PQnfields(r) || PQgetisnull(r, m_row, pos))
            return QString();
        const char* s = PQgetvalue(r, m_row, pos);
        const int n = PQgetlength(r, m_row, pos);
        if (PQftype(r, pos) == 1700) {
            bool whole = false;
            return QString::fromUtf8(NumericAsSqlite(s, n, &whole));
        }
        if (PQftype(r, pos) == 16)
            return s[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
        return QString::fromUtf8(s, n);
    }
    const QVariant v = m_query.value(pos);
    if (v.isNull())
        return QString();
    return v.toString();
}

int CRecordset::GetFieldCount() const
{
    if (!m_open)
        return 0;
    return m_result ? PQnfields(m_result) : m_query.record().count();
}

void CRecordset::Close()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_row = 0;
    if (m_open) {
        m_query.finish();
        m_query = QSqlQuery();
    }
    m_open = false;
    m_eof = true;
}

QString LikeContainsPattern(const QString& text)
{
    return QLatin1Char('%') + LikePrefixPattern(text);
}

QString LikePrefixPattern(const QString& text)
{
    QString p;
    p.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            p += QLatin1Char('\\');
        p += c;
    }
    p += QLatin1Char('%');
    return p;
}

QString SqlQuote(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return t;
}
