// The online version check of the About window against a version server on
// loopback: the messages, the version file left or removed, the updater
// started and the program ended, the status line, one download at a time,
// the limits on what a server sends, the question about unsaved typing.
#include "desk/ui/ReceiptDlgControls.h"
#include "shell/WidgetServices.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestSupport.h"
#include "update/VersionCheck.h"
#include "update/ui/AboutDlgControls.h"
#include "update/ui/CAboutDlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace AboutDlgControls;

namespace {
// A small HTTP server: GET /QZ_update/version.txt is answered with the body
// and GET /QZ_update/version.txt.sig with the signature (when signature is
// set), anything else (or everything, with found cleared) with 404. With hold
// set, answers wait until release(); endless answers never end; trickle sends
// the body one byte every 100 ms.
class VersionServer : public QObject {
public:
    // Each accepted socket becomes a child of the server object and feeds its own buffer in
    // m_requests.
    VersionServer()
    {
        // Drains every pending connection, since one signal can stand for several.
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

    // hold is cleared first so that later requests are answered at once. The held list is copied
    // and emptied before answering, and sockets already deleted are skipped through QPointer.
    void release()
    {
        hold = false;
        const QList<QPointer<QTcpSocket>> held = m_held;
        m_held.clear();
        for (const QPointer<QTcpSocket>& s : held)
            if (s)
                Answer(s);
    }
    // Held requests whose client has gone away.
    int heldClosed() const
    {
        // A held socket counts as closed when it is deleted or no longer connected.
        int n = 0;
        for (const QPointer<QTcpSocket>& s : m_held)
            n += !s || s->state() != QAbstractSocket::ConnectedState;
        return n;
    }

    QByteArray body;
    QByteArray signature; // empty: no signature on the server
    bool found = true;
    bool hold = false;
    bool endless = false;
    bool trickle = false;
    int requests = 0;

private:
    void OnReadyRead(QTcpSocket* s)
    {
        QByteArray& request = m_requests[s];
        request += s->readAll();
        // Waits for the blank line that ends the headers; a request split over several reads
        // builds up in the socket's buffer.
        if (!request.contains("\r\n\r\n") || request.isNull())
            return;
        // Counts each complete request, held or not; secondPressWhileChecking checks that it stays
        // at 1.
        ++requests;
        if (hold)
            m_held << s;
        else
            Answer(s);
    }

    void Answer(QTcpSocket* s)
    {
        // Takes the socket's buffer out of m_requests, so any later request on that socket starts
        // fresh.
        const QByteArray request = m_requests.take(s);
        // The space after each path tells version.txt from version.txt.sig, since the longer path
        // does not match the shorter prefix.
        const bool sig = request.startsWith("GET /QZ_update/version.txt.sig ");
        // The signature path is served only when a signature is set, and found false turns every
        // path into a 404.
        const bool ok = found && (request.startsWith("GET /QZ_update/version.txt ") || (sig && !signature.isEmpty()));
        // Endless applies only to the version file. It sends a header without a length and a first
        // line of 999, then 64 KB blocks, refilled from bytesWritten while under 1 MB is queued,
        // for as long as the client stays connected.
        if (ok && !sig && endless) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n999\r\n");
            auto pump = [s] {
                while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20))
                    s->write(QByteArray(64 * 1024, 'x'));
            };
            connect(s, &QTcpSocket::bytesWritten, s, pump);
            pump();
            return;
        }
        // A 404 gets the body "not found", which still carries a correct Content-Length.
        const QByteArray content = ok ? (sig ? signature : body) : QByteArray("not found");
        QByteArray reply = ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(content.size()) +
                 "\r\nConnection: close\r\n\r\n";
        // Trickle sends the header at once, then one byte per 100 ms tick, and never closes. The
        // trickle row's 105-byte body would take 10.5 s, well past the 3 s deadline.
        if (ok && !sig && trickle) {
            s->write(reply);
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s, content, sent = qsizetype(0)]() mutable {
                if (sent < content.size() && s->state() == QAbstractSocket::ConnectedState)
                    s->write(content.mid(sent++, 1));
            });
            timer->start(100);
            return;
        }
        // Every other answer goes out in one write, and the connection closes once the reply is
        // written.
        s->write(reply + content);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    // Partial request text per socket, until its headers are complete.
    QHash<QTcpSocket*, QByteArray> m_requests;
    // Requests answered only by release(); QPointer lets sockets that were deleted in the meantime
    // be skipped.
    QList<QPointer<QTcpSocket>> m_held;
};

