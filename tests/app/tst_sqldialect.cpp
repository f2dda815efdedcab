// The translation of the program's statements into PostgreSQL's flavour, and
// (with a test server) that the server accepts every fixed statement.
#include "app/SqlDialect.h"

#include <QtTest>

class TestSqlDialect : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
};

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
    QTest::newRow("bare user is the table") << "select userName from USER"
                                            << "select userName from \"user\"" << 0;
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
    QTest::newRow("max of two, nested parentheses")
        << "update receipt_counter set last_no = max(last_no, min((1 + ?), (2))) where id = 1"
        << "update receipt_counter set last_no = greatest(last_no, least((1 + $1), (2))) where id = 1" << 1;
    QTest::newRow("max aggregate, comma inside its argument")
        << "select max(cast(standby6 as integer)), min(ifnull(a, b)), MAX (id) from RECEIPT"
        << "select max(brennix_int(standby6)), min(coalesce(a, b)), MAX (id) from RECEIPT" << 0;
    QTest::newRow("casts of nested expressions")
        << "select 1 from RECEIPT where cast([waterthis] as real) <> 0 and CAST( max(a, (b)) AS INTEGER ) > 0"
           " and cast(x as text) = '1'"
        << "select 1 from RECEIPT where brennix_real(\"waterthis\") <> 0 and brennix_int(greatest(a, (b))) > 0"
           " and cast(x as text) = '1'"
        << 0;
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
    QTest::newRow("upsert's update qualified")
        << "insert into login_failures (userName, failures, last_failure) values (?, 1, ?)"
           " on conflict (userName) do update set failures = failures + 1, last_failure = excluded.last_failure"
        << "insert into login_failures (userName, failures, last_failure) values ($1, 1, $2)"
           " on conflict (userName) do update set failures = login_failures.failures + 1,"
           " last_failure = excluded.last_failure"
        << 2;
    QTest::newRow("indexed by, not indexed")
        << "select id from RECEIPT indexed by receipt_rdate where id >= ? union all "
           "select id from RECEIPT not indexed order by id"
        << "select id from RECEIPT where id >= $1 union all select id from RECEIPT order by id" << 1;
    QTest::newRow("subqueries in from named")
        << "select count(*), min(id) from (select id from RECEIPT where Rdate < ? limit ?)"
        << "select count(*), min(id) from (select id from RECEIPT where Rdate < $1 limit $2) as brennix_sub1" << 2;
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
    QTest::newRow("subqueries in the select list keep theirs")
        << "select (select [a] from t where x = ?), (select b from t)"
        << "select (select \"a\" from t where x = $1), (select b from t)" << 1;
    QTest::newRow("the book's make-up") << "select count(*) from sqlite_master where type = 'index' and name = ?;"
                                           "select name from pragma_table_info('RECEIPT')"
                                        << "select count(*) from brennix_master where type = 'index' and name = $1;"
                                           "select name from brennix_table_info('RECEIPT')"
                                        << 1;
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
    int count = -1;
    QCOMPARE(QString::fromUtf8(SqlDialect::ToServer(sqlite, &count)), server);
    QCOMPARE(count, params);
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
