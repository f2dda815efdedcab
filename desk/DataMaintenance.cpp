/*
 * Backs up, restores and restarts the book, for either a local database file or a server book.
 * Each operation returns an Outcome with ok, cancelled, keptAt and the message to show. Server
 * books go through BookCopy, with progress scaled by RowProgress; files go through DatabaseFiles.
 * A local replacement closes the main connection first and reopens the old file on failure. A
 * restart builds the new book beside the live file from the template, carries the listed tables
 * over, keeps a copy of the old book, then renames the new file over the live one.
 */
#include "desk/DataMaintenance.h"

#include "app/AppState.h"
#include "app/BookCopy.h"
#include "app/DataSource.h"
#include "app/Database.h"
#include "app/PrivateFiles.h"
#include "app/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

namespace DataMaintenance {
namespace {

Outcome Refused(const QString& text)
{
    // Only the message is set; the other fields keep their defaults.
    Outcome o;
    o.message = text;
    return o;
}

// True when a and b name the same file: the same path in any capital letters
// (the live file typed differently on a case-blind file system), or another
// name (link) of the same file.
bool SameFile(const QString& a, const QString& b)
{
    // Both paths are made absolute and cleaned, so "dir/../a.ksj" and "a.ksj" in the same folder
    // compare equal.
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    // The comparison ignores case on every system, so two names differing only in capitals count
    // as the same file.
    if (ca.compare(cb, Qt::CaseInsensitive) == 0)
        return true;
    // equivalent needs both files to exist; a missing one means not the same.
    if (!QFileInfo::exists(a) || !QFileInfo::exists(b))
        return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(ca).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(cb).toStdString()), ec);
    // An error from equivalent counts as not the same.
    return !ec && same;
}

QString WithReason(const QString& text, const QString& reason)
{
    // A non-empty reason goes on its own line under the text.
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

// The server copies count rows; the window's progress counts in ints.
BookCopy::Progress RowProgress(const DatabaseFiles::Progress& progress)
{
    if (!progress)
        return {};
    return [progress](qint64 done, qint64 total) {
        // Below a total of 1,000,000,000 the scale is 1 and the numbers pass through unchanged. A
        // total of 3,500,000,000 gives scale 4 and 875,000,000, which fits an int.
        const qint64 scale = total / 1000000000 + 1;
        return progress(int(done / scale), int(total / scale));
    };
}

Outcome FromCopy(const BookCopy::Result& r)
{
    Outcome o;
    o.ok = r.ok;
    o.cancelled = r.cancelled;
    o.keptAt = r.keptAt;
    o.message = r.text;
    return o;
}

QString KeptOnServerText(const QString& keptAt)
{
    return QStringLiteral("\n\n服务器账本原有的数据已另存为：\n") + QDir::toNativeSeparators(keptAt);
}

// After a failed replacement the window goes on with the old database.
void Reopen(CDatabase& mainDb, const QString& live)
{
    // An open connection is left as it is; only a closed one is reopened on the live path.
    if (!mainDb.IsOpen())
        mainDb.OpenFile(live);
}
} // namespace

QString BackupFileName(const QDate& day)
{
    // Month and day are not zero-padded, so day 5 is written 5, not 05.
    return QStringLiteral("%1-%2-%3房租收据数据库备份.ksj").arg(day.year()).arg(day.month()).arg(day.day());
}

QString ExportFileName(const QDate& day)
{
    return QStringLiteral("%1-%2-%3记录表导出备份.csv").arg(day.year()).arg(day.month()).arg(day.day());
}

QString LiveDatabasePath(const CDatabase& mainDb)
{
    // A server book has no file, so the same-file checks that take this path are skipped.
    if (mainDb.IsServer())
        return QString();
    // The order is: the open connection's file, then the registered data source's path, then the
    // data source name plus ".ksj" in the working folder.
    if (mainDb.IsOpen() && !mainDb.FilePath().isEmpty())
        return mainDb.FilePath();
    const QString registered = DataSource::DatabasePath(g_dsnName);
    if (!registered.isEmpty())
        return registered;
    return QDir(g_workDir).filePath(g_dsnName + QStringLiteral(".ksj"));
}

QString TemplatePath()
{
    return QDir(g_workDir).filePath(QStringLiteral("NewBrennix.nksj"));
}

