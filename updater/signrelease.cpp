// signrelease: the publisher's tool for signed releases.
//   signrelease keygen DIR             writes DIR/release.pk and DIR/release.sk (hex)
//   signrelease sign SECRETKEY FILE... writes FILE.sig beside each file
//   signrelease version SECRETKEY RELEASE BASEURL MAINFILE [FILE...]
//                                      signs each file and writes version.txt
//                                      (release number, then one line per file:
//                                      URL SHA256 SIZE) and version.txt.sig
//                                      beside MAINFILE
// The public key's hex text goes into Brennix.ini as [Update] PublicKey (or
// into the updater's compiled-in default); version.txt, version.txt.sig and
// the files with their .sig files are published under BASEURL, the
// update server's "/QZ_update/" folder.
#include "updater/ReleaseSignature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sodium.h>

namespace {
int Usage()
{
    QTextStream(stderr) << "usage: signrelease keygen DIR\n"
                           "       signrelease sign SECRETKEY FILE...\n"
                           "       signrelease version SECRETKEY RELEASE BASEURL MAINFILE [FILE...]\n";
    return 2;
}

// The file is truncated on open, so a failed write can leave it partly written.
bool WriteHex(const QString& path, const unsigned char* bytes, int size, bool secret)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (secret)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Each byte becomes two hex digits, plus a newline; ReadSecretKey trims that newline off
    // again.
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), size).toHex() + '\n';
    return f.write(hex) == hex.size() && f.flush();
}

int KeyGen(const QString& dirPath)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const QDir dir(dirPath);
    // The secret key is written before the public key, and nothing is written when the folder
    // cannot be made.
    const bool ok = dir.mkpath(QStringLiteral(".")) &&
                    WriteHex(dir.filePath(QStringLiteral("release.sk")), sk, sizeof sk, true) &&
                    WriteHex(dir.filePath(QStringLiteral("release.pk")), pk, sizeof pk, false);
    // The secret key is wiped from the stack whether or not the writes succeeded.
    sodium_memzero(sk, sizeof sk);
    if (!ok) {
        QTextStream(stderr) << "signrelease: cannot write the key pair in " << dirPath << '\n';
        return 1;
    }
    // The public key's hex text goes to stdout, ready to be pasted into Brennix.ini.
    QTextStream(stdout) << QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex() << '\n';
    return 0;
}

bool ReadSecretKey(const QString& keyPath, QByteArray& secret)
{
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "signrelease: cannot read " << keyPath << '\n';
        return false;
    }
    secret = QByteArray::fromHex(keyFile.readAll().trimmed());
    // Hex text of any other length, including an empty file, is refused before anything is signed.
    if (secret.size() != crypto_sign_SECRETKEYBYTES) {
        QTextStream(stderr) << "signrelease: " << keyPath << " holds no secret key\n";
        return false;
    }
    return true;
}

int Sign(const QString& keyPath, const QStringList& files)
{
    QByteArray secret;
    if (!ReadSecretKey(keyPath, secret))
        return 1;
    int status = 0;
    // A file that cannot be signed is reported, the rest are still signed, and the exit status is
    // 1.
    for (const QString& file : files) {
        if (!SignReleaseFile(file, secret)) {
            QTextStream(stderr) << "signrelease: cannot sign " << file << '\n';
            status = 1;
        }
    }
    return status;
}

int Version(const QString& keyPath, const QString& release, QString baseUrl, const QStringList& files)
{
    QByteArray secret;
    if (!ReadSecretKey(keyPath, secret))
        return 1;
    while (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    // The release text is written as given, trimmed, without any check that it is a number.
    QByteArray text = release.trimmed().toUtf8() + '\n';
    for (const QString& file : files) {
        QFile f(file);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The file is hashed and signed before its line is added; the first failure stops before
        // version.txt is written.
        if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f) || !SignReleaseFile(file, secret)) {
            QTextStream(stderr) << "signrelease: cannot read or sign " << file << '\n';
            return 1;
        }
        text += (baseUrl + QLatin1Char('/') + QFileInfo(file).fileName()).toUtf8() + ' ' + hash.result().toHex() + ' ' +
                QByteArray::number(f.size()) + '\n';
    }
    // main only calls Version with at least one file, so files.first() is MAINFILE, and
    // version.txt goes into its folder.
    const QString versionPath = QFileInfo(files.first()).absoluteDir().filePath(QStringLiteral("version.txt"));
    QFile out(versionPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        QTextStream(stderr) << "signrelease: cannot write " << versionPath << '\n';
        return 1;
    }
    // The file is closed before SignReleaseFile reads it back to make version.txt.sig.
    out.close();
    if (!SignReleaseFile(versionPath, secret)) {
        QTextStream(stderr) << "signrelease: cannot sign " << versionPath << '\n';
        return 1;
    }
    QTextStream(stdout) << versionPath << '\n';
    return 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // libsodium must be initialised before any key is made or any file is signed.
    if (sodium_init() < 0)
        return 1;
    // Each command needs its minimum number of arguments; anything else prints the usage and exits
    // with 2.
    if (args.size() == 2 && args[0] == QLatin1String("keygen"))
        return KeyGen(args[1]);
    if (args.size() >= 5 && args[0] == QLatin1String("version"))
        return Version(args[1], args[2], args[3], args.mid(4));
    if (args.size() >= 3 && args[0] == QLatin1String("sign"))
        return Sign(args[1], args.mid(2));
    return Usage();
}
