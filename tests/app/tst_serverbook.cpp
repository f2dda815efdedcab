// The data layer on a server book: opening and refusing, the values readers
// see (as on a local book), transactions, big reads, a lost connection.
#include "app/Database.h"
#include "app/PgConnection.h"
#include "app/SqliteReader.h"
#include "app/Transaction.h"
#include "tests/support/TestServer.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

namespace {
// A database of its own for one test, dropped at the end.
class FreshDatabase : public TestServerDatabase {
public:
    QString name() const { return TestServerDatabase::name(); }
};
} // namespace

// Each test that writes builds its own FreshDatabase, so no test sees another test's rows.
class TestBookOnServer : public QObject {
    Q_OBJECT
private slots:
    // A QSKIP in initTestCase skips every test of the class.
    void initTestCase()
    {
        if (!HaveTestServer())
            QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
    }

    // Opening an empty server database sets it up as a book: its tables, the unique index on
    // receipt numbers, id as the first column, and USER_SET row 1 filled with its default texts.
    void opensAndSetsUpAnEmptyDatabase()
    {
        FreshDatabase fresh;
        CDatabase db;
        QVERIFY2(db.OpenBook(BookLocation::Server(fresh.book())), qPrintable(db.OpenFailure()));
        QVERIFY(db.IsServer());
        QVERIFY(db.HasTable(QStringLiteral("RECEIPT")));
        QVERIFY(db.HasIndex(QStringLiteral("receipt_no_unique")));
        QCOMPARE(db.TableColumns(QStringLiteral("RECEIPT")).first(), QStringLiteral("id"));
        CRecordset rs(db);
        rs.Open(QStringLiteral("select set4, set10 from USER_SET where id = 1"));
        QCOMPARE(rs.GetFieldValue(0), QStringLiteral("收款收据"));
        QCOMPARE(rs.GetFieldValue(1), QStringLiteral("未盖章无效"));
        // A second desk opens the book as it is.
        CDatabase second;
        // The second open finds a book already set up and must accept it as it stands.
        QVERIFY(second.OpenBook(BookLocation::Server(fresh.book())));
    }

