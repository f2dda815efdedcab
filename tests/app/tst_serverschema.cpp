// The server book's make-up against the local book's: tables and columns,
// default rows, SQLite's lenient casts, the date triggers, the change
// notices, and setting up (once, also with two desks starting together).
#include "app/PgConnection.h"
#include "app/ServerSchema.h"
#include "tests/support/TestServer.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <array>
#include <cmath>
#include <memory>

namespace {
// An empty database of its own for one test, dropped at the end, with a
// connection to it.
class FreshDatabase {
public:
    // The initializer reads m_database.book(), which works because m_database is declared before
    // m_conn and so is built first.
    FreshDatabase()
        : m_conn(m_database.book())
    {
        m_conn.Connect();
    }
    // Members are destroyed in reverse order, so m_conn goes before m_database; closing it
    // explicitly here ends the session while the database it points at still exists.
    ~FreshDatabase() { m_conn.Close(); }
    ServerBook book() const { return m_database.book(); }
    PgConnection& conn() { return m_conn; }

private:
    // Must stay declared above m_conn, which is constructed from its book().
    TestServerDatabase m_database;
    PgConnection m_conn;
};

// Reads one column of a libpq result as text, with SQL NULL written as "<null>", the same marker
// LocalBook::Column uses, so server and local lists compare directly; rows 'a' and NULL give {"a",
// "<null>"}.
QStringList Column(const PgResult& r, int column = 0)
{
    QStringList values;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        values << (PQgetisnull(r.get(), i, column) ? QStringLiteral("<null>")
                                                   : QString::fromUtf8(PQgetvalue(r.get(), i, column)));
    return values;
}

// The empty local book the build makes, read by SQLite.
class LocalBook {
public:
    // Each test gets its own copy of the empty book the build made, so writes never reach the
    // build's file. The owner read/write bits are set so SQLite can write to the copy whatever
    // permissions the source had.
    LocalBook()
    {
        // A failing QVERIFY only returns from this constructor and marks the test failed; the
        // calling test body still runs.
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("Brennix.ksj"));
        QVERIFY(QFile::copy(QStringLiteral(BRENNIX_BUILD_DIR "/NewBrennix.nksj"), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The fixed connection name "local" lets only one LocalBook exist at a time; the
        // destructor removes it so the next test can add it again.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("local"));
        m_db.setDatabaseName(path);
        QVERIFY(m_db.open());
    }
    // removeDatabase warns while any QSqlDatabase still refers to the connection, so the member
    // handle is closed and reset first.
    ~LocalBook()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("local"));
    }
    // Flattens every column of every row in reading order; two columns over two rows give r1c1,
    // r1c2, r2c1, r2c2. A failing statement only logs a warning and yields an empty list.
    QStringList Column(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec())
            qWarning() << q.lastError().text();
        QStringList values;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        return values;
    }
    // Reports only whether the statement ran and discards any rows.
    bool Exec(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant& p : params)
            q.addBindValue(p);
        return q.exec();
    }

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// A double as the server and SQLite write it, compared as values.
double Real(const QString& text)
{
    // Lowercasing first lets long and short spellings of infinity in any case map to the same
    // value.
    const QString t = text.toLower();
    if (t == QLatin1String("infinity") || t == QLatin1String("inf"))
        return INFINITY;
    if (t == QLatin1String("-infinity") || t == QLatin1String("-inf"))
        return -INFINITY;
    // Comparing values instead of text makes "12.5" and "12.50" equal; text that does not parse
    // becomes 0.
    return t.toDouble();
}
} // namespace

// QtTest runs the private slots in declaration order, between initTestCase and cleanupTestCase.
class TestServerSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void freshBookMatchesLocalBook();
    void castsAsSqlite_data();
    void castsAsSqlite();
    void datesAsLocalTriggers_data();
    void datesAsLocalTriggers();
    void receiptsAnnounceChanges();
    void refusesOtherDatabases();
    void twoDesksSetUpOnce();
    void sequencesFollowCopiedIds();
    // Drops the database shared by all rows of castsAsSqlite once every test has run.
    void cleanupTestCase() { m_casts.reset(); }

private:
    // Created on the first row of castsAsSqlite and reused by every later row, so the book is set
    // up once rather than once per row.
    std::unique_ptr<FreshDatabase> m_casts;
};

