// The book chosen in Brennix.ini (never its password) and the server's
// password in libpq's password file: read with defaults for bad values,
// written whole or not at all, owner-only.
#include "app/BookChoice.h"
#include "app/IniSettings.h"
#include "app/PgPassFile.h"
#include "tests/support/TestPassFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Empty bytes when the file cannot be opened, so a missing file compares equal to an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate replaces any earlier contents; a failed QVERIFY here only leaves this helper, and the
// failure is recorded for the calling test.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Fields not set here keep ServerBook's defaults; the password is empty unless given.
ServerBook Book(const QString& host, int port, const QString& database, const QString& user,
                const QString& password = QString())
{
    ServerBook b;
    b.host = host;
    b.port = port;
    b.database = database;
    b.user = user;
    b.password = password;
    return b;
}

// Read and write for the owner only, used both to set test files' permissions and to check them.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Mode 0600: the owner reads and writes, nobody else anything.
bool IsOwnerOnly(const QString& path)
{
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Both owner bits must be set and every other bit clear, owner execute included.
    return (p & kOwnerOnly) == kOwnerOnly && !(p & others) && !(p & QFile::ExeOwner);
}

} // namespace

// Each private slot is one test; a slot with a _data partner runs once for each row that partner
// adds.
class TestBookChoice : public QObject {
    Q_OBJECT
private slots:
    void readFromIni_data();
    void readFromIni();
    void storeRoundTripWithoutPassword();
    void unwritableIniChangesNothing_data();
    void unwritableIniChangesNothing();
    void passwordLineReplacedInPlace();
    void rememberPasswordFollowsTheBox_data();
    void rememberPasswordFollowsTheBox();
    void passwordFieldsEscaped_data();
    void passwordFieldsEscaped();
    void passwordLookupReadsWildcards();
    void unwritablePasswordFileChangesNothing();
};

void TestBookChoice::readFromIni_data()
{
    // Port 0 and an empty mode mark rows whose expected result is the local book; for those rows
    // they are not compared.
    QTest::addColumn<QByteArray>("ini"); // the [Book] section's lines
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("sslMode");

    // full is the smallest server section the rows build on; every bad Port or SslMode that
    // follows falls back to 5432 and prefer, and the server is still chosen.
    const QByteArray full = "Kind=server\nHost=db.office\nDatabase=brennix\nUser=clerk\n";
    QTest::newRow("no section") << QByteArray() << false << 0 << QString();
    QTest::newRow("local with server fields")
        << QByteArray("Kind=local\nHost=db.office\nDatabase=brennix\n") << false << 0 << QString();
    QTest::newRow("unknown kind") << QByteArray("Kind=cloud\nHost=db.office\nDatabase=brennix\n") << false << 0
                                  << QString();
    QTest::newRow("server, defaults") << full << true << 5432 << u"prefer"_s;
    QTest::newRow("server, port and mode") << full + "Port=6543\nSslMode=verify-full\n"
                                           << true << 6543 << u"verify-full"_s;
    QTest::newRow("port not a number") << full + "Port=54x\n" << true << 5432 << u"prefer"_s;
    QTest::newRow("port 0") << full + "Port=0\n" << true << 5432 << u"prefer"_s;
    QTest::newRow("port too big") << full + "Port=65536\n" << true << 5432 << u"prefer"_s;
    QTest::newRow("unknown ssl mode") << full + "SslMode=strict\n" << true << 5432 << u"prefer"_s;
    QTest::newRow("password in the file is not taken") << full + "Password=secret\n" << true << 5432 << u"prefer"_s;
    // A server kind without a host or without a database reads as the local book.
    QTest::newRow("server without host") << QByteArray("Kind=server\nDatabase=brennix\n") << false << 0 << QString();
    QTest::newRow("server without database") << QByteArray("Kind=server\nHost=db.office\n") << false << 0 << QString();
}

