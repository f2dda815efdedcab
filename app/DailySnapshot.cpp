#include "app/DailySnapshot.h"

#include "app/AppState.h"
#include "app/BookCopy.h"
#include "app/Database.h"
#include "app/DatabaseFiles.h"
#include "app/DbErrorText.h"
#include "app/PgConnection.h"
#include "app/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>

#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace DailySnapshot {
namespace {

bool Stopping(const Options& o)
{
    return o.stop && o.stop->load();
}

QString ErrorOf(sqlite3* h, int rc)
{
    return DbErrorMessage(rc, h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

// The snapshots in the folder, oldest first (their names sort by date).
QStringList Snapshots(const QDir& dir)
{
    const QRegularExpression pattern(
        QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}\\.ksj$").arg(QRegularExpression::escape(g_dsnName)));
    QStringList snapshots;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (pattern.match(name).hasMatch())
            snapshots << name;
    return snapshots;
}

// Removes the oldest snapshots beyond the count and the total size; the
// newest always stays.
QStringList Prune(const QDir& dir, int kept, qint64 maxBytes)
{
    QStringList snapshots = Snapshots(dir);
    qint64 total = 0;
    for (const QString& name : std::as_const(snapshots))
        total += QFileInfo(dir.filePath(name)).size();
    QStringList removed;
    while (snapshots.size() > 1 && (snapshots.size() > kept || total > maxBytes)) {
        const QString oldest = dir.filePath(snapshots.takeFirst());
        const qint64 size = QFileInfo(oldest).size();
        if (QFile::remove(oldest)) {
            removed << oldest;
            total -= size;
        }
    }
    return removed;
}

enum class Read { Done, Stopped, Failed };

// A digest of everything the book holds, as the connection reads it: every
// schema entry, then every table's rows in their stored order, each value
// with its type and length, so that two different books never give the same
// stream. Two files holding the same book give the same digest, however their
// pages lie.
Read ContentDigest(sqlite3* h, const Options& o, QByteArray& digest, QString& why)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    // Values gather in a buffer of their own; the hash takes it whole.
    constexpr qsizetype Chunk = 1 << 16;
    std::vector<char> buffer(Chunk);
    qsizetype used = 0;
    auto flush = [&] {
        hash.addData(QByteArrayView(buffer.data(), used));
        used = 0;
    };
    auto add = [&](const void* data, qsizetype n) {
        if (used + n > Chunk) {
            flush();
            if (n > Chunk) {
                hash.addData(QByteArrayView(static_cast<const char*>(data), n));
                return;
            }
        }
        std::memcpy(buffer.data() + used, data, size_t(n));
        used += n;
    };
    auto addValue = [&](sqlite3_stmt* st, int col) {
        const char type = char(sqlite3_column_type(st, col));
        add(&type, 1);
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(st, col);
            add(&v, sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, col);
            add(&v, sizeof v);
            break;
        }
        case SQLITE_NULL: break;
        default: {
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, col))
                                                : sqlite3_column_blob(st, col);
            const qint32 n = sqlite3_column_bytes(st, col);
            add(&n, sizeof n);
            add(p, n);
        }
        }
    };
    // Runs sql and adds every row (unless only names are asked for); names
    // receives the first column of each row when given.
    auto addRows = [&](const QByteArray& sql, QList<QByteArray>* tables, bool digestRows = true) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
        const auto finalize = qScopeGuard([&] { sqlite3_finalize(st); });
        if (rc != SQLITE_OK) {
            why = ErrorOf(h, rc);
            return Read::Failed;
        }
        const int columns = sqlite3_column_count(st);
        for (int row = 1; (rc = sqlite3_step(st)) == SQLITE_ROW; ++row) {
            for (int c = 0; digestRows && c < columns; ++c)
                addValue(st, c);
            if (tables)
                *tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (row % 4096 == 0 && Stopping(o))
                return Read::Stopped;
        }
        if (rc != SQLITE_DONE) {
            why = ErrorOf(h, rc);
            return Read::Failed;
        }
        return Read::Done;
    };

    QList<QByteArray> tables;
    Read r = addRows("select name, type, tbl_name, sql from sqlite_master order by type, name", nullptr);
    if (r == Read::Done)
        r = addRows("select name from sqlite_master where type = 'table' order by name", &tables);
    for (const QByteArray& table : std::as_const(tables)) {
        if (r != Read::Done)
            break;
        QByteArray quoted = table;
        quoted.replace('"', "\"\"");
        const char mark = '\xff'; // where a table begins
        add(&mark, 1);
        // Every column named, in the table's order.
        QByteArray literal = table;
        literal.replace('\'', "''");
        QList<QByteArray> columns;
        r = addRows("select name from pragma_table_info('" + literal + "') order by cid", &columns, false);
        if (r != Read::Done)
            break;
        for (QByteArray& column : columns)
            column = '"' + column.replace('"', "\"\"") + '"';
        r = addRows("select " + columns.join(',') + " from \"" + quoted + '"', nullptr);
    }
    if (r != Read::Done)
        return r;
    flush();
    digest = hash.result().toHex();
    return Read::Done;
}

