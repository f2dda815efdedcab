// Whole-book copies on a server book: a local book with every table moved to
// an empty server book (ids, texts with tabs and line breaks, NULLs, the
// exact sums, the sequences), the refusal of a server book that holds
// receipts, tenants or users, a cancelled move that changes nothing, a backup
// that opens as a local book with the same rows, and a restore that replaces
// the rows, keeps a copy first and sends one "reload". Skipped without a test
// server.
#include "app/AppState.h"
#include "app/BookCopy.h"
#include "app/Database.h"
#include "app/ServerSchema.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A plain libpq connection of the test's own to a test database.
class Pg {
public:
    explicit Pg(const ServerBook& b)
    {
        const QByteArray conninfo = "host=" + b.host.toUtf8() + " port=" + QByteArray::number(b.port) +
                                    " dbname=" + b.database.toUtf8() + " user=" + b.user.toUtf8() +
                                    " password=" + b.password.toUtf8() + " sslmode=disable";
        m_c = PQconnectdb(conninfo.constData());
    }
    ~Pg() { PQfinish(m_c); }
    bool ok() const { return PQstatus(m_c) == CONNECTION_OK; }
    PGconn* h() const { return m_c; }
    QList<QStringList> rows(const QByteArray& sql)
    {
        PGresult* r = PQexec(m_c, sql.constData());
        QList<QStringList> out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) {
                QStringList row;
                for (int c = 0; c < PQnfields(r); ++c)
                    row << (PQgetisnull(r, i, c) ? u"<null>"_s : QString::fromUtf8(PQgetvalue(r, i, c)));
                out << row;
            }
        } else if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            qWarning("%s: %s", sql.constData(), PQerrorMessage(m_c));
            out << QStringList{u"<error>"_s};
        }
        PQclear(r);
        return out;
    }
    QString value(const QByteArray& sql)
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() || r[0].isEmpty() ? QString() : r[0][0];
    }

private:
    PGconn* m_c = nullptr;
};

// Every table of a local book, each row's fields as texts (NULL as an empty text).
QMap<QString, QList<QStringList>> LocalRows(const QString& path)
{
    QMap<QString, QList<QStringList>> tables;
    CDatabase db;
    if (!db.OpenFile(path))
        return tables;
    for (const QString& t :
         {u"RECEIPT"_s, u"USER"_s, u"USER_SET"_s, u"table2"_s, u"price"_s, u"client"_s, u"people_items"_s,
          u"remark_items"_s, u"addr_items"_s, u"receipt_counter"_s, u"login_failures"_s}) {
        QStringList quoted;
        CRecordset cols(db);
        cols.Open(u"select name from pragma_table_info(?) order by cid"_s, {t});
        for (; !cols.IsEOF(); cols.MoveNext())
            quoted << u'"' + cols.GetFieldValue(0) + u'"';
        CRecordset rs(db);
        rs.Open(u"select "_s + quoted.join(u',') + u" from \""_s + t + u"\" order by rowid"_s);
        QList<QStringList>& rows = tables[t];
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs.GetFieldCount(); ++i)
                row << rs.GetFieldValue(i);
            rows << row;
        }
    }
    return tables;
}

QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Fills every table of the folder's book: n receipts of 0.10 each (the first
// with texts that COPY must escape, an empty amount and a missing one), two
// tenants, two users with hashes, the settings, the item lists, the counter
// and a failed login; the newest receipts deleted, so the book's sequence is
// beyond its highest id.
void FillEveryTable(ProgramFolder& f, int n)
{
    CDatabase db;
    QVERIFY(db.OpenFile(f.databasePath()));
    db.ExecuteSQL(u"begin"_s);
    for (int i = 1; i <= n + 2; ++i)
        db.ExecuteSQL(u"insert into RECEIPT ([NO],[Rdate],[district],[waterfee],[elecfee],[housefee],[total_money],"
                      "[standby3],[Remark],[accountant],[Tdate]) values (?, '2024-03-05 10:00:00', ?, ?, ?, ?, "
                      "'0.10', ?, ?, '张三', '2024-04-04 00:00:00')"_s,
                      {QString::number(i).rightJustified(7, u'0'), i == 1 ? u"1栋\t101室"_s : u"2栋202室"_s,
                       i == 1 ? u""_s : u"0.03"_s, i == 2 ? QVariant() : QVariant(u"1.25"_s), u"500"_s,
                       i % 2 ? u"12.5"_s : u"abc"_s, i == 1 ? u"行一\n行二\\反斜杠\r"_s : QString()});
    db.ExecuteSQL(u"delete from RECEIPT where id > ?"_s, {n});
    db.ExecuteSQL(u"insert into client (name, tel, address, zuMoney, dateFrom) values "
                  "('王五', '138', '1栋101室', '800.50', '2024-01-01 00:00:00'), ('赵六', '', '2栋', '', '')"_s);
    db.ExecuteSQL(u"insert into [USER] (userName, power, code) values ('admin', '1', '$argon2id$v=19$x'), "
                  "('clerk', '0', '$argon2id$v=19$y')"_s);
    db.ExecuteSQL(u"update USER_SET set set2 = 'A4', set3 = 'x\ty' where id = 2"_s);
    db.ExecuteSQL(u"insert into table2 (row1, row2) values ('HP LaserJet', '1.5')"_s);
    db.ExecuteSQL(u"update price set price = '3.2' where items = '水费'"_s);
    db.ExecuteSQL(u"insert into people_items (items) values ('张三'), ('李四')"_s);
    db.ExecuteSQL(u"insert into remark_items (items) values ('三月房租')"_s);
    db.ExecuteSQL(u"insert into addr_items (items) values ('1栋101室'), ('2栋202室'), ('3栋')"_s);
    db.ExecuteSQL(u"insert into receipt_counter (id, last_no) values (1, ?)"_s, {n + 2});
    db.ExecuteSQL(u"insert into login_failures (userName, failures, last_failure) values "
                  "('clerk', 3, '2024-03-05 10:00:00')"_s);
    db.ExecuteSQL(u"commit"_s);
}
} // namespace

class TestBookCopy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void moveCarriesEveryTableExactly();
    void moveRefusesABookInUse_data();
    void moveRefusesABookInUse();
    void cancelledMoveChangesNothing();
    void backupOpensAsALocalBook();
    void restoreReplacesTheRowsAndSaysReload();
};

void TestBookCopy::init()
{
    if (!HaveTestServer())
        QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");
}

