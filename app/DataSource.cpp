#include "app/DataSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char* kDriver = "SQLite3 (Qt Sql)";
// The data source this process registered and its database file. Set by the
// registration at start-up and read by every connection; never taken from the
// entry files, which another program folder's start may have rewritten since.
struct OwnDataSource {
    QString dsn;
    QString path;
};
OwnDataSource s_own;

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

} // namespace

namespace DataSource {

QString UserEntryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Brennix/odbc.ini");
}

bool Register(const QString& dsn, const QString& exeDir, const QString& workDir)
{
    const QString dbPath = QDir::cleanPath(QDir(exeDir).absoluteFilePath(dsn + QStringLiteral(".ksj")));
    s_own = {dsn, dbPath};
    if (WriteEntry(UserEntryFile(), dsn, dbPath, exeDir))
        return true;
    // Fallback: the same entry in the working directory; nothing is reported.
    QFile::remove(FallbackFile(workDir));
    WriteEntry(FallbackFile(workDir), dsn, dbPath, exeDir);
    return false;
}

QString DatabasePath(const QString& dsn)
{
    return dsn == s_own.dsn ? s_own.path : QString();
}

} // namespace DataSource
