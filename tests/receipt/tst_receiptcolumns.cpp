// The receipt's map against the table a new book is made with, and a saved
// receipt written and read back through it.
#include "app/Database.h"
#include "desk/DeskStore.h"
#include "receipt/ReceiptColumns.h"
#include "receipt/ReceiptStore.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace RC = ReceiptColumns;

class TestReceiptColumns : public QObject {
    Q_OBJECT
private slots:
    void mapMatchesTheSchema();
    void olderBookGetsNewColumns();
    void everyFieldSurvivesASave();
    void amountsStoredAsBefore_data();
    void amountsStoredAsBefore();
};

// Every column of RECEIPT, in the table's order, is in the map with a kind
// that fits its declared type, and the map has nothing else.
void TestReceiptColumns::mapMatchesTheSchema()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QList<QStringList> declared =
        folder.rows(u"select name, upper(type) from pragma_table_info('RECEIPT') order by cid"_s);
    QStringList names, mapped;
    for (const QStringList& c : declared)
        names << c.value(0);
    for (int i = 0; i < RC::kCount; ++i)
        mapped << RC::NameOf(i);
    QCOMPARE(mapped, names);

    for (int i = 0; i < RC::kCount; ++i) {
        const QString type = declared[i].value(1);
        const RC::Kind kind = RC::kColumns[size_t(i)].kind;
        const bool numeric = kind == RC::Kind::Money || kind == RC::Kind::Number;
        const bool fits = numeric ? type == u"NUMERIC"_s || type == u"INTEGER"_s : type == u"TEXT"_s;
        QVERIFY2(fits, qPrintable(names[i] + u" is declared "_s + type));
    }

    // A listing by the map's column list reads the table's fields where a
    // listing of all columns finds them.
    CDatabase db;
    QVERIFY(db.Open());
    CRecordset rs(db);
    rs.Open(u"select "_s + RC::SelectList() + u" from RECEIPT limit 0"_s);
    QCOMPARE(rs.GetFieldCount(), int(declared.size()));
}

// A book made before a column was added gets it, typed as its kind, at the
// end where the map has it; a second start adds nothing.
void TestReceiptColumns::olderBookGetsNewColumns()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString last = RC::NameOf(RC::kCount - 1);
    {
        // A book made before the column had no index on it either. A plain
        // connection: opening the book for the program makes its indexes.
        QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older book"_s);
        plain.setDatabaseName(folder.databasePath());
        QVERIFY(plain.open());
        QSqlQuery q(plain);
        QVERIFY(q.exec(u"select name from sqlite_master where type = 'index' and tbl_name = 'RECEIPT'"
                       " and sql like '%%1%'"_s.arg(last)));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString();
        for (const QString& index : indexes)
            QVERIFY(q.exec(u"drop index "_s + index));
        QVERIFY(q.exec(u"alter table RECEIPT drop column "_s + last));
        q = QSqlQuery();
        plain.close();
    }
    QSqlDatabase::removeDatabase(u"older book"_s);
    CDatabase db;
    QVERIFY(db.Open());
    QCOMPARE(ReceiptStore::AddMissingColumns(db), 1);
    QCOMPARE(ReceiptStore::AddMissingColumns(db), 0);
    const QStringList added = folder
                                  .rows(u"select cid, name, upper(type) from pragma_table_info('RECEIPT')"
                                        " where name = ?"_s,
                                        {last})
                                  .value(0);
    const RC::Kind kind = RC::kColumns[size_t(RC::kCount - 1)].kind;
    const QString type = kind == RC::Kind::Money || kind == RC::Kind::Number ? u"NUMERIC"_s : u"TEXT"_s;
    QCOMPARE(added, (QStringList{QString::number(RC::kCount - 1), last, type}));
}