QString BackupDoneText()
{
    return QStringLiteral("数据库备份成功!");
}
QString BackupFailedText()
{
    return QStringLiteral("数据库备份不成功!");
}
QString SameFileText()
{
    return QStringLiteral("试图用原数据库进行恢复,操作失败!");
}
QString RestoreQuestionText()
{
    return QStringLiteral("进行数据恢复操作后，现有数据将会被全部覆盖，是否继续数据恢复操作？");
}
QString RestoreDoneText()
{
    return QStringLiteral("数据库恢复成功!\n请重新运行程序!");
}
QString RestartQuestionText()
{
    return QStringLiteral("重新记账会清空帐本中所有记录：全部收据将被清除，新帐本的收据单号从0000001开始。\n"
                          "用户及其密码和权限、各项设置、项目列表、单价和租户登记将保留到新帐本中。\n"
                          "原数据库将移到回收站（没有回收站时另存在数据库旁）。\n"
                          "强烈建议先进行导出备份数据库！\n\n请慎重选择是否重新记账？");
}
QString ServerRestartQuestionText()
{
    return QStringLiteral("重新记账会清空服务器帐本中所有记录：全部收据将被清除，新帐本的收据单号从0000001开始。\n"
                          "用户及其密码和权限、各项设置、项目列表、单价和租户登记将保留到新帐本中。\n"
                          "服务器帐本原有的数据将先另存到程序文件夹的“备份”文件夹中。\n"
                          "其他电脑上的本程序将随之显示新帐本。\n\n请慎重选择是否重新记账？");
}
QString RestartDoneText()
{
    return QStringLiteral("开始新的记账，请重启软件！");
}
QString AdministratorsOnlyText()
{
    return QStringLiteral("只有管理员才能进行此操作！");
}

Outcome Backup(CDatabase& mainDb, const QString& target, const DatabaseFiles::Progress& progress)
{
    if (mainDb.IsServer()) {
        const BookCopy::Result r = BookCopy::BackupServer(mainDb, target, RowProgress(progress));
        Outcome o = FromCopy(r);
        o.message = r.ok ? BackupDoneText() : WithReason(BackupFailedText(), r.text);
        return o;
    }
    // Renaming the copy over the open file would leave the connection writing
    // into a file that no longer has a name.
    if (SameFile(target, LiveDatabasePath(mainDb)))
        return Refused(WithReason(BackupFailedText(), QStringLiteral("不能备份到正在使用的数据库文件本身。")));
    const DatabaseFiles::Result r = DatabaseFiles::Backup(mainDb, target, progress);
    Outcome o;
    o.ok = r.ok;
    o.cancelled = r.cancelled;
    o.message = r.ok ? BackupDoneText() : WithReason(BackupFailedText(), r.error);
    return o;
}

Outcome CheckRestoreSource(const QString& chosen, const QString& live)
{
    // The administrator check comes before any file is looked at.
    if (IsNormalUser())
        return Refused(AdministratorsOnlyText());
    // An empty live path, as for a server book, skips the same-file check.
    if (!live.isEmpty() && SameFile(chosen, live))
        return Refused(SameFileText());
    QString why;
    if (!DatabaseFiles::IsProgramDatabase(chosen, &why))
        return Refused(WithReason(QStringLiteral("所选文件不是本程序的数据库，不能用于恢复。"), why));
    Outcome o;
    o.ok = true;
    return o;
}

Outcome Restore(CDatabase& mainDb, const QString& chosen, const DatabaseFiles::Progress& progress)
{
    const QString live = LiveDatabasePath(mainDb);
    Outcome o = CheckRestoreSource(chosen, live);
    if (!o.ok)
        return o;
    if (mainDb.IsServer()) {
        // Server restores skip the local closing and safety copy; on success the message adds
        // where the old server data was kept.
        o = FromCopy(BookCopy::RestoreServer(chosen, mainDb, RowProgress(progress)));
        if (o.ok)
            o.message = RestoreDoneText() + KeptOnServerText(o.keptAt);
        return o;
    }
    // The connection is closed because the live file is replaced underneath it.
    mainDb.Close();
    const QString safety = DatabaseFiles::SafetyCopyName(live, QStringLiteral("恢复前"));
    const DatabaseFiles::Result r = DatabaseFiles::ReplaceDatabase(live, chosen, safety, progress);
    o.ok = r.ok;
    o.cancelled = r.cancelled;
    if (!r.ok) {
        // On failure the old file is opened again, so the window continues on the unchanged book.
        Reopen(mainDb, live);
        o.message = WithReason(QStringLiteral("数据库恢复不成功!原数据库未被改动。"), r.error);
        return o;
    }
    o.keptAt = safety;
    o.message = RestoreDoneText() + QStringLiteral("\n\n原数据库已另存为：\n") + QDir::toNativeSeparators(safety);
    return o;
}

