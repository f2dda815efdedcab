#pragma once
// The online version check of the About window. The version file is fetched
// from the update server on a worker thread while the window animates its
// status line; the outcome comes back to the thread that started the check,
// which shows the message, removes the file or starts the updater and ends the
// program. Only one check runs at a time.
//
// What a server may send is bounded: the version file is read up to 64 KB and
// its signature up to 1 KB; every transfer gives up when nothing arrives for
// the idle timeout or when it has run past its deadline (Brennix.ini,
// [Update] IdleTimeoutMs and CheckDeadlineMs).
#include "app/Notice.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>

namespace VersionCheck {

enum class Outcome {
    NoNetwork, // the download failed (server unreachable, file missing, timed out)
    Latest,    // the server's release is not newer than this program
    Newer,     // the server announces a newer release
    BadReply,  // the server sent more than a version file holds, or no signature
    DiskFull,  // the version file could not be saved: the disk is full
    Cancelled, // the check was stopped (its window closed)
};

// Largest version file and signature file the check reads.
constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
constexpr qint64 kMaxSignatureBytes = 1024;

// The release number at the start of the version file's first line: the
// leading digits read as a decimal integer (3.5.9 is written 359); none give 0.
int ReleaseNumber(QStringView firstLine);
// True when a release number announces a release newer than this program.
inline bool IsNewer(int release)
{
    return release > BRENNIX_VERSION_NUMBER;
}

// Where the version file lies on the update server.
QString VersionFileUrl();
// The downloaded version file: "version.txt" in the working directory, where
// the updater looks for it; its signature lies beside it.
QString VersionFilePath();
inline QString SignaturePathFor(const QString& path)
{
    return path + QStringLiteral(".sig");
}
// The updater program beside Brennix.
QString UpdaterPath();

// Limits of one transfer.
struct TransferLimits {
    qint64 maxBytes = kMaxVersionFileBytes;
    int idleTimeoutMs = 30000; // nothing arrived for this long: failed
    int deadlineMs = 60000;    // the whole transfer took longer: failed
};
// The limits set in Brennix.ini, with their defaults.
TransferLimits ConfiguredLimits();

enum class Transfer { Ok, Failed, TooLarge, Cancelled };
// Fetches url into body, never holding more than limits.maxBytes. Blocks
// until done; meant for a worker thread. Stops at once when the calling
// thread is asked to stop.
Transfer Fetch(const QString& url, const TransferLimits& limits, QByteArray& body);

// Downloads the version file and reads its first line; for a newer release
// its signature is saved beside it, for the updater to check.
Outcome Check(const QString& url, const QString& path, const TransferLimits& limits);

// What the window that started the check does for it, on the starting
// thread: the check itself shows nothing.
struct Replies {
    // Shows one message of the check.
    std::function<void(const Notice&)> tell;
    // Asked before a newer release ends the program; false keeps the program
    // running and the update waits for the next check (the window asks about
    // unsaved typing here). Empty: the program may end.
    std::function<bool()> mayEnd;
};
// Told on the starting thread that the check has ended without starting the
// updater (before its message is shown); the About window then stops its
// animation.
using Settled = std::function<void()>;

// Starts a check on a worker thread. While one runs, nothing is started and
// false is returned: two checks never download into the same file at once;
// settled is then told when the running check ends.
bool Start(Replies replies = {}, Settled settled = {});
// True from Start() until the outcome has been dealt with.
bool IsRunning();
// Stops a running check at once: its transfer is aborted and its outcome is
// dropped without a message.
void Cancel();

// Deals with an outcome on the thread that started the check: the message
// (the file is removed after the latest-version message has been closed), or
// for a newer release the window's consent, the updater's start and the end
// of the program.
void Finish(Outcome outcome, const QString& path, const Replies& replies = {});

} // namespace VersionCheck
