// The main window on a server book whose server goes away while a receipt is
// typed: saving says the server cannot be reached, the typed receipt stays in
// the form and nothing of it is stored; once the server is back the next save
// stores it under the number the form showed.
#include "app/PgConnection.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/OwnTestServer.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace ReceiptDlgControls;

class TestLostServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedReceiptOutlivesTheServer_data();
    void typedReceiptOutlivesTheServer();

private:
    // A server of the test's own, stopped and started without disturbing the
    // tests running beside it.
    std::unique_ptr<OwnTestServer> m_server;
};

void TestLostServer::initTestCase()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
    m_server = std::make_unique<OwnTestServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
}

void TestLostServer::cleanupTestCase()
{
    m_server.reset();
}

void TestLostServer::typedReceiptOutlivesTheServer_data()
{
    QTest::addColumn<bool>("stopServer");
    // The desk's connection ends (a network cut, the server's administrator)
    // while the server stays up; or the whole server is down for a while.
    QTest::newRow("connection ended") << false;
    QTest::newRow("server stopped") << true;
}

void TestLostServer::typedReceiptOutlivesTheServer()
{
    QFETCH(bool, stopServer);
    Desk d({}, ProgramFolder::Server);
    QVERIFY(d.folder.isValid());
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000001"));
    auto* address = d.w<QComboBox>(IdAddress);
    address->lineEdit()->setFocus();
    TypeText(address->lineEdit(), stopServer ? QStringLiteral("幸福路") : QStringLiteral("幸福路3号"));
    d.type(IdRent, QStringLiteral("800"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("800"));

    QStringList told;
    if (stopServer) {
        QVERIFY2(m_server->Stop(), qPrintable(m_server->error()));
        // The address is looked up at every key: the lost server is said at
        // the first one only, and nothing typed changes.
        address->lineEdit()->setFocus();
        TypeText(address->lineEdit(), QStringLiteral("3号"));
        told << ServerLostText();
    } else {
        d.folder.rows(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                     "where datname = current_database() and pid <> pg_backend_pid()"));
        // The server's word that it ended the connections is on the desk's
        // sockets at once; the save connects again before it begins and
        // has nothing to say.
        QTest::qWait(300);
        d.triggerMenu(IdCmdSaveOnly);
        QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
        QCOMPARE(d.folder.rows(QStringLiteral("select NO, district, housefee from RECEIPT")),
                 (QList<QStringList>{{QStringLiteral("0000001"), QStringLiteral("幸福路3号"), QStringLiteral("800")}}));
        QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000002"));
        return;
    }
    QCOMPARE(d.text(IdRent), QStringLiteral("800"));

    // Saving says so, as often as it is tried, and keeps the typed receipt.
    for (int i = 0; i < 2; ++i) {
        d.triggerMenu(IdCmdSaveOnly);
        told << ServerLostText();
    }
    QCOMPARE(d.prompt.texts(), told);
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000001"));
    QCOMPARE(address->currentText(), QStringLiteral("幸福路3号"));
    QCOMPARE(d.text(IdRent), QStringLiteral("800"));
    QCOMPARE(d.text(IdTotal), QStringLiteral("800"));
    QVERIFY(d.dlg->HasUnsavedInput());
    QCOMPARE(d.dlg->recordModel()->rowCount(), 0);

    QVERIFY2(m_server->Start(), qPrintable(m_server->error()));
    // Nothing of the receipt was stored, and no number taken.
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    QCOMPARE(d.folder.value(QStringLiteral("select count(*) from receipt_counter where last_no > 0")),
             QStringLiteral("0"));

    // The next save connects again by itself and stores the receipt.
    d.prompt.clear();
    d.triggerMenu(IdCmdSaveOnly);
    QVERIFY2(d.prompt.records.isEmpty(), qPrintable(d.prompt.lastText()));
    QCOMPARE(d.folder.rows(QStringLiteral("select NO, district, housefee from RECEIPT")),
             (QList<QStringList>{{QStringLiteral("0000001"), QStringLiteral("幸福路3号"), QStringLiteral("800")}}));
    QCOMPARE(d.dlg->recordModel()->rowCount(), 1);
    QCOMPARE(d.dlg->recordModel()->text(0, RecordListModel::ColNo), QStringLiteral("0000001"));
    QCOMPARE(d.text(IdReceiptNumber), QStringLiteral("0000002"));
    QCOMPARE(d.text(IdRent), QString());
    QVERIFY(!d.dlg->HasUnsavedInput());
}

QTEST_MAIN(TestLostServer)
#include "tst_lostserver.moc"
