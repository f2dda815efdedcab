#pragma once
// Where the updater works and what it trusts: the program folder, the update
// server (Brennix.ini, [Update] Server) and the publisher's Ed25519 public key
// (Brennix.ini, [Update] PublicKey, 64 hex digits; a compiled-in key otherwise).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

struct UpdaterConfig {
    QString programDir;    // absolute, without a trailing separator
    QUrl server;           // base for version-file lines that are not full URLs
    QByteArray publicKey;  // 32 bytes; anything else verifies nothing
};

UpdaterConfig LoadUpdaterConfig(const QString& programDir);

// The version file beside the updater: "Version.txt", or "version.txt" as the
// main program saves it. Empty when there is none.
QString FindVersionFile(const QString& programDir);

// Line 1 (release number) is skipped; line 2 names the main file, every
// further non-empty line an additional file.
struct ReleaseList {
    QString mainUrl;
    QStringList extraUrls;
};
bool ReadVersionFile(const QString& path, ReleaseList& out);

// The text after the last "/" of a URL (the whole text when it has none).
QString DownloadFileName(const QString& url);
// A download name is used only when it stays inside the folder it is saved in.
bool IsSafeFileName(const QString& name);
// The installed program's name: the download name without its last four
// characters, with the platform's executable suffix.
QString ProgramNameFor(const QString& downloadName);
// A full URL stays as it is; anything else is taken relative to the server.
QUrl ResolveReleaseUrl(const QUrl& server, const QString& line);
// Downloads wait here until they are verified and installed.
QString StagingDir(const QString& programDir);
