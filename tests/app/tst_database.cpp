// The data layer against a real SQLite file made from the schema.
#include "app/AppState.h"
#include "app/Database.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

// initTestCase_data adds the book rows, so every slot runs once per row, and init switches to that
// row's book first; ServerRow tells whether the current row is a server book.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void opensByDataSourceName();
    void missingFileIsNotCreated();
    void quoteSurvivesRoundTrip();
    void datesAreNormalised_data();
    void datesAreNormalised();
    void statementErrorCarriesDatabaseText();
    void deliveredRows();
};

void TestDatabase::opensByDataSourceName()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    // Open without arguments must find the folder's book; canonical paths are compared so that
    // symlinks or relative forms of the temporary path do not cause a false mismatch.
    QVERIFY(db.Open());
    QCOMPARE(db.IsServer(), ServerRow());
    if (ServerRow())
        QCOMPARE(db.Location().server->database, folder.book().server->database);
    else
        QCOMPARE(QFileInfo(db.FilePath()).canonicalFilePath(), QFileInfo(folder.databasePath()).canonicalFilePath());
}

void TestDatabase::missingFileIsNotCreated()
{
    if (ServerRow())
        QSKIP("a missing book file: a server book has no file");
    ProgramFolder folder;
    // With the file gone, Open must fail and must also not leave an empty file in its place.
    QVERIFY(QFile::remove(folder.databasePath()));
    CDatabase db;
    QVERIFY(!db.Open());
    QVERIFY(!QFile::exists(folder.databasePath()));
}

void TestDatabase::quoteSurvivesRoundTrip()
{
    ProgramFolder folder;
    // The apostrophe is what a composed statement would break on unless it is doubled.
    const QString addr = QStringLiteral("12 O'Neil Road 3号");
    folder.exec(QStringLiteral("insert into RECEIPT ([NO],[district]) values (?, ?)"),
                {QStringLiteral("0000001"), addr});
    // The bound parameter and the stored text must match exactly in both directions.
    QCOMPARE(folder.value(QStringLiteral("select district from RECEIPT where district = ?"), {addr}), addr);
    // The composed form with doubled quotes finds the same row.
    QCOMPARE(folder.value(QStringLiteral("select NO from RECEIPT where district = '%1'").arg(SqlQuote(addr))),
             QStringLiteral("0000001"));
}

void TestDatabase::datesAreNormalised_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    // Blank-padded hours, minutes and seconds are zero-filled, so "9: 5: 7" becomes "09:05:07"; a
    // bare date gains "00:00:00".
    QTest::newRow("blank-padded time") << "2024-03-05  9: 5: 7"
                                       << "2024-03-05 09:05:07";
    QTest::newRow("afternoon") << "2024-12-31 23:59:01"
                               << "2024-12-31 23:59:01";
    QTest::newRow("date only") << "2024-03-31"
                               << "2024-03-31 00:00:00";
    QTest::newRow("midnight blanks") << "2025-01-01  0: 0: 0"
                                     << "2025-01-01 00:00:00";
}

void TestDatabase::datesAreNormalised()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    ProgramFolder folder;
    // Both date columns get the same text on insert, and the update below checks that the same
    // normalising applies on update too.
    folder.exec(QStringLiteral("insert into RECEIPT ([NO],[Rdate],[Tdate]) values ('1', ?, ?)"), {written, written});
    const QStringList row = folder.rows(QStringLiteral("select Rdate, Tdate from RECEIPT")).value(0);
    QCOMPARE(row.value(0), stored);
    QCOMPARE(row.value(1), stored);
    folder.exec(QStringLiteral("update RECEIPT set [Rdate] = ? where [NO] = '1'"), {written});
    QCOMPARE(folder.value(QStringLiteral("select Rdate from RECEIPT")), stored);
}

void TestDatabase::statementErrorCarriesDatabaseText()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // A DbError is expected; if none is thrown, QFAIL ends the slot, and the message must still
    // name the table from the database's own text.
    try {
        db.ExecuteSQL(QStringLiteral("update NOSUCHTABLE set a = 1"));
        QFAIL("no error raised");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("NOSUCHTABLE")), qPrintable(e.text()));
    }
}

void TestDatabase::deliveredRows()
{
    ProgramFolder folder;
    // A fresh book holds four settings rows.
    QCOMPARE(folder.rows(QStringLiteral("select id from USER_SET order by id")).size(), 4);
    // The title and the right-side note are taken as stored, so the delivered row holds them.
    QCOMPARE(folder.rows(QStringLiteral("select set4, set10 from USER_SET where id = 1")).value(0),
             (QStringList{QStringLiteral("收款收据"), QStringLiteral("未盖章无效")}));
    QCOMPARE(folder.value(QStringLiteral("select count(*) from price where items in ('水费','电费')")),
             QStringLiteral("2"));
    QCOMPARE(folder.value(QStringLiteral("select count(*) from RECEIPT")), QStringLiteral("0"));
    QCOMPARE(folder.rows(QStringLiteral("select * from RECEIPT")).size(), 0);
    CDatabase db;
    QVERIFY(db.Open());
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from RECEIPT"));
    // The 29 fields are counted on a result with no rows, so the count comes from the statement's
    // columns and not from any data.
    QCOMPARE(rs.GetFieldCount(), 29);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
