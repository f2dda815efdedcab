// Several desks saving on one server book at once, each a process of its own
// (this program run again with "--desk"), saving through DeskStore as the main
// window does: the numbers stay unique and without gaps, each desk is told
// when the number it showed was taken, and neither a desk killed in the middle
// of its saves nor the server stopped and started again loses a receipt or
// leaves half of one.
#include "app/Database.h"
#include "app/PgConnection.h"
#include "desk/DeskStore.h"
#include "tests/support/OwnTestServer.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// What a desk types as its receipt i: the address names desk and receipt, the
// rent (and so the total) follows i.
ReceiptForm DeskForm(int desk, int i)
{
    ReceiptForm f;
    f.address = QStringLiteral("台%1-%2").arg(desk).arg(i);
    f.rent = QString::number(100 + i);
    f.issuer = QStringLiteral("收款台%1").arg(desk);
    f.payee = QStringLiteral("李四");
    RecomputeTotal(f);
    return f;
}

void PrintLine(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// The desk process: "--desk DATABASE DESK COUNT PAUSE_MS". The server and its
// login come from the test server's variables (the password never on the
// command line). For each receipt it shows the next number, waits PAUSE_MS as
// a clerk typing, and saves; it prints "saved I SHOWN SAVED MOVED" after each
// save and "error TEXT" after each failure, after which it saves the same form
// again, as the clerk presses save again. It gives up after 40 s of failures.
int RunDesk(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6)
        return 2;
    const QString database = args[2];
    const int desk = args[3].toInt();
    const int count = args[4].toInt();
    const int pauseMs = args[5].toInt();
    CDatabase db;
    if (!db.OpenBook(BookLocation::Server(TestServerBook(database)))) {
        PrintLine(QStringLiteral("error ") + db.OpenFailure());
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        ReceiptForm f = DeskForm(desk, i);
        bool shown = false;
        QDeadlineTimer giveUp(40000);
        for (;;) {
            try {
                if (!shown) {
                    f.number = DeskStore::NextReceiptNumber(db);
                    shown = true;
                    if (pauseMs > 0)
                        QThread::msleep(pauseMs);
                }
                const QString before = f.number;
                const bool moved = DeskStore::SaveNewReceipt(db, f);
                PrintLine(QStringLiteral("saved %1 %2 %3 %4").arg(i).arg(before, f.number).arg(moved ? 1 : 0));
                break;
            } catch (const DbError& e) {
                PrintLine(QStringLiteral("error ") + QString(e.text()).replace(u'\n', u' '));
                if (giveUp.hasExpired())
                    return 3;
                QThread::msleep(50);
            }
        }
    }
    return 0;
}

struct Save {
    int desk = 0;
    int index = 0;
    QString shown;
    QString number;
    bool moved = false;
};

// One desk process and what it reported.
class DeskProcess {
public:
    DeskProcess(const QString& database, int desk, int count, int pauseMs)
        : m_desk(desk)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { Read(); });
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--desk"), database, QString::number(desk), QString::number(count),
                         QString::number(pauseMs)});
    }
    ~DeskProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    DeskProcess(const DeskProcess&) = delete;
    DeskProcess& operator=(const DeskProcess&) = delete;

    bool started() { return m_process.waitForStarted(10000); }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    // True when it ended by itself with every receipt saved.
    bool succeeded() const
    {
        return finished() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void KillNow()
    {
        m_process.kill(); // SIGKILL: no clean-up of any kind
        m_process.waitForFinished(10000);
        Read();
    }
    const QList<Save>& saves() const { return m_saves; }
    const QStringList& errors() const { return m_errors; }

private:
    void Read()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("error "))) {
                m_errors << line.mid(6);
                continue;
            }
            const QStringList f = line.split(u' ');
            if (f.size() == 5 && f[0] == QStringLiteral("saved"))
                m_saves << Save{m_desk, f[1].toInt(), f[2], f[3], f[4] == QStringLiteral("1")};
            else
                m_errors << QStringLiteral("unexpected output: ") + line;
        }
    }

    int m_desk = 0;
    QProcess m_process;
    QList<Save> m_saves;
    QStringList m_errors;
};

using Desks = std::vector<std::unique_ptr<DeskProcess>>;

