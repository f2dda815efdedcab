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
    // A server's password belongs in libpq's password file, never here.
    bool changed = false;
    for (const QString& key : {QStringLiteral("Database/Password"), QStringLiteral("Book/Password")}) {
        if (s.contains(key)) {
            s.remove(key);
            changed = true;
        }
    }
    if (changed)
        s.sync();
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

bool SetValues(const QList<std::pair<QString, QString>>& values, QString* why)
{
    const QString path = FilePath();
    const QFileInfo info(path);
    bool ok = !info.exists() || info.isWritable();
    if (ok) {
        // QSettings writes a temporary file beside the ini and renames it over
        // the ini, so a failed write leaves the file whole.
        QSettings s(path, QSettings::IniFormat);
        QList<std::pair<QString, QVariant>> before;
        for (const auto& [key, value] : values) {
            before.append({key, s.value(key)});
            s.setValue(key, value);
        }
        s.sync();
        ok = s.status() == QSettings::NoError;
        if (!ok) {
            // Changes that could not be written stay in QSettings' cache of the
            // file, where later readers would find them: put the old ones back.
            for (const auto& [key, value] : before) {
                if (value.isValid())
                    s.setValue(key, value);
                else
                    s.remove(key);
            }
        }
    }
    if (!ok) {
        if (why)
            *why = QStringLiteral("无法写入设置文件 %1，请检查文件和所在文件夹的写入权限。")
                       .arg(QDir::toNativeSeparators(path));
        return false;
    }
    MakeOwnerOnly(path);
    if (why)
        why->clear();
    return true;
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
