/*
 * Runs the online version check. Start launches a worker thread that runs Check, and Check uses
 * Fetch to download the version file and, for a newer release, its signature, saving both side by
 * side. When the thread finishes, a queued call on the application object's thread passes the
 * outcome to Finish. Finish shows a message through the window's Replies, removes the download or
 * starts the updater and ends the program. The file-scope s_check holds the state shared by Start,
 * Cancel and Finish, and Finish resets it, which lets the next Start run.
 */
#include "update/VersionCheck.h"

#include "app/AppState.h"
#include "app/IniSettings.h"
#include "app/Numbers.h"
#include "app/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <memory>
#include <vector>

namespace {
// How often a waiting transfer looks whether its thread is asked to stop.
constexpr int kInterruptPollMs = 20;

// The one check that may run; touched on the starting thread only.
struct RunningCheck {
    // Set by Start and cleared only when Finish resets s_check.
    bool running = false;
    // Set by Cancel; Finish then treats whatever outcome arrives as Cancelled.
    bool cancelled = false;
    // A QPointer becomes null once the finished thread has been deleted, so Cancel can test it.
    QPointer<QThread> thread;
    std::vector<VersionCheck::Settled> settled; // told when it ends without the updater
};
RunningCheck s_check;

// Iterates over a copy because a callback may call Start, which appends to s_check.settled and
// could invalidate a running iteration. The list is not cleared here; Finish's reset drops it.
void Settle()
{
    const std::vector<VersionCheck::Settled> waiting = s_check.settled;
    for (const VersionCheck::Settled& s : waiting)
        if (s)
            s();
}

// Closes every database connection of this thread before the program ends for
// the updater, so that nothing is left half written.
void CloseDatabaseConnections()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        // Passing false opens no closed connection, so only connections already open are touched.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
}

// A missing entry yields the default as text. A non-number, zero or negative value also falls
// back: "abc" and "-5" give defaultMs, while " 15000 " is trimmed to 15000.
int SettingMs(const QString& key, int defaultMs)
{
    bool ok = false;
    const int ms = IniSettings::Value(key, QString::number(defaultMs)).trimmed().toInt(&ok);
    return ok && ms > 0 ? ms : defaultMs;
}

// DiskFull is kept apart so Check can report Outcome::DiskFull with its own message.
enum class Save { Ok, DiskFull, Failed };

// Writes data to path through a temporary file beside it, so a failed write
// leaves no half file. A write that fails for want of space says so.
Save SaveWhole(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and renames it only on commit; if it is not committed,
    // the temporary file is discarded.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return Save::Ok;
    const QString folder = QFileInfo(path).absolutePath();
    const QStorageInfo disk(folder);
    // Counts as a full disk when the write reported a resource error, or when the folder's volume
    // has less free space than the data needs. Saving 65536 bytes with 10000 bytes free gives
    // DiskFull.
    if (file.error() == QFileDevice::ResourceError || (disk.isValid() && disk.bytesAvailable() < data.size() + 1))
        return Save::DiskFull;
    return Save::Failed;
}

// Removes both files; a file that is not there is simply skipped, since the results are ignored.
void RemoveDownload(const QString& path)
{
    QFile::remove(path);
    QFile::remove(VersionCheck::SignaturePathFor(path));
}

// Requires an executable regular file. It is started detached, with its own folder as working
// directory, so it outlives this program; false if the start fails.
bool StartUpdater()
{
    const QString updater = VersionCheck::UpdaterPath();
    const QFileInfo info(updater);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(updater, QStringList(), info.absolutePath());
}
} // namespace

namespace VersionCheck {

// A leading byte-order mark is dropped before reading. The 64-bit value is clamped to int range,
// so an oversized number becomes INT_MAX instead of wrapping, and still counts as newer.
int ReleaseNumber(QStringView firstLine)
{
    if (firstLine.startsWith(QChar(0xFEFF)))
        firstLine = firstLine.mid(1);
    const qint64 n = ReadInteger(firstLine);
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return static_cast<int>(qBound(kMin, n, kMax));
}

// Trailing slashes are stripped so the joined path has exactly one slash; a setting ending in "//"
// loses both.
QString VersionFileUrl()
{
    QString server = IniSettings::UpdateServer();
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QStringLiteral("/QZ_update/version.txt");
}

// Resolved against the working directory at call time, while UpdaterPath uses g_workDir.
QString VersionFilePath()
{
    return QDir::current().filePath(QStringLiteral("version.txt"));
}

QString UpdaterPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vantrel.exe");
#else
    const QString name = QStringLiteral("vantrel");
#endif
    return QDir(g_workDir).filePath(name);
}

