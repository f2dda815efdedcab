// The translation of the program's statements into PostgreSQL's flavour, and
// (with a test server) that the server accepts the program's statements.
#include "app/Database.h"
#include "app/PgConnection.h"
#include "app/ServerSchema.h"
#include "app/SqlDialect.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "search/ReceiptQuery.h"
#include "tests/support/TestServer.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {
// The statements written whole in one QStringLiteral in the program's
// sources (C++ escapes undone), with where they stand. Pieces of a statement
// put together at run time (a literal beside a '+', followed by .arg, or
// ending where the next line goes on) are left to the built statements.
QList<QPair<QString, QString>> FixedStatements()
{
    // The data layer's statements for local books and the maintenance of local
    // files run on SQLite only.
    const QStringList localOnly{QStringLiteral("app/Database.cpp"), QStringLiteral("desk/DataMaintenance.cpp")};
    // Matches QStringLiteral( with one or more adjacent string literals inside, allowing escaped
    // quotes, and captures all of them together.
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    // Matches one quoted literal and captures its body without the quotes.
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    // Only text that begins with select, insert, update, delete or with, followed by white space,
    // counts as a statement.
    static const QRegularExpression statement(QStringLiteral("^\\s*(select|insert|update|delete|with)\\s"),
                                              QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, QString>> found;
    const QDir root(QStringLiteral(BRENNIX_SOURCE_DIR));
    for (const char* folder : {"app", "common", "receipt", "desk", "month", "print", "search", "users"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (localOnly.contains(relative))
                continue;
            QFile f(path);
            // Files that cannot be opened are passed over without a failure.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(f.readAll());
            for (auto m = literal.globalMatch(source); m.hasNext();) {
                const QRegularExpressionMatch lit = m.next();
                const QString before = source.left(lit.capturedStart()).trimmed();
                const QString after = source.mid(lit.capturedEnd()).trimmed();
                // Skips literals joined to other text at run time, for example
                // QStringLiteral("select ") + table or QStringLiteral("... %1").arg(n).
                if (before.endsWith(u'+') || after.startsWith(u'+') || after.startsWith(QLatin1String(".arg")))
                    continue;
                QString sql;
                // Adjacent literals are joined into one text, as the compiler joins them.
                for (auto p = piece.globalMatch(lit.captured(1)); p.hasNext();)
                    sql += p.next().captured(1);
                sql.replace(QStringLiteral("\\\\"), QStringLiteral("\\"))
                    .replace(QStringLiteral("\\\""), QStringLiteral("\""));
                // A statement's head that goes on in the next lines ("... where ").
                static const QRegularExpression goesOn(QStringLiteral("\\b(where|and|from|set)\\s*$"),
                                                       QRegularExpression::CaseInsensitiveOption);
                if (statement.match(sql).hasMatch() && !goesOn.match(sql).hasMatch())
                    found.append(
                        {sql, relative + u':' + QString::number(source.left(lit.capturedStart()).count(u'\n') + 1)});
            }
        }
    }
    return found;
}
} // namespace

class TestSqlDialect : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void serverTakesTheProgramsStatements();
};

