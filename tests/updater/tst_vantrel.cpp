// The updater against a real HTTP server on loopback: refusal without a
// version file, the signed version file and what it may name, download
// limits, signature and hash checks, install with its way back, cancel.
#include "tests/support/TestSupport.h"
#include "updater/ProgramFiles.h"
#include "updater/ReleaseInstall.h"
#include "updater/ReleaseManifest.h"
#include "updater/ReleaseSignature.h"
#include "updater/UpdaterApp.h"
#include "updater/UpdaterConfig.h"
#include "updater/UpdaterServices.h"
#include "updater/ui/CUpdaterDlg.h"
#include "updater/ui/UpdaterDlgControls.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sodium.h>

using namespace UpdaterDlgControls;

namespace {
// Decodes a UTF-8 literal; every expected message with Chinese text goes through it so it compares
// equal to the QStrings the updater shows.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

void WriteFile(const QString& path, const QByteArray& data)
{
    // Parent folders are made first, so a file under QZ_update/ in a fresh site folder, or a file
    // inside a folder that takes a program file's name, can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open fails the test, but as a QVERIFY in a helper it only returns from this helper.
    // Truncate makes a rewrite replace the old contents completely, which the "wrong hash" case
    // relies on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened, including one that does not exist, reads as an empty array, so
    // a comparison with m_oldProgram or m_newProgram then fails cleanly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each object holds a fresh libsodium Ed25519 key pair: the fixture keeps one as the release key,
// and a temporary KeyPair() gives the other key whose signatures must be refused.
struct KeyPair {
    // Both buffers are sized to libsodium's key lengths before the constructor fills them in
    // place.
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    // Returns a detached signature of crypto_sign_BYTES (64) bytes; callers store it either raw or
    // hex encoded as 128 characters.
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

// A small HTTP/1.1 server: GET of a file under its root, 404 otherwise. A held
// path gets no answer until release(); an endless path answers with data that
// never ends; a trickled path sends its file one byte every 100 ms.
class FileServer : public QObject {
public:
    // Listening on port 0 lets the system choose a free loopback port, which url() reads back, so
    // no test depends on a fixed port.
    explicit FileServer(QString root)
        : m_root(std::move(root))
    {
        // Each accepted socket is parented to this object, so it dies with the server, and each of
        // its readyRead signals feeds OnRead for that socket.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRead(s); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // Entries are matched against the request path without its leading slash, such as
    // "QZ_update/brennix.new".
    void hold(const QString& path) { m_held << path; }
    void endless(const QString& path) { m_endless << path; }
    void trickle(const QString& path) { m_trickle << path; }
    // The held list is cleared first so that later requests are answered at once. std::exchange
    // empties m_waiting before any response is sent, and the QPointer check skips sockets that no
    // longer exist.
    void release()
    {
        m_held.clear();
        for (auto& w : std::exchange(m_waiting, {}))
            if (w.first)
                Respond(w.first, w.second);
    }
    // Counts held requests still waiting for an answer; cancelDuringDownload waits for 1 to know
    // that the download has really started.
    int waiting() const { return int(m_waiting.size()); }
    // Bytes queued so far on endless answers; tamperedRelease requires less than 64 MiB, which
    // shows the updater stopped reading.
    qint64 endlessSent = 0;

private:
    // A request head can arrive over several reads, so data is buffered per socket until the blank
    // line that ends it. m_answered stops later reads on the same socket from producing a second
    // response.
    void OnRead(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n") || m_answered.contains(s))
            return;
        m_answered << s;
        // The path is the second space-separated token of the request line with its first
        // character cut, so "GET /QZ_update/brennix.new HTTP/1.1" yields "QZ_update/brennix.new".
        const QString path = QString::fromLatin1(buf.split(' ').value(1)).mid(1);
        // A held path is queued unanswered, so the client sees an open connection with no reply
        // until release().
        if (m_held.contains(path))
            m_waiting.append({s, path});
        else
            Respond(s, path);
    }
    void Respond(QTcpSocket* s, const QString& path)
    {
        // An endless answer carries no Content-Length and never ends, so only a size limit in the
        // client can stop it.
        if (m_endless.contains(path)) {
            s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            // Tops the socket up with 64 KB blocks while less than 1 MiB is queued, which keeps
            // memory bounded. The bytesWritten connection runs it again as the client reads, and
            // it stops once the socket leaves the connected state.
            auto pump = [this, s] {
                while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20)) {
                    s->write(QByteArray(64 * 1024, 'x'));
                    endlessSent += 64 * 1024;
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
            pump();
            return;
        }
        // Files are served from under the site root. Any path containing ".." gets a 404 even if
        // such a file exists, and so does a deleted file, which is how the tests make a release
        // file missing on the server.
        QFile f(QDir(m_root).filePath(path));
        QByteArray head, body;
        if (!path.contains(QLatin1String("..")) && f.open(QIODevice::ReadOnly)) {
            body = f.readAll();
            head = "HTTP/1.1 200 OK\r\n";
        } else {
            body = "not found";
            head = "HTTP/1.1 404 Not Found\r\n";
        }
        // Content-Length always gives the full body size, including for a trickled answer, so the
        // client knows how much is still to come.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        // A trickled body goes out one byte per 100 ms tick. The 100 bytes in failedDownload take
        // about 10 s, far past its 1500 ms deadline, yet each byte arrives well inside its 500 ms
        // idle limit.
        if (m_trickle.contains(path)) {
            s->write(head);
            // The timer is a child of the socket and dies with it; the lambda's own counter sent
            // points at the next byte to send.
            auto* timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [s, body, sent = qsizetype(0)]() mutable {
                if (sent < body.size() && s->state() == QAbstractSocket::ConnectedState)
                    s->write(body.mid(sent++, 1));
            });
            timer->start(100);
            return;
        }
        // A normal answer goes out in one write, and disconnectFromHost closes the connection only
        // after the queued bytes are written, as Connection: close announces.
        s->write(head + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QString m_root;
    QStringList m_held, m_endless, m_trickle;
    // Each held request is kept with its path; the QPointer lets release() skip a socket that was
    // destroyed while it waited.
    QList<QPair<QPointer<QTcpSocket>, QString>> m_waiting;
    // Partial request heads per socket, kept until the blank line arrives.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_answered;
};

// Returns a lower-case hex SHA-256, the form a version-file line carries; Sha256Hex("x") fills
// entries whose data is never downloaded.
QByteArray Sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Every file of a folder (not its subfolders) with its contents.
QMap<QString, QByteArray> Snapshot(const QString& dir)
{
    // QDir::Hidden and QDir::System make dot files and special files count as well, so comparing
    // two snapshots shows any file the updater added, removed or changed directly in the folder.
    QMap<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(fi.fileName(), ReadFile(fi.filePath()));
    return out;
}

// Clicks 确定 of the updater's window as soon as it is enabled, so that
// RunVantrel goes all the way through.
class AutoConfirm : public QObject {
public:
    AutoConfirm()
    {
        // Polls every 20 ms, and acts only while a CUpdaterDlg is the active modal widget, so
        // non-modal dialogs built directly by other tests are not clicked.
        QObject::connect(&m_timer, &QTimer::timeout, this, [] {
            auto* dlg = qobject_cast<CUpdaterDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Controls are found by an object name equal to their numeric id, the same rule that
            // button() in the test class follows.
            auto* install = dlg->findChild<QPushButton*>(QString::number(IdInstallButton));
            if (install && install->isEnabled())
                install->click();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

} // namespace

// QtTest runs each private slot as a test. For slots with a _data companion, init() and cleanup()
// run around every row, so each row gets fresh folders, a fresh server and emptied recorders.
class TstVantrel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusesWithoutVersionFile();
    void readsTheVersionFile();
    void programFileNames_data();
    void programFileNames();
    void install_data();
    void install();
    void tamperedRelease_data();
    void tamperedRelease();
    void failedDownload_data();
    void failedDownload();
    void cancelDuringDownload_data();
    void cancelDuringDownload();
    void failedRenameKeepsOldProgram();
    void failureMidwayPutsBackWhatWasReplaced();
    void replacedFilesKeptUntilTheNewProgramStarts_data();
    void replacedFilesKeptUntilTheNewProgramStarts();
    void fullDiskIsReportedAsFull();
    void leftoverOldCopiesAreRecovered();
    void barSlowsDownPastHalfWay();
    void signreleaseSignatureVerifies();
    void signreleaseWritesTheVersionFile();
    void screenshot();

private:
    // Serves name under QZ_update/ with its signature and gives its version-file line.
    QByteArray Publish(const QString& name, const QByteArray& data, const QString& sigMode = QStringLiteral("good"));
    // Writes the version file beside the updater and signs it.
    void WriteVersionFile(const QList<QByteArray>& lines, int release = kRelease);
    // Writes Version.txt as given and, unless sign is false, a hex signature beside it. With sign
    // false, any earlier signature file is left in place, which the "added line" case uses.
    void WriteVersionText(const QByteArray& text, bool sign = true);
    // Parses the version file found in the program folder. On failure it only logs the error and
    // returns a default Release, so dialog tests can still build the window.
    Release Loaded() const;
    // Calls LoadUpdaterConfig on every use, so settings and the recorded installed release written
    // during a test are picked up.
    UpdaterConfig config() const { return LoadUpdaterConfig(m_prog->path()); }
    QString programPath() const { return InstalledProgramPath(m_prog->path()); }
    QPushButton* button(CUpdaterDlg& dlg, int id) const { return dlg.findChild<QPushButton*>(QString::number(id)); }
    // One above the number the updater was built with, so by default this release counts as newer
    // than the installed one.
    static constexpr int kRelease = BRENNIX_VERSION_NUMBER + 1;

    // init() writes this key's public half into Brennix.ini, so only signatures made with m_key
    // verify.
    KeyPair m_key;
    // Both are replaced in each init(); reassigning the unique_ptr deletes the previous temporary
    // folder.
    std::unique_ptr<QTemporaryDir> m_prog, m_site;
    std::unique_ptr<FileServer> m_server;
    // Record messages and program starts instead of showing boxes or running programs; init()
    // empties both.
    RecordingUpdaterPrompt m_prompt;
    RecordingLauncher m_launcher;
    // The two contents differ, so reading programPath() tells which version is installed.
    const QByteArray m_oldProgram = "old program";
    const QByteArray m_newProgram = "new program, next release";
};

void TstVantrel::initTestCase()
{
    // sodium_init returns 0 on first success and 1 if libsodium is already set up; only a negative
    // value means it cannot be used.
    QVERIFY(sodium_init() >= 0);
    // Clearing the proxy variables keeps requests to the loopback server from being routed through
    // a proxy.
    for (const char* var : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(var);
}

void TstVantrel::init()
{
    m_prog = std::make_unique<QTemporaryDir>();
    m_site = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<FileServer>(m_site->path());
    m_prompt.messages.clear();
    m_launcher.started.clear();
    // config() reads these values: the hex public key, 3 s without data and 6 s in all for a
    // download. failedDownload lowers both limits.
    QSettings ini(m_prog->filePath(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Update/PublicKey"), QString::fromLatin1(m_key.pk.toHex()));
    ini.setValue(QStringLiteral("Update/IdleTimeoutMs"), 3000);
    ini.setValue(QStringLiteral("Update/DownloadDeadlineMs"), 6000);
    ini.sync();
    // Each test starts with an installed program and the user's files beside it, and Snapshot
    // comparisons later prove these were not touched.
    WriteFile(programPath(), m_oldProgram);
    // The books and what is kept with them, which no update may touch.
    WriteFile(m_prog->filePath(QStringLiteral("Brennix.ksj")), "the receipt book");
    WriteFile(m_prog->filePath(QStringLiteral("NewBrennix.nksj")), "the empty template");
    WriteFile(m_prog->filePath(QStringLiteral("FontSet.ini")), "[fonts]");
}

void TstVantrel::cleanup()
{
    // Destroying the server closes its listener and sockets, including requests still held, before
    // the next init() creates another server.
    m_server.reset();
}

QByteArray TstVantrel::Publish(const QString& name, const QByteArray& data, const QString& sigMode)
{
    // Release files go under QZ_update/ in the site folder, and their signatures go to
    // SignatureFileFor(path) in the same place.
    const QString path = m_site->filePath(QStringLiteral("QZ_update/") + name);
    WriteFile(path, data);
    // "good" writes hex plus a newline, "raw" the 64 binary bytes, "wrong" a signature of other
    // data, and "otherkey" a signature made with a fresh key. Any other mode, such as "missing" or
    // "absent", writes no signature.
    if (sigMode == QLatin1String("good"))
        WriteFile(SignatureFileFor(path), m_key.sign(data).toHex() + '\n');
    else if (sigMode == QLatin1String("raw"))
        WriteFile(SignatureFileFor(path), m_key.sign(data));
    else if (sigMode == QLatin1String("wrong"))
        WriteFile(SignatureFileFor(path), m_key.sign(data + "tampered").toHex());
    else if (sigMode == QLatin1String("otherkey"))
        WriteFile(SignatureFileFor(path), KeyPair().sign(data).toHex());
    return m_server->url(QStringLiteral("QZ_update/") + name).toUtf8() + ' ' + Sha256Hex(data) + ' ' +
           QByteArray::number(data.size());
}

void TstVantrel::WriteVersionText(const QByteArray& text, bool sign)
{
    // Here the file is always named with a capital V; readsTheVersionFile writes the lower-case
    // name, so FindVersionFile must accept both.
    const QString path = m_prog->filePath(QStringLiteral("Version.txt"));
    WriteFile(path, text);
    if (sign)
        WriteFile(SignatureFileFor(path), m_key.sign(text).toHex() + '\n');
}

void TstVantrel::WriteVersionFile(const QList<QByteArray>& lines, int release)
{
    // For lines A and B and the default release this builds "<kRelease>\nA\nB\n": the release
    // number alone on the first line, then one file per line.
    WriteVersionText(QByteArray::number(release) + '\n' + QByteArrayList(lines).join('\n') + '\n');
}

Release TstVantrel::Loaded() const
{
    Release release;
    QString error;
    const bool ok = LoadRelease(config(), FindVersionFile(m_prog->path()), release, &error);
    if (!ok)
        qWarning() << error;
    return release;
}

void TstVantrel::refusesWithoutVersionFile()
{
    // init() writes no version file, so the updater runs as if started on its own. It must show a
    // single warning, start nothing and leave the program unchanged.
    const int status = RunVantrel(config(), m_prompt, m_launcher);
    QCOMPARE(status, 0);
    QCOMPARE(m_prompt.texts(),
             QStringList{S("本文件为升级模块，无法单独运行！\n请在主程序中运行在线升级功能调用本模块！")});
    QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Warning);
    QVERIFY(m_launcher.started.isEmpty());
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
}

void TstVantrel::readsTheVersionFile()
{
    // The main program saves the file in lower case; lines may end in CR LF.
    const QByteArray sha(64, 'a');
    // The text starts with a UTF-8 byte order mark, gives the release as "<kRelease>.0", ends
    // lines with CR LF, contains an empty line, and has a second entry that is a bare name with
    // size 0; all of this must parse. The hash is 64 'a' characters, valid hex that is never
    // checked against data here.
    const QByteArray text = "\xEF\xBB\xBF" + QByteArray::number(kRelease) + ".0\r\nhttp://h/a/brennix.new " + sha +
                            " 12\r\n\r\nlibextra.so.1 " + sha + " 0\r\n";
    WriteFile(m_prog->filePath(QStringLiteral("version.txt")), text);
    // The lower-case signature name is used, and the signature is stored raw rather than as the
    // hex that WriteVersionText writes.
    WriteFile(m_prog->filePath(QStringLiteral("version.txt.sig")), m_key.sign(text));
    Release release;
    QString error;
    QVERIFY2(LoadRelease(config(), FindVersionFile(m_prog->path()), release, &error), qPrintable(error));
    QCOMPARE(release.number, kRelease);
    QCOMPARE(release.files.size(), 2);
    QCOMPARE(release.files[0].url, QUrl(QStringLiteral("http://h/a/brennix.new")));
    // downloadName is the last segment of the URL, while installName turns the main file's
    // "brennix.new" into the platform's executable name.
    QCOMPARE(release.files[0].downloadName, QStringLiteral("brennix.new"));
    QCOMPARE(release.files[0].installName, ExecutableName(QStringLiteral("brennix")));
    QCOMPARE(release.files[0].size, 12);
    QCOMPARE(release.files[0].sha256, QByteArray::fromHex(sha));
    QCOMPARE(release.files[1].installName, QStringLiteral("libextra.so.1"));
    // A bare name is resolved against the configured update server; Brennix.ini here does not set
    // one, so the updater's default server is used.
    QCOMPARE(release.files[1].url, QUrl(QStringLiteral("http://update.brennix.example/libextra.so.1")));
    QCOMPARE(DownloadFileName(QStringLiteral("plain")), QStringLiteral("plain"));

    UpdaterConfig c = config();
    QCOMPARE(c.server, QUrl(QStringLiteral("http://update.brennix.example")));
    QCOMPARE(c.publicKey, m_key.pk);
    QCOMPARE(c.idleTimeoutMs, 3000);
    QCOMPARE(c.deadlineMs, 6000);
    // With no release recorded, the installed release is the number the updater was built with.
    QCOMPARE(c.installedRelease, BRENNIX_VERSION_NUMBER);
    // The release last installed is not installed again, even by an updater
    // built for an older one.
    QVERIFY(WriteInstalledRelease(m_prog->path(), kRelease));
    c = config();
    QCOMPARE(c.installedRelease, kRelease);
    // Once kRelease is recorded as installed, the same version file that loaded above is refused.
    QVERIFY(!LoadRelease(c, FindVersionFile(m_prog->path()), release, &error));
    QVERIFY(error.contains(S("不能降级")));
}

void TstVantrel::programFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    // Program binaries, the updater, translations and libraries in the platform's form are
    // accepted. The user's books, settings, locks, logs, backups, the updater's own bookkeeping
    // names, other programs, and names with a folder part, drive letter, leading dot or no text at
    // all are refused.
    QTest::newRow("the program") << ExecutableName(QStringLiteral("brennix")) << true;
    QTest::newRow("the updater") << ExecutableName(QStringLiteral("vantrel")) << true;
    QTest::newRow("translation") << QStringLiteral("brennix_zh_CN.qm") << true;
#ifdef Q_OS_WIN
    QTest::newRow("library") << QStringLiteral("Qt6Core.dll") << true;
#else
    QTest::newRow("library") << QStringLiteral("libQt6Core.so.6") << true;
    // On Unix a shared library must carry the lib prefix, so "Qt6Core.so" is refused.
    QTest::newRow("library without lib") << QStringLiteral("Qt6Core.so") << false;
#endif
    QTest::newRow("receipt book") << QStringLiteral("Brennix.ksj") << false;
    QTest::newRow("template") << QStringLiteral("NewBrennix.nksj") << false;
    QTest::newRow("settings") << QStringLiteral("Brennix.ini") << false;
    QTest::newRow("fonts") << QStringLiteral("FontSet.ini") << false;
    QTest::newRow("lock") << QStringLiteral("Brennix.ksj.lock") << false;
    QTest::newRow("write-ahead log") << QStringLiteral("Brennix.ksj-wal") << false;
    QTest::newRow("backup") << QStringLiteral("Brennix.ksj.bak") << false;
    QTest::newRow("kept old copy") << QStringLiteral("brennix.vantrel-old") << false;
    QTest::newRow("installed release") << QStringLiteral("vantrel.release") << false;
    QTest::newRow("another program") << QStringLiteral("sh") << false;
    QTest::newRow("folder part") << QStringLiteral("sub/brennix") << false;
    QTest::newRow("backslash") << QStringLiteral("..\\brennix") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("drive letter") << QStringLiteral("C:brennix") << false;
    QTest::newRow("absolute") << QStringLiteral("/usr/bin/brennix") << false;
    QTest::newRow("hidden") << QStringLiteral(".brennix") << false;
    QTest::newRow("empty") << QString() << false;
}

void TstVantrel::programFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    // IsProgramFileName decides from the name alone, without looking at the disk.
    QCOMPARE(IsProgramFileName(name), allowed);
}

void TstVantrel::install_data()
{
    QTest::addColumn<QString>("mainSig");  // good, raw, wrong, missing, otherkey
    QTest::addColumn<QString>("extra");    // a further file of the release
    QTest::addColumn<QString>("extraSig"); // its signature; "absent": not on the server
    QTest::addColumn<bool>("closeBox");    // leave by the close box instead of 确定
    QTest::addColumn<bool>("installed");

    // The further file. With "absent" it is published and then deleted, so the server answers 404
    // for it.
    const QString lib = QStringLiteral("libbrennix.so.1");
    // Rows ending in true must install; rows ending in false must show a single signature warning
    // and keep the old program.
    QTest::newRow("main file only, signed") << "good"
                                            << ""
                                            << "" << false << true;
    QTest::newRow("raw signature") << "raw"
                                   << ""
                                   << "" << false << true;
    QTest::newRow("further file missing on the server") << "good" << lib << "absent" << false << true;
    QTest::newRow("further file, signed") << "good" << lib << "good" << false << true;
    QTest::newRow("close box after the download") << "good"
                                                  << ""
                                                  << "" << true << true;
    QTest::newRow("wrong signature") << "wrong"
                                     << ""
                                     << "" << false << false;
    QTest::newRow("missing signature") << "missing"
                                       << ""
                                       << "" << false << false;
    QTest::newRow("signed by another key") << "otherkey"
                                           << ""
                                           << "" << false << false;
    QTest::newRow("further file unsigned") << "good" << lib << "missing" << false << false;
}

void TstVantrel::install()
{
    QFETCH(QString, mainSig);
    QFETCH(QString, extra);
    QFETCH(QString, extraSig);
    QFETCH(bool, closeBox);
    QFETCH(bool, installed);

    // The main file is published as brennix.new with the row's signature mode.
    QList<QByteArray> lines{Publish(QStringLiteral("brennix.new"), m_newProgram, mainSig)};
    if (!extra.isEmpty()) {
        lines << Publish(extra, "library", extraSig);
        if (extraSig == QLatin1String("absent"))
            QFile::remove(m_site->filePath(QStringLiteral("QZ_update/") + extra));
    }
    WriteVersionFile(lines);

    // The dialog is built directly rather than through RunVantrel, so the test can click or close
    // it itself; showing it starts the download.
    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    // An enabled 确定 marks the end of the download; the 15 s bound covers the 6 s deadline set in
    // init().
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QVERIFY(dlg.downloadOk());
    QVERIFY(!button(dlg, IdCancelButton)->isEnabled());
    // Once the download has finished, the bar runs to 200, its maximum.
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);
    const auto* finish = dlg.findChild<QLabel*>(QString::number(IdFinishLabel));
    QCOMPARE(finish->palette().color(QPalette::Window), QColor(85, 26, 139));
    QCOMPARE(dlg.findChild<QLabel*>(QString::number(IdDownloadLabel))->palette().color(QPalette::Window),
             QColor(Qt::white));
    // Nothing is installed before the user confirms.
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(m_prompt.messages.isEmpty());

    // After a finished download, leaving by the close box must act like 确定.
    if (closeBox)
        dlg.close();
    else
        QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    // Whatever the outcome, the dialog closes, the program at programPath() is started once, and
    // no staging folder, brennix.new download or old copy is left behind.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
    QVERIFY(!QFileInfo::exists(m_prog->filePath(QStringLiteral("brennix.new"))));
    QVERIFY(!QFileInfo::exists(programPath() + OldCopySuffix()));
    QVERIFY(QFileInfo::exists(m_prog->filePath(QStringLiteral("Version.txt"))));
    // With no further file, the name "none" is checked; it never exists, so extraInstalled is
    // false.
    const bool extraInstalled = QFileInfo::exists(m_prog->filePath(extra.isEmpty() ? QStringLiteral("none") : extra));
    if (installed) {
        QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
        QCOMPARE(ReadFile(programPath()), m_newProgram);
        QVERIFY(QFileInfo(programPath()).isExecutable());
        QCOMPARE(config().installedRelease, kRelease);
        // A further file that the server lacks is skipped and the rest installs; only a signed one
        // is put in place.
        QCOMPARE(extraInstalled, extraSig == QLatin1String("good"));
    } else {
        QCOMPARE(m_prompt.messages.size(), 1);
        QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Warning);
        QVERIFY(m_prompt.messages[0].text.contains(QStringLiteral("签名")));
        QCOMPARE(ReadFile(programPath()), m_oldProgram);
        // A refused release records no installed release, so installedRelease stays at the built
        // number.
        QVERIFY(!QFileInfo::exists(InstalledReleaseFile(m_prog->path())));
        QVERIFY(!extraInstalled);
    }
}

void TstVantrel::tamperedRelease_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("reason"); // a part of the message shown
    QTest::newRow("unsigned") << "unsigned" << S("签名");
    QTest::newRow("signed by another key") << "otherkey" << S("签名");
    QTest::newRow("line added after signing") << "added line" << S("签名");
    QTest::newRow("without hashes") << "no hashes" << S("格式不正确");
    QTest::newRow("database as the main file") << "database" << S("不是本程序的文件");
    QTest::newRow("template as a further file") << "template" << S("不是本程序的文件");
    QTest::newRow("settings as a further file") << "settings" << S("不是本程序的文件");
    QTest::newRow("lock as a further file") << "lock" << S("不是本程序的文件");
    QTest::newRow("folder part") << "folder" << S("不是本程序的文件");
    QTest::newRow("drive letter") << "drive" << S("不是本程序的文件");
    QTest::newRow("older release") << "older" << S("不能降级");
    QTest::newRow("same release") << "same" << S("不能降级");
    // The oversized case adds 65 KB of newlines to an otherwise valid text; the 512 MB case states
    // 513 MiB for a file that is never served.
    QTest::newRow("version file over 64 KB") << "oversized version file" << S("64KB");
    QTest::newRow("file stated over 512 MB") << "over 512 MB" << S("512MB");
    QTest::newRow("wrong hash") << "wrong hash" << S("不符");
    QTest::newRow("larger than stated") << "larger" << S("比版本文件所写的大");
    QTest::newRow("endless file") << "endless" << S("比版本文件所写的大");
}

void TstVantrel::tamperedRelease()
{
    QFETCH(QString, tamper);
    QFETCH(QString, reason);

    // Every case starts from a valid, signed main file. The lambda adds a correctly signed further
    // entry under the given name, so only the name makes that entry unacceptable.
    const QByteArray program = Publish(QStringLiteral("brennix.new"), m_newProgram);
    QByteArray text = QByteArray::number(kRelease) + '\n' + program + '\n';
    auto line = [&](const QString& name) { return Publish(name, "a genuinely signed release") + '\n'; };
    // "database" makes its entry the only one, and so the main file. "template", "settings" and
    // "lock" add a user file's name. "folder" adds a URL ending in ..\brennix, and "drive" adds
    // the bare name C:brennix. "older" and "same" rewrite the first line up to its newline with
    // the built number minus one or the built number itself.
    if (tamper == QLatin1String("database"))
        text = QByteArray::number(kRelease) + '\n' + line(QStringLiteral("Brennix.ksj.new"));
    else if (tamper == QLatin1String("template"))
        text += line(QStringLiteral("NewBrennix.nksj"));
    else if (tamper == QLatin1String("settings"))
        text += line(QStringLiteral("Brennix.ini"));
    else if (tamper == QLatin1String("lock"))
        text += line(QStringLiteral("Brennix.ksj.lock"));
    else if (tamper == QLatin1String("folder"))
        text += m_server->url(QStringLiteral("QZ_update/..\\brennix")).toUtf8() + ' ' + Sha256Hex("x") + " 1\n";
    else if (tamper == QLatin1String("drive"))
        text += "C:brennix " + Sha256Hex("x") + " 1\n";
    else if (tamper == QLatin1String("older"))
        text.replace(0, text.indexOf('\n'), QByteArray::number(BRENNIX_VERSION_NUMBER - 1));
    else if (tamper == QLatin1String("same"))
        text.replace(0, text.indexOf('\n'), QByteArray::number(BRENNIX_VERSION_NUMBER));
    else if (tamper == QLatin1String("no hashes"))
        text = QByteArray::number(kRelease) + '\n' + m_server->url(QStringLiteral("QZ_update/brennix.new")).toUtf8() +
               '\n';
    else if (tamper == QLatin1String("oversized version file"))
        text += QByteArray(65 * 1024, '\n');
    else if (tamper == QLatin1String("over 512 MB"))
        text += m_server->url(QStringLiteral("QZ_update/libbig.so")).toUtf8() + ' ' + Sha256Hex("x") + ' ' +
                QByteArray::number(513LL * 1024 * 1024) + '\n';
    else if (tamper == QLatin1String("wrong hash"))
        WriteFile(m_site->filePath(QStringLiteral("QZ_update/brennix.new")),
                  QByteArray(m_newProgram).replace('n', 'N')); // same size, other bytes
    else if (tamper == QLatin1String("larger"))
        Publish(QStringLiteral("brennix.new"), m_newProgram + "and much more");
    else if (tamper == QLatin1String("endless"))
        m_server->endless(QStringLiteral("QZ_update/brennix.new"));
    // "no hashes" lists only a bare URL. "wrong hash" keeps the version text but rewrites the
    // served brennix.new with 'n' turned into 'N', so it has the same 25 bytes and another hash.
    // "larger" republishes it longer, and "endless" streams without end. Only "unsigned" and
    // "otherkey" skip the signature here.
    WriteVersionText(text, tamper != QLatin1String("unsigned") && tamper != QLatin1String("otherkey"));
    // The other key's hex signature takes the place of the missing one, so only the key is wrong.
    if (tamper == QLatin1String("otherkey"))
        WriteFile(m_prog->filePath(QStringLiteral("Version.txt.sig")), KeyPair().sign(text).toHex());
    // The text is rewritten with a settings entry appended and no new signature, so the signature
    // written just before covers a shorter text.
    if (tamper == QLatin1String("added line"))
        WriteVersionText(text + line(QStringLiteral("Brennix.ini")), false);

    // The snapshot is taken after setup, so Version.txt and its signature must also come through
    // unchanged.
    const QMap<QString, QByteArray> before = Snapshot(m_prog->path());
    // RunVantrel blocks in its modal dialog; AutoConfirm presses 确定 once it is enabled, so every
    // case runs to its end.
    AutoConfirm confirm;
    QCOMPARE(RunVantrel(config(), m_prompt, m_launcher), 0);

    // The installed program, the books and the settings are as they were, and
    // the installed program is started under its own name.
    QCOMPARE(Snapshot(m_prog->path()), before);
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QVERIFY(!m_prompt.messages.isEmpty());
    const QString shown = m_prompt.texts().join(QLatin1Char('\n'));
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    QVERIFY2(shown.contains(S("升级不成功")), qPrintable(shown));
    // This bounds what the endless answer queued at 64 MiB; the other cases send nothing through
    // it and pass trivially.
    QVERIFY(m_server->endlessSent < 64 * 1024 * 1024);
}

void TstVantrel::failedDownload_data()
{
    QTest::addColumn<int>("buttonId");
    QTest::addColumn<QString>("server"); // missing, stalled, trickle
    // The first two rows differ only in the button pressed after a 404. The others make the
    // download fail through the idle limit or the overall deadline.
    QTest::newRow("确定 after the failure") << int(IdInstallButton) << "missing";
    QTest::newRow("取消 after the failure") << int(IdCancelButton) << "missing";
    QTest::newRow("server stalls: idle timeout") << int(IdInstallButton) << "stalled";
    QTest::newRow("server trickles: deadline") << int(IdInstallButton) << "trickle";
}

void TstVantrel::failedDownload()
{
    QFETCH(int, buttonId);
    QFETCH(QString, server);
    // Cutting the limits to 500 ms without data and 1500 ms in all makes failures come fast. They
    // are written before config() reads the file for the dialog.
    QSettings ini(m_prog->filePath(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Update/IdleTimeoutMs"), 500);
    ini.setValue(QStringLiteral("Update/DownloadDeadlineMs"), 1500);
    ini.sync();
    const QString path = QStringLiteral("QZ_update/brennix.new");
    // A 100-byte file, which takes about 10 s to trickle, well beyond the deadline.
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), QByteArray(100, 'p'))});
    if (server == QLatin1String("missing"))
        QFile::remove(m_site->filePath(path));
    else if (server == QLatin1String("stalled"))
        m_server->hold(path);
    else
        m_server->trickle(path);

    QElapsedTimer clock;
    clock.start();
    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    // Finishing within 8 s shows that a limit ended the download; a held request would never end
    // by itself, and the trickle would take longer.
    QVERIFY(clock.elapsed() < 8000);
    QVERIFY(dlg.downloadFailed());
    QVERIFY(button(dlg, IdCancelButton)->isEnabled());
    // Every cause ends in the same single network message.
    QCOMPARE(m_prompt.texts(), QStringList{S("网络连接不通！升级不成功！")});
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);

    // Either button closes the dialog and starts the old, unchanged program.
    QTest::mouseClick(button(dlg, buttonId), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
}

void TstVantrel::cancelDuringDownload_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("取消") << false;
    QTest::newRow("close box") << true;
}

void TstVantrel::cancelDuringDownload()
{
    QFETCH(bool, closeBox);
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram)});
    // The request reaches the server but gets no answer, so the download stays in progress.
    m_server->hold(QStringLiteral("QZ_update/brennix.new"));

    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    // Waiting for the held request makes sure the cancel comes during the download, not before it.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->waiting(), 1, 15000);
    QVERIFY(!button(dlg, IdInstallButton)->isEnabled());
    if (closeBox)
        dlg.close();
    else
        QTest::mouseClick(button(dlg, IdCancelButton), Qt::LeftButton);

    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.downloadOk());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
    QVERIFY(m_prompt.messages.isEmpty());
    // Answers the held request if its socket still exists; one already destroyed is skipped.
    m_server->release();
}

