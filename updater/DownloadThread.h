#pragma once
// Downloads a release into the staging folder on a thread of its own: the main
// file and its signature first, then each further file with its signature.
// No file is taken beyond its stated size; every transfer gives up when
// nothing arrives for the idle timeout or when it runs past its deadline. A
// further file that cannot be fetched is left out; one that is larger than
// stated, or a full disk, fails the whole download. The window hears of the
// end through queued signals; the two flags may be read from any thread.
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

class QThread;

struct ReleaseDownload {
    QUrl url;
    QString fileName; // name in the staging folder
    qint64 maxBytes = 0;
};

struct TransferTimeouts {
    int idleMs = 30000;
    int deadlineMs = 30 * 60 * 1000;
};

class DownloadThread : public QObject {
    Q_OBJECT
public:
    DownloadThread(QString stagingDir, ReleaseDownload mainFile, QList<ReleaseDownload> extraFiles,
                   TransferTimeouts timeouts, QObject* parent = nullptr);
    // Stops the download and waits for its thread.
    ~DownloadThread() override;

    // Starts the download (once).
    void start();
    // Asks a running download to stop: its transfer is aborted within moments
    // and nothing more is reported.
    void requestInterruption();
    // Blocks until the download's thread has ended (at once when none runs).
    void wait();

    bool downloadOk() const { return m_ok.load(); }
    bool downloadFailed() const { return m_failed.load(); }

    enum class Result { Ok, Failed, TooLarge, DiskFull, Cancelled };
    // The text shown for a download that failed with result (not Ok or Cancelled).
    static QString FailureText(Result result, const QString& fileName, const QString& folder);

signals:
    // The release could not be downloaded; message says why.
    void mainFailed(const QString& message);
    // Every file was tried; names of the files now in the staging folder.
    void downloaded(const QStringList& fileNames);

private:
    void Run();
    bool Stopping() const;
    // One GET into path, at most maxBytes; the file is removed unless Ok.
    Result Fetch(const QUrl& url, const QString& path, qint64 maxBytes);
    void Fail(Result result, const QString& fileName);

    QString m_stagingDir;
    ReleaseDownload m_main;
    QList<ReleaseDownload> m_extras;
    TransferTimeouts m_timeouts;
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_failed{false};
    std::unique_ptr<QThread> m_thread;
};
