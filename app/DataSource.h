#pragma once
// The per-user data-source entry, and the database file of this process.
// Start-up registers the entry at every start; when the per-user entry cannot
// be written, the same entry goes to "Brennix.reg" in the working directory.
// Connections never read the entry back: the entry is shared by every program
// folder of the user, and a program started later from another folder rewrites
// it. Each process opens the file that its own registration named.
#include <QString>

namespace DataSource {
// Folder of the per-user data-source entries (XDG config folder + "/Brennix").
QString UserEntryFile();
// Registers dsn for the database file exeDir/<dsn>.ksj with exeDir as default
// directory, and makes that file this process's database for dsn. Reports
// nothing to its caller; returns true when the per-user entry was written
// (false: the fallback file in workDir was tried).
bool Register(const QString& dsn, const QString& exeDir, const QString& workDir);
// The database file of dsn as this process registered it at its start; empty
// when this process registered no such data source.
QString DatabasePath(const QString& dsn);
}