// Each row gives a SQLite statement, the text expected for the server and how many "?" parameters
// it holds.
void TestSqlDialect::translates_data()
{
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("params");

    // Names and parameters.
    QTest::newRow("brackets lower case, params numbered")
        << "select [power] from [USER] where [userName] = ? and id > ?"
        << "select \"power\" from \"user\" where \"username\" = $1 and id > $2" << 2;
    QTest::newRow("bare names kept") << "select NO from RECEIPT where Rdate >= ?"
                                     << "select NO from RECEIPT where Rdate >= $1" << 1;
    // A bare USER is taken as the table and quoted, while other bare names keep their case.
    QTest::newRow("bare user is the table") << "select userName from USER"
                                            << "select userName from \"user\"" << 0;
    // Inside quoted strings and "--" comments a "?", brackets and "like" are left alone and are
    // not counted.
    QTest::newRow("quotes hold ? [ ] and like")
        << "select 'a?[b]''c like ?', x from t where y = ? -- what?\n and z = ?"
        << "select 'a?[b]''c like ?', x from t where y = $1 -- what?\n and z = $2" << 2;
    QTest::newRow("comment block") << "select /* [x] ? */ 1"
                                   << "select /* [x] ? */ 1" << 0;
    QTest::newRow("== is =") << "select 1 from t where a == ? and b != 2"
                             << "select 1 from t where a = $1 and b != 2" << 1;

    // Functions.
    QTest::newRow("ifnull and like")
        << "select id from client where ifnull(name, '') like ? escape '\\' and ifnull(QQ, '') not like ? escape '\\'"
        << "select id from client where coalesce(name, '') ilike $1 escape '\\' and coalesce(QQ, '') not ilike $2 "
           "escape '\\'"
        << 2;
    // max and min with two or more arguments become greatest and least, even inside nested
    // parentheses.
    QTest::newRow("max of two, nested parentheses")
        << "update receipt_counter set last_no = max(last_no, min((1 + ?), (2))) where id = 1"
        << "update receipt_counter set last_no = greatest(last_no, least((1 + $1), (2))) where id = 1" << 1;
    // max and min with one argument stay aggregates even when a comma sits inside the argument;
    // "cast ... as integer" becomes brennix_int.
    QTest::newRow("max aggregate, comma inside its argument")
        << "select max(cast(standby6 as integer)), min(ifnull(a, b)), MAX (id) from RECEIPT"
        << "select max(brennix_int(standby6)), min(coalesce(a, b)), MAX (id) from RECEIPT" << 0;
    QTest::newRow("casts of nested expressions")
        << "select 1 from RECEIPT where cast([waterthis] as real) <> 0 and CAST( max(a, (b)) AS INTEGER ) > 0"
           " and cast(x as text) = '1'"
        << "select 1 from RECEIPT where brennix_real(\"waterthis\") <> 0 and brennix_int(greatest(a, (b))) > 0"
           " and cast(x as text) = '1'"
        << 0;
    // total becomes a sum that gives 0 rather than null, with each value passed through
    // brennix_num.
    QTest::newRow("total")
        << "select total(waterfee), total(ifnull(standby3, 0)), count(*) from RECEIPT"
        << "select coalesce(sum(brennix_num(waterfee)), 0), coalesce(sum(brennix_num(coalesce(standby3, 0))), 0), "
           "count(*) from RECEIPT"
        << 0;
    QTest::newRow("last_insert_rowid and rowid") << "select last_insert_rowid(), rowid from t order by rowid"
                                                 << "select lastval(), id from t order by id" << 0;

    // Statements.
    QTest::newRow("insert or ignore")
        << "insert or ignore into receipt_counter (id, last_no) values (1, 0)"
        << "insert into receipt_counter (id, last_no) values (1, 0) on conflict do nothing" << 0;
    // In the upsert's update the bare column on the right is prefixed with its table, while
    // excluded.last_failure stays as it is.
    QTest::newRow("upsert's update qualified")
        << "insert into login_failures (userName, failures, last_failure) values (?, 1, ?)"
           " on conflict (userName) do update set failures = failures + 1, last_failure = excluded.last_failure"
        << "insert into login_failures (userName, failures, last_failure) values ($1, 1, $2)"
           " on conflict (userName) do update set failures = login_failures.failures + 1,"
           " last_failure = excluded.last_failure"
        << 2;
    // "indexed by" and "not indexed" are dropped.
    QTest::newRow("indexed by, not indexed")
        << "select id from RECEIPT indexed by receipt_rdate where id >= ? union all "
           "select id from RECEIPT not indexed order by id"
        << "select id from RECEIPT where id >= $1 union all select id from RECEIPT order by id" << 1;
    // A subquery in a from clause without a name gets brennix_sub1, brennix_sub2 and so on,
    // counted in order across the statement.
    QTest::newRow("subqueries in from named")
        << "select count(*), min(id) from (select id from RECEIPT where Rdate < ? limit ?)"
        << "select count(*), min(id) from (select id from RECEIPT where Rdate < $1 limit $2) as brennix_sub1" << 2;
    // A subquery that already has a name ("s") keeps it, and only the unnamed ones use up numbers.
    QTest::newRow("subquery with a name, nested, joined")
        << "select a from (select a from (select 1 as a) s) join (select 2 as b) on 1 where x in (select 3)"
        << "select a from (select a from (select 1 as a) s) as brennix_sub1 join (select 2 as b) as brennix_sub2 on 1"
           " where x in (select 3)"
        << 0;
    QTest::newRow("subquery followed by order")
        << "select id from (select id from RECEIPT order by id desc limit 20) order by id asc"
        << "select id from (select id from RECEIPT order by id desc limit 20) as brennix_sub1 order by id asc" << 0;
    QTest::newRow("subquery in a from list") << "select 1 from t, (select 2) where 1"
                                             << "select 1 from t, (select 2) as brennix_sub1 where 1" << 0;
    // Subqueries in the select list or inside "in (...)" get no name.
    QTest::newRow("subqueries in the select list keep theirs")
        << "select (select [a] from t where x = ?), (select b from t)"
        << "select (select \"a\" from t where x = $1), (select b from t)" << 1;
    QTest::newRow("the book's make-up") << "select count(*) from sqlite_master where type = 'index' and name = ?;"
                                           "select name from pragma_table_info('RECEIPT')"
                                        << "select count(*) from brennix_master where type = 'index' and name = $1;"
                                           "select name from brennix_table_info('RECEIPT')"
                                        << 1;
    // An added text column gets collate "C", and its bracketed name is lower-cased in double
    // quotes.
    QTest::newRow("added column of text") << "alter table RECEIPT add column [Extra] TEXT"
                                          << "alter table RECEIPT add column \"extra\" text collate \"C\"" << 0;
    QTest::newRow("numbers stay") << "select 1.5e3, 0x1F, .5 from t limit 10"
                                  << "select 1.5e3, 0x1F, .5 from t limit 10" << 0;
}