void TstVantrel::failedRenameKeepsOldProgram()
{
    // The program name is taken by a folder, which an update never replaces.
    QFile::remove(programPath());
    // Writing a file inside it makes a non-empty folder under the program's name.
    WriteFile(QDir(programPath()).filePath(QStringLiteral("keep")), "x");
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram)});

    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    // The failure keeps the dialog open with a stop message and starts nothing. The folder and the
    // staged new program, already under its installed name, are both left in place.
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompt.messages.size(), 1);
    QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Stop);
    QVERIFY(m_prompt.messages[0].text.contains(S("原程序保持不变")));
    QVERIFY(m_launcher.started.isEmpty());
    QCOMPARE(ReadFile(QDir(programPath()).filePath(QStringLiteral("keep"))), QByteArray("x"));
    QVERIFY(QFileInfo::exists(QDir(StagingDir(m_prog->path())).filePath(ExecutableName(QStringLiteral("brennix")))));

    // Giving up drops the download and starts what is there.
    QVERIFY(button(dlg, IdCancelButton)->isEnabled());
    // 取消 now drops the staged files and starts whatever is at programPath().
    QTest::mouseClick(button(dlg, IdCancelButton), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
}

void TstVantrel::failureMidwayPutsBackWhatWasReplaced()
{
    // The program is replaced first; the library's name is taken by a folder.
    const QString lib = QStringLiteral("libbrennix.so.1");
    // The library's name becomes a non-empty folder, so the second replacement fails after the
    // first has succeeded.
    WriteFile(QDir(m_prog->filePath(lib)).filePath(QStringLiteral("keep")), "x");
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram), Publish(lib, "library")});
    // Snapshot ignores subfolders, so this covers the program and the other files that must be
    // back exactly as before.
    const QMap<QString, QByteArray> before = Snapshot(m_prog->path());

    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    QCOMPARE(m_prompt.messages.size(), 1);
    QVERIFY(m_prompt.messages[0].text.contains(S("原程序保持不变")));
    QCOMPARE(Snapshot(m_prog->path()), before);
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(m_launcher.started.isEmpty());
    // Only closing the dialog starts the program.
    dlg.close();
    QCOMPARE(m_launcher.started, QStringList{programPath()});
}