Outcome CheckRestart(const QString& templatePath)
{
    if (IsNormalUser())
        return Refused(AdministratorsOnlyText());
    QString why;
    // The template's absence and its damage are reported with different messages, in that order.
    if (!QFileInfo(templatePath).isFile())
        return Refused(
            QStringLiteral("找不到空白数据库“%1”，不能重新开始记账。").arg(QDir::toNativeSeparators(templatePath)));
    if (!DatabaseFiles::IsProgramDatabase(templatePath, &why))
        return Refused(WithReason(
            QStringLiteral("空白数据库“%1”已损坏，不能重新开始记账。").arg(QDir::toNativeSeparators(templatePath)),
            why));
    Outcome o;
    o.ok = true;
    return o;
}

Outcome CheckServerRestart()
{
    if (IsNormalUser())
        return Refused(AdministratorsOnlyText());
    Outcome o;
    o.ok = true;
    return o;
}

const QStringList& CarriedTables()
{
    // The list is built once and shared; its order is the order in which CarryOver copies the
    // tables.
    static const QStringList tables{
        QStringLiteral("USER"),         QStringLiteral("USER_SET"),   QStringLiteral("table2"),
        QStringLiteral("price"),        QStringLiteral("client"),     QStringLiteral("people_items"),
        QStringLiteral("remark_items"), QStringLiteral("addr_items"),
    };
    return tables;
}

bool TrashCanTake(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt takes the user's trash for a file on the home folder's file system,
    // else a trash at the top of the file's own file system, and where it
    // finds neither it makes "files" and "info" in the working directory (the
    // program folder). Only the first is used, once it is known to be there.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without an absolute data location there is no user trash to check, so the file is kept
    // beside the database.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        return false;
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    // mkpath creates the trash's "files" and "info" folders when they are missing; a failure to
    // create them means no trash.
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    const QStorageInfo file(path), home(QDir::home()), bin(trash);
    // True only when the file, the home folder and the trash share one file system, which is the
    // case where Qt picks the user's trash.
    return file.isValid() && file == home && bin == home;
#else
    Q_UNUSED(path);
    // On other systems the move to the trash is always tried.
    return true;
#endif
}