// Each field of the form reaches its own column and comes back to the same
// field: a distinct value in every one shows a swapped or missing column.
void TestReceiptColumns::everyFieldSurvivesASave()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());

    ReceiptForm saved;
    int n = 0;
    for (const RC::Column& col : RC::kColumns) {
        if (!col.member)
            continue;
        ++n;
        // Numbers that read back as typed: whole for amounts, two decimals where the list shows them.
        saved.*col.member = col.format == RC::Format::Text        ? u"文%1"_s.arg(n)
                            : col.format == RC::Format::Amount    ? u"%1.00"_s.arg(n)
                            : col.format == RC::Format::UnitPrice ? u"%1.0001"_s.arg(n)
                                                                  : QString::number(n);
    }
    saved.number = u"0000077"_s;
    saved.itemRowMode = 0;
    saved.issueDate = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
    saved.periodEnd = QDateTime(QDate(2026, 5, 31), QTime(0, 0));
    saved.periodStart = saved.periodEnd.addDays(-30);
    DeskStore::InsertReceipt(db, saved);

    // The columns whose names do not say what they hold, as older files hold them.
    const QStringList stored = folder
                                   .rows(u"select TVfee, cleanfee, netfee, managefee, accountant, payee,"
                                         " standby1, standby2, standby3, standby4, standby5, Tdate, standby6"
                                         " from RECEIPT"_s)
                                   .value(0);
    QCOMPARE(stored, (QStringList{saved.depositFee, saved.cleanFee, saved.netFee, saved.manageFee, saved.issuer,
                                  saved.payee, saved.thirdLast, saved.thirdThis, saved.thirdAmount, saved.thirdPrice,
                                  u"0"_s, u"2026-05-31 00:00:00"_s, u"30"_s}));

    ReceiptForm read;
    QVERIFY(DeskStore::LoadReceipt(db, u"0000077"_s, read, QDate(2030, 1, 1)));
    for (const RC::Column& col : RC::kColumns)
        if (col.member)
            QCOMPARE(read.*col.member, saved.*col.member);
    QCOMPARE(read.itemRowMode, 0);
    QCOMPARE(read.issueDate, QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
    QCOMPARE(read.periodEnd.date(), QDate(2026, 5, 31));
    QCOMPARE(read.periodStart.date(), QDate(2026, 5, 1));

    // Written back under its number, every column but the number changes.
    ReceiptForm changed = read;
    changed.remark = u"改过"_s;
    changed.rent = u"1.5"_s;
    QCOMPARE(DeskStore::UpdateReceipt(db, changed), 1);
    QVERIFY(DeskStore::LoadReceipt(db, u"0000077"_s, read, QDate(2030, 1, 1)));
    QCOMPARE(read.remark, u"改过"_s);
    QCOMPARE(read.rent, u"1.5"_s);
}

// Amounts go from the typed text to the statement as exact decimal texts; the
// file keeps the numbers it kept before (whole amounts as integers, the rest
// as reals, rounded to the cent half away from zero).
void TestReceiptColumns::amountsStoredAsBefore_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");
    QTest::newRow("whole") << u"800"_s << u"integer"_s << u"800"_s;
    QTest::newRow("whole with cents") << u"800.00"_s << u"integer"_s << u"800"_s;
    QTest::newRow("cents") << u"12.5"_s << u"real"_s << u"12.5"_s;
    QTest::newRow("half a cent up") << u"0.125"_s << u"real"_s << u"0.13"_s;
    QTest::newRow("half a cent down, negative") << u"-2.675"_s << u"real"_s << u"-2.68"_s;
    QTest::newRow("binary-unfriendly") << u"1.005"_s << u"real"_s << u"1.01"_s;
    QTest::newRow("large") << u"98765432109.87"_s << u"real"_s << u"98765432109.87"_s;
    QTest::newRow("empty") << QString() << u"integer"_s << u"0"_s;
    QTest::newRow("not a number") << u"abc"_s << u"integer"_s << u"0"_s;
}

void TestReceiptColumns::amountsStoredAsBefore()
{
    QFETCH(QString, typed);
    QFETCH(QString, type);
    QFETCH(QString, stored);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    CDatabase db;
    QVERIFY(db.Open());
    ReceiptForm f;
    f.number = u"0000001"_s;
    f.rent = typed;
    f.waterLast = typed;
    DeskStore::InsertReceipt(db, f);
    const QStringList row =
        folder.rows(u"select typeof(housefee), housefee, typeof(waterlast), waterlast from RECEIPT"_s).value(0);
    QCOMPARE(row, (QStringList{type, stored, type, stored}));
}

QTEST_MAIN(TestReceiptColumns)
#include "tst_receiptcolumns.moc"