int SavesReported(const Desks& desks)
{
    int n = 0;
    for (const auto& d : desks)
        n += int(d->saves().size());
    return n;
}

// The number a receipt takes as the book writes it: seven digits at least.
QString NumberText(int n)
{
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

// Checks the book against every save the desks reported: each reported save
// is in the book with what its desk typed, each number once; the numbers run
// from 0000001 without a gap, the issued-number counter stands at the last of
// them, and no receipt lacks its number, address or total. At most unreported
// receipts may be in the book without a desk having reported them (a desk
// killed or cut off after its commit and before it could say so).
void CheckBook(ProgramFolder& folder, const Desks& desks, int unreported)
{
    const QList<QStringList> rows =
        folder.rows(QStringLiteral("select NO, district, total_money from RECEIPT order by NO"));
    QHash<QString, QStringList> byNumber;
    for (int k = 0; k < rows.size(); ++k) {
        const QStringList& r = rows[k];
        QCOMPARE(r[0], NumberText(k + 1)); // no gap, no number twice
        QVERIFY2(!r[1].isEmpty() && !r[2].isEmpty(), qPrintable(r.join(u' ')));
        byNumber.insert(r[0], r);
    }
    QCOMPARE(folder.value(QStringLiteral("select last_no from receipt_counter where id = 1")).toInt(),
             int(rows.size()));

    const int reported = SavesReported(desks);
    QVERIFY2(rows.size() >= reported && rows.size() <= reported + unreported,
             qPrintable(QStringLiteral("%1 receipts in the book, %2 reported").arg(rows.size()).arg(reported)));
    QSet<QString> told;
    for (const auto& d : desks) {
        for (const Save& s : d->saves()) {
            QVERIFY2(!told.contains(s.number), qPrintable(s.number + QStringLiteral(" reported twice")));
            told.insert(s.number);
            const auto r = byNumber.constFind(s.number);
            QVERIFY2(r != byNumber.constEnd(), qPrintable(s.number + QStringLiteral(" reported but not in the book")));
            const ReceiptForm typed = DeskForm(s.desk, s.index);
            QCOMPARE(r->at(1), typed.address);
            QCOMPARE(r->at(2).toDouble(), typed.total.toDouble());
        }
    }
}
} // namespace

class TestSeveralDesks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fourDesksShareTheNumbers();
    void killedDeskLosesNothing();
    void serverStoppedAndStartedLosesNothing();
};

void TestSeveralDesks::initTestCase()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestSeveralDesks::fourDesksShareTheNumbers()
{
    ProgramFolder folder(ProgramFolder::Server);
    QVERIFY(folder.isValid());
    const QString database = folder.book().server->database;
    constexpr int kDesks = 4, kEach = 250;
    Desks desks;
    for (int d = 1; d <= kDesks; ++d)
        desks.push_back(std::make_unique<DeskProcess>(database, d, kEach, 0));
    for (const auto& d : desks)
        QVERIFY(d->started());
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(desks.begin(), desks.end(), [](const auto& d) { return d->finished(); }),
                             50000);
    for (const auto& d : desks) {
        QCOMPARE(d->errors(), QStringList());
        QVERIFY(d->succeeded());
        QCOMPARE(d->saves().size(), kEach);
    }
    CheckBook(folder, desks, 0);
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QString::number(kDesks * kEach));

    // A desk is told exactly when the number it showed went to another desk's receipt.
    QHash<QString, int> deskOf;
    for (const auto& d : desks)
        for (const Save& s : d->saves())
            deskOf.insert(s.number, s.desk);
    int moved = 0;
    for (const auto& d : desks) {
        for (const Save& s : d->saves()) {
            if (!s.moved) {
                QCOMPARE(s.number, s.shown);
                continue;
            }
            ++moved;
            QVERIFY(s.number != s.shown);
            QVERIFY2(deskOf.contains(s.shown) && deskOf.value(s.shown) != s.desk,
                     qPrintable(s.shown + QStringLiteral(" said taken, but no other desk saved it")));
        }
    }
    // Four desks saving at once take each other's shown numbers often.
    QVERIFY(moved > 0);
    qInfo("%d of %d saves took another number than the one shown", moved, kDesks * kEach);
}

