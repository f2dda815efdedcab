#pragma once
// Release files are signed by their publisher with Ed25519. The detached
// signature is published beside each file, at the file's URL + ".sig", as
// 128 hex digits (what signrelease writes) or as the raw 64 bytes.
#include <QByteArray>
#include <QString>

// The 64-byte signature held in a ".sig" file's contents; empty when malformed.
QByteArray ParseSignature(const QByteArray& contents);

// True when the signature file holds a valid signature of the file under the
// 32-byte public key.
bool VerifyReleaseFile(const QString& filePath, const QString& signaturePath, const QByteArray& publicKey);

// Signs a file with a 64-byte secret key and writes filePath + ".sig" as hex.
bool SignReleaseFile(const QString& filePath, const QByteArray& secretKey);

// Signature files sit beside the file they sign.
inline QString SignatureFileFor(const QString& path)
{
    return path + QStringLiteral(".sig");
}