// Starts from TransferLimits' defaults, and each timeout is replaced only by a positive setting.
// maxBytes is not configurable.
TransferLimits ConfiguredLimits()
{
    TransferLimits limits;
    limits.idleTimeoutMs = SettingMs(QStringLiteral("Update/IdleTimeoutMs"), limits.idleTimeoutMs);
    limits.deadlineMs = SettingMs(QStringLiteral("Update/CheckDeadlineMs"), limits.deadlineMs);
    return limits;
}

// Runs its own event loop on the calling thread until the reply finishes. Header checks, incoming
// data, the interruption poll and the deadline can each abort the reply, and the flags record why.
Transfer Fetch(const QString& url, const TransferLimits& limits, QByteArray& body)
{
    body.clear();
    QThread* self = QThread::currentThread();
    // An interruption already pending returns before any network object is made.
    if (self->isInterruptionRequested())
        return Transfer::Cancelled;
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Aborts the reply when no data arrives for idleTimeoutMs.
    request.setTransferTimeout(limits.idleTimeoutMs);
    // Declared after the manager, so the reply is destroyed while its manager still exists.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The reply holds no more than one file's worth; the rest waits in the socket.
    reply->setReadBufferSize(qMin<qint64>(limits.maxBytes + 1, 1 << 20));
    bool tooLarge = false;
    bool cancelled = false;
    QEventLoop loop;
    // An error page is no version file: its length is not held against the limit.
    auto refused = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400; };
    // Reads at most one byte past the room left, so reaching maxBytes + 1 proves the file too
    // large. With maxBytes 1024 and 1000 bytes held, up to 25 are read, and a body of 1025 sets
    // tooLarge.
    auto take = [&] {
        if (refused()) {
            reply->abort();
            return;
        }
        body += reply->read(limits.maxBytes + 1 - body.size());
        if (body.size() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    };
    // Headers arrive before the body, so a declared length over the limit aborts before anything
    // is read. An HTTP status of 400 or above also aborts, and ends as Failed.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (refused()) {
            reply->abort();
        } else if (length.isValid() && length.toLongLong() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    // Also fires after every abort, so each way out ends the loop.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    // The loop would otherwise wait only for network events; the poll notices an interruption
    // within 20 ms.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (self->isInterruptionRequested()) {
            cancelled = true;
            reply->abort();
        }
    });
    poll.start(kInterruptPollMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Caps the whole transfer; the abort leaves an error, so the result is Failed.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { reply->abort(); });
    deadline.start(limits.deadlineMs);
    // A reply that is already finished would never emit finished again, and exec would wait
    // forever.
    if (!reply->isFinished())
        loop.exec();
    // Collects bytes still buffered after the last readyRead.
    if (!tooLarge && !cancelled && reply->error() == QNetworkReply::NoError)
        take();
    // An abort also sets an error, so cancellation and oversize must be tested before the error
    // code.
    if (cancelled || self->isInterruptionRequested())
        return Transfer::Cancelled;
    if (tooLarge)
        return Transfer::TooLarge;
    return reply->error() == QNetworkReply::NoError ? Transfer::Ok : Transfer::Failed;
}

Outcome Check(const QString& url, const QString& path, const TransferLimits& limits)
{
    QByteArray body;
    switch (Fetch(url, limits, body)) {
    case Transfer::Ok: break;
    // Only a failed download means NoNetwork; an oversized file is a bad reply.
    case Transfer::Failed: return Outcome::NoNetwork;
    case Transfer::TooLarge: return Outcome::BadReply;
    case Transfer::Cancelled: return Outcome::Cancelled;
    }
    // Only the first line counts; a body with no newline is read whole.
    const qsizetype end = body.indexOf('\n');
    const QString firstLine = QString::fromUtf8(end < 0 ? body : body.left(end));
    // Returns without fetching or saving anything.
    if (!IsNewer(ReleaseNumber(firstLine)))
        return Outcome::Latest;

    // The updater trusts the version file only with its signature.
    QByteArray signature;
    TransferLimits sigLimits = limits;
    sigLimits.maxBytes = kMaxSignatureBytes;
    // The version file did arrive here, so a signature that fails or is too large makes the reply
    // bad, not the network.
    switch (Fetch(url + QStringLiteral(".sig"), sigLimits, signature)) {
    case Transfer::Ok: break;
    case Transfer::Failed:
    case Transfer::TooLarge: return Outcome::BadReply;
    case Transfer::Cancelled: return Outcome::Cancelled;
    }
    // The signature is saved first. A failure on either file removes both, so neither is left
    // without the other.
    for (const auto& [file, data] : {std::pair{SignaturePathFor(path), signature}, std::pair{path, body}}) {
        switch (SaveWhole(file, data)) {
        case Save::Ok: break;
        case Save::DiskFull: RemoveDownload(path); return Outcome::DiskFull;
        case Save::Failed: RemoveDownload(path); return Outcome::NoNetwork;
        }
    }
    return Outcome::Newer;
}