void TestSeveralDesks::killedDeskLosesNothing()
{
    ProgramFolder folder(ProgramFolder::Server);
    QVERIFY(folder.isValid());
    const QString database = folder.book().server->database;
    Desks desks;
    // Two desks save as fast as they can, so a kill finds them mostly inside
    // a save's transaction.
    desks.push_back(std::make_unique<DeskProcess>(database, 1, 100000, 0));
    desks.push_back(std::make_unique<DeskProcess>(database, 2, 100000, 0));
    QVERIFY(desks[0]->started() && desks[1]->started());
    QTRY_VERIFY_WITH_TIMEOUT(desks[0]->saves().size() >= 30, 20000);
    desks[0]->KillNow();
    // The other desk goes on: the killed desk's transaction and its write lock are gone.
    const qsizetype atKill = desks[1]->saves().size();
    QTRY_VERIFY_WITH_TIMEOUT(desks[1]->saves().size() >= atKill + 30, 20000);

    // The second desk is killed for certain between its receipt's insert and
    // the counter's update: the counter's row is held, so its save waits there.
    CDatabase holder;
    QVERIFY(holder.OpenBook(folder.book()));
    PgConnection* held = holder.Server();
    held->RunNative("begin; select last_no from receipt_counter where id = 1 for update");
    // The activity view is read once per transaction unless its snapshot is dropped.
    const QByteArray waiting = "select pg_stat_clear_snapshot(); select count(*) from pg_stat_activity "
                               "where datname = current_database() and wait_event_type = 'Lock' "
                               "and query like 'update receipt_counter%'";
    QTRY_COMPARE_WITH_TIMEOUT(QByteArray(PQgetvalue(held->RunNative(waiting).get(), 0, 0)), QByteArray("1"), 20000);
    desks[1]->KillNow();
    held->RunNative("rollback");
    for (const auto& d : desks)
        QCOMPARE(d->errors(), QStringList());
    // Only the first kill may have come after a commit its desk could not report.
    CheckBook(folder, desks, 1);

    // The numbers go on after the last receipt in the book.
    const int before = folder.value(QStringLiteral("select count(*) from RECEIPT")).toInt();
    desks.push_back(std::make_unique<DeskProcess>(database, 3, 20, 0));
    QVERIFY(desks[2]->started());
    QTRY_VERIFY_WITH_TIMEOUT(desks[2]->finished(), 20000);
    QVERIFY(desks[2]->succeeded());
    QCOMPARE(desks[2]->errors(), QStringList());
    QCOMPARE(desks[2]->saves().first().number, NumberText(before + 1));
    QCOMPARE(desks[2]->saves().last().number, NumberText(before + 20));
    CheckBook(folder, desks, 1);
}

void TestSeveralDesks::serverStoppedAndStartedLosesNothing()
{
    // A server of this test's own: the tests running beside it keep theirs.
    OwnTestServer server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    ProgramFolder folder(ProgramFolder::Server);
    QVERIFY(folder.isValid());
    const QString database = folder.book().server->database;
    constexpr int kDesks = 3, kEach = 80;
    Desks desks;
    for (int d = 1; d <= kDesks; ++d)
        desks.push_back(std::make_unique<DeskProcess>(database, d, kEach, 5));
    for (const auto& d : desks)
        QVERIFY(d->started());
    QTRY_VERIFY_WITH_TIMEOUT(SavesReported(desks) >= 30, 20000);

    QVERIFY2(server.Stop(), qPrintable(server.error()));
    // Every desk tries to save while the server is down, and is told.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(desks.begin(), desks.end(), [](const auto& d) { return d->errors().size() >= 2; }), 10000);
    QVERIFY2(server.Start(), qPrintable(server.error()));

    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(desks.begin(), desks.end(), [](const auto& d) { return d->finished(); }),
                             40000);
    for (const auto& d : desks) {
        QVERIFY(d->succeeded());
        QCOMPARE(d->saves().size(), kEach);
        // Each failure said the server could not be reached, nothing else.
        QCOMPARE(QSet<QString>(d->errors().begin(), d->errors().end()), QSet<QString>{ServerLostText()});
    }
    // A commit the server made just before it stopped, whose answer never
    // reached its desk, is saved again by that desk: at most one per desk.
    CheckBook(folder, desks, kDesks);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--desk") == 0)
        return RunDesk(argc, argv);
    QCoreApplication app(argc, argv);
    TestSeveralDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_severaldesks.moc"
