/*
 * Starts a private PostgreSQL cluster through the shell script beside the schema's folder and
 * makes it the process's test server for the object's life. The constructor makes a temporary
 * folder, runs the script's start step and applies the export lines it prints to the environment,
 * first saving the former values of the four BRENNIX_TEST_PG_ variables. The destructor puts those
 * values back and runs the script's stop step. Stop() and Start() drive pg_ctl directly on the
 * folder's data directory, as the postgres user when the process runs as root. m_running keeps
 * them in step, so calling either twice does nothing the second time.
 */
#include "OwnTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {
// The variables whose prior values are saved before the script's settings apply and are put back
// by the destructor; any other name the script exports stays set.
const char* const kVariables[] = {"BRENNIX_TEST_PG_HOST", "BRENNIX_TEST_PG_PORT", "BRENNIX_TEST_PG_USER",
                                  "BRENNIX_TEST_PG_PASSWORD"};

QString ClusterScript()
{
    // The schema lies in res/ of the sources, beside scripts/.
    QDir sources = QFileInfo(QStringLiteral(BRENNIX_SCHEMA)).absoluteDir();
    sources.cdUp();
    return sources.filePath(QStringLiteral("scripts/pg-cluster.sh"));
}

QString PgBin()
{
    const QString bin = qEnvironmentVariable("PG_BIN");
    // PG_BIN overrides the folder of pg_ctl; an empty value counts as unset, so the fixed path is
    // used.
    return bin.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : bin;
}

// Runs a program to its end; false with error set when it fails.
bool RunToEnd(const QString& program, const QStringList& args, QString* output, QString* error)
{
    QProcess p;
    // A folder the server's own user may enter too.
    p.setWorkingDirectory(QDir::tempPath());
    p.start(program, args);
    // The program must start within 10 s and end within 120 s. On either timeout it is killed and
    // waited for, so the QProcess is not destroyed while the child still runs.
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        *error = program + QStringLiteral(": ") + p.errorString();
        p.kill();
        p.waitForFinished();
        return false;
    }
    // Standard output is read only when the caller asks for it; the stop step passes null.
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    // A crash or a non-zero exit is a failure, and the error carries the program's trimmed
    // standard error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}
} // namespace

OwnTestServer::OwnTestServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/bpg-XXXXXX"))
{
    // The script removes the folder when it stops the server.
    m_dir.setAutoRemove(false);
    // Without a folder, m_made stays false, so the destructor runs no stop step.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder for the server: ") + m_dir.errorString();
        return;
    }
    m_folder = m_dir.path();
    QString settings;
    // Set before the script runs, so even a failed start is followed by the stop step in the
    // destructor.
    m_made = true;
    if (!RunToEnd(QStringLiteral("bash"), {ClusterScript(), QStringLiteral("start"), m_folder}, &settings, &m_error))
        return;
    NameAsTestServer(settings);
    // A port of 0 means there was no BRENNIX_TEST_PG_PORT line or its value was not a number; that
    // counts as not running, so ok() is false.
    m_running = m_port > 0;
    if (!m_running)
        m_error = QStringLiteral("the cluster script named no port");
}

OwnTestServer::~OwnTestServer()
{
    // A null former value means the variable was unset, so it is removed rather than set to empty.
    for (const auto& [name, value] : m_formerVariables) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    if (!m_made)
        return;
    QString error;
    if (!RunToEnd(QStringLiteral("bash"), {ClusterScript(), QStringLiteral("stop"), m_folder}, nullptr, &error))
        qWarning("own test server not stopped: %s", qPrintable(error));
}

void OwnTestServer::NameAsTestServer(const QString& settings)
{
    // Former values are saved before any line is applied. qgetenv gives a null array for an unset
    // variable, which the destructor tells apart from an empty one.
    for (const char* name : kVariables)
        m_formerVariables.append({QByteArray(name), qgetenv(name)});
    // Lines "export NAME=value".
    for (const QString& line : settings.split(u'\n', Qt::SkipEmptyParts)) {
        // Drops everything up to the first space, so "export BRENNIX_TEST_PG_PORT=5433" becomes
        // "BRENNIX_TEST_PG_PORT=5433". A line without a space stays whole, because indexOf gives
        // -1 and nothing is removed.
        const QString assignment = line.trimmed().remove(0, line.trimmed().indexOf(u' ') + 1);
        const qsizetype eq = assignment.indexOf(u'=');
        // A line with no '=', or with '=' first, has no name and is skipped.
        if (eq <= 0)
            continue;
        const QByteArray name = assignment.left(eq).toUtf8();
        const QByteArray value = assignment.mid(eq + 1).toUtf8();
        qputenv(name.constData(), value);
        // Kept for Start(), which starts the server again on this port.
        if (name == "BRENNIX_TEST_PG_PORT")
            m_port = value.toInt();
    }
}

bool OwnTestServer::PgCtl(const QStringList& args)
{
    const QString pgCtl = PgBin() + QStringLiteral("/pg_ctl");
    const QStringList data{QStringLiteral("-D"), m_folder + QStringLiteral("/data")};
    // Run as root, the server runs as the OS user postgres (it refuses root).
    if (::geteuid() == 0)
        return RunToEnd(QStringLiteral("runuser"),
                        QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), pgCtl} +
                            data + args,
                        nullptr, &m_error);
    return RunToEnd(pgCtl, data + args, nullptr, &m_error);
}

bool OwnTestServer::Stop()
{
    if (!m_running)
        return true;
    // -w with -t 60 waits up to 60 s for the shutdown, so true means the server is down.
    if (!PgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("60"), QStringLiteral("stop")}))
        return false;
    // m_running changes only on success, so after a failed Stop() the object still counts the
    // server as running and a retry stops it again.
    m_running = false;
    return true;
}

bool OwnTestServer::Start()
{
    if (m_running)
        return true;
    // -o hands "-p <port>" to the server so it listens on the port the script named (e.g. 5433).
    // -l writes its log into the folder, and -w waits until startup completes.
    if (!PgCtl({QStringLiteral("-l"), m_folder + QStringLiteral("/server.log"), QStringLiteral("-o"),
                QStringLiteral("-p %1").arg(m_port), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                QStringLiteral("start")}))
        return false;
    m_running = true;
    return true;
}