void TestBookChoice::readFromIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, server);
    QFETCH(int, port);
    QFETCH(QString, sslMode);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    WriteAll(IniSettings::FilePath(), "[Database]\nUser=admin\n\n[Book]\n" + ini);

    const BookLocation book = BookChoice::ReadFromIni(folder.databasePath());
    QCOMPARE(book.IsServer(), server);
    // A local result carries the database path given to ReadFromIni, whatever server fields the
    // file holds.
    if (!server) {
        QCOMPARE(book.file, folder.databasePath());
        return;
    }
    QCOMPARE(book.server->host, u"db.office"_s);
    QCOMPARE(book.server->database, u"brennix"_s);
    QCOMPARE(book.server->user, u"clerk"_s);
    QCOMPARE(book.server->port, port);
    QCOMPARE(book.server->sslMode, sslMode);
    // Even with a Password line in the ini, the password read back stays empty.
    QVERIFY(book.server->password.isEmpty());
}

void TestBookChoice::storeRoundTripWithoutPassword()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    IniSettings::EnsureExists();
    // A non-ASCII database name and a set password check that the ini keeps the text and leaves
    // the password out.
    ServerBook s = Book(u"10.0.0.5"_s, 6543, u"账本"_s, u"clerk"_s, u"pw-xyzzy"_s);
    s.sslMode = u"require"_s;
    // why starts non-empty, so the check below shows that a successful store clears it.
    QString why = u"old"_s;
    QVERIFY(BookChoice::StoreInIni(BookLocation::Server(s), &why));
    QVERIFY(why.isEmpty());

    const QByteArray ini = ReadAll(IniSettings::FilePath());
    QVERIFY(!ini.contains("pw-xyzzy"));
    // Checked in lower case, so no key or text containing password in any case is written.
    QVERIFY(!ini.toLower().contains("password"));
    QVERIFY(ini.contains("Kind=server"));
    QVERIFY(IsOwnerOnly(IniSettings::FilePath()));
    // The other settings of the file stay.
    QCOMPARE(IniSettings::DatabaseUser(), u"admin"_s);

    BookLocation back = BookChoice::ReadFromIni(folder.databasePath());
    QVERIFY(back.IsServer());
    QVERIFY(*back.server == s);
    QVERIFY(back.server->password.isEmpty());

    // Back to the local book: the server's fields are kept for the page.
    QVERIFY(BookChoice::StoreInIni(BookLocation::File(folder.databasePath()), &why));
    back = BookChoice::ReadFromIni(folder.databasePath());
    QVERIFY(!back.IsServer());
    QVERIFY(BookChoice::StoredServer() == s);
}

void TestBookChoice::unwritableIniChangesNothing_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true; // the file itself could be written, its replacement not
}

void TestBookChoice::unwritableIniChangesNothing()
{
    QFETCH(bool, wholeFolder);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const ServerBook before = Book(u"old.host"_s, 5432, u"old"_s, u"clerk"_s);
    QString why;
    QVERIFY(BookChoice::StoreInIni(BookLocation::Server(before), &why));
    const QByteArray bytes = ReadAll(IniSettings::FilePath());

    // Starts true, so the check after the block passes only if StoreInIni really returned false.
    bool stored = true;
    {
        // ImmutableFile sets the immutable attribute for the block's lifetime; where that is
        // refused, the test is skipped instead of failed.
        ImmutableFile frozen(wholeFolder ? folder.path() : IniSettings::FilePath());
        if (!frozen.ok())
            QSKIP("chattr +i is refused here");
        stored = BookChoice::StoreInIni(BookLocation::Server(Book(u"new.host"_s, 5433, u"new"_s, u"x"_s)), &why);
        // What is read while the file still cannot be written is the old choice.
        QVERIFY(*BookChoice::ReadFromIni(folder.databasePath()).server == before);
    }
    QVERIFY(!stored);
    // The reason must name the ini file and carry the expected wording; its text is printed when
    // the check fails.
    QVERIFY2(why.contains(u"Brennix.ini"_s) && why.contains(u"无法写入"_s), qPrintable(why));
    // Byte for byte the same after the freeze ends: a failed store leaves the old file, not a
    // partial one.
    QCOMPARE(ReadAll(IniSettings::FilePath()), bytes);
    QVERIFY(*BookChoice::ReadFromIni(folder.databasePath()).server == before);
}

