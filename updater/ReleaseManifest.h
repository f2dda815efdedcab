#pragma once
// The signed version file: what a release consists of. Brennix leaves it
// beside the updater as "version.txt" with its Ed25519 signature in
// "version.txt.sig" (the publisher's key, 128 hex digits or 64 raw bytes).
//
//   line 1       release number (3.6.0 is written 360)
//   line 2       URL SHA256 SIZE   the main file, installed as the program
//   further      URL SHA256 SIZE   each further file of the release
//
// SHA256 is 64 hex digits, SIZE the file's length in bytes. Blank lines are
// skipped. A file is installed under the text after the last "/" of its URL;
// the main file without its last four characters, with the platform's
// executable suffix. Nothing is downloaded unless the signature holds, the
// release is newer than the installed one and every name is a program file.
#include "updater/UpdaterConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// Largest version file, signature and release file the updater accepts.
constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
constexpr qint64 kMaxSignatureFileBytes = 1024;
constexpr qint64 kMaxReleaseFileBytes = 512LL * 1024 * 1024;

struct ReleaseFile {
    QUrl url;
    QString downloadName; // the text after the last "/" of the URL
    QString installName;  // its plain name in the program folder
    QByteArray sha256;    // 32 bytes
    qint64 size = 0;
};

struct Release {
    int number = 0;
    QList<ReleaseFile> files; // the main file first
};

// The release number at the start of line 1: its leading digits; none give 0.
int ReleaseNumberOf(const QByteArray& firstLine);

// Reads and checks the version file at path and its signature beside it.
// False: *error holds the reason to show; nothing of the release may be used.
bool LoadRelease(const UpdaterConfig& config, const QString& path, Release& out, QString* error);

// True when the file at path has exactly the stated size and SHA-256.
bool MatchesRelease(const QString& path, const ReleaseFile& file);