// How upgrade() sets up the server for a row; stored in the test data as int.
enum ServerMode { Serve, NotFound, NoServer, Endless, Stalled, Trickle, Unsigned };

// Controls are looked up by object name: their Id written in decimal.
QString Name(Id id)
{
    return QString::number(id);
}

// Points the program folder's settings at the test server and the help site;
// transfers give up after a second without data or three in all (or later,
// for a server that keeps a check waiting on purpose).
bool WriteSettings(const ProgramFolder& folder, quint16 port, int idleMs = 1000, int deadlineMs = 3000)
{
    QFile ini(folder.file(u"Brennix.ini"_s));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[Update]\nServer=http://127.0.0.1:" + QByteArray::number(port) +
              "/\nIdleTimeoutMs=" + QByteArray::number(idleMs) + "\nCheckDeadlineMs=" + QByteArray::number(deadlineMs) +
              "\n[Web]\nSite=http://help.test\n");
    return true;
}

// A stand-in updater: touches a marker file beside itself.
bool WriteUpdater(const ProgramFolder& folder)
{
    QFile script(folder.file(u"vantrel"_s));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The marker path is in single quotes, so the shell reads it as one word.
    script.write("#!/bin/sh\ntouch '" + folder.file(u"vantrel.started"_s).toLocal8Bit() + "'\n");
    script.close();
    // Execute bits are added to the existing permissions; a false return fails the calling test
    // through QVERIFY.
    return script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Signature served in the signed rows: 128 'a' bytes and a newline. upgrade() checks that exactly
// these bytes are left in version.txt.sig for the updater.
const QByteArray kSignature = QByteArray(128, 'a') + '\n';

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void upgrade_data();
    void upgrade();
    void secondPressWhileChecking();
    void closingTheWindowStopsTheCheck();
    void updateQuestion_data();
    void updateQuestion();
    void mainWindowAsksBeforeUpdate();
    void updateQuestionDefaultsToNo();
    void updaterMissing_data();
    void updaterMissing();
    void fullDiskIsReportedAsFull();
    void opensIdleAndHelpOpensThePage();
    void screenshot();
};