void TestServerSchema::initTestCase()
{
    // Skipping in initTestCase skips every test in this class.
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestServerSchema::freshBookMatchesLocalBook()
{
    FreshDatabase fresh;
    PgConnection& c = fresh.conn();
    // Prepare on an empty database sets up the book and reports Ready.
    QCOMPARE(ServerSchema::Prepare(c), ServerSchema::State::Ready);
    LocalBook local;

    // Table names are lowercased and ordered by rowid, which is creation order, so
    // ServerSchema::Tables() must match SQLite's list in order as well as in content.
    QStringList localTables = local.Column(QStringLiteral("select lower(name) from sqlite_master where type = 'table'"
                                                          " and name not like 'sqlite_%' order by rowid"));
    QCOMPARE(localTables, ServerSchema::Tables());
    const QStringList serverTables = Column(c.RunNative("select table_name from information_schema.tables"
                                                        " where table_schema = current_schema()"
                                                        " and table_type = 'BASE TABLE' order by table_name"));
    // The server holds two tables the local book lacks: brennix_book, which keeps the version, and
    // book_snapshot. The server list is sorted by name, so the expected list is sorted too.
    QStringList expectedTables =
        localTables + QStringList{QStringLiteral("brennix_book"), QStringLiteral("book_snapshot")};
    expectedTables.sort();
    QCOMPARE(serverTables, expectedTables);

    for (const QString& table : ServerSchema::Tables()) {
        QStringList columns = local.Column(QStringLiteral("select lower(name) from pragma_table_info(?)"), {table});
        // On the server a keyless table gets an extra "id" column, and it must come last in
        // ordinal order.
        if (ServerSchema::KeylessTables().contains(table))
            columns << QStringLiteral("id");
        const QStringList server = Column(
            c.RunNative("select column_name from information_schema.columns where table_schema = current_schema()"
                        " and table_name = '" +
                        table.toUtf8() + "' order by ordinal_position"));
        QCOMPARE(server, columns);
    }

    // "sql is not null" drops the indexes SQLite makes on its own for keys; on the server, the
    // primary-key indexes ending in "_pkey" are dropped the same way.
    const QStringList localIndexes = local.Column(
        QStringLiteral("select name from sqlite_master where type = 'index' and sql is not null order by name"));
    const QStringList serverIndexes =
        Column(c.RunNative("select indexname from pg_indexes where schemaname = current_schema()"
                           " and indexname not like '%_pkey' order by indexname"));
    QCOMPARE(serverIndexes, localIndexes);

    // The rows a new book holds.
    for (const QString& table : ServerSchema::Tables()) {
        // SQLite gets the column names as written, the server gets them lowercased. The local rows
        // are ordered by rowid and the server rows by the first column, so both agree only while
        // the first column rises with rowid.
        QStringList names = local.Column(QStringLiteral("select name from pragma_table_info(?)"), {table});
        const QString list = names.join(QStringLiteral(", "));
        const QStringList localRows =
            local.Column(QStringLiteral("select %1 from [%2] order by rowid").arg(list, table));
        const PgResult rows = c.RunNative("select " + list.toLower().toUtf8() + " from \"" + table.toUtf8() +
                                          "\" order by " + names.first().toLower().toUtf8());
        QStringList serverRows;
        // Flattened row by row, in the same layout LocalBook::Column produces.
        for (int i = 0; i < PQntuples(rows.get()); ++i)
            for (int j = 0; j < PQnfields(rows.get()); ++j)
                serverRows << (PQgetisnull(rows.get(), i, j) ? QStringLiteral("<null>")
                                                             : QString::fromUtf8(PQgetvalue(rows.get(), i, j)));
        QCOMPARE(serverRows, localRows);
    }

    // A book set up is opened as it is.
    QCOMPARE(ServerSchema::Prepare(c), ServerSchema::State::Ready);
    QCOMPARE(Column(c.RunNative("select count(*) from user_set")), QStringList{QStringLiteral("4")});
    // The stored version must equal the version the code builds.
    QCOMPARE(Column(c.RunNative("select version from brennix_book")),
             QStringList{QString::number(ServerSchema::Version())});
}

void TestServerSchema::castsAsSqlite_data()
{
    QTest::addColumn<QString>("text");
    // The rows cover signs, surrounding whitespace, trailing text, exponents, values past the
    // 64-bit integer range, exponents past the double range, non-ASCII spaces and digits, and
    // malformed numbers.
    for (const char* t : {"12",
                          "12.5",
                          "0012.50",
                          "-7",
                          "+5",
                          "  12abc",
                          "\t7",
                          "\n8",
                          "\v9",
                          "\f10",
                          "\r11",
                          "- 5",
                          "  -  3",
                          "1e3",
                          "1.5e1",
                          "12e-1",
                          "1e",
                          "1e+",
                          ".5",
                          "5.",
                          ".",
                          ".e5",
                          "1.e2",
                          "0x10",
                          "abc",
                          "",
                          "-0",
                          "-0.5",
                          "9223372036854775807",
                          "9223372036854775808",
                          "-9223372036854775808",
                          "-9223372036854775809",
                          "99999999999999999999",
                          "123456789012345678901234567890",
                          "-123456789012345678901234567890.5",
                          "1e30",
                          "-1e30",
                          "1e400",
                          "1e5000",
                          "-1e5000",
                          "1e-5000",
                          "1e99999999999999999999",
                          "0.000000e99999999",
                          "\u00a012",
                          "１２",
                          "3.25 元",
                          "1.2.3",
                          "007.50",
                          "5.5.",
                          "11111111111111111111111111111111111111111111111111111111111111111111111111111111"}) {
        // The tag spells the control characters.
        QByteArray tag(t);
        // Control characters are escaped so the row name prints readably in test output.
        tag.replace('\t', "\\t").replace('\n', "\\n").replace('\v', "\\v").replace('\f', "\\f").replace('\r', "\\r");
        // An empty row name is replaced by "(empty)" so the empty-text row still gets a visible
        // name.
        QTest::newRow(tag.isEmpty() ? "(empty)" : tag.constData()) << QString::fromUtf8(t);
    }
}

void TestServerSchema::castsAsSqlite()
{
    QFETCH(QString, text);
    // Made lazily here rather than in initTestCase, so a skipped run never creates a database.
    if (!m_casts) {
        m_casts = std::make_unique<FreshDatabase>();
        QCOMPARE(ServerSchema::Prepare(m_casts->conn()), ServerSchema::State::Ready);
    }
    // SQLite's answers: the casts of the text, its sum, and the whole number
    // of its value (as a numeric column holds it).
    const QString sql = QStringLiteral("select cast(? as integer), cast(? as real), total(?),"
                                       " cast(cast(? as real) as integer)");
    // Each ? is bound by position, so the same text is passed once for each of the four
    // placeholders.
    const QVariantList params{text, text, text, text};
    QStringList expected;
    {
        // The block scope destroys the query and handle before removeDatabase below, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("memory"));
        sqlite.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(sqlite.open());
        QSqlQuery q(sqlite);
        q.prepare(sql);
        for (const QVariant& p : params)
            q.addBindValue(p);
        QVERIFY(q.exec() && q.next());
        for (int i = 0; i < 4; ++i)
            expected << q.value(i).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("memory"));

    // The same statement, translated, on the server.
    const PgResult r = m_casts->conn().Run(sql, params);
    // The integer casts must match SQLite's text exactly.
    QCOMPARE(QString::fromUtf8(PQgetvalue(r.get(), 0, 0)), expected[0]);
    // Reals are compared as values, because the server and SQLite may format the same double
    // differently; QCOMPARE on doubles compares fuzzily.
    QCOMPARE(Real(QString::fromUtf8(PQgetvalue(r.get(), 0, 1))), Real(expected[1]));
    QCOMPARE(Real(QString::fromUtf8(PQgetvalue(r.get(), 0, 2))), Real(expected[2]));
    QCOMPARE(QString::fromUtf8(PQgetvalue(r.get(), 0, 3)), expected[3]);
    // The casts of a number, as of a value of a numeric column.
    const PgResult n =
        m_casts->conn().Run(QStringLiteral("select cast(brennix_num(?) as integer), cast(brennix_num(?) as real)"),
                            {text, text});
    QCOMPARE(QString::fromUtf8(PQgetvalue(n.get(), 0, 0)), expected[3]);
    QCOMPARE(Real(QString::fromUtf8(PQgetvalue(n.get(), 0, 1))), Real(expected[1]));
}

void TestServerSchema::datesAsLocalTriggers_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    const QVariant null;
    QTest::newRow("issue date, blank-padded time")
        << QVariant(QStringLiteral("2026-03-05  9: 5: 7")) << QVariant(QStringLiteral("2026-03-31"));
    QTest::newRow("bare date, whole") << QVariant(QStringLiteral("2026-03-05"))
                                      << QVariant(QStringLiteral("2026-03-05 12:34:56"));
    // The empty string is built non-null so this row sets an empty text beside a true NULL, the
    // default QVariant.
    QTest::newRow("empty and null") << QVariant(QString(QLatin1String(""))) << null;
    QTest::newRow("short, odd") << QVariant(QStringLiteral("2026-3-5")) << QVariant(QStringLiteral("2026-03-05 "));
    QTest::newRow("not a date") << QVariant(QStringLiteral("某日 上午")) << QVariant(QStringLiteral("x"));
}