void TestBookCopy::moveCarriesEveryTableExactly()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillEveryTable(folder, 1000);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));

    qint64 lastDone = -1, total = -1;
    const BookCopy::Result r = BookCopy::MoveToServer(folder.databasePath(), server.book(), [&](qint64 d, qint64 t) {
        lastDone = d;
        total = t;
        return true;
    });
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(lastDone, total);
    QVERIFY(total >= 1000);

    Pg pg(server.book());
    QVERIFY(pg.ok());
    // 1000 x 0.10 is exactly 100 on the server.
    QCOMPARE(pg.value("select sum(total_money) = 100.00 from receipt"), u"t"_s);
    QCOMPARE(pg.value("select sum(housefee)::text from receipt"), u"500000"_s);
    QCOMPARE(pg.value("select count(*) from receipt"), u"1000"_s);
    // Ids kept; tabs, line breaks and backslashes as they were; an empty
    // amount is NULL, an empty text stays empty.
    QCOMPARE(pg.rows("select id, district, remark, waterfee is null, elecfee is null from receipt where no = "
                     "'0000001'"),
             (QList<QStringList>{{u"1"_s, u"1栋\t101室"_s, u"行一\n行二\\反斜杠\r"_s, u"t"_s, u"f"_s}}));
    QCOMPARE(pg.value("select elecfee is null from receipt where id = 2"), u"t"_s);
    QCOMPARE(pg.rows("select name, tel, zumoney::text from client order by id"),
             (QList<QStringList>{{u"王五"_s, u"138"_s, u"800.5"_s}, {u"赵六"_s, QString(), u"<null>"_s}}));
    QCOMPARE(pg.rows("select username, power, code from \"user\" order by id"),
             (QList<QStringList>{{u"admin"_s, u"1"_s, u"$argon2id$v=19$x"_s},
                                 {u"clerk"_s, u"0"_s, u"$argon2id$v=19$y"_s}}));
    QCOMPARE(pg.value("select set3 from user_set where id = 2"), u"x\ty"_s);
    QCOMPARE(pg.value("select set4 from user_set where id = 1"), u"收款收据"_s);
    QCOMPARE(pg.value("select count(*) from user_set"), u"4"_s);
    QCOMPARE(pg.value("select row1 from table2"), u"HP LaserJet"_s);
    QCOMPARE(pg.value("select price from price where items = '水费'"), u"3.2"_s);
    QCOMPARE(pg.value("select string_agg(items, ',' order by id) from addr_items"), u"1栋101室,2栋202室,3栋"_s);
    QCOMPARE(pg.value("select last_no from receipt_counter"), u"1002"_s);
    QCOMPARE(pg.value("select failures from login_failures where username = 'clerk'"), u"3"_s);
    // Ids go on after the highest the local book gave, deleted ones included.
    QCOMPARE(pg.value("select nextval(pg_get_serial_sequence('receipt', 'id'))"), u"1003"_s);
    QCOMPARE(pg.value("select nextval(pg_get_serial_sequence('\"user\"', 'id'))"), u"3"_s);
}

void TestBookCopy::moveRefusesABookInUse_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("receipt") << QByteArray("insert into receipt (no) values ('0000001')");
    QTest::newRow("tenant") << QByteArray("insert into client (name) values ('王五')");
    QTest::newRow("user") << QByteArray("insert into \"user\" (username, power, code) values ('admin', '1', 'h')");
}

void TestBookCopy::moveRefusesABookInUse()
{
    QFETCH(QByteArray, row);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillEveryTable(folder, 3);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    {
        CDatabase db; // sets up the empty book
        QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    }
    Pg pg(server.book());
    QVERIFY(pg.ok());
    pg.rows(row);
    const QString before = pg.value("select (select count(*) from receipt) || '/' || (select count(*) from client) "
                                    "|| '/' || (select count(*) from \"user\") || '/' || (select count(*) from price)");

    const BookCopy::Result r = BookCopy::MoveToServer(folder.databasePath(), server.book());
    QVERIFY(!r.ok);
    QVERIFY2(r.text.contains(u"只能迁移到空的服务器账本"_s), qPrintable(r.text));
    QCOMPARE(pg.value("select (select count(*) from receipt) || '/' || (select count(*) from client) || '/' || "
                      "(select count(*) from \"user\") || '/' || (select count(*) from price)"),
             before);
}

void TestBookCopy::cancelledMoveChangesNothing()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillEveryTable(folder, 5000);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));

    int calls = 0;
    const BookCopy::Result r = BookCopy::MoveToServer(folder.databasePath(), server.book(), [&](qint64 done, qint64) {
        ++calls;
        return done < 2000; // stops in the middle of the receipts
    });
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    QVERIFY(calls > 1);
    Pg pg(server.book());
    QVERIFY(pg.ok());
    QCOMPARE(pg.value("select count(*) from receipt"), u"0"_s);
    QCOMPARE(pg.value("select count(*) from \"user\""), u"0"_s);
    // The new book's own rows are still there.
    QCOMPARE(pg.value("select set4 from user_set where id = 1"), u"收款收据"_s);
    QCOMPARE(pg.value("select count(*) from price"), u"2"_s);
    // ... and the move can be done after all.
    QVERIFY(BookCopy::MoveToServer(folder.databasePath(), server.book()).ok);
    QCOMPARE(pg.value("select count(*) from receipt"), u"5000"_s);
}

