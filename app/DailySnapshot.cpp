#include "app/DailySnapshot.h"

#include "app/AppState.h"
#include "app/DatabaseFiles.h"
#include "app/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace DailySnapshot {

QString FolderPath(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("备份"));
}

QString FileName(const QDate& day)
{
    return g_dsnName + u'-' + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".ksj");
}

Result TakeIfDue(const QString& databasePath, const QDate& today, int kept)
{
    Result r;
    if (!QFileInfo(databasePath).isFile()) {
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
    r.path = dir.filePath(FileName(today));
    if (QFileInfo::exists(r.path)) {
        r.state = Result::AlreadyMade;
    } else {
        const DatabaseFiles::Result b = DatabaseFiles::BackupFile(databasePath, r.path);
        if (!b.ok) {
            r.error = b.error;
            return r;
        }
        r.state = Result::Made;
    }

    // Only files of the snapshot pattern; their names sort by date.
    const QRegularExpression pattern(QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}\\.ksj$")
                                         .arg(QRegularExpression::escape(g_dsnName)));
    QStringList snapshots;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (pattern.match(name).hasMatch())
            snapshots << name;
    while (snapshots.size() > kept) {
        const QString oldest = dir.filePath(snapshots.takeFirst());
        if (QFile::remove(oldest))
            r.removed << oldest;
    }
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

void RunAtStartup(const QString& databasePath)
{
    // No work of an earlier run is going on: this program folder has one
    // instance at a time.
    RemoveLeftovers(databasePath);
    const Result r = TakeIfDue(databasePath);
    if (r.state == Result::Failed)
        MessageBox(FailedText(r.error), QString(), Prompt::Warning, Prompt::Ok);
}
} // namespace DailySnapshot
