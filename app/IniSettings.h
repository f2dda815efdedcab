#pragma once
// Brennix.ini beside the program: the settings of the implementer's choice
// (database user, update server, web site). Created with the defaults and
// owner-only permissions when missing.
#include <QList>
#include <QString>

#include <utility>

namespace IniSettings {
QString FilePath();        // g_workDir + "/Brennix.ini"
void EnsureExists();       // writes the defaults when the file is missing
void RemoveObsoleteKeys(); // drops the database password older files hold
QString DatabaseUser();    // default "admin"
QString UpdateServer();    // base address of the update server
QString WebSite();         // base address of the help and service pages
QString Value(const QString& key, const QString& defaultValue);
void SetValue(const QString& key, const QString& value);
// Writes the keys together and checks that they reached the file. False with
// why set (Chinese) when the file cannot be written; the file is then as it was.
bool SetValues(const QList<std::pair<QString, QString>>& values, QString* why);
}
