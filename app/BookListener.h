#pragma once
// Hears what other desks do to the receipts of a server book: a connection of
// its own listens on the book's receipt channel (ServerSchema::ReceiptChannel)
// and the announcements that arrive in one turn of the event loop come out as
// one receiptsChanged(). A desk hears its own saves too; applying them again
// must change nothing.
//
// When the connection is lost (the server restarted, the network gone, the
// connection ended on the server), a worker thread tries to connect again at
// once and then every two seconds; once it listens again, a reload is
// announced, because changes may have been missed meanwhile.
#include "app/BookLocation.h"
#include "app/ReceiptChanges.h"

#include <QObject>
#include <memory>
#include <mutex>

class PgConnection;
class QSocketNotifier;
class QThread;

class BookListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;

    explicit BookListener(const ServerBook& book, QObject* parent = nullptr);
    // Stops a reconnecting thread and waits for it.
    ~BookListener() override;
    BookListener(const BookListener&) = delete;
    BookListener& operator=(const BookListener&) = delete;

    // Connects and listens; when the server cannot be reached now, keeps
    // trying in the background. True when it listens on return.
    bool Start();
    bool IsListening() const { return m_conn != nullptr; }
    // The server's process of the listening connection; 0 when not listening.
    int ServerPid() const;

signals:
    // Receipts changed (or the whole book: changes.reload).
    void receiptsChanged(const ReceiptChanges& changes);
    // The connection was lost (false) or listens again (true).
    void listeningChanged(bool listening);

private:
    // A connection to the book that listens on the channel; null when the
    // server cannot be reached or refuses.
    static std::unique_ptr<PgConnection> Listen(const ServerBook& book);
    void Watch(std::unique_ptr<PgConnection> conn);
    void OnReadable();
    void Lost();
    void Reconnect();
    void TakeReconnected();
    void PostFlush();
    void Flush();

    const ServerBook m_book;
    std::unique_ptr<PgConnection> m_conn;
    QSocketNotifier* m_notifier = nullptr; // a child, watching m_conn's socket
    ReceiptChanges m_gathered;             // heard in this turn of the event loop
    bool m_flushPosted = false;

    std::unique_ptr<QThread> m_reconnect;
    std::mutex m_mutex;
    std::unique_ptr<PgConnection> m_ready; // listening again, made by m_reconnect
};
