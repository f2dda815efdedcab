#include "app/IniSettings.h"

#include "app/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
struct Default { const char* key; const char* value; };
const Default kDefaults[] = {
    {"Database/User", "admin"},
    {"Database/Password", "73948306"},
    {"Update/Server", "http://update.brennix.example"},
    {"Web/Site", "http://www.brennix.example"},
};

QString DefaultOf(const QString& key)
{
    for (const Default& d : kDefaults)
        if (key == QLatin1String(d.key))
            return QString::fromUtf8(d.value);
    return QString();
}
} // namespace

namespace IniSettings {

QString FilePath()
{
    const QString dir = g_workDir == QLatin1String("null") ? QDir::currentPath() : g_workDir;
    return QDir(dir).filePath(QStringLiteral("Brennix.ini"));
}

void EnsureExists()
{
    if (QFileInfo::exists(FilePath()))
        return;
    QSettings s(FilePath(), QSettings::IniFormat);
    for (const Default& d : kDefaults)
        s.setValue(QString::fromUtf8(d.key), QString::fromUtf8(d.value));
    s.sync();
}

QString Value(const QString& key, const QString& defaultValue)
{
    if (!QFileInfo::exists(FilePath()))
        return defaultValue;
    QSettings s(FilePath(), QSettings::IniFormat);
    return s.value(key, defaultValue).toString();
}

QString DatabaseUser() { return Value(QStringLiteral("Database/User"), DefaultOf(QStringLiteral("Database/User"))); }
QString DatabasePassword() { return Value(QStringLiteral("Database/Password"), DefaultOf(QStringLiteral("Database/Password"))); }
QString UpdateServer() { return Value(QStringLiteral("Update/Server"), DefaultOf(QStringLiteral("Update/Server"))); }
QString WebSite() { return Value(QStringLiteral("Web/Site"), DefaultOf(QStringLiteral("Web/Site"))); }

} // namespace IniSettings
