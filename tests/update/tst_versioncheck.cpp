// The online version check of the About window against a version server on
// loopback: the messages, the version file left or removed, the updater
// started and the program ended, the status line, one download at a time.
#include "tests/support/TestSupport.h"
#include "update/VersionCheck.h"
#include "update/ui/AboutDlgControls.h"
#include "update/ui/CAboutDlg.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace AboutDlgControls;

namespace {
// A small HTTP server: GET /QZ_update/version.txt is answered with the body,
// anything else (or everything, with found cleared) with 404. With hold set,
// answers wait until release().
class VersionServer : public QObject {
public:
    VersionServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { OnReadyRead(s); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    void close() { m_server.close(); }

    void release()
    {
        hold = false;
        const QList<QPointer<QTcpSocket>> held = m_held;
        m_held.clear();
        for (const QPointer<QTcpSocket>& s : held)
            if (s)
                Answer(s);
    }

    QByteArray body;
    bool found = true;
    bool hold = false;
    int requests = 0;

private:
    void OnReadyRead(QTcpSocket* s)
    {
        QByteArray& request = m_requests[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n") || request.isNull())
            return;
        ++requests;
        if (hold)
            m_held << s;
        else
            Answer(s);
    }

    void Answer(QTcpSocket* s)
    {
        const QByteArray request = m_requests.take(s);
        const bool ok = found && request.startsWith("GET /QZ_update/version.txt ");
        const QByteArray content = ok ? body : QByteArray("not found");
        QByteArray reply = ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(content.size())
                 + "\r\nConnection: close\r\n\r\n" + content;
        s->write(reply);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};

enum ServerMode { Serve, NotFound, NoServer };

QString Name(Id id)
{
    return QString::number(id);
}

// Points the program folder's settings at the test server and the help site.
bool WriteSettings(const ProgramFolder& folder, quint16 port)
{
    QFile ini(folder.file(u"Brennix.ini"_s));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[Update]\nServer=http://127.0.0.1:" + QByteArray::number(port)
              + "/\n[Web]\nSite=http://help.test\n");
    return true;
}

// A stand-in updater: touches a marker file beside itself.
bool WriteUpdater(const ProgramFolder& folder)
{
    QFile script(folder.file(u"vantrel"_s));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    script.write("#!/bin/sh\ntouch '" + folder.file(u"vantrel.started"_s).toLocal8Bit() + "'\n");
    script.close();
    return script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void upgrade_data();
    void upgrade();
    void secondPressWhileChecking();
    void checkOutlivesTheWindow();
    void opensIdleAndHelpOpensThePage();
    void screenshot();
};

void TestVersionCheck::upgrade_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");   // empty: the updater starts
    QTest::addColumn<int>("icon");

    const QString latest = u"此版本为最新版本"_s;
    const QString noNetwork = u"网络连接不通"_s;
    const QByteArray urls = "http://dl.test/Brennix.bin\r\nhttp://dl.test/readme.txt\r\n";
    QTest::newRow("359 is this release") << int(Serve) << "359\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("3.6.0 reads as 3") << int(Serve) << "3.6.0\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("empty first line reads as 0") << int(Serve) << "\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("empty file") << int(Serve) << QByteArray("") << latest << int(Prompt::Information);
    QTest::newRow("360 is newer") << int(Serve) << "360\r\n" + urls << QString() << int(Prompt::NoIcon);
    QTest::newRow("1000 without line end is newer") << int(Serve) << QByteArray("1000") << QString() << int(Prompt::NoIcon);
    QTest::newRow("file missing on the server") << int(NotFound) << QByteArray("360\r\n") << noNetwork << int(Prompt::Warning);
    QTest::newRow("no server") << int(NoServer) << QByteArray("360\r\n") << noNetwork << int(Prompt::Warning);
}

void TestVersionCheck::upgrade()
{
    QFETCH(int, server);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, icon);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = body;
    http.found = server != NotFound;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    if (server == NoServer)
        http.close();
    QVERIFY(WriteUpdater(folder));
    RecordingPrompt prompt;
    RecordingExit exitService;
    const QString versionFile = folder.file(u"version.txt"_s);
    const QString marker = folder.file(u"vantrel.started"_s);

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* status = dlg.findChild<QLabel*>(Name(IdStatusLine));
    auto* upgradeButton = dlg.findChild<QPushButton*>(Name(IdUpgradeButton));
    QVERIFY(status && upgradeButton);
    QVERIFY(!status->isVisible());