void TestServerSchema::datesAsLocalTriggers()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    FreshDatabase fresh;
    PgConnection& c = fresh.conn();
    QCOMPARE(ServerSchema::Prepare(c), ServerSchema::State::Ready);
    LocalBook local;
    // Written, then one of the two changed: both dates are kept in form.
    const QList<QPair<QString, QString>> writes{
        {QStringLiteral("insert into RECEIPT (NO, Rdate, Tdate) values ('1', ?, ?)"),
         QStringLiteral("update RECEIPT set Tdate = ?, district = ? where NO = '1'")},
        {QStringLiteral("insert into client (name, dateFrom, dateTo) values ('1', ?, ?)"),
         QStringLiteral("update client set dateFrom = ?, tel = ? where name = '1'")},
    };
    const QStringList reads{QStringLiteral("select Rdate, Tdate from RECEIPT"),
                            QStringLiteral("select dateFrom, dateTo from client")};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(local.Exec(writes[i].first, {first, second}));
        c.Run(writes[i].first, {first, second});
        // The server's columns are joined column by column (all of column 0, then all of column
        // 1), while the local list runs row by row; the two agree only because the table holds one
        // row.
        QCOMPARE(Column(c.Run(reads[i])) + Column(c.Run(reads[i]), 1), local.Column(reads[i]));
        // The second value goes into the date and "a" into the other column.
        QVERIFY(local.Exec(writes[i].second, {second, QStringLiteral("a")}));
        c.Run(writes[i].second, {second, QStringLiteral("a")});
        QCOMPARE(Column(c.Run(reads[i])) + Column(c.Run(reads[i]), 1), local.Column(reads[i]));
    }
}

