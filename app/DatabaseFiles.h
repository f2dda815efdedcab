#pragma once
// Whole database files: consistent copies taken with SQLite's online backup
// (never a raw copy of a file a connection may be writing), the check that a
// file is a database of this program, and the replacement of the live file
// that keeps the replaced one beside it.
#include <QString>
#include <QStringList>
#include <functional>

class CDatabase;
struct sqlite3;

namespace DatabaseFiles {

// Called between backup steps with the pages copied so far and the pages in
// all; returning false stops the copy (the target is then left as it was).
using Progress = std::function<bool(int done, int total)>;

struct Result {
    bool ok = false;
    bool cancelled = false; // the progress callback stopped the work
    QString error;          // why it failed, for the user (empty when ok)
};

// The tables every database of this program holds.
const QStringList& ProgramTables();

// True when path opens as an SQLite database that passes SQLite's quick
// check and holds every table of ProgramTables(). The file is only read.
// why: the reason when false. stopped, when given, is asked now and then
// during the check; true breaks it off (the file then does not count).
bool IsProgramDatabase(const QString& path, QString* why = nullptr, const std::function<bool()>& stopped = {});

// Copies the database open on db into target with the online backup, in
// steps of pagesPerStep pages with progress between them. The copy is made in
// a temporary file beside target, checked with IsProgramDatabase, made
// owner-only (0600) and only then renamed over target, so a failed or stopped
// backup leaves an existing target untouched.
Result Backup(CDatabase& db, const QString& target, const Progress& progress = {}, int pagesPerStep = 256);
// The same from an SQLite connection of the caller's; a read transaction the
// caller holds on it stays open, and the copy is then of what it reads.
// stopped is asked during the check of the copy as well (see IsProgramDatabase);
// true there ends the work as cancelled.
Result Backup(sqlite3* source, const QString& target, const Progress& progress = {}, int pagesPerStep = 256,
              const std::function<bool()>& stopped = {});
// The same from a database file that is not open (opened read-only here).
Result BackupFile(const QString& source, const QString& target, const Progress& progress = {}, int pagesPerStep = 256);

// A free name for the safety copy of path taken before `what` ("恢复前"):
// "<path>.<what>-yyyy-MM-dd-hhmmss.bak", with "-2", "-3" ... before ".bak"
// when that name is taken.
QString SafetyCopyName(const QString& path, const QString& what);

// True when SQLite's journal of path lies beside it: a connection is writing,
// or one broke off and the journal belongs to this file's contents.
bool HasJournal(const QString& path);

// Writes a write-ahead log of path into the file and leaves the file in
// rollback mode with no -wal, -shm or -journal beside it: whole by itself,
// ready to be copied or replaced. False (with why) while another connection
// has the file open, or when it cannot be written.
bool Settle(const QString& path, QString* why = nullptr);

// Replaces the database file live by a copy of source. No connection may be
// open on live (Settle first: refused while one is). source is copied (online backup) into a temporary file beside
// live and checked; live is kept as safetyCopy (a hard link where the file
// system allows, else a copy); then the temporary file is renamed over live
// in one step. On failure live is unchanged and no safety copy is left.
Result ReplaceDatabase(const QString& live, const QString& source, const QString& safetyCopy,
                       const Progress& progress = {});

// Keeps path under the name copy as well: a hard link where the file system
// allows, else a copy; owner-only. False (and no copy) when neither works.
bool KeepCopy(const QString& path, const QString& copy);

// Copies the database file source (online backup, read-only) into a new
// temporary file beside the file beside ("<name>.XXXXXX.tmp" in its folder),
// checked and owner-only; tmpPath receives it. On failure nothing is left.
Result CopyBeside(const QString& source, const QString& beside, QString& tmpPath);

// Removes path with its -journal, -wal and -shm.
void RemoveWithLogs(const QString& path);

// Renames from to to, replacing to in one step.
bool RenameOver(const QString& from, const QString& to, QString* why = nullptr);
}