    // The first row gives an unopened database a foreign table. The second sets up a book and then
    // raises its version by one.
    void refusesWhatIsNoBook_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another program's tables")
            << QStringLiteral("create table orders (id int)") << QStringLiteral("不是本程序的账本");
        QTest::newRow("a newer book") << QStringLiteral("update brennix_book set version = version + 1")
                                      << QStringLiteral("更新版本");
    }
    void refusesWhatIsNoBook()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        FreshDatabase fresh;
        {
            CDatabase db;
            // Only the version case needs a book first. Opening the other database while it is
            // still empty would set it up as a book and spoil the foreign case.
            if (setup.startsWith(QLatin1String("update")))
                QVERIFY(db.OpenBook(BookLocation::Server(fresh.book())));
            PgConnection c(fresh.book());
            QVERIFY(c.Connect());
            c.RunNative(setup.toUtf8());
        }
        // The inner block has closed both connections before the book is opened again.
        CDatabase db;
        QVERIFY(!db.OpenBook(BookLocation::Server(fresh.book())));
        QVERIFY2(db.OpenFailure().contains(expected), qPrintable(db.OpenFailure()));
    }

    // 0 names a database that does not exist, 1 points at port 1, and 2 uses an existing database
    // with a wrong password.
    void refusesWhatCannotBeReached_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing database") << 0 << int(ServerCheck::DatabaseMissing);
        QTest::newRow("closed port") << 1 << int(ServerCheck::Unreachable);
        QTest::newRow("wrong password") << 2 << int(ServerCheck::PasswordRefused);
    }
    void refusesWhatCannotBeReached()
    {
        QFETCH(int, what);
        QFETCH(int, expected);
        ServerBook b = TestServerBook(QStringLiteral("brennix_no_such_database"));
        if (what == 1)
            b.port = 1; // nothing listens there
        if (what == 2) {
            // A server that accepts any password cannot refuse a wrong one.
            if (b.password.isEmpty())
                QSKIP("the test server asks for no password");
            b.database = QStringLiteral("postgres");
            b.password += QStringLiteral("x");
        }
        const ServerCheck c = CheckServerBook(b);
        QCOMPARE(int(c.result), expected);
        QVERIFY(!c.text.isEmpty());
        CDatabase db;
        QVERIFY(!db.OpenBook(BookLocation::Server(b)));
        // Opening must fail with the very text the check returned.
        QCOMPARE(db.OpenFailure(), c.text);
    }

    // Readers see what a local book gives: whole numbers as integers, other
    // amounts as reals without trailing zeros, empty amounts as NULL.
    void valuesReadAsOnALocalBook_data()
    {
        // The amount as written into waterfee; a null value stands for no amount.
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << QStringLiteral("12.50") << int(SqliteReader::Float) << QStringLiteral("12.5");
        QTest::newRow("whole") << QStringLiteral("3.00") << int(SqliteReader::Integer) << QStringLiteral("3");
        QTest::newRow("zero") << QStringLiteral("0.00") << int(SqliteReader::Integer) << QStringLiteral("0");
        QTest::newRow("negative") << QStringLiteral("-0.10") << int(SqliteReader::Float) << QStringLiteral("-0.1");
        QTest::newRow("negative whole") << QStringLiteral("-3.00") << int(SqliteReader::Integer)
                                        << QStringLiteral("-3");
        // -0.00 reads back as the integer 0, not as -0.
        QTest::newRow("negative zero") << QStringLiteral("-0.00") << int(SqliteReader::Integer) << QStringLiteral("0");
        QTest::newRow("empty") << QString() << int(SqliteReader::Null) << QString();
        // Fourteen significant digits still print without loss.
        QTest::newRow("large") << QStringLiteral("123456789012.34") << int(SqliteReader::Float)
                               << QStringLiteral("123456789012.34");
    }
    void valuesReadAsOnALocalBook()
    {
        QFETCH(QString, written);
        QFETCH(int, type);
        QFETCH(QString, text);
        FreshDatabase fresh;
        CDatabase db;
        QVERIFY(db.OpenBook(BookLocation::Server(fresh.book())));
        // A null written value is sent as an empty string, the form in which an empty amount
        // reaches the book.
        db.ExecuteSQL(QStringLiteral("insert into RECEIPT ([NO], [waterfee], [district]) values (?, ?, ?)"),
                      {QStringLiteral("0000001"), written.isNull() ? QStringLiteral("") : written,
                       QStringLiteral("A")});
        SqliteReader r(db, QStringLiteral("select waterfee, district, id from RECEIPT"));
        QVERIFY(r.Next());
        QCOMPARE(int(r.ColumnType(0)), type);
        QCOMPARE(r.String(0), text);
        QCOMPARE(int(r.ColumnType(1)), int(SqliteReader::Text));
        // district is a text column, so it reads as Text and keeps text affinity.
        QVERIFY(r.HasTextAffinity(1));
        QCOMPARE(int(r.ColumnType(2)), int(SqliteReader::Integer));
        // The only row of a fresh database gets id 1.
        QCOMPARE(r.Int64(2), 1);
        QVERIFY(!r.Next());
        CRecordset rs(db);
        rs.Open(QStringLiteral("select waterfee from RECEIPT"));
        // CRecordset must give the same text as SqliteReader.
        QCOMPARE(rs.GetFieldValue(0), text);
    }

    // Sums of amounts are exact, as decimals: a thousand dimes are 100.
    void sumsAreExact()
    {
        // Adding 0.10 a thousand times in binary floating point does not land exactly on 100, so
        // reading back the text 100 shows the sum was done in decimals.
        FreshDatabase fresh;
        CDatabase db;
        QVERIFY(db.OpenBook(BookLocation::Server(fresh.book())));
        {
            SqliteBatch batch(db, QStringLiteral("insert into RECEIPT ([NO], [total_money]) values (?, ?)"));
            for (int i = 1; i <= 1000; ++i)
                batch.Run({QString::asprintf("%.7d", i), QStringLiteral("0.10")});
            // A single commit covers all thousand rows.
            batch.Commit();
        }
        CRecordset rs(db);
        rs.Open(QStringLiteral("select total(total_money), count(*) from RECEIPT"));
        QCOMPARE(rs.GetFieldValue(0), QStringLiteral("100"));
        QCOMPARE(rs.GetFieldValue(1), QStringLiteral("1000"));
    }

    // A reading connection takes its rows through a cursor in batches: all of
    // them, in order, from one snapshot that a later save does not change.
    void bigReadKeepsItsSnapshot()
    {
        FreshDatabase fresh;
        CDatabase db;
        QVERIFY(db.OpenBook(BookLocation::Server(fresh.book())));
        // housefee is set to the series value, and ids follow insert order, so the n-th row read
        // must carry housefee n.
        db.Server()->RunNative("insert into receipt (no, housefee) select lpad(g::text, 7, '0'), g from "
                               "generate_series(1, 25000) g");
        SqliteConnection reading(db);
        // BeginRead fixes the snapshot before the reader runs, so the insert below on db's own
        // connection comes after it.
        reading.BeginRead();
        SqliteReader r(reading, QStringLiteral("select NO, housefee from RECEIPT where id > ? order by id"), {0});
        // This 25001st row is saved after the read began and must not be counted.
        db.ExecuteSQL(QStringLiteral("insert into RECEIPT ([NO]) values ('9999999')"));
        int n = 0;
        while (r.Next()) {
            ++n;
            if (r.Int64(1) != n)
                QFAIL(qPrintable(QStringLiteral("row %1 read as %2").arg(n).arg(r.Int64(1))));
        }
        QCOMPARE(n, 25000);
    }

    // Writers take turns: a second desk's transaction waits for the first.
    void writersTakeTurns()
    {
        FreshDatabase fresh;
        CDatabase a, b;
        QVERIFY(a.OpenBook(BookLocation::Server(fresh.book())));
        QVERIFY(b.OpenBook(BookLocation::Server(fresh.book())));
        // Held through a pointer so it stays open until Commit is called below, while the thread
        // tries to start its own transaction.
        auto first = std::make_unique<CTransaction>(a);
        // Atomic because the other thread writes it and this thread reads it.
        std::atomic<bool> entered{false};
        std::unique_ptr<QThread> t(QThread::create([&] {
            CTransaction second(b);
            entered = true;
            second.Commit();
        }));
        t->start();
        // 300 ms is the time given for the second transaction to get in if nothing held it back.
        QTest::qWait(300);
        QVERIFY(!entered);
        first->Commit();
        // Allows up to five seconds for the second transaction to start and commit once the first
        // is done.
        QVERIFY(t->wait(5000));
        QVERIFY(entered);
    }

    // A connection the server ended: outside a transaction the next statement
    // connects again first; inside one the transaction's statement fails with
    // the Chinese text, rolls nothing half, and the statement after it
    // connects again by itself.
    void lostConnectionComesBack()
    {
        FreshDatabase fresh;
        CDatabase db;
        QVERIFY(db.OpenBook(BookLocation::Server(fresh.book())));
        // A separate connection ends db's server process through pg_terminate_backend, using the
        // process id libpq reports for db's handle.
        PgConnection killer(fresh.book());
        QVERIFY(killer.Connect());
        const auto endConnection = [&] {
            killer.RunNative("select pg_terminate_backend(" + QByteArray::number(PQbackendPID(db.Server()->handle())) +
                             ")");
            // Gives the server time to end the connection before the next statement runs.
            QTest::qWait(100);
        };
        endConnection();
        db.ExecuteSQL(QStringLiteral("update USER_SET set set2 = ? where id = 1"), {QStringLiteral("1")});

        {
            CTransaction t(db);
            db.ExecuteSQL(QStringLiteral("insert into RECEIPT ([NO]) values ('0000001')"));
            endConnection();
            try {
                db.ExecuteSQL(QStringLiteral("update USER_SET set set2 = ? where id = 1"), {QStringLiteral("3")});
                QFAIL("the statement on a lost connection succeeded");
            } catch (const DbError& e) {
                // The text is ServerLostText, and the next statement of the lost transaction must
                // get the same.
                QCOMPARE(e.text(), ServerLostText());
            }
            // The rest of the transaction is not stored on its own either.
            try {
                db.ExecuteSQL(QStringLiteral("insert into RECEIPT ([NO]) values ('0000002')"));
                QFAIL("a statement of a lost transaction ran on a new connection");
            } catch (const DbError& e) {
                QCOMPARE(e.text(), ServerLostText());
            }
        }
        // With the transaction left without a Commit, this statement connects again and runs.
        db.ExecuteSQL(QStringLiteral("update USER_SET set set2 = ? where id = 1"), {QStringLiteral("2")});
        CRecordset rs(db);
        rs.Open(QStringLiteral("select set2, (select count(*) from RECEIPT) from USER_SET where id = 1"));
        QCOMPARE(rs.GetFieldValue(0), QStringLiteral("2"));
        // No receipt exists: the first insert of the lost transaction was never stored.
        QCOMPARE(rs.GetFieldValue(1), QStringLiteral("0"));
    }
};

// No widgets are used, so the guiless main is enough.
QTEST_GUILESS_MAIN(TestBookOnServer)
#include "tst_serverbook.moc"