namespace {
// Records whether the replaced program was still kept when the new one started.
class CheckingLauncher : public ProgramLauncher {
public:
    // At the moment of the start, records whether the old copy still sits beside the program and
    // what the program file holds. It returns starts, so a test can make the start fail.
    bool Start(const QString& program) override
    {
        started << program;
        keptAtStart << QFileInfo::exists(program + OldCopySuffix());
        contentsAtStart << ReadFile(program);
        return starts;
    }
    // The test sets this before the dialog runs; false makes the updater see a program that did
    // not start.
    bool starts = true;
    QStringList started;
    QList<bool> keptAtStart;
    QList<QByteArray> contentsAtStart;
};
} // namespace

void TstVantrel::replacedFilesKeptUntilTheNewProgramStarts_data()
{
    QTest::addColumn<bool>("starts");
    QTest::newRow("new program starts") << true;
    QTest::newRow("new program does not start") << false;
}

void TstVantrel::replacedFilesKeptUntilTheNewProgramStarts()
{
    QFETCH(bool, starts);
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram)});
    CheckingLauncher launcher;
    launcher.starts = starts;

    CUpdaterDlg dlg(config(), Loaded(), m_prompt, launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    QVERIFY(!dlg.isVisible());
    // At the first start the new program is in place and the old copy still exists. After the
    // dialog closes, the old copy is gone in both rows.
    QCOMPARE(launcher.keptAtStart.value(0), true);
    QCOMPARE(launcher.contentsAtStart.value(0), m_newProgram);
    QVERIFY(!QFileInfo::exists(programPath() + OldCopySuffix()));
    if (starts) {
        QCOMPARE(launcher.started, QStringList{programPath()});
        QCOMPARE(ReadFile(programPath()), m_newProgram);
        QVERIFY(m_prompt.messages.isEmpty());
    } else {
        // The old program is put back and started.
        QCOMPARE(launcher.started, QStringList({programPath(), programPath()}));
        QCOMPARE(launcher.contentsAtStart.value(1), m_oldProgram);
        QCOMPARE(ReadFile(programPath()), m_oldProgram);
        QCOMPARE(m_prompt.texts(), QStringList{S("新版本的程序无法启动，已恢复原来的程序。")});
    }
}

