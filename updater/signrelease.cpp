// signrelease: the publisher's tool for signed releases.
//   signrelease keygen DIR             writes DIR/release.pk and DIR/release.sk (hex)
//   signrelease sign SECRETKEY FILE... writes FILE.sig beside each file
// The public key's hex text goes into Brennix.ini as [Update] PublicKey (or
// into the updater's compiled-in default); the .sig files are published
// beside the release files on the update server.
#include "updater/ReleaseSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <sodium.h>

namespace {
int Usage()
{
    QTextStream(stderr) << "usage: signrelease keygen DIR\n"
                           "       signrelease sign SECRETKEY FILE...\n";
    return 2;
}

bool WriteHex(const QString& path, const unsigned char* bytes, int size, bool secret)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (secret)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), size).toHex() + '\n';
    return f.write(hex) == hex.size() && f.flush();
}

int KeyGen(const QString& dirPath)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const QDir dir(dirPath);
    const bool ok = dir.mkpath(QStringLiteral("."))
                    && WriteHex(dir.filePath(QStringLiteral("release.sk")), sk, sizeof sk, true)
                    && WriteHex(dir.filePath(QStringLiteral("release.pk")), pk, sizeof pk, false);
    sodium_memzero(sk, sizeof sk);
    if (!ok) {
        QTextStream(stderr) << "signrelease: cannot write the key pair in " << dirPath << '\n';
        return 1;
    }
    QTextStream(stdout) << QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex() << '\n';
    return 0;
}

int Sign(const QString& keyPath, const QStringList& files)
{
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "signrelease: cannot read " << keyPath << '\n';
        return 1;
    }
    const QByteArray secret = QByteArray::fromHex(keyFile.readAll().trimmed());
    if (secret.size() != crypto_sign_SECRETKEYBYTES) {
        QTextStream(stderr) << "signrelease: " << keyPath << " holds no secret key\n";
        return 1;
    }
    int status = 0;
    for (const QString& file : files) {
        if (!SignReleaseFile(file, secret)) {
            QTextStream(stderr) << "signrelease: cannot sign " << file << '\n';
            status = 1;
        }
    }
    return status;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (sodium_init() < 0)
        return 1;
    if (args.size() == 2 && args[0] == QLatin1String("keygen"))
        return KeyGen(args[1]);
    if (args.size() >= 3 && args[0] == QLatin1String("sign"))
        return Sign(args[1], args.mid(2));
    return Usage();
}
