// The updater against a real HTTP server on loopback: refusal without a
// version file, download, signature check, install by rename, cancel.
#include "updater/ReleaseSignature.h"
#include "updater/UpdaterApp.h"
#include "updater/UpdaterConfig.h"
#include "updater/UpdaterServices.h"
#include "updater/ui/CUpdaterDlg.h"
#include "updater/ui/UpdaterDlgControls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <sodium.h>

using namespace UpdaterDlgControls;

namespace {
QString S(const char* text) { return QString::fromUtf8(text); }

void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct KeyPair {
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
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
// path gets no answer until release().
class FileServer : public QObject {
public:
    explicit FileServer(QString root) : m_root(std::move(root))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRead(s); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    void hold(const QString& path) { m_held << path; }
    void release()
    {
        m_held.clear();
        for (auto& w : std::exchange(m_waiting, {}))
            if (w.first)
                Respond(w.first, w.second);
    }
    int waiting() const { return int(m_waiting.size()); }

private:
    void OnRead(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(buf.split(' ').value(1)).mid(1);
        if (m_held.contains(path))
            m_waiting.append({s, path});
        else
            Respond(s, path);
    }
    void Respond(QTcpSocket* s, const QString& path)
    {
        QFile f(QDir(m_root).filePath(path));
        QByteArray head, body;
        if (!path.contains(QLatin1String("..")) && f.open(QIODevice::ReadOnly)) {
            body = f.readAll();
            head = "HTTP/1.1 200 OK\r\n";
        } else {
            body = "not found";
            head = "HTTP/1.1 404 Not Found\r\n";
        }
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        s->write(head + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QString m_root;
    QStringList m_held;
    QList<QPair<QPointer<QTcpSocket>, QString>> m_waiting;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
}

class TstVantrel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusesWithoutVersionFile();
    void readsTheVersionFile();
    void install_data();
    void install();
    void failedDownload_data();
    void failedDownload();
    void cancelDuringDownload_data();
    void cancelDuringDownload();
    void failedRenameKeepsOldProgram();
    void barSlowsDownPastHalfWay();
    void signreleaseSignatureVerifies();
    void screenshot();

private:
    // Writes the version file naming the main file and further lines.
    void WriteVersionFile(const QStringList& extraLines);
    QString programPath() const { return m_prog->filePath(ProgramNameFor(QStringLiteral("Brennix.new"))); }
    QPushButton* button(CUpdaterDlg& dlg, int id) const
    {
        return dlg.findChild<QPushButton*>(QString::number(id));
    }

    KeyPair m_key;
    std::unique_ptr<QTemporaryDir> m_prog, m_site;
    std::unique_ptr<FileServer> m_server;
    RecordingUpdaterPrompt m_prompt;
    RecordingLauncher m_launcher;
    const QByteArray m_oldProgram = "old program";
    const QByteArray m_newProgram = "new program, release 3.6";
};

void TstVantrel::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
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
    QSettings ini(m_prog->filePath(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Update/PublicKey"), QString::fromLatin1(m_key.pk.toHex()));
    ini.sync();
    WriteFile(programPath(), m_oldProgram);
}

void TstVantrel::cleanup()
{
    m_server.reset();
}

void TstVantrel::WriteVersionFile(const QStringList& extraLines)
{
    QStringList lines{QStringLiteral("3.6.0"), m_server->url(QStringLiteral("QZ_update/Brennix.new"))};
    for (const QString& l : extraLines)
        lines << m_server->url(QStringLiteral("QZ_update/") + l);
    WriteFile(m_prog->filePath(QStringLiteral("Version.txt")), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void TstVantrel::refusesWithoutVersionFile()
{
    const int status = RunVantrel(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    QCOMPARE(status, 0);
    QCOMPARE(m_prompt.texts(), QStringList{S("本文件为升级模块，无法单独运行！\n请在主程序中运行在线升级功能调用本模块！")});
    QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Warning);
    QVERIFY(m_launcher.started.isEmpty());
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
}

void TstVantrel::readsTheVersionFile()
{
    // The main program saves the file in lower case.
    WriteFile(m_prog->filePath(QStringLiteral("version.txt")), "3.6.0\r\nhttp://h/a/Brennix.new\r\n\r\nextra.dat\r\n");
    ReleaseList list;
    QVERIFY(ReadVersionFile(FindVersionFile(m_prog->path()), list));
    QCOMPARE(list.mainUrl, QStringLiteral("http://h/a/Brennix.new"));
    QCOMPARE(list.extraUrls, QStringList{QStringLiteral("extra.dat")});
    QCOMPARE(DownloadFileName(list.mainUrl), QStringLiteral("Brennix.new"));
    QCOMPARE(DownloadFileName(QStringLiteral("plain")), QStringLiteral("plain"));
    const UpdaterConfig config = LoadUpdaterConfig(m_prog->path());
    QCOMPARE(config.server, QUrl(QStringLiteral("http://update.brennix.example")));
    QCOMPARE(ResolveReleaseUrl(config.server, QStringLiteral("QZ_update/x.dat")),
             QUrl(QStringLiteral("http://update.brennix.example/QZ_update/x.dat")));
    QCOMPARE(config.publicKey, m_key.pk);
}

void TstVantrel::install_data()
{
    QTest::addColumn<QString>("mainSig");    // good, raw, wrong, missing, otherkey
    QTest::addColumn<QStringList>("extras");  // further lines of the version file
    QTest::addColumn<QString>("extraSig");   // signature of the served extra file
    QTest::addColumn<bool>("closeBox");      // leave by the close box instead of 确定
    QTest::addColumn<bool>("installed");

    const QStringList none;
    const QStringList missing{QStringLiteral("Missing.dat")};
    const QStringList help{QStringLiteral("Help.dat")};
    QTest::newRow("two lines, signed") << "good" << none << "" << false << true;
    QTest::newRow("raw signature") << "raw" << none << "" << false << true;
    QTest::newRow("third line names a missing file") << "good" << missing << "" << false << true;
    QTest::newRow("third line, signed file") << "good" << help << "good" << false << true;
    QTest::newRow("close box after the download") << "good" << none << "" << true << true;
    QTest::newRow("wrong signature") << "wrong" << none << "" << false << false;
    QTest::newRow("missing signature") << "missing" << none << "" << false << false;
    QTest::newRow("signed by another key") << "otherkey" << none << "" << false << false;
    QTest::newRow("further file unsigned") << "good" << help << "missing" << false << false;
}

void TstVantrel::install()
{
    QFETCH(QString, mainSig);
    QFETCH(QStringList, extras);
    QFETCH(QString, extraSig);
    QFETCH(bool, closeBox);
    QFETCH(bool, installed);

    const KeyPair other;
    auto publish = [&](const QString& name, const QByteArray& data, const QString& sigMode) {
        const QString path = m_site->filePath(QStringLiteral("QZ_update/") + name);
        WriteFile(path, data);
        if (sigMode == QLatin1String("good"))
            WriteFile(SignatureFileFor(path), m_key.sign(data).toHex() + '\n');
        else if (sigMode == QLatin1String("raw"))
            WriteFile(SignatureFileFor(path), m_key.sign(data));
        else if (sigMode == QLatin1String("wrong"))
            WriteFile(SignatureFileFor(path), m_key.sign(data + "tampered").toHex());
        else if (sigMode == QLatin1String("otherkey"))
            WriteFile(SignatureFileFor(path), other.sign(data).toHex());
    };
    publish(QStringLiteral("Brennix.new"), m_newProgram, mainSig);
    if (extras == QStringList{QStringLiteral("Help.dat")})
        publish(QStringLiteral("Help.dat"), "help pages", extraSig);
    WriteVersionFile(extras);

    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QVERIFY(dlg.downloadOk());
    QVERIFY(!button(dlg, IdCancelButton)->isEnabled());
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);
    const auto* finish = dlg.findChild<QLabel*>(QString::number(IdFinishLabel));
    QCOMPARE(finish->palette().color(QPalette::Window), QColor(85, 26, 139));
    QCOMPARE(dlg.findChild<QLabel*>(QString::number(IdDownloadLabel))->palette().color(QPalette::Window),
             QColor(Qt::white));
    // Nothing is installed before the user confirms.
    QCOMPARE(ReadFile(programPath()), m_oldProgram);
    QVERIFY(m_prompt.messages.isEmpty());

    if (closeBox)
        dlg.close();
    else
        QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
    QVERIFY(!QFileInfo::exists(m_prog->filePath(QStringLiteral("Brennix.new"))));
    QVERIFY(!QFileInfo::exists(m_prog->filePath(QStringLiteral("Missing.dat"))));
    QVERIFY(QFileInfo::exists(m_prog->filePath(QStringLiteral("Version.txt"))));
    if (installed) {
        QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
        QCOMPARE(ReadFile(programPath()), m_newProgram);
        QVERIFY(QFileInfo(programPath()).isExecutable());
        QCOMPARE(QFileInfo::exists(m_prog->filePath(QStringLiteral("Help.dat"))), !extras.isEmpty() && extraSig == QLatin1String("good"));
    } else {
        QCOMPARE(m_prompt.messages.size(), 1);
        QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Warning);
        QVERIFY(m_prompt.messages[0].text.contains(QStringLiteral("签名")));
        QCOMPARE(ReadFile(programPath()), m_oldProgram);
        QVERIFY(!QFileInfo::exists(m_prog->filePath(QStringLiteral("Help.dat"))));
    }
}

void TstVantrel::failedDownload_data()
{
    QTest::addColumn<int>("buttonId");
    QTest::newRow("确定 after the failure") << int(IdInstallButton);
    QTest::newRow("取消 after the failure") << int(IdCancelButton);
}

void TstVantrel::failedDownload()
{
    QFETCH(int, buttonId);
    WriteVersionFile({});  // the server has no Brennix.new
    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QVERIFY(dlg.downloadFailed());
    QVERIFY(button(dlg, IdCancelButton)->isEnabled());
    QCOMPARE(m_prompt.texts(), QStringList{S("网络连接不通！升级不成功！")});
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);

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
    const QString path = QStringLiteral("QZ_update/Brennix.new");
    WriteFile(m_site->filePath(path), m_newProgram);
    WriteFile(SignatureFileFor(m_site->filePath(path)), m_key.sign(m_newProgram).toHex());
    m_server->hold(path);
    WriteVersionFile({});

    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    dlg.show();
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
    m_server->release();
}

void TstVantrel::failedRenameKeepsOldProgram()
{
    // The program name is taken by a folder that a file cannot replace.
    QFile::remove(programPath());
    WriteFile(QDir(programPath()).filePath(QStringLiteral("keep")), "x");
    const QString path = m_site->filePath(QStringLiteral("QZ_update/Brennix.new"));
    WriteFile(path, m_newProgram);
    WriteFile(SignatureFileFor(path), m_key.sign(m_newProgram).toHex());
    WriteVersionFile({});

    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QTest::mouseClick(button(dlg, IdInstallButton), Qt::LeftButton);

    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompt.messages.size(), 1);
    QCOMPARE(m_prompt.messages[0].icon, UpdaterPrompt::Stop);
    QVERIFY(m_prompt.messages[0].text.contains(S("原程序保持不变")));
    QVERIFY(m_launcher.started.isEmpty());
    QCOMPARE(ReadFile(QDir(programPath()).filePath(QStringLiteral("keep"))), QByteArray("x"));
    QVERIFY(QFileInfo::exists(QDir(StagingDir(m_prog->path())).filePath(QStringLiteral("Brennix.new"))));

    // Giving up drops the download and starts what is there.
    QVERIFY(button(dlg, IdCancelButton)->isEnabled());
    QTest::mouseClick(button(dlg, IdCancelButton), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_launcher.started, QStringList{programPath()});
    QVERIFY(!QFileInfo::exists(StagingDir(m_prog->path())));
}

void TstVantrel::barSlowsDownPastHalfWay()
{
    WriteVersionFile({});
    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);  // not shown: no download
    auto* bar = dlg.findChild<QProgressBar*>(QString::number(IdProgress));
    QCOMPARE(bar->maximum(), 200);
    for (int i = 0; i < 10; ++i)
        dlg.OnTimer();
    QCOMPARE(bar->value(), 100);
    QCOMPARE(dlg.stepInterval(), 200);
    const QList<int> periods{400, 800, 1600, 3200};
    for (int i = 0; i < periods.size(); ++i) {
        dlg.OnTimer();
        QCOMPARE(dlg.stepInterval(), periods[i]);
        QCOMPARE(bar->value(), 110 + 10 * i);
    }
    for (int i = 0; i < 7; ++i)
        dlg.OnTimer();
    QCOMPARE(bar->value(), 10);  // past the end it starts again
}

void TstVantrel::signreleaseSignatureVerifies()
{
    const QString file = m_prog->filePath(QStringLiteral("release.bin"));
    WriteFile(file, "release bytes");
    QVERIFY(SignReleaseFile(file, m_key.sk));
    QCOMPARE(ReadFile(SignatureFileFor(file)).trimmed().size(), 128);
    QVERIFY(VerifyReleaseFile(file, SignatureFileFor(file), m_key.pk));
    QVERIFY(!VerifyReleaseFile(file, SignatureFileFor(file), KeyPair().pk));
    WriteFile(file, "release bytes!");
    QVERIFY(!VerifyReleaseFile(file, SignatureFileFor(file), m_key.pk));
}

// BRENNIX_SCREENSHOTS=<folder> saves the window after a finished download (docs/vantrel.png).
void TstVantrel::screenshot()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    const QString path = m_site->filePath(QStringLiteral("QZ_update/Brennix.new"));
    WriteFile(path, m_newProgram);
    WriteFile(SignatureFileFor(path), m_key.sign(m_newProgram).toHex() + '\n');
    WriteVersionFile({});

    CUpdaterDlg dlg(LoadUpdaterConfig(m_prog->path()), m_prompt, m_launcher);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(button(dlg, IdInstallButton)->isEnabled(), 15000);
    QTRY_COMPARE(dlg.findChild<QProgressBar*>(QString::number(IdProgress))->value(), 200);
    QVERIFY(dlg.grab().save(dir + QStringLiteral("/vantrel.png")));
    dlg.close();
}

QTEST_MAIN(TstVantrel)
#include "tst_vantrel.moc"