void TestSqlDialect::translates()
{
    QFETCH(QString, sqlite);
    QFETCH(QString, server);
    QFETCH(int, params);
    // Starts at -1 so that a ToServer that never sets the count fails even in the rows that expect
    // 0.
    int count = -1;
    QCOMPARE(QString::fromUtf8(SqlDialect::ToServer(sqlite, &count)), server);
    QCOMPARE(count, params);
}

void TestSqlDialect::serverTakesTheProgramsStatements()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    PgConnection& c = *db.Server();

    QList<QPair<QString, QString>> statements = FixedStatements();
    // A lower bound on the statements found, so a scan that finds almost nothing fails instead of
    // passing with little to check.
    QVERIFY2(statements.size() > 60, "the program's statements were not found in its sources");
    // The statements built at run time.
    const RangeBounds bounds = ComputeRangeBounds(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    for (int range = AllRecords; range <= Today; ++range)
        statements.append({StatementForRange(range, bounds).sql, QStringLiteral("display range %1").arg(range)});
    // Every criterion is filled in, so the built query holds each of its conditions.
    ReceiptQueryCriteria all{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d"), QDate(2026, 1, 1),   QDate(2026, 2, 1)};
    for (ReceiptQuery::Plan::Kind kind :
         {ReceiptQuery::Plan::ById, ReceiptQuery::Plan::IdSpan, ReceiptQuery::Plan::DateIndex}) {
        ReceiptQuery::Plan plan;
        plan.kind = kind;
        statements.append({ReceiptQuery::Build(all, plan).sql, QStringLiteral("query plan %1").arg(kind)});
    }
    for (const SqlStatement& st : ReceiptQuery::NumberLookups(QStringLiteral("A1"), 10))
        statements.append({st.sql, QStringLiteral("number lookup")});

    QStringList refused;
    int n = 0;
    for (const auto& [sql, where] : statements) {
        try {
            // The server is asked to prepare each statement, which parses it without running it;
            // each gets its own number because a prepared name cannot be used twice in one
            // session.
            c.RunNative("prepare brennix_check" + QByteArray::number(++n) + " as " + SqlDialect::ToServer(sql));
        } catch (const DbError& e) {
            refused << where + QStringLiteral(": ") + sql + QStringLiteral("\n    ") + e.text();
        }
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u'\n')));

    // The receipt's own statements, built from its columns, run.
    ReceiptForm form;
    form.number = QStringLiteral("0000001");
    form.address = QStringLiteral("101");
    form.waterThis = QStringLiteral("12.5");
    DeskStore::InsertReceipt(db, form);
    form.rent = QStringLiteral("800");
    // The update must touch exactly the one receipt that was just inserted.
    QCOMPARE(DeskStore::UpdateReceipt(db, form), 1);
    ReceiptForm next;
    DeskStore::LoadLastReadings(db, QStringLiteral("101"), next);
    QCOMPARE(next.waterLast, QStringLiteral("12.5")); // as a local book keeps it
}

// Runs without a widget application, because no window is opened here.
QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
