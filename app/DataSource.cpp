#include "app/DataSource.h"

#include "app/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char* kDriver = "SQLite3 (Qt Sql)";
// Set when this run's registration went to the fallback file: that file is then
// the current entry, whatever an older per-user entry still says.
bool s_fallbackInUse = false;

QString FallbackFile(const QString& workDir)
{
    return QDir(workDir).filePath(QStringLiteral("Brennix.reg"));
}

bool WriteEntry(const QString& file, const QString& dsn, const QString& dbPath, const QString& exeDir)
{
    QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(dsn);
    s.setValue(QStringLiteral("Driver"), QString::fromLatin1(kDriver));
    s.setValue(QStringLiteral("DBQ"), dbPath);
    s.setValue(QStringLiteral("DefaultDir"), exeDir);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError && QFileInfo(file).isWritable();
}

QString ReadEntry(const QString& file, const QString& dsn)
{
    if (!QFileInfo::exists(file))
        return QString();
    QSettings s(file, QSettings::IniFormat);
    return s.value(dsn + QStringLiteral("/DBQ")).toString();
}
} // namespace

namespace DataSource {

QString UserEntryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brennix/odbc.ini");
}

bool Register(const QString& dsn, const QString& exeDir, const QString& workDir)
{
    const QString dbPath = QDir(exeDir).filePath(dsn + QStringLiteral(".ksj"));
    if (WriteEntry(UserEntryFile(), dsn, dbPath, exeDir)) {
        s_fallbackInUse = false;
        return true;
    }
    // Fallback: the same entry in the working directory; nothing is reported.
    QFile::remove(FallbackFile(workDir));
    s_fallbackInUse = WriteEntry(FallbackFile(workDir), dsn, dbPath, exeDir);
    return false;
}

QString DatabasePath(const QString& dsn)
{
    const bool haveWorkDir = g_workDir != QLatin1String("null");
    if (s_fallbackInUse && haveWorkDir) {
        const QString path = ReadEntry(FallbackFile(g_workDir), dsn);
        if (!path.isEmpty())
            return path;
    }
    QString path = ReadEntry(UserEntryFile(), dsn);
    if (path.isEmpty() && haveWorkDir)
        path = ReadEntry(FallbackFile(g_workDir), dsn);
    return path;
}


} // namespace DataSource
