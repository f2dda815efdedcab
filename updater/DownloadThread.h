#pragma once
// Downloads a release into the staging folder on a thread of its own: the main
// file and its signature first, then each further file with its signature,
// whose failures are ignored. The window hears of the end through queued
// signals; the two flags may be read from any thread.
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <atomic>

struct ReleaseDownload {
    QUrl url;
    QString fileName;  // name in the staging folder
};

class DownloadThread : public QThread {
    Q_OBJECT
public:
    DownloadThread(QString stagingDir, ReleaseDownload mainFile, QList<ReleaseDownload> extraFiles,
                   QObject* parent = nullptr);
    ~DownloadThread() override;

    bool downloadOk() const { return m_ok.load(); }
    bool downloadFailed() const { return m_failed.load(); }

signals:
    // The main file could not be downloaded.
    void mainFailed();
    // Every file was tried; names of the files now in the staging folder.
    void downloaded(const QStringList& fileNames);

protected:
    void run() override;

private:
    // One GET into path; false on any failure or on interruption.
    bool Fetch(const QUrl& url, const QString& path);

    QString m_stagingDir;
    ReleaseDownload m_main;
    QList<ReleaseDownload> m_extras;
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_failed{false};
};
