#include "app/BookListener.h"

#include "app/Database.h"
#include "app/PgConnection.h"
#include "app/ServerSchema.h"

#include <QSocketNotifier>
#include <QThread>
#include <libpq-fe.h>
#include <utility>

BookListener::BookListener(const ServerBook& book, QObject* parent)
    : QObject(parent)
    , m_book(book)
{
}

BookListener::~BookListener()
{
    if (m_reconnect) {
        m_reconnect->requestInterruption();
        m_reconnect->wait();
    }
    delete m_notifier; // before its socket closes
    m_conn.reset();
}

std::unique_ptr<PgConnection> BookListener::Listen(const ServerBook& book)
{
    auto conn = std::make_unique<PgConnection>(book);
    if (!conn->Connect())
        return nullptr;
    // The server's notices to this connection (its end when the server stops
    // it) are no news for anyone: the loss itself is seen and mended.
    PQsetNoticeProcessor(
        conn->handle(), [](void*, const char*) {}, nullptr);
    try {
        // The channel's name is the program's own, never a user's text.
        conn->RunNative(QByteArrayLiteral("LISTEN ") + ServerSchema::ReceiptChannel());
    } catch (const DbError&) {
        return nullptr;
    }
    return conn;
}

bool BookListener::Start()
{
    if (m_conn || m_reconnect)
        return IsListening();
    if (std::unique_ptr<PgConnection> conn = Listen(m_book)) {
        Watch(std::move(conn));
        return true;
    }
    Reconnect();
    return false;
}

int BookListener::ServerPid() const
{
    return m_conn && m_conn->handle() ? PQbackendPID(m_conn->handle()) : 0;
}

void BookListener::Watch(std::unique_ptr<PgConnection> conn)
{
    m_conn = std::move(conn);
    m_notifier = new QSocketNotifier(qintptr(PQsocket(m_conn->handle())), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BookListener::OnReadable);
    OnReadable(); // announcements that came with the LISTEN's answer
}

void BookListener::OnReadable()
{
    if (!m_conn)
        return;
    PGconn* c = m_conn->handle();
    const bool read = PQconsumeInput(c) == 1;
    // What was read before the connection broke still counts.
    while (PGnotify* n = PQnotifies(c)) {
        if (ServerSchema::ReceiptChannel() == n->relname)
            m_gathered.AddPayload(QByteArrayView(n->extra));
        PQfreemem(n);
    }
    PostFlush();
    if (!read || PQstatus(c) != CONNECTION_OK)
        Lost();
}

void BookListener::PostFlush()
{
    if (m_gathered.IsEmpty() || m_flushPosted)
        return;
    // Everything heard in this turn of the event loop goes out as one.
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, &BookListener::Flush, Qt::QueuedConnection);
}

void BookListener::Flush()
{
    m_flushPosted = false;
    if (m_gathered.IsEmpty())
        return;
    const ReceiptChanges changes = std::exchange(m_gathered, ReceiptChanges());
    emit receiptsChanged(changes);
}

void BookListener::Lost()
{
    // Lost is called from the notifier's own signal: it goes once that returns.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    m_conn.reset();
    emit listeningChanged(false);
    Reconnect();
}

void BookListener::Reconnect()
{
    if (m_reconnect)
        return;
    const ServerBook book = m_book;
    m_reconnect.reset(QThread::create([this, book] {
        QThread* self = QThread::currentThread();
        for (;;) {
            if (std::unique_ptr<PgConnection> conn = Listen(book)) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_ready = std::move(conn);
                }
                QMetaObject::invokeMethod(this, &BookListener::TakeReconnected, Qt::QueuedConnection);
                return;
            }
            // The next try in two seconds, looking at the stop flag meanwhile.
            for (int waited = 0; waited < kRetryMs; waited += 50) {
                if (self->isInterruptionRequested())
                    return;
                QThread::msleep(50);
            }
        }
    }));
    m_reconnect->start();
}

void BookListener::TakeReconnected()
{
    if (!m_reconnect)
        return;
    m_reconnect->wait();
    m_reconnect.reset();
    std::unique_ptr<PgConnection> conn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        conn = std::move(m_ready);
    }
    if (!conn)
        return;
    Watch(std::move(conn));
    emit listeningChanged(true);
    // Changes made while nobody listened are not announced again.
    m_gathered.reload = true;
    PostFlush();
}
