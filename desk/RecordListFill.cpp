#include "desk/RecordListFill.h"

#include "app/Database.h"
#include "app/SqliteReader.h"
#include "app/Transaction.h"

#include <QThread>

using RecordRows::Batch;

RecordListFill::RecordListFill(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                               const QDate& today, int firstRows, std::unique_ptr<Batch>* first)
    : m_connection(std::make_unique<SqliteConnection>(db))
{
    // The listing and the sums read one snapshot each, on two connections. In
    // write-ahead-log mode a save may commit at any time, so both snapshots are
    // taken while db holds the write lock for a moment: no commit falls between
    // them. Where db cannot take it (a read-only file, a transaction already
    // open) the file is in rollback mode, where the listing's shared lock
    // keeps every commit out until the sums have started.
    CWriteLockHold writeLock(db);
    m_connection->BeginRead();
    // The sums of the same rows, asked of the database on a connection that
    // must not wait: while a writer waits for this listing to end (rollback
    // mode), no new reader may start, and the sums are then simply left to the
    // listing.
    try {
        m_sumConnection = std::make_unique<SqliteConnection>(db, 0);
        m_sumConnection->BeginRead();
        m_sumReader = std::make_unique<SqliteReader>(
            *m_sumConnection,
            QStringLiteral("select total(waterfee), total(elecfee), total(standby3), total(housefee), "
                           "total(total_money), count(*) from (") +
                sql + QStringLiteral(")"),
            params);
    } catch (const DbError&) {
        m_sumReader.reset();
        m_sumConnection.reset();
    }
    writeLock.Release();
    m_reader = std::make_unique<SqliteReader>(*m_connection, sql, params);
    m_batches = std::make_unique<RecordRows::BatchReader>(*m_reader, periodOn, today);
    bool end = false;
    *first = m_batches->Read(std::max(1, firstRows), &end);
    (*first)->last = end;
    if (end) {
        m_done = true;
        m_batches.reset();
        m_reader.reset();
        m_connection->EndRead();
        m_sumReader.reset();
        m_sumConnection.reset();
        return;
    }
}

RecordListFill::~RecordListFill()
{
    Stop();
    m_sumReader.reset();
    m_sumConnection.reset();
    m_batches.reset();
    m_reader.reset();
    m_connection.reset();
}

void RecordListFill::Start(std::function<void()> wake)
{
    if (m_done || m_worker)
        return;
    m_wake = std::move(wake);
    // Both threads belong to this thread; the worker starts the sums.
    if (m_sumReader)
        m_summer.reset(QThread::create([this] { RunAggregate(); }));
    m_worker.reset(QThread::create([this] { Run(); }));
    m_worker->start();
}

void RecordListFill::Stop()
{
    m_cancel = true;
    if (m_sumConnection)
        m_sumConnection->Interrupt();
    if (m_connection)
        m_connection->Interrupt();
    if (m_worker)
        m_worker->wait();
}

void RecordListFill::Push(std::unique_ptr<Batch> batch)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(batch));
    }
    if (m_wake)
        m_wake();
}

void RecordListFill::Run()
{
    // The sums run beside the rows, in the snapshot this connection holds.
    if (m_summer)
        m_summer->start();
    try {
        bool end = false;
        int rows = kFirstBatchRows;
        while (!end && !m_cancel.load(std::memory_order_relaxed)) {
            std::unique_ptr<Batch> b = m_batches->Read(rows, &end, &m_cancel);
            rows = std::min(2 * rows, kBatchRows);
            if (m_cancel.load(std::memory_order_relaxed))
                break;
            b->last = end;
            Push(std::move(b));
        }
    } catch (const DbError& e) {
        if (!m_cancel.load()) {
            auto b = std::make_unique<Batch>();
            b->last = true;
            b->error = e.text();
            Push(std::move(b));
        }
    }
    if (m_summer)
        m_summer->wait();
    // Ends the snapshot: writers may go on.
    m_batches.reset();
    m_reader.reset();
    m_connection->EndRead();
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_doneChanged.notify_all();
}

void RecordListFill::RunAggregate()
{
    try {
        const bool found = m_sumReader->Next();
        RecordRows::Totals t;
        for (int i = 0; found && i < RecordRows::SummedCount; ++i)
            t.v[size_t(i)] = RecordRows::MillionthsOf(m_sumReader->Double(i));
        const qint64 rows = found ? m_sumReader->Int64(RecordRows::SummedCount) : 0;
        // Done with the statement: its snapshot goes now, not with the fill.
        m_sumReader.reset();
        m_sumConnection->EndRead();
        if (!found)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_aggregate = t;
            m_aggregateRows = rows;
        }
        if (m_wake)
            m_wake();
    } catch (const DbError&) {
        // Busy or interrupted: the listing's own sums follow with its last row.
        m_sumReader.reset();
        m_sumConnection->EndRead();
    }
}

std::deque<std::unique_ptr<Batch>> RecordListFill::Take()
{
    std::lock_guard lock(m_mutex);
    std::deque<std::unique_ptr<Batch>> out;
    out.swap(m_queue);
    return out;
}

bool RecordListFill::HasNews()
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty() || m_aggregate.has_value();
}

std::optional<RecordRows::Totals> RecordListFill::TakeAggregate(qint64* rows)
{
    std::lock_guard lock(m_mutex);
    std::optional<RecordRows::Totals> t;
    t.swap(m_aggregate);
    if (rows)
        *rows = m_aggregateRows;
    return t;
}

void RecordListFill::Wait()
{
    std::unique_lock lock(m_mutex);
    m_doneChanged.wait(lock, [this] { return m_done || !m_worker; });
}