void TstVantrel::fullDiskIsReportedAsFull()
{
    // The test skips where the small file system cannot be created. The files init() wrote are
    // then copied onto it.
    SmallFileSystem disk(256);
    if (!disk.ok())
        QSKIP("a small file system needs mount (root)");
    // The program folder lies on a disk too small for the release.
    for (const QString& name : QDir(m_prog->path()).entryList(QDir::Files))
        QVERIFY(QFile::copy(m_prog->filePath(name), QDir(disk.path()).filePath(name)));
    const QString dir = disk.path();
    // A 1 MiB release file for the small disk.
    const QByteArray big(1024 * 1024, 'b');
    const QByteArray line = Publish(QStringLiteral("brennix.new"), big);
    const QByteArray text = QByteArray::number(kRelease) + '\n' + line + '\n';
    WriteFile(QDir(dir).filePath(QStringLiteral("Version.txt")), text);
    WriteFile(QDir(dir).filePath(QStringLiteral("Version.txt.sig")), m_key.sign(text).toHex());
    const QMap<QString, QByteArray> before = Snapshot(dir);

    AutoConfirm confirm;
    // The config is loaded from the small disk's folder, so its Brennix.ini and Version.txt are
    // used and m_prog plays no part.
    QCOMPARE(RunVantrel(LoadUpdaterConfig(dir), m_prompt, m_launcher), 0);
    const QString shown = m_prompt.texts().join(QLatin1Char('\n'));
    // The message must say the disk is full, give the folder in native form, and not blame the
    // network.
    QVERIFY2(shown.contains(S("磁盘已满")) && shown.contains(QDir::toNativeSeparators(dir)), qPrintable(shown));
    QVERIFY2(!shown.contains(S("网络")), qPrintable(shown));
    QCOMPARE(Snapshot(dir), before);
    QVERIFY(!QFileInfo::exists(StagingDir(dir)));
    QCOMPARE(m_launcher.started, QStringList{InstalledProgramPath(dir)});
}

