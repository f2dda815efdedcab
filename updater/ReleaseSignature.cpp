/*
 * Reads, verifies and writes detached Ed25519 signatures with libsodium. A signature file is kept
 * beside the file it signs. It is written as 128 hex digits and a newline, but a raw 64-byte form
 * is also accepted when read.
 */
#include "updater/ReleaseSignature.h"

#include <QFile>
#include <sodium.h>

#include <cctype>

namespace {
bool ReadAll(const QString& path, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    return f.error() == QFile::NoError;
}

const unsigned char* Bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}
}

QByteArray ParseSignature(const QByteArray& contents)
{
    // An exact 64-byte file is taken as raw bytes before any trimming, so whitespace bytes inside
    // a raw signature are kept.
    if (contents.size() == crypto_sign_BYTES)
        return contents;
    const QByteArray text = contents.trimmed();
    // Anything else must be exactly 128 hex digits after trimming, or an empty result is returned,
    // which every caller rejects by its size.
    if (text.size() != 2 * crypto_sign_BYTES)
        return {};
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return {};
    return QByteArray::fromHex(text);
}

bool VerifyReleaseFile(const QString& filePath, const QString& signaturePath, const QByteArray& publicKey)
{
    // sodium_init must succeed before any libsodium call, and a key of the wrong length fails
    // without being used.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    QByteArray data, sigFile;
    if (!ReadAll(filePath, data) || !ReadAll(signaturePath, sigFile))
        return false;
    const QByteArray sig = ParseSignature(sigFile);
    if (sig.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(Bytes(sig), Bytes(data), static_cast<unsigned long long>(data.size()),
                                       Bytes(publicKey)) == 0;
}

bool SignReleaseFile(const QString& filePath, const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return false;
    QByteArray data;
    if (!ReadAll(filePath, data))
        return false;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, Bytes(data), static_cast<unsigned long long>(data.size()), Bytes(secretKey));
    QFile out(SignatureFileFor(filePath));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The trailing newline is removed by ParseSignature's trim, so a signature written here reads
    // back as 64 bytes.
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toHex() + '\n';
    return out.write(hex) == hex.size() && out.flush();
}