    QTest::mouseClick(upgradeButton, Qt::LeftButton);
    QVERIFY(status->isVisible());
    QVERIFY(VersionCheck::IsRunning());

    if (message.isEmpty()) {
        // Newer release: the updater starts, the program ends with 0, the
        // version file stays for the updater, nothing is asked.
        QTRY_COMPARE(exitService.codes, QList<int>{0});
        QTRY_VERIFY(QFile::exists(marker));
        QCOMPARE(ReadAll(versionFile), body);
        QVERIFY(prompt.records.isEmpty());
    } else {
        QTRY_COMPARE(prompt.texts(), QStringList{message});
        QCOMPARE(int(prompt.records.first().icon), icon);
        QVERIFY(!QFile::exists(versionFile));
        // The next tick of the status line sees the check done.
        QTRY_VERIFY(!status->isVisible());
        QVERIFY(exitService.codes.isEmpty());
        QVERIFY(!QFile::exists(marker));
    }
    QVERIFY(!VersionCheck::IsRunning());
    QVERIFY(dlg.isVisible());
}

void TestVersionCheck::secondPressWhileChecking()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = "359\r\n";
    http.hold = true;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    RecordingPrompt prompt;
    RecordingExit exitService;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* status = dlg.findChild<QLabel*>(Name(IdStatusLine));
    auto* upgradeButton = dlg.findChild<QPushButton*>(Name(IdUpgradeButton));
    QVERIFY(status && upgradeButton);

    QTest::mouseClick(upgradeButton, Qt::LeftButton);
    QTRY_COMPARE(http.requests, 1);
    // While the server keeps the check waiting, the line counts its dots.
    QTRY_COMPARE(status->text(), u"正在连接网络，检测新版本 ·"_s);
    QTRY_COMPARE(status->text(), u"正在连接网络，检测新版本 · ·"_s);
    QTRY_COMPARE(status->text(), u"正在连接网络，检测新版本 · · ·"_s);

    QTest::mouseClick(upgradeButton, Qt::LeftButton);
    QVERIFY(status->isVisible());
    QTest::qWait(300);   // room for a second download to reach the server
    QCOMPARE(http.requests, 1);

    http.release();
    QTRY_COMPARE(prompt.texts(), QStringList{u"此版本为最新版本"_s});
    QTRY_VERIFY(!status->isVisible());
    QCOMPARE(http.requests, 1);
    QVERIFY(!VersionCheck::IsRunning());
}

void TestVersionCheck::checkOutlivesTheWindow()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = "359\r\n";
    http.hold = true;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    RecordingPrompt prompt;
    RecordingExit exitService;

    {
        CAboutDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
        QTRY_COMPARE(http.requests, 1);
    }
    // The window is gone; the check still ends with its message.
    http.release();
    QTRY_COMPARE(prompt.texts(), QStringList{u"此版本为最新版本"_s});
    QVERIFY(!QFile::exists(folder.file(u"version.txt"_s)));
    QVERIFY(!VersionCheck::IsRunning());
}

void TestVersionCheck::opensIdleAndHelpOpensThePage()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(WriteSettings(folder, 1));
    RecordingUrls urls;
    g_versionCheckDone = true;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), u"关于 Kelvaro"_s);
    QStringList texts;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        texts << l->text();
    QVERIFY2(texts.contains(u"Kelvaro "_s + QStringLiteral(BRENNIX_VERSION) + u" 版"_s), qPrintable(texts.join(u'|')));
    QVERIFY(!dlg.findChild<QLabel*>(Name(IdStatusLine))->isVisible());
    QVERIFY(!g_versionCheckDone);

    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdHelpButton)), Qt::LeftButton);
    QCOMPARE(urls.opened, QStringList{u"http://help.test/explain.html"_s});
    QVERIFY(dlg.isVisible());

    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdOkButton)), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// BRENNIX_SCREENSHOTS=<folder> saves the window as it looks (docs/about.png).
void TestVersionCheck::screenshot()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.grab().save(dir + u"/about.png"_s));
}

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