void TestServerSchema::receiptsAnnounceChanges()
{
    FreshDatabase fresh;
    PgConnection& c = fresh.conn();
    QCOMPARE(ServerSchema::Prepare(c), ServerSchema::State::Ready);
    // A separate session listens, so notices are read apart from the connection that writes.
    PgConnection listener(fresh.book());
    QVERIFY(listener.Connect());
    listener.RunNative("listen " + ServerSchema::ReceiptChannel());
    // Polls for up to 2 s. Each notice cuts the remaining time to 200 ms, so the call returns
    // about 200 ms after the last notice, and after the full 2 s when none come.
    const auto notices = [&listener] {
        QStringList got;
        QDeadlineTimer deadline(2000);
        // Notices come after the commit that sent them; a last short wait
        // shows that no more follow.
        while (!deadline.hasExpired()) {
            // PQconsumeInput reads whatever has arrived without blocking; only then does
            // PQnotifies return the queued notices, each of which is freed with PQfreemem.
            PQconsumeInput(listener.handle());
            while (PGnotify* n = PQnotifies(listener.handle())) {
                // Each notice is recorded as "channel:payload".
                got << QString::fromUtf8(n->relname) + u':' + QString::fromUtf8(n->extra);
                PQfreemem(n);
                deadline.setRemainingTime(200);
            }
            QThread::msleep(10);
        }
        return got;
    };
    const QString channel = QString::fromUtf8(ServerSchema::ReceiptChannel()) + u':';
    c.Run(QStringLiteral("insert into RECEIPT (NO) values (?), (?)"), {QStringLiteral("a"), QStringLiteral("b")});
    // The payload is an operation letter and the row id. Inserting a and b gives "I 1" and "I 2";
    // updating b then gives "U 2", and deleting a gives "D 1".
    QCOMPARE(notices(), (QStringList{channel + QStringLiteral("I 1"), channel + QStringLiteral("I 2")}));
    c.Run(QStringLiteral("update RECEIPT set district = ? where NO = ?"), {QStringLiteral("x"), QStringLiteral("b")});
    QCOMPARE(notices(), QStringList{channel + QStringLiteral("U 2")});
    c.Run(QStringLiteral("delete from RECEIPT where NO = ?"), {QStringLiteral("a")});
    QCOMPARE(notices(), QStringList{channel + QStringLiteral("D 1")});
    // A load of many rows at once: one notice.
    c.RunNative("insert into receipt (no) select 'n' || g from generate_series(1, 1000) g");
    QCOMPARE(notices(), QStringList{channel + QStringLiteral("reload")});
    // A whole-book copy announces nothing by itself.
    c.RunNative("begin");
    c.RunNative(ServerSchema::CopyingStatement());
    c.RunNative("insert into receipt (no, rdate) values ('c', '2026-01-01')");
    c.RunNative("commit");
    QCOMPARE(notices(), QStringList());
    QCOMPARE(Column(c.RunNative("select rdate from receipt where no = 'c'")),
             QStringList{QStringLiteral("2026-01-01")});
}

