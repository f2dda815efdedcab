/*
 * Downloads a release's files into a staging folder on a worker thread and reports the outcome by
 * signal. The constructor wraps Run in a QThread, and start launches it at most once. Run checks
 * free space, then fetches the main file and each further file, each followed by its signature.
 * Every Fetch runs its own network manager and event loop on the worker thread, polling for
 * interruption and stopping at a size cap, an HTTP error, or a deadline. The two atomic flags, and
 * the fact that a cancelled run emits nothing, let the window tell a finished, failed or stopped
 * download apart.
 */
#include "updater/DownloadThread.h"

#include "updater/ReleaseSignature.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// How often a running transfer looks whether the window asked it to stop.
constexpr int kInterruptPollMs = 20;
// A signature file holds 128 hex digits or 64 bytes.
constexpr qint64 kMaxSignatureBytes = 1024;
// The reply buffers no more than this; the rest waits in the socket.
constexpr qint64 kReadBufferBytes = 1 << 20;

// An invalid or unreadable volume counts as not full, so DiskFull is only reported when the free
// space is known to be short.
bool DiskFullAt(const QString& folder, qint64 needed)
{
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() < needed;
}
} // namespace

DownloadThread::DownloadThread(QString stagingDir, ReleaseDownload mainFile, QList<ReleaseDownload> extraFiles,
                               TransferTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , m_stagingDir(std::move(stagingDir))
    , m_main(std::move(mainFile))
    , m_extras(std::move(extraFiles))
    , m_timeouts(timeouts)
    , m_thread(QThread::create([this] { Run(); }))
{
}

// The thread must end before the unique_ptr destroys the QThread, because Run still uses this
// object's members.
DownloadThread::~DownloadThread()
{
    requestInterruption();
    wait();
}

void DownloadThread::start()
{
    // A finished thread is not restarted, so a second call after the end does nothing.
    if (!m_thread->isRunning() && !m_thread->isFinished())
        m_thread->start();
}

void DownloadThread::requestInterruption()
{
    m_thread->requestInterruption();
}

void DownloadThread::wait()
{
    m_thread->wait();
}

bool DownloadThread::Stopping() const
{
    return m_thread->isInterruptionRequested();
}

QString DownloadThread::FailureText(Result result, const QString& fileName, const QString& folder)
{
    switch (result) {
    case Result::TooLarge:
        return QStringLiteral("服务器发来的升级文件“%1”比版本文件所写的大！升级不成功！").arg(fileName);
    case Result::DiskFull:
        return QStringLiteral("磁盘已满：“%1”所在的磁盘没有足够的空间存放升级文件！升级不成功！")
            .arg(QDir::toNativeSeparators(folder));
    default: return QStringLiteral("网络连接不通！升级不成功！");
    }
}

DownloadThread::Result DownloadThread::Fetch(const QUrl& url, const QString& path, qint64 maxBytes)
{
    if (Stopping())
        return Result::Cancelled;
    if (!url.isValid())
        return Result::Failed;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DiskFullAt(QFileInfo(path).absolutePath(), 1) ? Result::DiskFull : Result::Failed;

    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeouts.idleMs);
    std::unique_ptr<QNetworkReply> reply(net.get(request));
    // One byte more than the limit is enough to show that a file is too large. For a 1024-byte
    // signature the buffer is 1025 bytes; for large files it is capped at 1 MiB.
    reply->setReadBufferSize(qMin(maxBytes + 1, kReadBufferBytes));
    Result failure = Result::Ok;
    qint64 received = 0;
    QEventLoop loop;
    // Only the first reason is kept. The later finished signal or an abort does not overwrite it,
    // and abort makes the reply finish, which ends the loop.
    auto stop = [&](Result why) {
        if (failure == Result::Ok)
            failure = why;
        reply->abort();
    };
    // An error page is no file: its length is not held against the limit.
    auto refused = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400; };
    auto take = [&] {
        if (refused())
            return stop(Result::Failed);
        while (failure == Result::Ok && reply->bytesAvailable() > 0) {
            // Each read asks for at most one byte past the limit. With maxBytes 1024 and 1000
            // bytes received, the next read takes up to 25 bytes, and a total of 1025 gives
            // TooLarge.
            const QByteArray chunk = reply->read(qMin(kReadBufferBytes, maxBytes + 1 - received));
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            if (received > maxBytes)
                return stop(Result::TooLarge);
            if (out.write(chunk) != chunk.size())
                return stop(out.error() == QFileDevice::ResourceError ||
                                    DiskFullAt(QFileInfo(path).absolutePath(), chunk.size())
                                ? Result::DiskFull
                                : Result::Failed);
        }
    };
    // The Content-Length header lets an oversized or refused file be stopped before any body is
    // written.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (refused())
            stop(Result::Failed);
        else if (length.isValid() && length.toLongLong() > maxBytes)
            stop(Result::TooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Stopping())
            stop(Result::Cancelled);
    });
    poll.start(kInterruptPollMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(Result::Failed); });
    deadline.start(m_timeouts.deadlineMs);
    // A reply that has already finished would never emit finished again, so the loop would wait
    // until the deadline.
    if (!reply->isFinished())
        loop.exec();
    // Bytes that arrived after the last readyRead are drained here.
    if (failure == Result::Ok && reply->error() == QNetworkReply::NoError)
        take();

    Result result = failure;
    // An interruption overrides any other result, so a stopped transfer always reports Cancelled
    // and its partial file is removed.
    if (Stopping())
        result = Result::Cancelled;
    if (result == Result::Ok && reply->error() != QNetworkReply::NoError)
        result = Result::Failed;
    if (result == Result::Ok && !out.flush())
        result = out.error() == QFileDevice::ResourceError || DiskFullAt(QFileInfo(path).absolutePath(), 1)
                     ? Result::DiskFull
                     : Result::Failed;
    out.close();
    if (result != Result::Ok)
        out.remove();
    return result;
}

