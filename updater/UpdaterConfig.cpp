#include "updater/UpdaterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {
// The publisher's release-signing key; Brennix.ini may name another.
constexpr char kDefaultPublicKey[] = "1226201a96192da4deec3a918789070ab04b37e871ac134b56b28435205b6242";
}

UpdaterConfig LoadUpdaterConfig(const QString& programDir)
{
    UpdaterConfig c;
    c.programDir = QDir(programDir).absolutePath();
    QSettings ini(QDir(c.programDir).filePath(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    c.server = QUrl(ini.value(QStringLiteral("Update/Server"),
                              QStringLiteral("http://update.brennix.example")).toString());
    const QString key = ini.value(QStringLiteral("Update/PublicKey"),
                                  QString::fromLatin1(kDefaultPublicKey)).toString().trimmed();
    c.publicKey = QByteArray::fromHex(key.toLatin1());
    return c;
}

QString FindVersionFile(const QString& programDir)
{
    const QDir dir(programDir);
    for (const QString& name : {QStringLiteral("Version.txt"), QStringLiteral("version.txt")}) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool ReadVersionFile(const QString& path, ReleaseList& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    out = {};
    in.readLine();  // release number, the main program's business
    out.mainUrl = in.readLine().trimmed();
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            out.extraUrls << line;
    }
    return true;
}

QString DownloadFileName(const QString& url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString ProgramNameFor(const QString& downloadName)
{
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    return downloadName.left(qMax(0, downloadName.size() - 4)) + suffix;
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