void TestBookChoice::passwordLineReplacedInPlace()
{
    TestPassFile file;
    QVERIFY(QDir().mkpath(file.folder()));
    // A comment line and unrelated logins around the target line show that a store keeps every
    // other line and their order.
    const QByteArray first = "# kept as written\nother:5432:db:u:one\n";
    const QByteArray last = "*:*:*:backup:three\n";
    // The clerk's line sits in the middle, so replacing it in place can be told apart from
    // removing it and appending a new one.
    WriteAll(file.path(), first + "db.office:5432:brennix:clerk:old\n" + last);
    // A file others may read, as an editor may have left it.
    QFile::setPermissions(file.path(), kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);

    const ServerBook clerk = Book(u"db.office"_s, 5432, u"brennix"_s, u"clerk"_s, u"new"_s);
    QString why;
    QVERIFY2(PgPassFile::StorePassword(clerk, &why), qPrintable(why));
    // Only the password field of the matching line changes, and the file is made owner-only again.
    QCOMPARE(ReadAll(file.path()), first + "db.office:5432:brennix:clerk:new\n" + last);
    QVERIFY(IsOwnerOnly(file.path()));
    QVERIFY(PgPassFile::HasPassword(clerk));

    // Another login is added at the end; the same host on another port is another login.
    QVERIFY(PgPassFile::StorePassword(Book(u"db.office"_s, 6543, u"brennix"_s, u"clerk"_s, u"p2"_s), &why));
    QCOMPARE(ReadAll(file.path()),
             first + "db.office:5432:brennix:clerk:new\n" + last + "db.office:6543:brennix:clerk:p2\n");

    // Removing deletes just that line; the lines after it move up unchanged.
    QVERIFY(PgPassFile::RemovePassword(clerk, &why));
    QCOMPARE(ReadAll(file.path()), first + last + "db.office:6543:brennix:clerk:p2\n");
    QVERIFY(!PgPassFile::HasPassword(clerk));
    // Removing a login that has no line still returns true.
    QVERIFY(PgPassFile::RemovePassword(clerk, &why)); // nothing left to remove
}

void TestBookChoice::rememberPasswordFollowsTheBox_data()
{
    // The line of the login before, the box, the password typed, the line after.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("after");
    // Across the rows: ticked with a password stores it, ticked with none keeps the old line, and
    // unticked removes the line whatever was typed.
    const QByteArray kept = "db:5432:brennix:clerk:old\n";
    QTest::newRow("ticked, typed") << kept << true << u"new"_s << QByteArray("db:5432:brennix:clerk:new\n");
    QTest::newRow("ticked, none typed: kept") << kept << true << QString() << kept;
    QTest::newRow("unticked: forgotten") << kept << false << QString() << QByteArray();
    QTest::newRow("unticked, typed: not stored") << QByteArray() << false << u"new"_s << QByteArray();
}

void TestBookChoice::rememberPasswordFollowsTheBox()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, remember);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    TestPassFile file;
    QVERIFY(QDir().mkpath(file.folder()));
    const QByteArray other = "other:5432:db:u:one\n";
    // other is a different login that must survive every row untouched; before may be empty.
    WriteAll(file.path(), other + before);
    QFile::setPermissions(file.path(), kOwnerOnly);
    QString why;
    QVERIFY2(PgPassFile::RememberPassword(Book(u"db"_s, 5432, u"brennix"_s, u"clerk"_s, typed), remember, &why),
             qPrintable(why));
    QCOMPARE(ReadAll(file.path()), other + after);
    // HasPassword is asked without a password and must agree with whether a line is left.
    QCOMPARE(PgPassFile::HasPassword(Book(u"db"_s, 5432, u"brennix"_s, u"clerk"_s)), !after.isEmpty());
}