namespace {
QString Quoted(const QString& name)
{
    // Embedded double quotes are doubled: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QStringList ColumnsOf(CDatabase& db, const QString& table, const QString& schema)
{
    QStringList names;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select name from pragma_table_info(?, ?)"), {table, schema});
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.GetFieldValue(0);
    return names;
}

QString CountOf(CDatabase& db, const QString& schemaTable)
{
    CRecordset rs(db);
    rs.Open(QStringLiteral("select count(*) from ") + schemaTable);
    // The count comes back as text, and the callers compare these texts directly.
    return rs.GetFieldValue(0);
}

// Copies the carried tables of the book old into the new book fresh, in one
// transaction, each by the columns both have; checks that every row came.
bool CarryOver(const QString& fresh, const QString& old, const StepHook& afterStep, QString* why)
{
    // A separate connection to the new file; mainDb is closed by this point.
    CDatabase db;
    if (!db.OpenFile(fresh)) {
        *why = CannotOpenDatabaseText();
        return false;
    }
    try {
        db.ExecuteSQL(QStringLiteral("attach database ? as old"), {old});
        QStringList carried;
        {
            CTransaction t(db);
            for (const QString& table : CarriedTables()) {
                // A table missing from the old book leaves the template's rows in place.
                const QStringList had = ColumnsOf(db, table, QStringLiteral("old"));
                if (had.isEmpty())
                    continue; // a table the old book does not have
                QStringList columns;
                // Columns follow main's order and are kept only where old has the same name in any
                // case. Example: main (id, name, flag) with old (ID, name) gives "id","name", and
                // flag takes its default.
                for (const QString& c : ColumnsOf(db, table, QStringLiteral("main")))
                    if (had.contains(c, Qt::CaseInsensitive))
                        columns << Quoted(c);
                const QString list = columns.join(u',');
                // The template's own rows are deleted first, so the table ends up holding exactly
                // the old rows.
                db.ExecuteSQL(QStringLiteral("delete from main.") + Quoted(table));
                db.ExecuteSQL(
                    QStringLiteral("insert into main.%1 (%2) select %2 from old.%1").arg(Quoted(table), list));
                carried << table;
            }
            // The hook runs inside the transaction, before the commit.
            if (afterStep)
                afterStep(RestartStep::TablesCopied);
            // Any DbError before this point skips the commit and goes straight to the catch below.
            t.Commit();
        }
        if (afterStep)
            afterStep(RestartStep::Committed);
        for (const QString& table : std::as_const(carried)) {
            // Counts are checked after the commit, comparing each carried table in the new book
            // with the old one.
            if (CountOf(db, QStringLiteral("main.") + Quoted(table)) !=
                CountOf(db, QStringLiteral("old.") + Quoted(table))) {
                *why = QStringLiteral("新帐本中数据表 %1 的行数与原帐本不符。").arg(table);
                return false;
            }
        }
        // RECEIPT is not carried, so any row in it came from the template.
        if (CountOf(db, QStringLiteral("main.RECEIPT")) != QLatin1String("0")) {
            *why = QStringLiteral("空白数据库中已有收据记录。");
            return false;
        }
        db.ExecuteSQL(QStringLiteral("detach database old"));
    } catch (const DbError& e) {
        *why = e.text();
        return false;
    }
    db.Close();
    return true;
}
} // namespace

Outcome RestartBookkeeping(CDatabase& mainDb, const QString& templatePath, const StepHook& afterStep)
{
    if (mainDb.IsServer()) {
        // A server restart needs only the administrator check; no template file is involved.
        Outcome o = CheckServerRestart();
        if (!o.ok)
            return o;
        o = FromCopy(BookCopy::RestartServer(mainDb));
        if (o.ok)
            o.message = RestartDoneText() + KeptOnServerText(o.keptAt);
        return o;
    }
    Outcome o = CheckRestart(templatePath);
    if (!o.ok)
        return o;
    const QString live = LiveDatabasePath(mainDb);
    auto step = [&](RestartStep s) {
        if (afterStep)
            afterStep(s);
    };
    QString fresh;
    // fail removes the new file once one exists, reopens the live book and reports it unchanged;
    // every step before the rename goes through it.
    auto fail = [&](const QString& why) {
        if (!fresh.isEmpty())
            DatabaseFiles::RemoveWithLogs(fresh);
        Reopen(mainDb, live);
        o.ok = false;
        o.message = WithReason(QStringLiteral("重新开始记账不成功!原数据库未被改动。"), why);
        return o;
    };
    // The live file is closed and settled before it is copied or read.
    mainDb.Close();
    QString why;
    if (!DatabaseFiles::Settle(live, &why))
        return fail(why);
    step(RestartStep::Settled);

    // The new book first, beside the old one, so that nothing is moved unless it is ready.
    const DatabaseFiles::Result copied = DatabaseFiles::CopyBeside(templatePath, live, fresh);
    if (!copied.ok)
        return fail(copied.error);
    step(RestartStep::TemplateCopied);
    if (!CarryOver(fresh, live, afterStep, &why))
        return fail(why);
    if (!DatabaseFiles::IsProgramDatabase(fresh, &why))
        return fail(why);
    // The new file is restricted to its owner before it can take the live name.
    if (!MakeOwnerOnly(fresh))
        return fail(QStringLiteral("不能设置文件的访问权限。"));
    step(RestartStep::Checked);

    // A copy of the old book into the trash; where there is none, kept beside.
    // The live file stays as it is until the new one takes its name.
    const QString kept = DatabaseFiles::SafetyCopyName(live, QStringLiteral("重新记账前"));
    if (!DatabaseFiles::KeepCopy(live, kept))
        return fail(QStringLiteral("不能保存原数据库的副本“%1”。").arg(QDir::toNativeSeparators(kept)));
    QString keptAt = kept;
    QString trashed;
    // keptAt moves to the trash location only when the trash is allowed, the move succeeds and the
    // copy no longer sits beside the database.
    if (TrashCanTake(kept) && QFile::moveToTrash(kept, &trashed) && !QFileInfo::exists(kept))
        keptAt = trashed;
    step(RestartStep::OldBookKept);

    if (!DatabaseFiles::RenameOver(fresh, live, &why)) {
        // A copy still beside the database is removed, since the live file stays unchanged; a copy
        // already moved to the trash stays there.
        if (keptAt == kept)
            QFile::remove(kept);
        return fail(why);
    }
    // fresh is now the live file, so it must no longer be treated as a leftover.
    fresh.clear();
    step(RestartStep::Swapped);
    o.ok = true;
    o.keptAt = keptAt;
    o.message = RestartDoneText() + QStringLiteral("\n\n原数据库已移到：\n") + QDir::toNativeSeparators(keptAt);
    return o;
}
} // namespace DataMaintenance
