#include "app/DatabaseFiles.h"

#include "app/Database.h"
#include "app/DbErrorText.h"
#include "app/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>

#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace DatabaseFiles {
namespace {

// How long a backup step waits for a writer of another connection to finish
// its commit before it gives up.
constexpr qint64 BusyWaitMs = 5000;

std::filesystem::path FsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString ErrorOf(sqlite3* h, int rc)
{
    const QString text = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
    return DbErrorMessage(rc, text);
}

Result Failed(const QString& why)
{
    Result r;
    r.error = why;
    return r;
}

// Opens path read-only; nullptr (with why) when it cannot be opened.
sqlite3* OpenReadOnly(const QString& path, QString* why)
{
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        if (why)
            *why = ErrorOf(h, rc);
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, int(BusyWaitMs));
    return h;
}

void RemoveFileAndJournal(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Copies the database on src into a new temporary file in dir (named after
// baseName), checks the copy and makes it owner-only. tmpPath receives the
// file, which the caller renames into place; on failure nothing is left.
Result CopyToTemporary(sqlite3* src, const QString& dir, const QString& baseName, const Progress& progress,
                       int pagesPerStep, QString& tmpPath, const std::function<bool()>& stopped = {})
{
    if (!QFileInfo(dir).isDir())
        return Failed(QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(dir)));
    {
        QTemporaryFile tmp(QDir(dir).filePath(baseName + QStringLiteral(".XXXXXX.tmp")));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return Failed(
                QStringLiteral("不能在“%1”中写入文件：%2").arg(QDir::toNativeSeparators(dir), tmp.errorString()));
        tmpPath = tmp.fileName();
    }
    // The temporary file holds receipts and password hashes from the first page on.
    MakeOwnerOnly(tmpPath);
    bool keep = false;
    const auto cleanup = qScopeGuard([&] {
        if (!keep) {
            RemoveFileAndJournal(tmpPath);
            tmpPath.clear();
        }
    });

    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(tmpPath.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = ErrorOf(dst, rc);
        sqlite3_close(dst);
        return Failed(why);
    }
    const auto closeDst = qScopeGuard([&] { sqlite3_close(dst); });

    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        return Failed(ErrorOf(dst, sqlite3_errcode(dst)));

    Result r;
    QElapsedTimer busy;
    for (;;) {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Another connection is committing: wait for it, within reason.
            if (!busy.isValid())
                busy.start();
            if (busy.elapsed() > BusyWaitMs) {
                r.error = DbErrorMessage(rc, QString::fromUtf8(sqlite3_errstr(rc)));
                break;
            }
            sqlite3_sleep(20);
        } else if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            busy.invalidate();
        } else {
            r.error = ErrorOf(dst, rc);
            break;
        }
        const int total = sqlite3_backup_pagecount(b);
        if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
            r.cancelled = true;
            r.error = QStringLiteral("操作已取消。");
            break;
        }
        if (rc == SQLITE_DONE) {
            r.ok = true;
            break;
        }
    }
    rc = sqlite3_backup_finish(b);
    if (r.ok && rc != SQLITE_OK) {
        r.ok = false;
        r.error = ErrorOf(dst, rc);
    }
    if (!r.ok)
        return r;
    // The copy of a book kept in write-ahead-log mode would be marked so too:
    // made a file in rollback mode, it is whole by itself, and reading it
    // read-only leaves no -wal or -shm beside it.
    rc = sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Failed(ErrorOf(dst, rc));
    rc = sqlite3_close(dst);
    if (rc != SQLITE_OK)
        return Failed(ErrorOf(nullptr, rc));
    dst = nullptr;

    // The copy counts only when it opens as a database of this program.
    QString why;
    if (!IsProgramDatabase(tmpPath, &why, stopped)) {
        if (stopped && stopped()) {
            r.ok = false;
            r.cancelled = true;
            r.error = QStringLiteral("操作已取消。");
            return r;
        }
        return Failed(why);
    }
    if (!MakeOwnerOnly(tmpPath))
        return Failed(QStringLiteral("不能设置文件的访问权限。"));
    keep = true;
    return r;
}

