#pragma once
// Where the updater works and what it trusts: the program folder, the update
// server (Brennix.ini, [Update] Server), the publisher's Ed25519 public key
// (Brennix.ini, [Update] PublicKey, 64 hex digits; the publisher's public key
// compiled in otherwise), the installed release, and the limits of every
// transfer ([Update] IdleTimeoutMs, DownloadDeadlineMs).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

struct UpdaterConfig {
    QString programDir;                            // absolute, without a trailing separator
    QUrl server;                                   // base for version-file lines that are not full URLs
    QByteArray publicKey;                          // 32 bytes; anything else verifies nothing
    int installedRelease = BRENNIX_VERSION_NUMBER; // only newer releases are installed
    int idleTimeoutMs = 30000;                     // a transfer with nothing arriving this long fails
    int deadlineMs = 30 * 60 * 1000;               // a transfer running longer than this fails
};

UpdaterConfig LoadUpdaterConfig(const QString& programDir);

// "vantrel.release" beside the programs: the number of the release last
// installed, so that an update that left the updater itself unchanged still
// refuses to go back.
QString InstalledReleaseFile(const QString& programDir);
bool WriteInstalledRelease(const QString& programDir, int release);

// The version file beside the updater: "version.txt" as the main program
// saves it, or "Version.txt". Empty when there is none.
QString FindVersionFile(const QString& programDir);

// The text after the last "/" of a URL (the whole text when it has none).
QString DownloadFileName(const QString& url);
// The installed program's name: the download name without its last four
// characters, with the platform's executable suffix.
QString ProgramNameFor(const QString& downloadName);
// A full URL stays as it is; anything else is taken relative to the server.
QUrl ResolveReleaseUrl(const QUrl& server, const QString& line);
// Downloads wait here until they are verified and installed.
QString StagingDir(const QString& programDir);
