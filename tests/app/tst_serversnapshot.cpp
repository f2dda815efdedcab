// The daily snapshot of a server book: two desks starting at once make one
// snapshot between them, in the winner's program folder; a desk whose
// snapshot fails gives the day back to the next desk. Skipped without a test
// server.
#include "app/BookCopy.h"
#include "app/DailySnapshot.h"
#include "app/Database.h"
#include "app/PgConnection.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

class TestServerSnapshot : public QObject {
    Q_OBJECT
private slots:
    void init();
    void twoDesksStartingTogetherMakeOne();
    void aFailedSnapshotGivesTheDayBack();
    void aClaimOfADeskThatDiedGoesBack();
};

namespace {
QString Rows(CDatabase& db, const QString& sql)
{
    CRecordset rs(db);
    rs.Open(sql);
    QStringList rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows << rs.GetFieldValue(0);
    return rows.join(u',');
}
} // namespace

void TestServerSnapshot::init()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestServerSnapshot::twoDesksStartingTogetherMakeOne()
{
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    db.ExecuteSQL(u"insert into RECEIPT ([NO], [total_money]) values ('0000001', '12.50')"_s);

    QTemporaryDir deskA, deskB;
    const QDate day(2026, 12, 17);
    DailySnapshot::Runner a(server.book(), deskA.path(), day), b(server.book(), deskB.path(), day);
    int ended = 0;
    a.Start([&](const DailySnapshot::Result&) { ++ended; });
    b.Start([&](const DailySnapshot::Result&) { ++ended; });
    QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 30000);

    QList<DailySnapshot::Result::State> states{a.result().state, b.result().state};
    std::sort(states.begin(), states.end());
    QCOMPARE(states,
             (QList<DailySnapshot::Result::State>{DailySnapshot::Result::Made, DailySnapshot::Result::AlreadyMade}));
    const DailySnapshot::Runner& winner = a.result().state == DailySnapshot::Result::Made ? a : b;
    const QString winnerFolder = &winner == &a ? deskA.path() : deskB.path();
    const QString loserFolder = &winner == &a ? deskB.path() : deskA.path();
    QCOMPARE(winner.result().path, QDir(winnerFolder).filePath(u"备份/Brennix-2026-12-17.ksj"_s));
    QVERIFY(!QFileInfo::exists(QDir(loserFolder).filePath(u"备份/Brennix-2026-12-17.ksj"_s)));
    QCOMPARE(Rows(db, u"select desk from book_snapshot"_s), DailySnapshot::DeskName(winnerFolder));

    // The snapshot is a local book holding the server's receipt.
    CDatabase copy;
    QVERIFY(copy.OpenFile(winner.result().path));
    QCOMPARE(Rows(copy, u"select [NO] || ' ' || total_money from RECEIPT"_s), u"0000001 12.5"_s);

    // The loser starting again the same day makes none either.
    QCOMPARE(
        DailySnapshot::TakeServerIfDue(server.book(), loserFolder, DailySnapshot::DeskName(loserFolder), day).state,
        DailySnapshot::Result::AlreadyMade);
}

void TestServerSnapshot::aFailedSnapshotGivesTheDayBack()
{
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QTemporaryDir deskA, deskB;
    const QDate day(2026, 12, 18);
    // A folder where desk A's snapshot file would go: the copy cannot take its name.
    QVERIFY(QDir().mkpath(QDir(deskA.path()).filePath(u"备份/Brennix-2026-12-18.ksj"_s)));
    const DailySnapshot::Result failed = DailySnapshot::TakeServerIfDue(server.book(), deskA.path(), u"A"_s, day);
    QCOMPARE(failed.state, DailySnapshot::Result::Failed);
    QVERIFY(!failed.error.isEmpty());
    QCOMPARE(QDir(QDir(deskA.path()).filePath(u"备份"_s)).entryList(QDir::Files), QStringList());

    const DailySnapshot::Result made = DailySnapshot::TakeServerIfDue(server.book(), deskB.path(), u"B"_s, day);
    QCOMPARE(made.state, DailySnapshot::Result::Made);
    CDatabase db;
    QVERIFY(db.OpenBook(BookLocation::Server(server.book())));
    QCOMPARE(Rows(db, u"select desk from book_snapshot"_s), u"B"_s);
}

// A desk that claimed the day and was killed before its snapshot was made
// never committed its claim: while it works the next desk leaves the day to
// it, once it is gone the next desk takes the day.
void TestServerSnapshot::aClaimOfADeskThatDiedGoesBack()
{
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QTemporaryDir deskB;
    const QDate day(2026, 12, 18);
    auto working = std::make_unique<CDatabase>();
    QVERIFY(working->OpenBook(BookLocation::Server(server.book())));
    working->Server()->RunNative("begin");
    working->ExecuteSQL(u"insert into book_snapshot (day, desk) values (?, ?)"_s, {u"2026-12-18"_s, u"A"_s});
    QCOMPARE(DailySnapshot::TakeServerIfDue(server.book(), deskB.path(), u"B"_s, day).state,
             DailySnapshot::Result::AlreadyMade);
    working.reset(); // the desk is gone, its connection with it
    QCOMPARE(DailySnapshot::TakeServerIfDue(server.book(), deskB.path(), u"B"_s, day).state,
             DailySnapshot::Result::Made);
    CDatabase db;
    QVERIFY(db.OpenBook(BookLocation::Server(server.book())));
    QCOMPARE(Rows(db, u"select desk from book_snapshot"_s), u"B"_s);
}

QTEST_MAIN(TestServerSnapshot)
#include "tst_serversnapshot.moc"