void TestBookCopy::backupOpensAsALocalBook()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillEveryTable(folder, 1000);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(BookCopy::MoveToServer(folder.databasePath(), server.book()).ok);

    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    const QString target = folder.file(u"backup.ksj"_s);
    QFile old(target); // an older file of that name is replaced whole
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const BookCopy::Result r = BookCopy::BackupServer(db, target);
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(QDir(folder.path()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());

    // The same rows as the book that was moved (an empty amount is NULL now,
    // which reads the same), opened without any server.
    const auto moved = LocalRows(folder.databasePath());
    const auto backup = LocalRows(target);
    QCOMPARE(backup.keys(), moved.keys());
    for (const QString& t : moved.keys())
        QCOMPARE(backup[t], moved[t]);
    CDatabase local;
    QVERIFY(local.OpenFile(target));
    QVERIFY(!local.IsServer());
    CRecordset rs(local);
    rs.Open(u"select count(*), sum(total_money) * 100, max(id) from RECEIPT"_s);
    QCOMPARE(rs.GetFieldValue(0), u"1000"_s);
    QCOMPARE(rs.GetFieldValue(1).toDouble(), 10000.0);
    rs.Close();
    // The next receipt of the backup takes an id after the server's highest.
    rs.Open(u"select seq from sqlite_sequence where name = 'RECEIPT'"_s);
    QCOMPARE(rs.GetFieldValue(0), u"1002"_s);
    rs.Close();
    rs.Open(u"select count(*) from sqlite_master where name in ('receipt_no_unique', 'receipt_dates_insert')"_s);
    QCOMPARE(rs.GetFieldValue(0), u"2"_s);
    rs.Close();
    QCOMPARE(QFile::permissions(target) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void TestBookCopy::restoreReplacesTheRowsAndSaysReload()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillEveryTable(folder, 200);
    TestServerDatabase server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(BookCopy::MoveToServer(folder.databasePath(), server.book()).ok);

    // The file to restore: another book of 3 receipts.
    const QString source = folder.file(u"other.ksj"_s);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, source));
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        CDatabase db;
        QVERIFY(db.OpenFile(source));
        for (int i = 1; i <= 3; ++i)
            db.ExecuteSQL(u"insert into RECEIPT ([NO], [total_money]) values (?, '0.10')"_s,
                          {QString::number(i).rightJustified(7, u'0')});
        db.ExecuteSQL(u"insert into [USER] (userName, power, code) values ('boss', '1', 'h')"_s);
    }
    const QByteArray sourceDigest = Digest(source);

    Pg listener(server.book());
    QVERIFY(listener.ok());
    listener.rows("listen " + ServerSchema::ReceiptChannel());

    CDatabase db;
    QVERIFY2(db.OpenBook(BookLocation::Server(server.book())), qPrintable(db.OpenFailure()));
    const BookCopy::Result r = BookCopy::RestoreServer(source, db);
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(Digest(source), sourceDigest);

    Pg pg(server.book());
    QCOMPARE(pg.value("select string_agg(no, ',' order by id) from receipt"), u"0000001,0000002,0000003"_s);
    QCOMPARE(pg.value("select string_agg(username, ',') from \"user\""), u"boss"_s);
    QCOMPARE(pg.value("select count(*) from client"), u"0"_s);
    QCOMPARE(pg.value("select count(*) from login_failures"), u"0"_s);
    // The server book as it was is kept in the program folder's 备份.
    QVERIFY(r.keptAt.startsWith(folder.file(u"备份/Brennix-恢复前-"_s)));
    QCOMPARE(LocalRows(r.keptAt)[u"RECEIPT"_s].size(), 200);

    // The other desks hear "reload" once, and no notice of each row.
    QStringList heard;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        PQconsumeInput(listener.h());
        while (PGnotify* n = PQnotifies(listener.h())) {
            heard << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
        QThread::msleep(20);
    }
    QCOMPARE(heard, QStringList{u"reload"_s});
}

QTEST_MAIN(TestBookCopy)
#include "tst_bookcopy.moc"
