/*
 * Builds the updater's settings from the program folder. It reads Brennix.ini for the server, key
 * and transfer limits, and vantrel.release for the installed release number. It also holds the
 * path and name helpers that the window and installer use for the version file, downloads, the
 * staging folder and the installed program's name. Values that are missing or malformed leave the
 * defaults in UpdaterConfig in place.
 */
#include "updater/UpdaterConfig.h"

#include "updater/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace {
// The publisher's release-signing key; Brennix.ini may name another.
constexpr char kDefaultPublicKey[] = "1226201a96192da4deec3a918789070ab04b37e871ac134b56b28435205b6242";
}

UpdaterConfig LoadUpdaterConfig(const QString& programDir)
{
    UpdaterConfig c;
    c.programDir = QDir(programDir).absolutePath();
    QSettings ini(QDir(c.programDir).filePath(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    c.server =
        QUrl(ini.value(QStringLiteral("Update/Server"), QStringLiteral("http://update.brennix.example")).toString());
    const QString key =
        ini.value(QStringLiteral("Update/PublicKey"), QString::fromLatin1(kDefaultPublicKey)).toString().trimmed();
    // Any key text that is not 64 hex digits gives a key of another length, which then verifies
    // nothing.
    c.publicKey = QByteArray::fromHex(key.toLatin1());
    QFile installed(InstalledReleaseFile(c.programDir));
    if (installed.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // At most 32 bytes are read, and surrounding blanks are trimmed, so "12\n" gives 12; qMax
        // keeps a file naming an older release from lowering the compiled-in number.
        const int release = installed.read(32).trimmed().toInt(&ok);
        if (ok)
            c.installedRelease = qMax(c.installedRelease, release);
    }
    for (auto [name, value] :
         {std::pair{"Update/IdleTimeoutMs", &c.idleTimeoutMs}, std::pair{"Update/DownloadDeadlineMs", &c.deadlineMs}}) {
        bool ok = false;
        // A missing, non-numeric, zero or negative value leaves the default in place.
        const int ms = ini.value(QLatin1String(name)).toString().trimmed().toInt(&ok);
        if (ok && ms > 0)
            *value = ms;
    }
    return c;
}

QString InstalledReleaseFile(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("vantrel.release"));
}

bool WriteInstalledRelease(const QString& programDir, int release)
{
    QSaveFile f(InstalledReleaseFile(programDir));
    const QByteArray text = QByteArray::number(release) + '\n';
    // QSaveFile replaces the file only on commit, so a failed write keeps the previous number.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

QString FindVersionFile(const QString& programDir)
{
    const QDir dir(programDir);
    // The name Brennix writes first: on a case-sensitive disk a "Version.txt"
    // is an older leftover.
    for (const QString& name : {QStringLiteral("version.txt"), QStringLiteral("Version.txt")}) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString DownloadFileName(const QString& url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProgramNameFor(const QString& downloadName)
{
    // "Brennix.zip" loses ".zip" before the suffix is added; a name shorter than four characters
    // leaves nothing.
    return ExecutableName(downloadName.left(qMax(0, downloadName.size() - 4)));
}

QUrl ResolveReleaseUrl(const QUrl& server, const QString& line)
{
    const QUrl url(line);
    if (!url.scheme().isEmpty())
        return url;
    return server.resolved(url);
}

QString StagingDir(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Vantrel.download"));
}
