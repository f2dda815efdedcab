#pragma once
// The online version check of the About window. The version file is fetched
// from the update server on a worker thread (CheckVersionThread) while the
// window animates its status line; the outcome comes back to the thread that
// started the check, which shows the message, removes the file or starts the
// updater and ends the program. Only one check runs at a time.
#include <QString>
#include <QStringView>
#include <QThread>
#include <atomic>

// Set by the checking thread when it has finished without starting the
// updater; read by the About window's timer, cleared when the window opens.
extern std::atomic<bool> g_versionCheckDone;

namespace VersionCheck {

enum class Outcome {
    NoNetwork,   // the download failed (server unreachable, file missing)
    Latest,      // the server's release is not newer than this program
    Newer,       // the server announces a newer release
};

// The release number at the start of the version file's first line: the
// leading digits read as a decimal integer (3.5.9 is written 359); none give 0.
int ReleaseNumber(QStringView firstLine);
// True when a release number announces a release newer than this program.
inline bool IsNewer(int release) { return release > BRENNIX_VERSION_NUMBER; }

// Where the version file lies on the update server.
QString VersionFileUrl();
// The downloaded version file: "version.txt" in the working directory, where
// the updater looks for it.
QString VersionFilePath();
// The updater program beside Brennix.
QString UpdaterPath();

// Downloads url into path, replacing the file. Blocks until done; meant for a
// worker thread. False when the server cannot be reached, answers with an
// error or the file cannot be written. Gives up early when the calling thread
// is asked to stop.
bool Download(const QString& url, const QString& path);
// Downloads the version file and reads its first line.
Outcome Check(const QString& url, const QString& path);

// Starts a check on a worker thread. While one runs, nothing is started and
// false is returned: two checks never download into the same file at once.
bool Start();
// True from Start() until the outcome has been dealt with.
bool IsRunning();

// Deals with an outcome on the thread that started the check: the message
// (the file is removed after the latest-version message has been closed), or
// for a newer release the updater's start and the end of the program.
void Finish(Outcome outcome, const QString& path);

} // namespace VersionCheck

// The worker of one check: downloads and reads the version file, sets
// g_versionCheckDone unless the release is newer, and hands the outcome to the
// starting thread through checked() (queued).
class CheckVersionThread : public QThread {
    Q_OBJECT
public:
    CheckVersionThread(const QString& url, const QString& path, QObject* parent = nullptr);

signals:
    void checked(int outcome, const QString& path);

protected:
    void run() override;

private:
    const QString m_url;
    const QString m_path;
};