void TstVantrel::leftoverOldCopiesAreRecovered()
{
    // An update killed midway: the program was moved aside and not replaced,
    // a library was replaced and its old copy is still there.
    QVERIFY(QFile::rename(programPath(), programPath() + OldCopySuffix()));
    WriteFile(m_prog->filePath(QStringLiteral("libbrennix.so.1")), "new library");
    WriteFile(m_prog->filePath(QStringLiteral("libbrennix.so.1") + OldCopySuffix()), "old library");
    WriteFile(m_prog->filePath(QStringLiteral("Brennix.ksj") + OldCopySuffix()), "not ours to touch");
    // With no version file no update runs, yet the checks below show the leftovers are dealt with
    // on this run; the return value is not checked.
    RunVantrel(config(), m_prompt, m_launcher);
    // An old copy with no program beside it is moved back. An old copy beside a present file is
    // dropped and the newer file kept. A name that is not a program file is left alone.
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(!QFileInfo::exists(programPath() + OldCopySuffix()));
    QCOMPARE(ReadFile(m_prog->filePath(QStringLiteral("libbrennix.so.1"))), QByteArray("new library"));
    QVERIFY(!QFileInfo::exists(m_prog->filePath(QStringLiteral("libbrennix.so.1") + OldCopySuffix())));
    QVERIFY(QFileInfo::exists(m_prog->filePath(QStringLiteral("Brennix.ksj") + OldCopySuffix())));
}