void TestServerSchema::refusesOtherDatabases()
{
    {
        FreshDatabase fresh;
        // A database holding a table of its own is not a book, so Prepare refuses it.
        fresh.conn().RunNative("create table orders (id integer)");
        QCOMPARE(ServerSchema::Prepare(fresh.conn()), ServerSchema::State::NotABook);
        // Nothing was added to it.
        QCOMPARE(Column(fresh.conn().RunNative("select count(*) from pg_tables where schemaname = current_schema()")),
                 QStringList{QStringLiteral("1")});
    }
    {
        FreshDatabase fresh;
        QCOMPARE(ServerSchema::Prepare(fresh.conn()), ServerSchema::State::Ready);
        // The stored version is raised one above the code's version, so Prepare reports NewerBook.
        fresh.conn().RunNative("update brennix_book set version = " + QByteArray::number(ServerSchema::Version() + 1));
        QCOMPARE(ServerSchema::Prepare(fresh.conn()), ServerSchema::State::NewerBook);
        // The set-up lock was given back each time.
        PgConnection other(fresh.book());
        QVERIFY(other.Connect());
        // The second session gets NewerBook as well, instead of waiting on the set-up lock.
        QCOMPARE(ServerSchema::Prepare(other), ServerSchema::State::NewerBook);
    }
}

void TestServerSchema::twoDesksSetUpOnce()
{
    FreshDatabase fresh;
    constexpr int kDesks = 4;
    std::array<QString, kDesks> outcome;
    std::array<std::unique_ptr<QThread>, kDesks> desks;
    for (int i = 0; i < kDesks; ++i) {
        // Each thread copies the book and writes only its own slot of outcome, so the threads
        // share no written state and need no lock.
        desks[size_t(i)].reset(QThread::create([&outcome, i, book = fresh.book()] {
            PgConnection c(book);
            if (!c.Connect()) {
                outcome[size_t(i)] = QStringLiteral("no connection");
                return;
            }
            // A DbError is turned into its text so it shows up in the comparison message instead
            // of escaping the thread.
            try {
                outcome[size_t(i)] = ServerSchema::Prepare(c) == ServerSchema::State::Ready ? QStringLiteral("ready")
                                                                                            : QStringLiteral("refused");
            } catch (const DbError& e) {
                outcome[size_t(i)] = e.text();
            }
        }));
    }
    // All threads are created before any starts, so their Prepare calls overlap as closely as
    // possible.
    for (auto& d : desks)
        d->start();
    for (auto& d : desks)
        QVERIFY(d->wait(60000));
    for (const QString& o : outcome)
        QCOMPARE(o, QStringLiteral("ready"));
    // The default rows exist once: 4 in user_set and 2 in price. Had two desks both set up the
    // book, the counts would read 8 and 4.
    QCOMPARE(Column(fresh.conn().RunNative("select count(*) from user_set")), QStringList{QStringLiteral("4")});
    QCOMPARE(Column(fresh.conn().RunNative("select count(*) from price")), QStringList{QStringLiteral("2")});
}

void TestServerSchema::sequencesFollowCopiedIds()
{
    FreshDatabase fresh;
    PgConnection& c = fresh.conn();
    QCOMPARE(ServerSchema::Prepare(c), ServerSchema::State::Ready);
    // These explicit ids bypass the sequences, so the sequences must be reset to follow them.
    c.RunNative("insert into receipt (id, no) values (50, 'a')");
    c.RunNative("insert into \"user\" (id, username) values (7, 'admin')");
    // Only user is given a value (20), which wins over its highest id of 7, so the next user id is
    // 21. The other sequences follow their highest ids: receipt goes 50 to 51, price's two default
    // rows lead to 3, and the empty client starts at 1.
    ServerSchema::ResetSequences(c, {{QStringLiteral("user"), 20}});
    QCOMPARE(Column(c.RunNative("insert into receipt (no) values ('b') returning id")),
             QStringList{QStringLiteral("51")});
    QCOMPARE(Column(c.RunNative("insert into \"user\" (username) values ('b') returning id")),
             QStringList{QStringLiteral("21")});
    QCOMPARE(Column(c.RunNative("insert into price (items) values ('x') returning id")),
             QStringList{QStringLiteral("3")});
    QCOMPARE(Column(c.RunNative("insert into client (name) values ('x') returning id")),
             QStringList{QStringLiteral("1")});
}

// Builds main on a core application without a GUI.
QTEST_GUILESS_MAIN(TestServerSchema)
#include "tst_serverschema.moc"