void TestVersionCheck::upgrade_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: the updater starts
    QTest::addColumn<int>("icon");

    const QString latest = u"此版本为最新版本"_s;
    const QString noNetwork = u"网络连接不通"_s;
    const QString badReply = u"升级服务器发来的版本文件不正确（过大或没有签名），本次不能升级。"_s;
    const QByteArray urls = "http://dl.test/brennix.new 00 1\r\n";
    // The rows compare the file's first line with this release: "359", "3.6.0", an empty line and
    // an empty file all come out as no newer, while 360 and 1000 are newer.
    QTest::newRow("359 is this release") << int(Serve) << "359\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("3.6.0 reads as 3") << int(Serve) << "3.6.0\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("empty first line reads as 0") << int(Serve) << "\r\n" + urls << latest << int(Prompt::Information);
    QTest::newRow("empty file") << int(Serve) << QByteArray("") << latest << int(Prompt::Information);
    QTest::newRow("360 is newer") << int(Serve) << "360\r\n" + urls << QString() << int(Prompt::NoIcon);
    QTest::newRow("1000 without line end is newer")
        << int(Serve) << QByteArray("1000") << QString() << int(Prompt::NoIcon);
    QTest::newRow("file missing on the server")
        << int(NotFound) << QByteArray("360\r\n") << noNetwork << int(Prompt::Warning);
    QTest::newRow("no server") << int(NoServer) << QByteArray("360\r\n") << noNetwork << int(Prompt::Warning);
    QTest::newRow("newer but unsigned") << int(Unsigned) << "360\r\n" + urls << badReply << int(Prompt::Warning);
    // The 65 KB filler puts the file past 64 KB, so it is refused as a bad reply even though it is
    // newer and the server is signed.
    QTest::newRow("version file over 64 KB")
        << int(Serve) << "360\r\n" + QByteArray(65 * 1024, '#') << badReply << int(Prompt::Warning);
    QTest::newRow("endless version file") << int(Endless) << QByteArray() << badReply << int(Prompt::Warning);
    // Stalled holds the request and never releases it, so only the 1 s idle limit ends the check.
    QTest::newRow("server stalls: idle timeout")
        << int(Stalled) << QByteArray("360\r\n") << noNetwork << int(Prompt::Warning);
    QTest::newRow("server trickles: deadline")
        << int(Trickle) << "360\r\n" + QByteArray(100, '#') << noNetwork << int(Prompt::Warning);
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
    // Every mode but Unsigned serves kSignature; NotFound answers 404 for both files.
    http.signature = server == Unsigned ? QByteArray() : kSignature;
    http.found = server != NotFound;
    http.endless = server == Endless;
    http.hold = server == Stalled;
    http.trickle = server == Trickle;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    // NoServer closes the listener after its port was written, so the check is refused on a port
    // that was valid a moment before.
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
    // The status line stays hidden until a check begins.
    QVERIFY(!status->isVisible());

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(upgradeButton, Qt::LeftButton);
    // The click itself shows the line and starts the check, before any reply.
    QVERIFY(status->isVisible());
    QVERIFY(VersionCheck::IsRunning());

    if (message.isEmpty()) {
        // Newer release: the updater starts, the program ends with 0, the
        // version file and its signature stay for the updater, nothing is asked.
        QTRY_COMPARE(exitService.codes, QList<int>{0});
        QTRY_VERIFY(QFile::exists(marker));
        QCOMPARE(ReadAll(versionFile), body);
        QCOMPARE(ReadAll(versionFile + u".sig"_s), kSignature);
        QVERIFY(prompt.records.isEmpty());
    } else {
        // Up to 10 s is allowed for the message, but the next check demands under 6 s from the
        // click, so stall and trickle must end through their 1 s and 3 s limits.
        QTRY_COMPARE_WITH_TIMEOUT(prompt.texts(), QStringList{message}, 10000);
        QCOMPARE(int(prompt.records.first().icon), icon);
        QVERIFY(clock.elapsed() < 6000);
        // Every failed check leaves neither the version file nor its signature behind.
        QVERIFY(!QFile::exists(versionFile));
        QVERIFY(!QFile::exists(versionFile + u".sig"_s));
        // The next tick of the status line sees the check done.
        QTRY_VERIFY(!status->isVisible());
        QVERIFY(exitService.codes.isEmpty());
        QVERIFY(!QFile::exists(marker));
    }
    // Both branches end with the check over and the window still open.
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
    // 60 s limits, so the held request cannot time out while the dots are counted.
    QVERIFY(WriteSettings(folder, http.port(), 60000, 60000));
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

    // A second click during a check keeps the line up and sends no second request.
    QTest::mouseClick(upgradeButton, Qt::LeftButton);
    QVERIFY(status->isVisible());
    QTest::qWait(300); // room for a second download to reach the server
    QCOMPARE(http.requests, 1);

    // Only now does the single held request get its answer, 359, the same as this release.
    http.release();
    QTRY_COMPARE(prompt.texts(), QStringList{u"此版本为最新版本"_s});
    QTRY_VERIFY(!status->isVisible());
    QCOMPARE(http.requests, 1);
    QVERIFY(!VersionCheck::IsRunning());
}

void TestVersionCheck::closingTheWindowStopsTheCheck()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = "360\r\n";
    http.signature = kSignature;
    http.hold = true;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port(), 60000, 60000));
    QVERIFY(WriteUpdater(folder));
    RecordingPrompt prompt;
    RecordingExit exitService;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Uses a newer version and a signature, so only the close keeps the updater from starting.
    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
    QTRY_COMPARE(http.requests, 1);
    QElapsedTimer clock;
    clock.start();
    dlg.close();
    // The transfer ends at once: the server sees the connection go and the
    // check is over well before any timeout.
    QTRY_COMPARE_WITH_TIMEOUT(http.heldClosed(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!VersionCheck::IsRunning(), 2000);
    // Under 900 ms from the close, far below the 60 s limits, so the close itself ended the check.
    QVERIFY(clock.elapsed() < 900);
    // The held socket is answered after the close; the 200 ms wait gives a late reply time to act
    // before the checks that nothing followed.
    http.release();
    QTest::qWait(200);
    QVERIFY(prompt.records.isEmpty());
    QVERIFY(exitService.codes.isEmpty());
    QVERIFY(!QFile::exists(folder.file(u"version.txt"_s)));
    QVERIFY(!QFile::exists(folder.file(u"vantrel.started"_s)));
}

void TestVersionCheck::updateQuestion_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("updates");
    QTest::newRow("nothing typed: no question") << false << 0 << true;
    QTest::newRow("typing, 是") << true << int(Prompt::AnswerYes) << true;
    QTest::newRow("typing, 否") << true << int(Prompt::AnswerNo) << false;
}

