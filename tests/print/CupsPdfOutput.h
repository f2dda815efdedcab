#pragma once
// The output folder of the cups-pdf test queue, shared by the tests that print
// through the real spooler and read back the PDF it writes.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <pwd.h>
#include <unistd.h>

inline QString CupsPdfQueue()
{
    return QStringLiteral("ReceiptPDF");
}

// Where cups-pdf puts the jobs of the current user ("Out" of cups-pdf.conf).
inline QString CupsPdfOutDir()
{
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!conf.atEnd()) {
            const QString line = QString::fromUtf8(conf.readLine()).trimmed();
            if (line.startsWith(QLatin1String("Out ")))
                out = line.mid(4).trimmed();
        }
    }
    const passwd* pw = getpwuid(getuid());
    const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    out.replace(QLatin1String("${HOME}"), home);
    out.replace(QLatin1String("${USER}"), user);
    return out;
}

// The PDFs in dir with their modification times, to tell a new job from old ones.
inline QMap<QString, QDateTime> PdfFiles(const QString& dir)
{
    QMap<QString, QDateTime> files;
    for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        files.insert(fi.absoluteFilePath(), fi.lastModified());
    return files;
}
