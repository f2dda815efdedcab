// What the landlord reads when the database fails, met for real: a database
// that is full, one that another program holds, a file that cannot be written,
// and files that are no database of this program.
#include "app/Database.h"
#include "app/DbErrorText.h"
#include "controls/ShowNotices.h"
#include "desk/DeskStore.h"
#include "tests/support/TestSupport.h"
#include "users/Login.h"
#include "users/Passwords.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

namespace {
// The login's steps with their messages shown, as the login window shows them.
template <class... Args>
Login::Result ShownConfirm(Args&&... args)
{
    Login::Result r = Login::Confirm(std::forward<Args>(args)...);
    ShowNotices(r.notices);
    return r;
}
[[maybe_unused]] Login::UserList ShownLoadUsers()
{
    Login::UserList list = Login::LoadUsers();
    ShowNotices(list.notices);
    return list;
}
} // namespace

using namespace Qt::StringLiterals;

class TestDbErrors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Passwords::Init()); }
    void sentences_data();
    void sentences();
    void fullDatabase();
    void databaseHeldByAnotherProgram();
    void readOnlyFileReadsButRefusesToSave_data();
    void readOnlyFileReadsButRefusesToSave();
    void notThisProgramsDatabase_data();
    void notThisProgramsDatabase();
    void foreignSqliteDatabase();
};

namespace {
ReceiptForm Receipt()
{
    ReceiptForm f;
    f.number = u"0000001"_s;
    f.rent = u"800"_s;
    RecomputeTotal(f);
    return f;
}

QString SaveError(CDatabase& db)
{
    ReceiptForm f = Receipt();
    try {
        DeskStore::SaveNewReceipt(db, f);
    } catch (const DbError& e) {
        return e.text();
    }
    return QString();
}

} // namespace

void TestDbErrors::sentences_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("starts");
    QTest::newRow("full") << SQLITE_FULL << u"database or disk is full"_s << u"磁盘已满"_s;
    QTest::newRow("busy") << SQLITE_BUSY << u"database is locked"_s << u"数据库被其他程序占用"_s;
    QTest::newRow("read-only, extended") << SQLITE_READONLY_DBMOVED << u"attempt to write a readonly database"_s
                                         << u"数据库文件只读"_s;
    QTest::newRow("not a database") << SQLITE_NOTADB << u"file is not a database"_s << u"数据库文件已损坏"_s;
    QTest::newRow("no such table") << SQLITE_ERROR << u"no such table: USER_SET"_s << u"数据库文件已损坏"_s;
    QTest::newRow("other statement error")
        << SQLITE_ERROR << u"near \"x\": syntax error"_s << u"near \"x\": syntax error"_s;
}

void TestDbErrors::sentences()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, starts);
    const QString message = DbErrorMessage(code, text);
    QVERIFY2(message.startsWith(starts), qPrintable(message));
    QVERIFY2(message.contains(text), qPrintable(message)); // the database's own words stay for support
}

void TestDbErrors::fullDatabase()
{
    ProgramFolder folder;
    CDatabase db;
    QVERIFY(db.Open());
    // The database may not grow by a single page: as a full disk is to it.
    CRecordset rs(db);
    rs.Open(u"PRAGMA page_count"_s);
    const QString pages = rs.GetFieldValue(0);
    rs.Close();
    db.ExecuteSQL(u"PRAGMA max_page_count = "_s + pages);
    ReceiptForm f = Receipt();
    f.remark = QString(200000, u'满');
    QString error;
    try {
        DeskStore::SaveNewReceipt(db, f);
    } catch (const DbError& e) {
        error = e.text();
    }
    QVERIFY2(error.startsWith(u"磁盘已满"_s), qPrintable(error));
    QVERIFY(error.contains(u"full"_s));
    QCOMPARE(folder.value(u"select count(*) from RECEIPT"_s), u"0"_s);
}

void TestDbErrors::databaseHeldByAnotherProgram()
{
    ProgramFolder folder;
    CDatabase other, db;
    QVERIFY(other.Open());
    QVERIFY(db.Open());
    other.ExecuteSQL(u"BEGIN EXCLUSIVE"_s); // held for longer than the wait
    const QString error = SaveError(db);
    other.ExecuteSQL(u"ROLLBACK"_s);
    QVERIFY2(error.startsWith(u"数据库被其他程序占用"_s), qPrintable(error));
    QVERIFY(SaveError(db).isEmpty()); // free again: the save goes through
}

void TestDbErrors::readOnlyFileReadsButRefusesToSave_data()
{
    QTest::addColumn<bool>("wholeFolder"); // the program folder read-only, else the file
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestDbErrors::readOnlyFileReadsButRefusesToSave()
{
    QFETCH(bool, wholeFolder);
    ProgramFolder folder;
    RecordingPrompt prompt;
    folder.exec(u"insert into RECEIPT ([NO]) values ('0000001')"_s);
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values ('wang', '1', ?)"_s,
                {Passwords::Hash(u"pw"_s)});
    ImmutableFile frozen(wholeFolder ? folder.path() : folder.databasePath());
    if (!frozen.ok())
        QSKIP("chattr +i is not available on this file system");
    CDatabase db;
    QVERIFY(db.Open());
    QVERIFY(db.IsReadOnly());
    // Read as it is: no log is made beside it.
    QVERIFY(!QFileInfo::exists(folder.databasePath() + u"-wal"_s));
    QCOMPARE(DeskStore::NextReceiptNumber(db), u"0000002"_s); // reading works
    const QString error = SaveError(db);
    QVERIFY2(error.startsWith(u"数据库文件只读"_s), qPrintable(error));
    // Logging in still works; only the remembered choice is not stored.
    QCOMPARE(int(ShownConfirm(u"wang"_s, u"pw"_s, true).outcome), int(Login::Outcome::Success));
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
}

void TestDbErrors::notThisProgramsDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("a text file") << QByteArray("房租 800\n");
    QTest::newRow("damaged header") << QByteArray(4096, '\x5a');
}

void TestDbErrors::notThisProgramsDatabase()
{
    QFETCH(QByteArray, content);
    ProgramFolder folder;
    QFile f(folder.databasePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    CDatabase db;
    QVERIFY(!db.Open()); // refused like a missing file: "不能打开数据库"
    QCOMPARE(QFileInfo(folder.databasePath()).size(), qint64(content.size())); // and left as it was
}

void TestDbErrors::foreignSqliteDatabase()
{
    ProgramFolder folder;
    QVERIFY(QFile::remove(folder.databasePath()));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
        raw.setDatabaseName(folder.databasePath());
        QVERIFY(raw.open());
        QSqlQuery(raw).exec(u"create table notes (t text)"_s);
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"foreign"_s);
    CDatabase db;
    QVERIFY(!db.Open());
}

QTEST_GUILESS_MAIN(TestDbErrors)
#include "tst_dberrors.moc"