void TestVersionCheck::updateQuestion()
{
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, updates);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = "360\r\n";
    http.signature = kSignature;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    QVERIFY(WriteUpdater(folder));
    RecordingPrompt prompt;
    // No answer is scripted when answer is 0, since no question is expected then.
    if (answer)
        prompt.AnswerNext(answer);
    RecordingExit exitService;
    int asked = 0;

    // The callback reports whether typing is unsaved; asked counts the calls, and one check must
    // ask exactly once.
    CAboutDlg dlg(nullptr, [&] {
        ++asked;
        return unsaved;
    });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
    // Waits only for the check to end; the question, the exit and the updater are then checked
    // directly.
    QTRY_VERIFY(!VersionCheck::IsRunning());
    QCOMPARE(asked, 1);
    if (answer) {
        QCOMPARE(prompt.texts(), QStringList{u"当前收据尚未保存，确定退出吗？"_s});
        QCOMPARE(prompt.records.first().icon, Prompt::Question);
        QCOMPARE(prompt.records.first().buttons, Prompt::YesNoDefaultNo);
    } else {
        QVERIFY(prompt.records.isEmpty());
    }
    if (updates) {
        // The exit is recorded before the check ends; the marker appears only once the started
        // updater runs, so it is polled.
        QCOMPARE(exitService.codes, QList<int>{0});
        QTRY_VERIFY(QFile::exists(folder.file(u"vantrel.started"_s)));
    } else {
        // The program keeps running with the typing; the update waits.
        QVERIFY(exitService.codes.isEmpty());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(folder.file(u"vantrel.started"_s)));
        QVERIFY(!QFile::exists(folder.file(u"version.txt"_s)));
        QTRY_VERIFY(!dlg.findChild<QLabel*>(Name(IdStatusLine))->isVisible());
        QVERIFY(dlg.isVisible());
        // A later check can run.
        http.body = "359\r\n";
        // With body 359 the same window checks again and reports no newer release.
        QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
        QTRY_COMPARE(prompt.lastText(), u"此版本为最新版本"_s);
    }
}

