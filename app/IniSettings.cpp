#include "app/IniSettings.h"

#include "app/AppState.h"
#include "app/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
struct Default {
    const char* key;
    const char* value;
};
const Default kDefaults[] = {
    {"Database/User", "admin"},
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
    MakeOwnerOnly(FilePath());
}

void RemoveObsoleteKeys()
{
    if (!QFileInfo::exists(FilePath()))
        return;
    QSettings s(FilePath(), QSettings::IniFormat);
    // SQLite has no password: a stored one protected nothing and only misled.
    if (s.contains(QStringLiteral("Database/Password"))) {
        s.remove(QStringLiteral("Database/Password"));
        s.sync();
    }
}

QString Value(const QString& key, const QString& defaultValue)
{
    if (!QFileInfo::exists(FilePath()))
        return defaultValue;
    QSettings s(FilePath(), QSettings::IniFormat);
    return s.value(key, defaultValue).toString();
}

void SetValue(const QString& key, const QString& value)
{
    QSettings s(FilePath(), QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
    MakeOwnerOnly(FilePath());
}

QString DatabaseUser()
{
    return Value(QStringLiteral("Database/User"), DefaultOf(QStringLiteral("Database/User")));
}
QString UpdateServer()
{
    return Value(QStringLiteral("Update/Server"), DefaultOf(QStringLiteral("Update/Server")));
}
QString WebSite()
{
    return Value(QStringLiteral("Web/Site"), DefaultOf(QStringLiteral("Web/Site")));
}

} // namespace IniSettings