void TstVantrel::barSlowsDownPastHalfWay()
{
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram)});
    // The release is loaded only so the dialog can be built; the bar is driven by calling OnTimer
    // directly.
    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher); // not shown: no download
    auto* bar = dlg.findChild<QProgressBar*>(QString::number(IdProgress));
    QCOMPARE(bar->maximum(), 200);
    // Ten ticks of 10 bring the bar to 100, half of 200, still at 200 ms per tick.
    for (int i = 0; i < 10; ++i)
        dlg.OnTimer();
    QCOMPARE(bar->value(), 100);
    QCOMPARE(dlg.stepInterval(), 200);
    // Past half way each tick doubles the interval and still adds 10: 110 at 400 ms, 120 at 800,
    // 130 at 1600, 140 at 3200.
    const QList<int> periods{400, 800, 1600, 3200};
    for (int i = 0; i < periods.size(); ++i) {
        dlg.OnTimer();
        QCOMPARE(dlg.stepInterval(), periods[i]);
        QCOMPARE(bar->value(), 110 + 10 * i);
    }
    // From 140, six ticks reach 200 and the seventh wraps to 10.
    for (int i = 0; i < 7; ++i)
        dlg.OnTimer();
    QCOMPARE(bar->value(), 10); // past the end it starts again
}

