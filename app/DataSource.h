#pragma once
// The per-user data-source entry through which every connection finds the
// database file. Written at every start; when the per-user entry cannot be
// written, the same entry goes to "Brennix.reg" in the working directory and is
// read from there.
#include <QString>

namespace DataSource {
// Folder of the per-user data-source entries (XDG config folder + "/Brennix").
QString UserEntryFile();
// Registers dsn for the database file exeDir/<dsn>.ksj with exeDir as default
// directory. Reports nothing to its caller; returns true when the per-user entry
// was written (false: the fallback file in workDir was tried).
bool Register(const QString& dsn, const QString& exeDir, const QString& workDir);
// Database file of a registered data source; empty when it is not registered.
QString DatabasePath(const QString& dsn);
}