void TestBookChoice::passwordFieldsEscaped_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << u"db"_s << u"clerk"_s << u"pw"_s << QByteArray("db:5432:brennix:clerk:pw");
    QTest::newRow("colon in password") << u"db"_s << u"clerk"_s << u"a:b"_s
                                       << QByteArray("db:5432:brennix:clerk:a\\:b");
    QTest::newRow("backslash in password")
        << u"db"_s << u"clerk"_s << u"a\\b\\"_s << QByteArray("db:5432:brennix:clerk:a\\\\b\\\\");
    QTest::newRow("IPv6 host") << u"::1"_s << u"clerk"_s << u"pw"_s << QByteArray("\\:\\:1:5432:brennix:clerk:pw");
    // Non-ASCII text is written as UTF-8 with no escaping.
    QTest::newRow("Chinese user") << u"db"_s << u"收款员"_s << u"密码"_s << u"db:5432:brennix:收款员:密码"_s.toUtf8();
}

void TestBookChoice::passwordFieldsEscaped()
{
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, line);
    TestPassFile file;
    const ServerBook b = Book(host, 5432, u"brennix"_s, user, password);
    QString why;
    QVERIFY2(PgPassFile::StorePassword(b, &why), qPrintable(why));
    QCOMPARE(ReadAll(file.path()), line + "\n");
    // A newly created password file is owner-only.
    QVERIFY(IsOwnerOnly(file.path()));
    // Read back as the same login, so a second store replaces the line.
    QVERIFY(PgPassFile::HasPassword(b));
    // A second store of the same book must find its own escaped line and replace it, leaving
    // exactly one line.
    QVERIFY(PgPassFile::StorePassword(b, &why));
    QCOMPARE(ReadAll(file.path()), line + "\n");
}

void TestBookChoice::passwordLookupReadsWildcards()
{
    TestPassFile file;
    QVERIFY(QDir().mkpath(file.folder()));
    // Three lines: a comment, a line with wildcard host, port and CRLF ending, and a line with an
    // empty password.
    WriteAll(file.path(), "# comment\n*:*:brennix:clerk:pw\r\nhost:5432:*:empty:\n");
    // The wildcard host and port match port 1234 on any host; the database field still has to
    // match, as the next check shows.
    QVERIFY(PgPassFile::HasPassword(Book(u"anywhere"_s, 1234, u"brennix"_s, u"clerk"_s)));
    QVERIFY(!PgPassFile::HasPassword(Book(u"anywhere"_s, 1234, u"other"_s, u"clerk"_s)));
    // A matching line whose password is empty counts as no password.
    QVERIFY(!PgPassFile::HasPassword(Book(u"host"_s, 5432, u"brennix"_s, u"empty"_s)));
    // A line break would end the line early: refused.
    QString why;
    QVERIFY(!PgPassFile::StorePassword(Book(u"h"_s, 5432, u"d"_s, u"u"_s, u"a\nb"_s), &why));
    QVERIFY(!why.isEmpty());
}

void TestBookChoice::unwritablePasswordFileChangesNothing()
{
    TestPassFile file;
    QVERIFY(QDir().mkpath(file.folder()));
    const QByteArray bytes = "db:5432:brennix:clerk:old\n";
    WriteAll(file.path(), bytes);
    QFile::setPermissions(file.path(), kOwnerOnly);
    QString why;
    {
        // The whole folder is frozen, so neither the file nor a replacement beside it can be
        // written.
        ImmutableFile frozen(file.folder());
        if (!frozen.ok())
            QSKIP("chattr +i is refused here");
        QVERIFY(!PgPassFile::StorePassword(Book(u"db"_s, 5432, u"brennix"_s, u"clerk"_s, u"new"_s), &why));
    }
    QVERIFY2(why.contains(u"密码文件"_s), qPrintable(why));
    QCOMPARE(ReadAll(file.path()), bytes);
    // After the failure, pgpass is the only file in the folder, hidden files included, so no
    // temporary file is left behind.
    QCOMPARE(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"pgpass"_s});
}

// QTEST_MAIN provides main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestBookChoice)
#include "tst_bookchoice.moc"