// The digest stored for the newest snapshot; empty when none is stored for it.
QByteArray StoredDigest(const QDir& dir)
{
    const QStringList snapshots = Snapshots(dir);
    if (snapshots.isEmpty())
        return {};
    QFile f(dir.filePath(DigestFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 2 || QString::fromUtf8(lines[0]) != snapshots.last())
        return {};
    return lines[1].trimmed();
}

void StoreDigest(const QDir& dir, const QString& snapshotName, const QByteArray& digest)
{
    const QString path = dir.filePath(DigestFileName());
    if (digest.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(snapshotName.toUtf8() + '\n' + digest + '\n');
        if (!f.commit())
            QFile::remove(path);
        else
            MakeOwnerOnly(path);
    }
}

// A connection of the snapshot's own. On a book that can be written it reads
// in write-ahead-log mode, so that its long read never holds up a save; the
// last connection to close leaves the file in rollback mode, as the data
// layer's do.
class Connection {
public:
    explicit Connection(const QString& path)
    {
        const QFileInfo info(path);
        m_writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
        const QByteArray name = path.toUtf8();
        m_rc =
            sqlite3_open_v2(name.constData(), &m_h, m_writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
        if (m_rc != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_h, 5000);
        if (m_writable)
            sqlite3_exec(m_h, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    }
    ~Connection()
    {
        if (m_h && m_writable && m_rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_h, 0);
            sqlite3_exec(m_h, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        }
        sqlite3_close(m_h);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_rc == SQLITE_OK ? m_h : nullptr; }
    QString error() const { return ErrorOf(m_h, m_rc); }
    // True when a long read here holds up no writer.
    bool ReadsBesideWriters() const
    {
        if (!m_writable)
            return true;
        sqlite3_stmt* st = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(m_h, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
        sqlite3_finalize(st);
        return wal;
    }

private:
    sqlite3* m_h = nullptr;
    int m_rc = SQLITE_CANTOPEN;
    bool m_writable = false;
};
} // namespace

QString FolderPath(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("备份"));
}

QString FileName(const QDate& day)
{
    return g_dsnName + u'-' + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".ksj");
}

QString DigestFileName()
{
    return g_dsnName + QStringLiteral("-最近快照.txt");
}

Result TakeIfDue(const QString& databasePath, const QDate& today, const Options& o)
{
    Result r;
    const QFileInfo live(databasePath);
    if (!live.isFile()) {
        r.state = Result::NoDatabase;
        return r;
    }
    const QString folder = FolderPath(databasePath);
    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder)) {
            r.error = QStringLiteral("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
            return r;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const qint64 maxBytes = o.sizeTimes * live.size();
    r.path = dir.filePath(FileName(today));
    if (QFileInfo::exists(r.path)) {
        r.state = Result::AlreadyMade;
        r.removed = Prune(dir, o.kept, maxBytes);
        return r;
    }

    Connection db(databasePath);
    if (!db.handle()) {
        r.error = db.error();
        return r;
    }
    // One read transaction for the digest and the copy: the copy holds what
    // the digest was taken of. Where a long read would hold up saves (another
    // program keeps the book in rollback mode) the copy reads step by step
    // and no digest is kept, so the next start copies again.
    QByteArray digest;
    const bool oneRead = db.ReadsBesideWriters();
    if (oneRead) {
        if (sqlite3_exec(db.handle(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            r.error = ErrorOf(db.handle(), sqlite3_errcode(db.handle()));
            return r;
        }
        const Read read = ContentDigest(db.handle(), o, digest, r.error);
        if (read != Read::Done) {
            r.state = read == Read::Stopped ? Result::Stopped : Result::Failed;
            sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
            return r;
        }
        const QByteArray stored = StoredDigest(dir);
        if (!stored.isEmpty() && stored == digest) {
            sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
            r.state = Result::Unchanged;
            r.path = dir.filePath(Snapshots(dir).last());
            r.removed = Prune(dir, o.kept, maxBytes);
            return r;
        }
    }

    const DatabaseFiles::Result b = DatabaseFiles::Backup(
        db.handle(), r.path,
        [&o](int, int) {
            if (Stopping(o))
                return false;
            if (o.pauseMs > 0)
                QThread::msleep(unsigned(o.pauseMs));
            else
                QThread::yieldCurrentThread();
            return !Stopping(o);
        },
        o.pagesPerStep, [&o] { return Stopping(o); });
    if (oneRead)
        sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (!b.ok) {
        r.state = b.cancelled ? Result::Stopped : Result::Failed;
        r.error = b.error;
        return r;
    }
    StoreDigest(dir, QFileInfo(r.path).fileName(), digest);
    r.state = Result::Made;
    r.removed = Prune(dir, o.kept, maxBytes);
    return r;
}

QString DeskName(const QString& programFolder)
{
    return QSysInfo::machineHostName() + u':' + QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
}

Result TakeServerIfDue(const ServerBook& book, const QString& programFolder, const QString& desk, const QDate& today,
                       const Options& o)
{
    Result r;
    const QString folder = QDir(programFolder).filePath(QStringLiteral("备份"));
    QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(folder)) {
            r.error = QStringLiteral("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
            return r;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    r.path = dir.filePath(FileName(today));
    CDatabase db;
    if (!db.OpenBook(BookLocation::Server(book)) || !db.Server()) {
        r.error = db.OpenFailure().isEmpty() ? CannotOpenDatabaseText() : db.OpenFailure();
        return r;
    }
    PgConnection& c = *db.Server();
    const QVariantList claim{today.toString(QStringLiteral("yyyy-MM-dd")), desk};
    // The day is claimed in a transaction that stays open until the snapshot
    // is made: another desk starting meanwhile waits a moment for the claim
    // and leaves the day to it; a desk that fails, or is killed, never
    // commits its claim, so the day goes to the next desk that starts.
    try {
        c.RunNative("begin; set local lock_timeout = 2000");
        CRecordset made(db);
        made.Open(QStringLiteral("select 1 from book_snapshot where day = ?"), {claim.first()});
        const bool already = !made.IsEOF();
        made.Close();
        if (already) {
            c.EndTransaction();
            r.state = Result::AlreadyMade;
            return r;
        }
    } catch (const DbError& e) {
        c.EndTransaction();
        r.error = e.text();
        return r;
    }
    try {
        c.Run(QStringLiteral("insert into book_snapshot (day, desk) values (?, ?) on conflict do nothing"), claim);
        if (c.RowsAffected() == 0) {
            c.EndTransaction();
            r.state = Result::AlreadyMade;
            return r;
        }
    } catch (const DbError& e) {
        // Another desk holds the claim (the wait ran out) or has made it.
        c.EndTransaction();
        if (!c.IsOpen()) {
            r.error = e.text();
            return r;
        }
        r.state = Result::AlreadyMade;
        return r;
    }
    const BookCopy::Result b = BookCopy::BackupServer(book, r.path, [&o](qint64, qint64) {
        if (Stopping(o))
            return false;
        if (o.pauseMs > 0)
            QThread::msleep(unsigned(o.pauseMs));
        return !Stopping(o);
    });
    if (!b.ok) {
        c.EndTransaction();
        r.state = b.cancelled ? Result::Stopped : Result::Failed;
        r.error = b.text;
        return r;
    }
    try {
        c.Commit();
    } catch (const DbError& e) {
        // The snapshot file is made; the next desk may make the day's again.
        r.error = e.text();
    }
    r.state = Result::Made;
    r.removed = Prune(dir, o.kept, o.sizeTimes * QFileInfo(r.path).size());
    return r;
}

QString FailedText(const QString& error)
{
    QString text = QStringLiteral("今天的数据库自动备份不成功!");
    if (!error.isEmpty())
        text += u'\n' + error;
    return text;
}

QStringList RemoveLeftovers(const QString& databasePath)
{
    // The name QTemporaryFile gives the copies (DatabaseFiles): the target's
    // name, six letters or digits, ".tmp"; SQLite's files of such a copy.
    static const QRegularExpression pattern(QStringLiteral("^.+\\.ksj\\.[A-Za-z0-9]{6}\\.tmp(-journal|-wal|-shm)?$"));
    QStringList removed;
    for (const QString& folder : {QFileInfo(databasePath).absolutePath(), FolderPath(databasePath)}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!pattern.match(name).hasMatch())
                continue;
            const QString path = dir.filePath(name);
            if (QFile::remove(path))
                removed << path;
        }
    }
    return removed;
}

Runner::Runner(const QString& databasePath, const QDate& today, const Options& options)
    : m_databasePath(databasePath)
    , m_today(today)
    , m_options(options)
{
    m_options.stop = &m_stop;
}

Runner::Runner(const ServerBook& book, const QString& programFolder, const QDate& today, const Options& options)
    : m_server(book)
    , m_programFolder(programFolder)
    , m_today(today)
    , m_options(options)
{
    m_options.stop = &m_stop;
}

Runner::~Runner()
{
    Stop();
}

void Runner::Start(std::function<void(const Result&)> done)
{
    Stop();
    m_stop = false;
    m_result = Result();
    m_thread.reset(QThread::create([this] {
        m_result = m_server ? TakeServerIfDue(*m_server, m_programFolder, DeskName(m_programFolder), m_today, m_options)
                            : TakeIfDue(m_databasePath, m_today, m_options);
    }));
    // Queued to the starting thread: the thread object lives there. Deleting
    // it in Stop drops a report not yet delivered.
    QObject::connect(m_thread.get(), &QThread::finished, m_thread.get(), [this, done] {
        if (done && !m_stop)
            done(m_result);
    });
    m_thread->start(QThread::LowestPriority);
}

void Runner::Stop()
{
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    m_thread.reset();
}

bool Runner::IsRunning() const
{
    return m_thread && m_thread->isRunning();
}

std::unique_ptr<Runner> RunAtStartup(const QString& databasePath, std::function<void(const Notice&)> failed)
{
    // No work of an earlier run is going on: this program folder has one
    // instance at a time.
    RemoveLeftovers(databasePath);
    auto runner = std::make_unique<Runner>(databasePath);
    runner->Start([failed = std::move(failed)](const Result& r) {
        if (r.state == Result::Failed && failed)
            failed(Notice{FailedText(r.error), QString(), Prompt::Warning});
    });
    return runner;
}
std::unique_ptr<Runner> RunAtStartup(const BookLocation& book, const QString& programFolder,
                                     std::function<void(const Notice&)> failed)
{
    const QString localFile = QDir(programFolder).filePath(g_dsnName + QStringLiteral(".ksj"));
    if (!book.IsServer())
        return RunAtStartup(localFile, std::move(failed));
    RemoveLeftovers(localFile);
    auto runner = std::make_unique<Runner>(*book.server, programFolder);
    runner->Start([failed = std::move(failed)](const Result& r) {
        if (r.state == Result::Failed && failed)
            failed(Notice{FailedText(r.error), QString(), Prompt::Warning});
    });
    return runner;
}
} // namespace DailySnapshot