void TestVersionCheck::mainWindowAsksBeforeUpdate()
{
    VersionServer http;
    http.body = "360\r\n";
    http.signature = kSignature;
    QVERIFY(http.listen());
    RecordingExit exitService;
    // The callback gets the desk's program folder, so settings and the updater land where the desk
    // looks.
    Desk d([&](ProgramFolder& f) {
        QVERIFY(WriteSettings(f, http.port()));
        QVERIFY(WriteUpdater(f));
    });
    d.showActive();
    // Text typed into the IdRent field leaves the receipt unsaved, so the newer version first
    // asks.
    d.type(ReceiptDlgControls::IdRent, u"800"_s);
    d.prompt.AnswerNext(Prompt::AnswerNo);
    bool closed = false;
    // The About window is modal, so the clicks inside it run from WhenModal; a 20 ms poll closes
    // the window once the check has ended.
    WhenModal([&](QWidget* about) {
        QTest::mouseClick(about->findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
        auto* poll = new QTimer(about);
        QObject::connect(poll, &QTimer::timeout, about, [&, about] {
            if (!VersionCheck::IsRunning()) {
                closed = true;
                about->close();
            }
        });
        poll->start(20);
    });
    QTest::mouseClick(d.w<QPushButton>(ReceiptDlgControls::IdAboutButton), Qt::LeftButton);
    QTRY_VERIFY(closed);
    QCOMPARE(d.prompt.texts(), QStringList{u"当前收据尚未保存，确定退出吗？"_s});
    QVERIFY(exitService.codes.isEmpty());
    QVERIFY(!QFile::exists(d.folder.file(u"vantrel.started"_s)));
    // The No answer keeps the program running and the typed value in place.
    QCOMPARE(d.text(ReceiptDlgControls::IdRent), u"800"_s);
}

void TestVersionCheck::updateQuestionDefaultsToNo()
{
    // Enter on the real message box answers 否: typing is never dropped by a
    // key pressed out of habit.
    WidgetPrompt widgets;
    QString defaultText;
    // Reads the default button of the real box, then presses Return on it.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const int answer =
        widgets.Show(u"当前收据尚未保存，确定退出吗？"_s, QString(), Prompt::Question, Prompt::YesNoDefaultNo);
    // The expected default is the No button, and Return answers No.
    QCOMPARE(defaultText, u"否(&N)"_s);
    QCOMPARE(answer, int(Prompt::AnswerNo));
}

void TestVersionCheck::updaterMissing_data()
{
    QTest::addColumn<bool>("present"); // there, but cannot be run
    QTest::newRow("vantrel missing") << false;
    QTest::newRow("vantrel not runnable") << true;
}

void TestVersionCheck::updaterMissing()
{
    QFETCH(bool, present);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    VersionServer http;
    http.body = "360\r\n";
    http.signature = kSignature;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    if (present) {
        QVERIFY(WriteUpdater(folder));
        // Owner read and write only: the updater exists but cannot be run.
        QVERIFY(QFile::setPermissions(folder.file(u"vantrel"_s), QFile::ReadOwner | QFile::WriteOwner));
    }
    RecordingPrompt prompt;
    RecordingExit exitService;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
    QTRY_VERIFY(!VersionCheck::IsRunning());
    QCOMPARE(prompt.texts(), QStringList{u"找不到升级程序，请重新安装或稍后再试。"_s});
    QCOMPARE(prompt.records.first().icon, Prompt::Warning);
    QVERIFY(exitService.codes.isEmpty());
    QVERIFY(dlg.isVisible());
    QTRY_VERIFY(!dlg.findChild<QLabel*>(Name(IdStatusLine))->isVisible());
}

void TestVersionCheck::fullDiskIsReportedAsFull()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // A 64 KB tmpfs; without root the test is skipped.
    SmallFileSystem disk(64);
    if (!disk.ok())
        QSKIP("a small file system needs mount (root)");
    VersionServer http;
    // About 30 KB of body, which cannot fit once the disk is filled.
    http.body = "360\r\n" + QByteArray(30 * 1024, '#');
    http.signature = kSignature;
    QVERIFY(http.listen());
    QVERIFY(WriteSettings(folder, http.port()));
    QVERIFY(WriteUpdater(folder));
    {
        // The disk that takes the version file is all but full.
        QFile filler(QDir(disk.path()).filePath(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Fills until a write or flush fails; the flush sends each 4 KB page out so the failure
        // shows in this loop.
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
        }
    }
    // Moving the working directory onto the small disk makes the version file land there, as the
    // checks on disk.path() below expect.
    QVERIFY(QDir::setCurrent(disk.path()));
    RecordingPrompt prompt;
    RecordingExit exitService;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdUpgradeButton)), Qt::LeftButton);
    QTRY_VERIFY(!VersionCheck::IsRunning());
    // The working directory goes back to the folder before the checks, and before the disk is
    // unmounted.
    QVERIFY(QDir::setCurrent(folder.path()));
    QCOMPARE(prompt.records.size(), 1);
    QVERIFY2(prompt.lastText().startsWith(u"磁盘已满"_s), qPrintable(prompt.lastText()));
    // The message names the full disk's folder in native separators.
    QVERIFY(prompt.lastText().contains(QDir::toNativeSeparators(disk.path())));
    QVERIFY(exitService.codes.isEmpty());
    QVERIFY(!QFile::exists(QDir(disk.path()).filePath(u"version.txt"_s)));
    QVERIFY(!QFile::exists(QDir(disk.path()).filePath(u"version.txt.sig"_s)));
}

void TestVersionCheck::opensIdleAndHelpOpensThePage()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Port 1: nothing is downloaded here; the file is written for its [Web] site.
    QVERIFY(WriteSettings(folder, 1));
    RecordingUrls urls;

    CAboutDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), u"关于 Kelvaro"_s);
    QStringList texts;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        texts << l->text();
    QVERIFY2(texts.contains(u"Kelvaro "_s + QStringLiteral(BRENNIX_VERSION) + u" 版"_s), qPrintable(texts.join(u'|')));
    QVERIFY(!dlg.findChild<QLabel*>(Name(IdStatusLine))->isVisible());
    // No check has run while the window sits idle.
    QVERIFY(!dlg.checkDone());

    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdHelpButton)), Qt::LeftButton);
    // Help opens explain.html under the site from [Web] and leaves the window open.
    QCOMPARE(urls.opened, QStringList{u"http://help.test/explain.html"_s});
    QVERIFY(dlg.isVisible());

    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(IdOkButton)), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    // The OK button closes the window as accepted.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// BRENNIX_SCREENSHOTS=<folder> saves the window as it looks (docs/about.png).
void TestVersionCheck::screenshot()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    // Without a target folder the test is skipped, so normal runs save no image.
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
