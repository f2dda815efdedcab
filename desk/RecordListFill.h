#pragma once
// One listing of the record list read off the user-interface thread.
//
// On the calling thread it opens a read-only connection of its own to the
// database file, takes a snapshot (held until the listing is read; saves go
// on meanwhile in write-ahead-log mode and are not seen), prepares the statement
// and reads the first rows, so that a statement error comes back at once and
// the top of the list can be shown at once. Start() then reads the rest on a
// worker thread in batches that the owner takes with Take(); a second thread
// asks the database for the listing's five sums on a further connection in
// the same snapshot, so the summary can be shown before every row is read.
// The worker never waits for the owner; destroying the fill stops both
// threads within moments and waits for them.
#include "desk/RecordRows.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CDatabase;
class QThread;
class SqliteConnection;
class SqliteReader;

class RecordListFill {
public:
    // Batches grow from the first to the largest, so that a short listing
    // still comes in a few steps and a long one in few large ones.
    static constexpr int kFirstBatchRows = 1024;
    static constexpr int kBatchRows = 4096;

    // Reads the first firstRows rows into *first (its last flag set when
    // they are all). Throws DbError, like a listing on db itself.
    RecordListFill(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn, const QDate& today,
                   int firstRows, std::unique_ptr<RecordRows::Batch>* first);
    ~RecordListFill();
    RecordListFill(const RecordListFill&) = delete;
    RecordListFill& operator=(const RecordListFill&) = delete;

    // Reads the remaining rows on a worker thread. wake is called on a
    // worker thread whenever a batch or the sums become ready to be taken.
    void Start(std::function<void()> wake);
    // The batches read since the last call, in listing order; the one with
    // its last flag ends the listing.
    std::deque<std::unique_ptr<RecordRows::Batch>> Take();
    // True when Take() or TakeAggregate() has something.
    bool HasNews();
    // The database's sums of the whole listing, once known (then only once),
    // with the number of its rows in *rows.
    std::optional<RecordRows::Totals> TakeAggregate(qint64* rows = nullptr);
    // Blocks until the worker has read every row (or stopped).
    void Wait();

private:
    void Run();
    void RunAggregate();
    void Push(std::unique_ptr<RecordRows::Batch> batch);
    void Stop();

    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<SqliteConnection> m_sumConnection; // null when the sums cannot be asked
    std::unique_ptr<SqliteReader> m_reader;
    std::unique_ptr<SqliteReader> m_sumReader;
    std::unique_ptr<RecordRows::BatchReader> m_batches;

    std::function<void()> m_wake;
    std::unique_ptr<QThread> m_worker; // reads the rows; null until started
    std::unique_ptr<QThread> m_summer; // asks for the sums; null when they cannot be asked
    std::atomic<bool> m_cancel{false};

    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    std::deque<std::unique_ptr<RecordRows::Batch>> m_queue;
    std::optional<RecordRows::Totals> m_aggregate;
    qint64 m_aggregateRows = 0;
    bool m_done = false;
};
