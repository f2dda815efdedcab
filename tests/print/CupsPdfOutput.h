#pragma once
// The output folder of the cups-pdf test queue, shared by the tests that print
// through the real spooler and read back the PDF it writes.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

// Skips a spooler test when something it needs is missing (missing says
// what), but fails it on the build server, where the test command sets the
// queue up. Expands to statements in the test function (QSKIP returns).
#define SKIP_OR_FAIL_IF_MISSING(missing)                                                                               \
    do {                                                                                                               \
        if (const QString what_ = (missing); !what_.isEmpty()) {                                                       \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                                    \
                QFAIL(qPrintable(what_ + QStringLiteral(" although CI is set")));                                      \
            QSKIP(qPrintable(what_));                                                                                  \
        }                                                                                                              \
    } while (false)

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

// Waits (bounded) for the job's PDF: a file that is new or rewritten since
// before, that no longer grows and that pdfinfo reads whole.
inline QString WaitForJob(const QString& dir, const QMap<QString, QDateTime>& before, int timeoutMs = 90000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const auto now = PdfFiles(dir);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (before.value(it.key()) == it.value())
                continue;
            const qint64 size = QFileInfo(it.key()).size();
            QTest::qWait(300);
            if (QFileInfo(it.key()).size() != size)
                continue;
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {it.key()});
            if (info.waitForFinished(60000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
                return it.key();
        }
        QTest::qWait(200);
    }
    return QString();
}
