#include "update/VersionCheck.h"

#include "app/AppState.h"
#include "app/IniSettings.h"
#include "app/Numbers.h"
#include "app/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSqlDatabase>
#include <QTimer>
#include <QUrl>
#include <limits>

std::atomic<bool> g_versionCheckDone{false};

namespace {
// A download that has not moved for this long counts as failed.
constexpr int kTransferTimeoutMs = 30000;
// How often a waiting download looks whether its thread is asked to stop.
constexpr int kInterruptPollMs = 100;

bool s_running = false;   // touched on the starting thread only

// Closes every database connection of this thread before the program ends for
// the updater, so that nothing is left half written.
void CloseDatabaseConnections()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
}
} // namespace

namespace VersionCheck {

int ReleaseNumber(QStringView firstLine)
{
    if (firstLine.startsWith(QChar(0xFEFF)))
        firstLine = firstLine.mid(1);
    const qint64 n = ReadInteger(firstLine);
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return static_cast<int>(qBound(kMin, n, kMax));
}

QString VersionFileUrl()
{
    QString server = IniSettings::UpdateServer();
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QStringLiteral("/QZ_update/version.txt");
}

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

bool Download(const QString& url, const QString& path)
{
    QByteArray body;
    {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(kTransferTimeoutMs);
        QNetworkReply* reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, reply, [reply] {
            if (QThread::currentThread()->isInterruptionRequested())
                reply->abort();
        });
        poll.start(kInterruptPollMs);
        if (!reply->isFinished())
            loop.exec();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (ok)
            body = reply->readAll();
        delete reply;
        if (!ok)
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(body) == body.size();
}

Outcome Check(const QString& url, const QString& path)
{
    if (!Download(url, path))
        return Outcome::NoNetwork;
    QFile file(path);
    // A file that was just written but cannot be read back is treated like a
    // failed download: there is no release number to judge by.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Outcome::NoNetwork;
    const QString firstLine = QString::fromUtf8(file.readLine());
    file.close();
    return IsNewer(ReleaseNumber(firstLine)) ? Outcome::Newer : Outcome::Latest;
}

bool Start()
{
    if (s_running)
        return false;
    s_running = true;
    g_versionCheckDone = false;
    auto* thread = new CheckVersionThread(VersionFileUrl(), VersionFilePath());
    QObject::connect(thread, &CheckVersionThread::checked, QCoreApplication::instance(),
                     [](int outcome, const QString& path) { Finish(static_cast<Outcome>(outcome), path); },
                     Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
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
    return s_running;
}

void Finish(Outcome outcome, const QString& path)
{
    switch (outcome) {
    case Outcome::NoNetwork:
        MessageBox(QStringLiteral("网络连接不通"), QString(), Prompt::Warning, Prompt::Ok);
        break;
    case Outcome::Latest:
        MessageBox(QStringLiteral("此版本为最新版本"), QString(), Prompt::Information, Prompt::Ok);
        QFile::remove(path);
        break;
    case Outcome::Newer:
        // The version file stays for the updater. A missing updater fails
        // silently; the program ends all the same.
        CloseDatabaseConnections();
        QProcess::startDetached(UpdaterPath(), QStringList());
        Services::exit().ExitNow(0);
        break;
    }
    s_running = false;
}

} // namespace VersionCheck

CheckVersionThread::CheckVersionThread(const QString& url, const QString& path, QObject* parent)
    : QThread(parent), m_url(url), m_path(path)
{
}

void CheckVersionThread::run()
{
    const VersionCheck::Outcome outcome = VersionCheck::Check(m_url, m_path);
    if (isInterruptionRequested())
        return;
    if (outcome != VersionCheck::Outcome::Newer)
        g_versionCheckDone = true;
    emit checked(static_cast<int>(outcome), m_path);
}