void TstVantrel::signreleaseSignatureVerifies()
{
    const QString file = m_prog->filePath(QStringLiteral("release.bin"));
    WriteFile(file, "release bytes");
    QVERIFY(SignReleaseFile(file, m_key.sk));
    // The signature file holds hex: 64 bytes as 128 digits, once any newline is trimmed.
    QCOMPARE(ReadFile(SignatureFileFor(file)).trimmed().size(), 128);
    QVERIFY(VerifyReleaseFile(file, SignatureFileFor(file), m_key.pk));
    // Verification must fail with a fresh key's public half, and after a one-byte change to the
    // file.
    QVERIFY(!VerifyReleaseFile(file, SignatureFileFor(file), KeyPair().pk));
    WriteFile(file, "release bytes!");
    QVERIFY(!VerifyReleaseFile(file, SignatureFileFor(file), m_key.pk));
}

void TstVantrel::signreleaseWritesTheVersionFile()
{
    // The publisher's tool makes a release that the updater installs.
    const QString tool = QDir(QStringLiteral(BRENNIX_BUILD_DIR)).filePath(QStringLiteral("signrelease"));
    if (!QFileInfo(tool).isExecutable())
        QSKIP("signrelease is not built");
    const QString out = m_site->filePath(QStringLiteral("QZ_update"));
    WriteFile(QDir(out).filePath(QStringLiteral("brennix.new")), m_newProgram);
    WriteFile(QDir(out).filePath(QStringLiteral("libbrennix.so.1")), "library");
    WriteFile(m_site->filePath(QStringLiteral("release.sk")), m_key.sk.toHex());
    QProcess p;
    // The arguments are the "version" command, the key file in hex, the release number, a base URL
    // ending in QZ_update/, then each release file. The tool writes version.txt and its signature
    // into out, beside those files.
    p.start(tool, {QStringLiteral("version"), m_site->filePath(QStringLiteral("release.sk")), QString::number(kRelease),
                   m_server->url(QStringLiteral("QZ_update/")), QDir(out).filePath(QStringLiteral("brennix.new")),
                   QDir(out).filePath(QStringLiteral("libbrennix.so.1"))});
    // A 15 s bound, so a hanging tool fails the test.
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitCode(), 0);
    // Copies the lower-case outputs into the program folder, where FindVersionFile finds them.
    for (const QString& name : {QStringLiteral("version.txt"), QStringLiteral("version.txt.sig")})
        QVERIFY(QFile::copy(QDir(out).filePath(name), m_prog->filePath(name)));

    AutoConfirm confirm;
    // The full path through RunVantrel must install both files and show no message.
    QCOMPARE(RunVantrel(config(), m_prompt, m_launcher), 0);
    QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(ReadFile(programPath()), m_newProgram);
    QCOMPARE(ReadFile(m_prog->filePath(QStringLiteral("libbrennix.so.1"))), QByteArray("library"));
    QCOMPARE(m_launcher.started, QStringList{programPath()});
}

// BRENNIX_SCREENSHOTS=<folder> saves the window after a finished download (docs/vantrel.png).
void TstVantrel::screenshot()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    WriteVersionFile({Publish(QStringLiteral("brennix.new"), m_newProgram)});

    CUpdaterDlg dlg(config(), Loaded(), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    // Waits for the bar to fill, so the image shows the finished state.
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);
    QVERIFY(dlg.grab().save(dir + QStringLiteral("/vantrel.png")));
    dlg.close();
}

QTEST_MAIN(TstVantrel)
#include "tst_vantrel.moc"
