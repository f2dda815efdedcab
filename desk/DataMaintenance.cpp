#include "desk/DataMaintenance.h"

#include "app/AppState.h"
#include "app/DataSource.h"
#include "app/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace DataMaintenance {
namespace {

Outcome Refused(const QString& text)
{
    Outcome o;
    o.message = text;
    return o;
}

// True when a and b name the same file: the same path in any capital letters
// (the live file typed differently on a case-blind file system), or another
// name (link) of the same file.
bool SameFile(const QString& a, const QString& b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    if (ca.compare(cb, Qt::CaseInsensitive) == 0)
        return true;
    if (!QFileInfo::exists(a) || !QFileInfo::exists(b))
        return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(ca).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(cb).toStdString()), ec);
    return !ec && same;
}

QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

// After a failed replacement the window goes on with the old database.
void Reopen(CDatabase& mainDb, const QString& live)
{
    if (!mainDb.IsOpen())
        mainDb.OpenFile(live);
}
} // namespace

QString BackupFileName(const QDate& day)
{
    return QStringLiteral("%1-%2-%3房租收据数据库备份.ksj").arg(day.year()).arg(day.month()).arg(day.day());
}

QString ExportFileName(const QDate& day)
{
    return QStringLiteral("%1-%2-%3记录表导出备份.csv").arg(day.year()).arg(day.month()).arg(day.day());
}

QString LiveDatabasePath(const CDatabase& mainDb)
{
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

QString BackupDoneText() { return QStringLiteral("数据库备份成功!"); }
QString BackupFailedText() { return QStringLiteral("数据库备份不成功!"); }
QString SameFileText() { return QStringLiteral("试图用原数据库进行恢复,操作失败!"); }
QString RestoreQuestionText()
{
    return QStringLiteral("进行数据恢复操作后，现有数据将会被全部覆盖，是否继续数据恢复操作？");
}
QString RestoreDoneText() { return QStringLiteral("数据库恢复成功!\n请重新运行程序!"); }
QString RestartQuestionText()
{
    return QStringLiteral("重新记账会清空帐本中所有记录，强烈建议先进行导出备份数据库！\n\n请慎重选择是否重新记账？");
}
QString RestartDoneText() { return QStringLiteral("开始新的记账，请重启软件！"); }
QString AdministratorsOnlyText() { return QStringLiteral("只有管理员才能进行此操作！"); }

Outcome Backup(CDatabase& mainDb, const QString& target, const DatabaseFiles::Progress& progress)
{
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
    if (IsNormalUser())
        return Refused(AdministratorsOnlyText());
    if (SameFile(chosen, live))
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
    mainDb.Close();
    const QString safety = DatabaseFiles::SafetyCopyName(live, QStringLiteral("恢复前"));
    const DatabaseFiles::Result r = DatabaseFiles::ReplaceDatabase(live, chosen, safety, progress);
    o.ok = r.ok;
    o.cancelled = r.cancelled;
    if (!r.ok) {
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
    if (!QFileInfo(templatePath).isFile())
        return Refused(QStringLiteral("找不到空白数据库“%1”，不能重新开始记账。").arg(QDir::toNativeSeparators(templatePath)));
    if (!DatabaseFiles::IsProgramDatabase(templatePath, &why))
        return Refused(WithReason(QStringLiteral("空白数据库“%1”已损坏，不能重新开始记账。")
                                      .arg(QDir::toNativeSeparators(templatePath)),
                                  why));
    Outcome o;
    o.ok = true;
    return o;
}

Outcome RestartBookkeeping(CDatabase& mainDb, const QString& templatePath)
{
    Outcome o = CheckRestart(templatePath);
    if (!o.ok)
        return o;
    const QString live = LiveDatabasePath(mainDb);
    const QString failed = QStringLiteral("重新开始记账不成功!原数据库未被改动。");
    mainDb.Close();
    if (DatabaseFiles::HasJournal(live)) {
        Reopen(mainDb, live);
        o.ok = false;
        o.message = WithReason(failed, QStringLiteral("数据库正在使用中（存在日志文件），请关闭其他使用该数据库的程序后再试。"));
        return o;
    }

    // The new file first, beside the old one, so that nothing is moved unless it is ready.
    const QString fresh = DatabaseFiles::SafetyCopyName(live, QStringLiteral("新账本"));
    const DatabaseFiles::Result copied = DatabaseFiles::BackupFile(templatePath, fresh);
    if (!copied.ok) {
        Reopen(mainDb, live);
        o.ok = false;
        o.message = WithReason(failed, copied.error);
        return o;
    }

    // The old database into the trash; where there is none, kept beside under another name.
    QString keptAt;
    if (QFileInfo::exists(live)) {
        if (!QFile::moveToTrash(live, &keptAt) || QFileInfo::exists(live)) {
            keptAt = DatabaseFiles::SafetyCopyName(live, QStringLiteral("重新记账前"));
            QString why;
            if (!DatabaseFiles::RenameOver(live, keptAt, &why)) {
                QFile::remove(fresh);
                Reopen(mainDb, live);
                o.ok = false;
                o.message = WithReason(failed, why);
                return o;
            }
        }
    }
    QString why;
    if (!DatabaseFiles::RenameOver(fresh, live, &why)) {
        if (!keptAt.isEmpty())
            DatabaseFiles::RenameOver(keptAt, live);
        QFile::remove(fresh);
        Reopen(mainDb, live);
        o.ok = false;
        o.message = WithReason(failed, why);
        return o;
    }
    o.ok = true;
    o.keptAt = keptAt;
    o.message = RestartDoneText();
    if (!keptAt.isEmpty())
        o.message += QStringLiteral("\n\n原数据库已移到：\n") + QDir::toNativeSeparators(keptAt);
    return o;
}
} // namespace DataMaintenance
