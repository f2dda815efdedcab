// Data maintenance on a server book: the backup writes a local book file, the
// restore (administrators only) loads a file into the server book after a
// copy of it is kept in the program folder's 备份, and a new bookkeeping
// empties the receipts, the highest number and the failed logins while the
// users, tenants, prices and settings stay. Skipped without a test server.
#include "app/AppState.h"
#include "app/Database.h"
#include "app/Settings.h"
#include "desk/DataMaintenance.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Runs sql and joins column 0 of every row with commas, so a one-value query gives just that value
// and no rows give an empty string.
QString Value(CDatabase& db, const QString& sql)
{
    CRecordset rs(db);
    rs.Open(sql);
    QStringList rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows << rs.GetFieldValue(0);
    return rows.join(u',');
}

// A server book of two receipts, a tenant, a user, a price, the counter and a failed login.
void Fill(CDatabase& db)
{
    db.ExecuteSQL(u"insert into RECEIPT ([NO], [total_money]) values ('0000001', '10.10'), ('0000002', '0.20')"_s);
    db.ExecuteSQL(u"insert into client (name) values ('王五')"_s);
    db.ExecuteSQL(u"insert into [USER] (userName, power, code) values ('admin', '1', 'h')"_s);
    db.ExecuteSQL(u"update price set price = '3.2' where items = '水费'"_s);
    db.ExecuteSQL(u"insert into receipt_counter (id, last_no) values (1, 2)"_s);
    db.ExecuteSQL(u"insert into login_failures (userName, failures) values ('clerk', 2)"_s);
}
} // namespace

class TestServerMaintenance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void backupWritesALocalBook();
    void restoreLoadsAFile_data();
    void restoreLoadsAFile();
    void restartKeepsWhatANewBookKeeps_data();
    void restartKeepsWhatANewBookKeeps();
};

// Every test here needs the test server, so each is skipped when none is configured.
void TestServerMaintenance::init()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestServerMaintenance::backupWritesALocalBook()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    Fill(db);
    // A server book has no live database file, so its path is empty.
    QCOMPARE(DataMaintenance::LiveDatabasePath(db), QString());

    const QString target = folder.file(DataMaintenance::BackupFileName());
    const DataMaintenance::Outcome o = DataMaintenance::Backup(db, target);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(o.message, DataMaintenance::BackupDoneText());
    CDatabase copy;
    QVERIFY(copy.OpenFile(target));
    // The text amounts '10.10' and '0.20' read back as 10.1 and 0.2 from the local copy.
    QCOMPARE(Value(copy, u"select [NO] || ':' || total_money from RECEIPT order by id"_s),
             u"0000001:10.1,0000002:0.2"_s);
    QCOMPARE(Value(copy, u"select userName from [USER]"_s), u"admin"_s);
}

// right is the current user's power, with 1 for an administrator and 0 for a normal user; restored
// is whether the operation must succeed.
void TestServerMaintenance::restoreLoadsAFile_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("restored");
    QTest::newRow("administrator") << u"1"_s << true;
    QTest::newRow("normal user") << u"0"_s << false;
}

void TestServerMaintenance::restoreLoadsAFile()
{
    QFETCH(QString, right);
    QFETCH(bool, restored);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The user's right is set before the book is opened, and the outcomes below depend on it.
    Settings::SetCurrentUser(u"admin"_s, right);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    Fill(db);
    // The local book beside the program is no live file on a server book: it may be restored.
    folder.exec(u"insert into RECEIPT ([NO], [total_money]) values ('0000009', '9')"_s);
    // With an empty live path the local file is accepted for an administrator and refused for a
    // normal user.
    QCOMPARE(DataMaintenance::CheckRestoreSource(folder.databasePath(), DataMaintenance::LiveDatabasePath(db)).ok,
             restored);

    const DataMaintenance::Outcome o = DataMaintenance::Restore(db, folder.databasePath());
    QCOMPARE(o.ok, restored);
    if (!restored) {
        QCOMPARE(o.message, DataMaintenance::AdministratorsOnlyText());
        // A refused restore leaves the server book's two receipts in place.
        QCOMPARE(Value(db, u"select count(*) from RECEIPT"_s), u"2"_s);
        return;
    }
    QVERIFY2(o.message.startsWith(DataMaintenance::RestoreDoneText()), qPrintable(o.message));
    // The server book now holds only the local book's data: receipt 0000009 and no tenants.
    QCOMPARE(Value(db, u"select [NO] from RECEIPT"_s), u"0000009"_s);
    QCOMPARE(Value(db, u"select count(*) from client"_s), u"0"_s);
    QVERIFY(o.keptAt.startsWith(folder.file(u"备份/"_s)));
    CDatabase kept;
    QVERIFY(kept.OpenFile(o.keptAt));
    // The copy kept before loading still holds the server book's two receipts.
    QCOMPARE(Value(kept, u"select count(*) from RECEIPT"_s), u"2"_s);
}

void TestServerMaintenance::restartKeepsWhatANewBookKeeps_data()
{
    // Uses the same two rows of rights as the restore test.
    restoreLoadsAFile_data();
}

void TestServerMaintenance::restartKeepsWhatANewBookKeeps()
{
    QFETCH(QString, right);
    QFETCH(bool, restored);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    Settings::SetCurrentUser(u"admin"_s, right);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    Fill(db);
    // The template beside the program plays no part on a server book.
    QVERIFY(QFile::remove(DataMaintenance::TemplatePath()) || !QFileInfo::exists(DataMaintenance::TemplatePath()));

    const DataMaintenance::Outcome o = DataMaintenance::RestartBookkeeping(db);
    QCOMPARE(o.ok, restored);
    // Joins the receipt, counter and failed-login counts, the tenant and user counts, and the
    // water price into one string.
    const QString counts = u"select (select count(*) from RECEIPT) || '/' || (select count(*) from receipt_counter) "
                           "|| '/' || (select count(*) from login_failures) || '/' || (select count(*) from client) "
                           "|| '/' || (select count(*) from [USER]) || '/' || (select price from price where "
                           "items = '水费')"_s;
    if (!restored) {
        QCOMPARE(o.message, DataMaintenance::AdministratorsOnlyText());
        // A refused new bookkeeping leaves everything Fill stored.
        QCOMPARE(Value(db, counts), u"2/1/1/1/1/3.2"_s);
        return;
    }
    QVERIFY2(o.message.startsWith(DataMaintenance::RestartDoneText()), qPrintable(o.message));
    // Receipts, the counter and failed logins are emptied, while the tenant, the user and the
    // price of 3.2 stay.
    QCOMPARE(Value(db, counts), u"0/0/0/1/1/3.2"_s);
    CDatabase kept;
    QVERIFY(kept.OpenFile(o.keptAt));
    // The copy kept before emptying still holds both receipts.
    QCOMPARE(Value(kept, u"select count(*) from RECEIPT"_s), u"2"_s);
}

QTEST_MAIN(TestServerMaintenance)
#include "tst_servermaintenance.moc"
