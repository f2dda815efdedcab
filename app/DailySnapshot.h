#pragma once
// The daily snapshot: once a day, beside the login on a worker thread of low
// priority, an online backup of the database into the folder "备份" beside it,
// named "Brennix-2026-12-17.ksj". A day on which the book holds what the newest
// snapshot holds makes none. The newest 30 snapshots are kept, and together
// they never take more than 10 times the database's size; older files of that
// name pattern are removed, nothing else in the folder is touched.
// On a server book the first desk to start on a day takes that day's
// snapshot (a row of book_snapshot decides), into the "备份" folder of its
// own program folder; a failed snapshot gives the day back to the next desk.
#include "app/BookLocation.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include "app/Notice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace DailySnapshot {

// How many snapshots are kept.
constexpr int Kept = 30;
// The snapshots together take at most this many times the database's size.
constexpr int SizeTimesDatabase = 10;

// The snapshot folder beside the database file.
QString FolderPath(const QString& databasePath);
// "Brennix-2026-12-17.ksj" (the data-source name, the date with leading zeros).
QString FileName(const QDate& day);
// The file in the snapshot folder that names the newest snapshot and holds the
// digest of the book's contents in it: "Brennix-最近快照.txt".
QString DigestFileName();

struct Result {
    enum State {
        Made,        // today's snapshot was written
        AlreadyMade, // today's snapshot exists
        Unchanged,   // the book holds what the newest snapshot holds: none made
        NoDatabase,  // no database file: nothing to copy
        Stopped,     // stopped from outside; nothing of it is left
        Failed
    } state = Failed;
    QString path;        // today's snapshot, or the unchanged newest one
    QStringList removed; // older snapshots removed
    QString error;       // why it failed
};

struct Options {
    int kept = Kept;
    qint64 sizeTimes = SizeTimesDatabase;
    int pagesPerStep = 256;                  // pages copied at a time
    int pauseMs = 1;                         // rest between two steps, so the copy gives way
    const std::atomic<bool>* stop = nullptr; // set: stop as soon as possible
};

// Makes today's snapshot of databasePath unless it exists or the book is
// unchanged since the newest one, then keeps within the limits. A missing
// database file makes nothing (start-up reports it). The copy is written into
// a temporary file that takes the snapshot's name only when it is whole.
Result TakeIfDue(const QString& databasePath, const QDate& today = QDate::currentDate(), const Options& options = {});

// This desk's name in the server book's book_snapshot: the host name and
// the program folder.
QString DeskName(const QString& programFolder);

// On a server book: claims today for this desk ("insert ... on conflict do
// nothing"); when the day was free, writes the book (BookCopy::BackupServer)
// into programFolder/备份/FileName(today) and keeps within the limits (the
// size limit taken from the new snapshot). AlreadyMade when another desk (or
// this one) has taken the day. A failed or stopped snapshot removes its claim.
Result TakeServerIfDue(const ServerBook& book, const QString& programFolder, const QString& desk,
                       const QDate& today = QDate::currentDate(), const Options& options = {});

// Removes what interrupted work of this program left behind: the temporary
// copies "<name>.ksj.XXXXXX.tmp" (with their -journal, -wal and -shm) that
// backups, snapshots, restores and restarts write before renaming them into
// place, in the database's folder and in the snapshot folder only. Files of
// any other name are left alone. Returns the files removed.
QStringList RemoveLeftovers(const QString& databasePath);

// TakeIfDue on a worker thread of the lowest priority with a connection of
// its own. The book stays open for saves meanwhile: the worker reads in
// write-ahead-log mode, where a reader never holds up a writer.
class Runner {
public:
    explicit Runner(const QString& databasePath, const QDate& today = QDate::currentDate(),
                    const Options& options = {});
    // TakeServerIfDue for this program folder, as DeskName names it.
    Runner(const ServerBook& book, const QString& programFolder, const QDate& today = QDate::currentDate(),
           const Options& options = {});
    ~Runner(); // Stop()
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // done runs on the starting thread's event loop when the work ended by
    // itself (never after Stop).
    void Start(std::function<void(const Result&)> done = {});
    // Asks the worker to stop and waits for it; a copy under way is removed.
    void Stop();
    bool IsRunning() const;
    // The outcome once the worker has ended.
    Result result() const { return m_result; }

private:
    QString m_databasePath;
    std::optional<ServerBook> m_server;
    QString m_programFolder;
    QDate m_today;
    Options m_options;
    std::atomic<bool> m_stop{false};
    Result m_result;
    std::unique_ptr<QThread> m_thread;
};

// Start-up's call: RemoveLeftovers at once, then TakeIfDue on a Runner, which
// hands failed the one message to show when it failed (the window side shows
// it). The caller keeps the runner while the program runs and stops it before
// the program ends.
std::unique_ptr<Runner> RunAtStartup(const QString& databasePath, std::function<void(const Notice&)> failed = {});
// The same for the process's book: a local book as above on
// programFolder/Brennix.ksj, a server book by TakeServerIfDue, after the
// leftovers in the program folder are removed.
std::unique_ptr<Runner> RunAtStartup(const BookLocation& book, const QString& programFolder,
                                     std::function<void(const Notice&)> failed = {});

// The message shown when the snapshot failed.
QString FailedText(const QString& error);
} // namespace DailySnapshot