Result BackupFrom(sqlite3* src, const QString& target, const Progress& progress, int pagesPerStep,
                  const std::function<bool()>& stopped = {})
{
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return Failed(QStringLiteral("“%1”不是文件。").arg(QDir::toNativeSeparators(target)));
    QString tmp;
    Result r = CopyToTemporary(src, info.absolutePath(), info.fileName(), progress, pagesPerStep, tmp, stopped);
    if (!r.ok)
        return r;
    QString why;
    if (!RenameOver(tmp, info.absoluteFilePath(), &why)) {
        RemoveFileAndJournal(tmp);
        return Failed(why);
    }
    return r;
}
} // namespace

const QStringList& ProgramTables()
{
    static const QStringList tables{
        QStringLiteral("RECEIPT"),      QStringLiteral("USER"),         QStringLiteral("USER_SET"),
        QStringLiteral("table2"),       QStringLiteral("price"),        QStringLiteral("client"),
        QStringLiteral("people_items"), QStringLiteral("remark_items"), QStringLiteral("addr_items"),
    };
    return tables;
}

bool IsProgramDatabase(const QString& path, QString* why, const std::function<bool()>& stopped)
{
    QString reason;
    const auto report = qScopeGuard([&] {
        if (why)
            *why = reason;
    });
    const QFileInfo info(path);
    if (!info.isFile()) {
        reason = QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    sqlite3* h = OpenReadOnly(path, &reason);
    if (!h)
        return false;
    const auto close = qScopeGuard([&] { sqlite3_close(h); });
    // The check reads the whole file: stopped is asked every few thousand
    // steps of SQLite's engine.
    std::function<bool()> breakOff = stopped;
    if (breakOff)
        sqlite3_progress_handler(
            h, 10000, [](void* f) { return (*static_cast<std::function<bool()>*>(f))() ? 1 : 0; }, &breakOff);

    auto firstColumn = [&](const char* sql, QStringList& out) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            reason = ErrorOf(h, rc);
        return rc == SQLITE_DONE;
    };

    QStringList check;
    if (!firstColumn("PRAGMA quick_check", check))
        return false;
    if (check != QStringList{QStringLiteral("ok")}) {
        reason = QStringLiteral("数据库文件已损坏。");
        return false;
    }
    QStringList names;
    if (!firstColumn("select name from sqlite_master where type = 'table'", names))
        return false;
    QSet<QString> present;
    for (const QString& n : std::as_const(names))
        present.insert(n.toLower());
    for (const QString& t : ProgramTables()) {
        if (!present.contains(t.toLower())) {
            reason = QStringLiteral("该文件不是本程序的数据库（缺少数据表 %1）。").arg(t);
            return false;
        }
    }
    return true;
}

Result Backup(CDatabase& db, const QString& target, const Progress& progress, int pagesPerStep)
{
    sqlite3* src = db.SqliteHandle();
    if (!src)
        return Failed(CannotOpenDatabaseText());
    return BackupFrom(src, target, progress, pagesPerStep);
}

Result Backup(sqlite3* source, const QString& target, const Progress& progress, int pagesPerStep,
              const std::function<bool()>& stopped)
{
    if (!source)
        return Failed(CannotOpenDatabaseText());
    return BackupFrom(source, target, progress, pagesPerStep, stopped);
}

Result BackupFile(const QString& source, const QString& target, const Progress& progress, int pagesPerStep)
{
    QString why;
    sqlite3* src = OpenReadOnly(source, &why);
    if (!src)
        return Failed(why);
    const auto close = qScopeGuard([&] { sqlite3_close(src); });
    return BackupFrom(src, target, progress, pagesPerStep);
}

QString SafetyCopyName(const QString& path, const QString& what)
{
    const QString stem =
        path + u'.' + what + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1.bak").arg(n);
    return name;
}

bool HasJournal(const QString& path)
{
    return QFileInfo::exists(path + QStringLiteral("-journal")) || QFileInfo::exists(path + QStringLiteral("-wal"));
}