bool Start(Replies replies, Settled settled)
{
    // A second call starts nothing and drops its replies; only its settled callback is kept.
    if (s_check.running) {
        s_check.settled.push_back(std::move(settled));
        return false;
    }
    s_check = RunningCheck{true, false, nullptr, {std::move(settled)}};
    const QString url = VersionFileUrl();
    const QString path = VersionFilePath();
    const TransferLimits limits = ConfiguredLimits();
    // Written by the worker before it finishes, read after its finished signal.
    auto outcome = std::make_shared<Outcome>(Outcome::Cancelled);
    QThread* thread = QThread::create([url, path, limits, outcome] {
        *outcome = Check(url, path, limits);
        // An interruption arriving after Check returned still counts as a cancel.
        if (QThread::currentThread()->isInterruptionRequested())
            *outcome = Outcome::Cancelled;
    });
    s_check.thread = thread;
    // Queued to the application object, so the handler runs on that object's thread only after the
    // worker has ended, and reads outcome after it was written.
    QObject::connect(
        thread, &QThread::finished, QCoreApplication::instance(),
        [thread, path, outcome, replies = std::move(replies)] {
            thread->deleteLater();
            // For Newer, Finish settles only when the updater is not started.
            if (*outcome != Outcome::Newer)
                Settle();
            Finish(*outcome, path, replies);
        },
        Qt::QueuedConnection);
    // A program ending normally stops a download still waiting rather than
    // leaving its thread running into the shutdown.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] {
        thread->requestInterruption();
        thread->wait();
    });
    thread->start(QThread::NormalPriority);
    return true;
}

bool IsRunning()
{
    return s_check.running;
}

// Does not wait: it marks the check cancelled and asks the worker to stop, and the outcome
// arriving later is dropped in Finish.
void Cancel()
{
    if (!s_check.running)
        return;
    s_check.cancelled = true;
    if (s_check.thread)
        s_check.thread->requestInterruption();
}

void Finish(Outcome outcome, const QString& path, const Replies& replies)
{
    const auto tell = [&replies](const QString& text, Prompt::Icon icon) {
        if (replies.tell)
            replies.tell(Notice{text, QString(), icon});
    };
    // A Cancel made after the worker finished still wins over its outcome.
    if (s_check.cancelled)
        outcome = Outcome::Cancelled;
    switch (outcome) {
    case Outcome::Cancelled:
        RemoveDownload(path);
        Settle();
        break;
    case Outcome::NoNetwork: tell(QStringLiteral("网络连接不通"), Prompt::Warning); break;
    case Outcome::BadReply:
        RemoveDownload(path);
        tell(QStringLiteral("升级服务器发来的版本文件不正确（过大或没有签名），本次不能升级。"), Prompt::Warning);
        break;
    case Outcome::DiskFull:
        RemoveDownload(path);
        tell(QStringLiteral("磁盘已满：“%1”所在的磁盘没有空间保存版本文件，请清理磁盘后再试。")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
             Prompt::Warning);
        break;
    case Outcome::Latest:
        tell(QStringLiteral("此版本为最新版本"), Prompt::Information);
        RemoveDownload(path);
        break;
    case Outcome::Newer:
        // Typing in the form is never dropped: the window asks first. A
        // refusal keeps the program running; the update waits for the next check.
        if (replies.mayEnd && !replies.mayEnd()) {
            RemoveDownload(path);
            Settle();
            break;
        }
        if (!StartUpdater()) {
            RemoveDownload(path);
            Settle();
            tell(QStringLiteral("找不到升级程序，请重新安装或稍后再试。"), Prompt::Warning);
            break;
        }
        // The version file and its signature stay for the updater.
        CloseDatabaseConnections();
        Services::exit().ExitNow(0);
        break;
    }
    // Clearing running lets the next Start begin, and the settled list is dropped.
    s_check = RunningCheck{};
}

} // namespace VersionCheck
