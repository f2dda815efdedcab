/*
 * Loads and checks the signed version file, then checks downloaded files against it. LoadRelease
 * reads the file with a size cap, verifies its detached Ed25519 signature with libsodium, and
 * rejects a release number not above the installed one. It then parses each further line into a
 * ReleaseFile, refusing bad formats, non-program names, oversized or duplicate files.
 * MatchesRelease later compares a downloaded file's size and SHA-256 with its entry.
 */
#include "updater/ReleaseManifest.h"

#include "updater/ProgramFiles.h"
#include "updater/ReleaseSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

#include <cctype>
#include <limits>

namespace {
// Reads at most limit bytes; false when the file is missing, unreadable or longer.
bool ReadBounded(const QString& path, qint64 limit, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asking for one byte more than the limit is what shows that a file is too long.
    out = f.read(limit + 1);
    return f.error() == QFile::NoError && out.size() <= limit;
}

bool IsHex(const QByteArray& text)
{
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

bool Refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason + QStringLiteral("升级不成功！");
    return false;
}
} // namespace

int ReleaseNumberOf(const QByteArray& firstLine)
{
    QByteArray line = firstLine.trimmed();
    // A UTF-8 byte-order mark is removed before the digits are read.
    if (line.startsWith("\xEF\xBB\xBF"))
        line = line.mid(3);
    qint64 n = 0;
    for (char ch : line) {
        if (ch < '0' || ch > '9')
            break;
        // Reading stops at the first non-digit and clamps at INT_MAX. "360" gives 360, and "3.6.0"
        // gives 3.
        n = qMin<qint64>(n * 10 + (ch - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(n);
}

bool LoadRelease(const UpdaterConfig& config, const QString& path, Release& out, QString* error)
{
    // The output is cleared first, so a refused file never leaves a partly filled Release.
    out = {};
    QByteArray text, signature;
    if (!ReadBounded(path, kMaxVersionFileBytes, text))
        return Refuse(error, QStringLiteral("版本文件无法读取或超过64KB。"));
    if (sodium_init() < 0 || config.publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        !ReadBounded(SignatureFileFor(path), kMaxSignatureFileBytes, signature))
        return Refuse(error, QStringLiteral("版本文件没有发布者的签名。"));
    const QByteArray sig = ParseSignature(signature);
    // The signature covers the exact bytes read, so any change to the text, even whitespace, fails
    // verification.
    if (sig.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(text.constData()),
                                    static_cast<unsigned long long>(text.size()),
                                    reinterpret_cast<const unsigned char*>(config.publicKey.constData())) != 0)
        return Refuse(error, QStringLiteral("版本文件没有发布者的有效签名。"));

    const QList<QByteArray> lines = text.split('\n');
    out.number = ReleaseNumberOf(lines.value(0));
    // No rollback: an old, possibly weaker release is never installed again.
    if (out.number <= config.installedRelease)
        return Refuse(error, QStringLiteral("版本文件的版本（%1）不比已安装的版本（%2）新，不能降级。")
                                 .arg(out.number)
                                 .arg(config.installedRelease));
    QStringList seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // simplified collapses runs of spaces and tabs into single spaces, so the three fields may
        // be separated by any whitespace.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool sizeOk = false;
        // value() returns an empty array for a missing field, which makes sizeOk false instead of
        // reading out of range.
        const qint64 size = parts.value(2).toLongLong(&sizeOk);
        if (parts.size() != 3 || parts[1].size() != 64 || !IsHex(parts[1]) || !sizeOk || size < 0)
            return Refuse(error, QStringLiteral("版本文件第%1行的格式不正确。").arg(i + 1));
        ReleaseFile file;
        const QString urlText = QString::fromUtf8(parts[0]);
        file.url = ResolveReleaseUrl(config.server, urlText);
        file.downloadName = DownloadFileName(urlText);
        // Only the first listed file, the main one, gets its install name from ProgramNameFor.
        // Each further file keeps its download name.
        file.installName = out.files.isEmpty() ? ProgramNameFor(file.downloadName) : file.downloadName;
        file.sha256 = QByteArray::fromHex(parts[1]);
        file.size = size;
        if (!IsPlainFileName(file.downloadName) || !IsProgramFileName(file.installName))
            return Refuse(error, QStringLiteral("版本文件要求安装“%1”，这不是本程序的文件。").arg(urlText));
        if (!file.url.isValid() || file.url.scheme().isEmpty())
            return Refuse(error, QStringLiteral("版本文件第%1行的地址不正确。").arg(i + 1));
        if (size > kMaxReleaseFileBytes)
            return Refuse(error, QStringLiteral("升级文件“%1”超过512MB。").arg(file.downloadName));
        // Duplicates are compared without case on every platform, so names that differ only in
        // case are refused.
        for (const QString& name : std::as_const(seen))
            if (name.compare(file.installName, Qt::CaseInsensitive) == 0)
                return Refuse(error, QStringLiteral("版本文件两次列出“%1”。").arg(file.installName));
        seen << file.installName;
        out.files << file;
    }
    if (out.files.isEmpty())
        return Refuse(error, QStringLiteral("版本文件没有列出升级文件。"));
    return true;
}

bool MatchesRelease(const QString& path, const ReleaseFile& file)
{
    QFile f(path);
    // The size is checked first so a file of the wrong length is not hashed at all.
    if (!f.open(QIODevice::ReadOnly) || f.size() != file.size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size is checked again after hashing, so a file whose length changed while it was read
    // fails.
    if (!hash.addData(&f) || f.size() != file.size)
        return false;
    return hash.result() == file.sha256;
}
