#pragma once
// The daily snapshot: at the first start of each day, before anyone logs in,
// an online backup of the database into the folder "备份" beside it, named
// "Brennix-2026-12-17.ksj". The newest 30 snapshots are kept; older files of
// that name pattern are removed, nothing else in the folder is touched.
#include <QDate>
#include <QString>
#include <QStringList>

namespace DailySnapshot {

// How many snapshots are kept.
constexpr int Kept = 30;

// The snapshot folder beside the database file.
QString FolderPath(const QString& databasePath);
// "Brennix-2026-12-17.ksj" (the data-source name, the date with leading zeros).
QString FileName(const QDate& day);

struct Result {
    enum State { Made, AlreadyMade, NoDatabase, Failed } state = Failed;
    QString path;          // today's snapshot
    QStringList removed;   // older snapshots removed
    QString error;         // why it failed
};

// Makes today's snapshot of databasePath unless it exists, then keeps the
// newest `kept`. A missing database file makes nothing (start-up reports it).
Result TakeIfDue(const QString& databasePath, const QDate& today = QDate::currentDate(), int kept = Kept);

// Removes what interrupted work of this program left behind: the temporary
// copies "<name>.ksj.XXXXXX.tmp" (with their -journal, -wal and -shm) that
// backups, snapshots, restores and restarts write before renaming them into
// place, in the database's folder and in the snapshot folder only. Files of
// any other name are left alone. Returns the files removed.
QStringList RemoveLeftovers(const QString& databasePath);

// Start-up's call: RemoveLeftovers, then TakeIfDue, and one message when it failed.
void RunAtStartup(const QString& databasePath);

// The message shown when the snapshot failed.
QString FailedText(const QString& error);
}
