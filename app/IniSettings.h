#pragma once
// Brennix.ini beside the program: the settings of the implementer's choice
// (database user and password, update server, web site). Created with the
// defaults when missing.
#include <QString>

namespace IniSettings {
QString FilePath();              // g_workDir + "/Brennix.ini"
void EnsureExists();             // writes the defaults when the file is missing
QString DatabaseUser();          // default "admin"
QString DatabasePassword();      // default "73948306"
QString UpdateServer();          // base address of the update server
QString WebSite();               // base address of the help and service pages
QString Value(const QString& key, const QString& defaultValue);
}