bool Settle(const QString& path, QString* why)
{
    if (!QFileInfo(path).isFile()) {
        if (why)
            *why = QStringLiteral("数据库文件“%1”不存在。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // No waiting: the switch needs the file to itself, so it fails at once
        // while any other connection has it open. A log left by a program that
        // broke off is written into the file first.
        sqlite3_busy_timeout(h, 0);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA journal_mode = DELETE", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            const bool rollback =
                rc == SQLITE_ROW && qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete") == 0;
            rc = rollback ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_BUSY : rc);
        }
        sqlite3_finalize(st);
        // The file to itself for a moment: a journal left by a broken-off
        // writer is rolled back, and a reader at work refuses it.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(h, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        if (why)
            *why = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                       ? QStringLiteral("数据库正在使用中，请关闭其他使用该数据库的程序后再试。")
                       : ErrorOf(h, rc);
        sqlite3_close(h);
        return false;
    }
    rc = sqlite3_close(h);
    // An index of the log without its log is left by nothing but a broken-off
    // connection; SQLite would rebuild it, but it does not belong beside a new file.
    if (rc == SQLITE_OK && !QFileInfo::exists(path + QStringLiteral("-wal")))
        QFile::remove(path + QStringLiteral("-shm"));
    if (rc != SQLITE_OK || HasJournal(path)) {
        if (why)
            *why = QStringLiteral("数据库正在使用中（存在日志文件），请关闭其他使用该数据库的程序后再试。");
        return false;
    }
    return true;
}

bool RenameOver(const QString& from, const QString& to, QString* why)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec && why)
        *why = QStringLiteral("不能把“%1”改名为“%2”：%3")
                   .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                        QString::fromLocal8Bit(ec.message().c_str()));
    return !ec;
}

bool KeepCopy(const QString& path, const QString& copy)
{
    // A second name for the file where the file system allows (no copy of a
    // big file), else a copy.
    std::error_code ec;
    std::filesystem::create_hard_link(FsPath(path), FsPath(copy), ec);
    if (ec) {
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) {
            QFile::remove(copy);
            return false;
        }
    }
    MakeOwnerOnly(copy);
    return true;
}

Result CopyBeside(const QString& source, const QString& beside, QString& tmpPath)
{
    tmpPath.clear();
    QString why;
    sqlite3* src = OpenReadOnly(source, &why);
    if (!src)
        return Failed(why);
    const QFileInfo info(beside);
    Result r = CopyToTemporary(src, info.absolutePath(), info.fileName(), {}, 256, tmpPath);
    sqlite3_close(src);
    return r;
}

void RemoveWithLogs(const QString& path)
{
    RemoveFileAndJournal(path);
}

Result ReplaceDatabase(const QString& live, const QString& source, const QString& safetyCopy, const Progress& progress)
{
    const QFileInfo liveInfo(live);
    if (!liveInfo.isFile())
        return Failed(QStringLiteral("数据库文件“%1”不存在。").arg(QDir::toNativeSeparators(live)));
    // A journal or log beside the live file belongs to its contents: a new
    // file put under it would be "rolled back" with, or read through, the old
    // file's pages. The log goes into the file first; while another
    // connection uses the file nothing is replaced.
    QString why;
    if (!Settle(live, &why))
        return Failed(why);

    sqlite3* src = OpenReadOnly(source, &why);
    if (!src)
        return Failed(why);
    QString tmp;
    Result r = CopyToTemporary(src, liveInfo.absolutePath(), liveInfo.fileName(), progress, 256, tmp);
    sqlite3_close(src);
    if (!r.ok)
        return r;

    if (!KeepCopy(live, safetyCopy)) {
        RemoveFileAndJournal(tmp);
        return Failed(QStringLiteral("不能保存原数据库的安全副本“%1”。").arg(QDir::toNativeSeparators(safetyCopy)));
    }

    if (!RenameOver(tmp, liveInfo.absoluteFilePath(), &why)) {
        RemoveFileAndJournal(tmp);
        QFile::remove(safetyCopy);
        return Failed(why);
    }
    return r;
}
} // namespace DatabaseFiles