void DownloadThread::Fail(Result result, const QString& fileName)
{
    // A stopped download reports nothing. m_failed is set before the signal so a receiver reading
    // downloadFailed already sees it.
    if (result == Result::Cancelled || Stopping())
        return;
    m_failed = true;
    emit mainFailed(FailureText(result, fileName, QFileInfo(m_stagingDir).absolutePath()));
}

void DownloadThread::Run()
{
    const QDir dir(m_stagingDir);
    if (!dir.mkpath(QStringLiteral(".")))
        return Fail(DiskFullAt(QFileInfo(m_stagingDir).absolutePath(), 1) ? Result::DiskFull : Result::Failed,
                    m_main.fileName);
    // The whole release must fit before anything is fetched.
    qint64 needed = m_main.maxBytes + kMaxSignatureBytes;
    for (const auto& extra : m_extras)
        needed += extra.maxBytes + kMaxSignatureBytes;
    if (DiskFullAt(m_stagingDir, needed))
        return Fail(Result::DiskFull, m_main.fileName);

    const Result main = Fetch(m_main.url, dir.filePath(m_main.fileName), m_main.maxBytes);
    if (main != Result::Ok)
        return Fail(main, m_main.fileName);
    QStringList names{m_main.fileName};
    // A missing signature is not a download failure: verification reports it.
    Fetch(QUrl(SignatureFileFor(m_main.url.toString())), SignatureFileFor(dir.filePath(m_main.fileName)),
          kMaxSignatureBytes);
    for (const auto& extra : m_extras) {
        if (Stopping())
            return;
        // A name listed twice is fetched only once. The comparison here is case-sensitive.
        if (names.contains(extra.fileName))
            continue;
        const Result r = Fetch(extra.url, dir.filePath(extra.fileName), extra.maxBytes);
        // A further file that fails or is cancelled is just left out. Cancellation is caught by
        // the Stopping check at the top of the next pass.
        if (r == Result::TooLarge || r == Result::DiskFull) {
            return Fail(r, extra.fileName);
        }
        if (r == Result::Ok) {
            names << extra.fileName;
            Fetch(QUrl(SignatureFileFor(extra.url.toString())), SignatureFileFor(dir.filePath(extra.fileName)),
                  kMaxSignatureBytes);
        }
    }
    // A stop that came during the last file's signature still suppresses the report.
    if (Stopping())
        return;
    m_ok = true;
    emit downloaded(names);
}
