#pragma once
// A read of the book on a worker thread, on a connection of its own, so that a
// window stays responsive while a large book is read (a year of a million
// receipts). The result comes back on the owner's thread after the thread has
// finished; a newer Start drops the result of an older read, and the owner's
// end waits for a read still running.
#include "app/Database.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

template <class Result>
class BackgroundRead {
public:
    using Read = std::function<Result(CDatabase& db)>;
    // error is empty on success (the DbError's text, or CannotOpenDatabaseText()).
    using Done = std::function<void(const Result& result, const QString& error)>;

    explicit BackgroundRead(QObject* owner)
        : m_owner(owner)
    {
    }
    ~BackgroundRead() { Wait(); }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Reads the book at book with read on a worker; done runs on the owner's
    // thread unless a later Start came first.
    void Start(const BookLocation& book, Read read, Done done)
    {
        Wait(); // one read at a time; an older result is dropped by the generation
        auto outcome = std::make_shared<Outcome>();
        const int generation = ++m_generation;
        m_thread.reset(QThread::create([book, read = std::move(read), outcome] {
            CDatabase db;
            if (!db.OpenBook(book)) {
                outcome->error = db.OpenFailure().isEmpty() ? CannotOpenDatabaseText() : db.OpenFailure();
                return;
            }
            try {
                outcome->result = read(db);
            } catch (const DbError& e) {
                outcome->error = e.text();
            }
        }));
        QObject::connect(
            m_thread.get(), &QThread::finished, m_owner,
            [this, generation, outcome, done = std::move(done)] {
                if (generation == m_generation && !outcome->delivered) {
                    outcome->delivered = true;
                    done(outcome->result, outcome->error);
                }
            },
            Qt::QueuedConnection);
        m_thread->start(QThread::LowPriority);
    }

    bool IsRunning() const { return m_thread && m_thread->isRunning(); }

    // Waits for a read still running; its result is then delivered by the
    // owner's event loop (or dropped, when the owner goes first).
    void Wait()
    {
        if (m_thread)
            m_thread->wait();
    }

private:
    struct Outcome {
        Result result{};
        QString error;
        bool delivered = false;
    };

    QObject* m_owner;
    std::unique_ptr<QThread> m_thread;
    int m_generation = 0;
};
