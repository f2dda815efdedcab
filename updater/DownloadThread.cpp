#include "updater/DownloadThread.h"

#include "updater/ReleaseSignature.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {
// A stalled transfer counts as failed after this long.
constexpr int kTransferTimeoutMs = 60000;
// How often a running transfer looks whether the window asked it to stop.
constexpr int kInterruptPollMs = 50;
}

DownloadThread::DownloadThread(QString stagingDir, ReleaseDownload mainFile, QList<ReleaseDownload> extraFiles,
                               QObject* parent)
    : QThread(parent), m_stagingDir(std::move(stagingDir)), m_main(std::move(mainFile)),
      m_extras(std::move(extraFiles))
{
}

DownloadThread::~DownloadThread()
{
    requestInterruption();
    wait();
}

bool DownloadThread::Fetch(const QUrl& url, const QString& path)
{
    if (isInterruptionRequested() || !url.isValid())
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(net.get(request));
    bool writeFailed = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (out.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            reply->abort();
    });
    poll.start(kInterruptPollMs);
    if (!reply->isFinished())
        loop.exec();

    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (out.write(rest) != rest.size())
        writeFailed = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !writeFailed && reply->error() == QNetworkReply::NoError && (status == 0 || status < 400)
                    && out.flush() && !isInterruptionRequested();
    out.close();
    if (!ok)
        out.remove();
    return ok;
}

void DownloadThread::run()
{
    const QDir dir(m_stagingDir);
    if (!dir.mkpath(QStringLiteral(".")) || !Fetch(m_main.url, dir.filePath(m_main.fileName))) {
        if (isInterruptionRequested())
            return;
        m_failed = true;
        emit mainFailed();
        return;
    }
    QStringList names{m_main.fileName};
    // A missing signature is not a download failure: verification reports it.
    Fetch(QUrl(SignatureFileFor(m_main.url.toString())), SignatureFileFor(dir.filePath(m_main.fileName)));
    for (const auto& extra : m_extras) {
        if (isInterruptionRequested())
            return;
        if (names.contains(extra.fileName))
            continue;
        if (Fetch(extra.url, dir.filePath(extra.fileName))) {
            names << extra.fileName;
            Fetch(QUrl(SignatureFileFor(extra.url.toString())), SignatureFileFor(dir.filePath(extra.fileName)));
        }
    }
    if (isInterruptionRequested())
        return;
    m_ok = true;
    emit downloaded(names);
}
