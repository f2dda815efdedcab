// Data maintenance: the online backup of the open database, the restore of a
// backup over the live file with its refusals and safety copy, the restart of
// bookkeeping from the empty template, the CSV export of the record list, and
// the save dialog's filter list and file types.
#include "app/AppState.h"
#include "app/DailySnapshot.h"
#include "app/DatabaseFiles.h"
#include "controls/CFileExportDialog.h"
#include "desk/CsvExport.h"
#include "desk/DataMaintenance.h"
#include "desk/DeskStore.h"
#include "desk/RecordListModel.h"
#include "desk/ui/DataMaintenanceActions.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/ui/DeleteUserDlgControls.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Made once in initTestCase and written into USER rows, so typing "pw" in the confirmation dialog
// matches the admin's stored code.
QString g_hashPw; // hash of "pw", made once

// Adds one receipt with a fixed date, room and people; the house fee and the total both take
// total, and the remark may be empty. All values are bound, so quotes in a remark need no
// escaping.
void AddReceipt(ProgramFolder& folder, const QString& no, const QString& remark, const QString& total = u"100.00"_s)
{
    folder.exec(u"insert into RECEIPT ([NO],[Rdate],[district],[housefee],[total_money],[Remark],[accountant],[payee]) "
                "values(?, '2024-03-05 10:00:00', '1栋101室', ?, ?, ?, '张三', '李四')"_s,
                {no, total, total, remark});
}

// The receipt numbers of a database file, in id order; empty when it does not open.
QStringList Numbers(const QString& path)
{
    QStringList out;
    // A new connection on every call, so the list shows what the file holds for any reader, not
    // what the caller's own connection sees.
    CDatabase db;
    if (!db.OpenFile(path))
        return out;
    CRecordset rs(db);
    rs.Open(u"select [NO] from RECEIPT order by id"_s);
    for (; !rs.IsEOF(); rs.MoveNext())
        out << rs.GetFieldValue(0);
    return out;
}

// SHA-256 of the whole file. A file that cannot be opened gives an empty array, so two digests of
// a missing file compare equal.
QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// True only when the permissions are exactly owner read and write: any group or other bit, or an
// execute bit, makes it false. For a file the running user owns, Qt reports the User flags
// together with the Owner flags.
bool OwnerOnly(const QString& path)
{
    return QFile::permissions(path) ==
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// The journal mode a database file is marked with in its header: 1 rollback, 2 write-ahead log.
int HeaderJournalMode(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Fewer than 20 bytes, for a missing or tiny file, gives 0, which matches neither mode.
    const QByteArray head = f.read(20);
    return head.size() == 20 ? int(head[18]) : 0;
}

// Any one of the write-ahead log, its shared-memory index or a rollback journal beside the file
// counts.
bool HasLogFiles(const QString& path)
{
    return QFileInfo::exists(path + u"-wal"_s) || QFileInfo::exists(path + u"-shm"_s) ||
           QFileInfo::exists(path + u"-journal"_s);
}

// Every row of a table of a database file, in key order, each field as text.
QList<QStringList> TableRows(const QString& path, const QString& table)
{
    QList<QStringList> out;
    CDatabase db;
    if (!db.OpenFile(path))
        return out;
    CRecordset rs(db);
    // The table name is put in double quotes without escaping; the callers pass fixed names.
    // Ordering by rowid makes the lists from before and after a restart comparable row by row.
    rs.Open(u"select * from \""_s + table + u"\" order by rowid"_s);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList row;
        for (int c = 0; c < rs.GetFieldCount(); ++c)
            row << rs.GetFieldValue(c);
        out << row;
    }
    return out;
}

// A book a landlord has used for a while: users with passwords and rights,
// own settings, printer and offsets, prices, item lists, tenants, receipts,
// the highest number issued and a failed login.
void FillBook(ProgramFolder& folder)
{
    // The admin's code is the hash of "pw", so ConfirmPassword with "pw" passes; the clerk has a
    // different password and right.
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('admin', '1', ?)"_s, {g_hashPw});
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('clerk', '0', ?)"_s,
                {Passwords::Hash(u"clerk-pw"_s)});
    folder.exec(u"update USER_SET set set4 = '华庭公寓收款收据', set6 = '4', set10 = '盖章有效' where id = 1"_s);
    folder.exec(u"update USER_SET set set6 = '2000', set7 = '1000' where id = 2"_s);
    folder.exec(u"update USER_SET set set3 = '燃气费', set6 = '押金2', set9 = '宽带' where id = 3"_s);
    folder.exec(u"insert into table2 values('1', 'PDF打印机', '8', '-4', '2', '12', '16')"_s);
    folder.exec(u"update price set price = '3.20' where items = '水费'"_s);
    folder.exec(u"update price set price = '0.53' where items = '电费'"_s);
    folder.exec(u"insert into price (items, price) values('热水费', '12.50')"_s);
    // Each of the three item lists gets a name containing an apostrophe, which a copy of the table
    // must keep intact.
    for (const char16_t* t : {u"people_items", u"remark_items", u"addr_items"})
        for (const char16_t* v : {u"张三", u"O'Neil"})
            folder.exec(u"insert into "_s + QString::fromUtf16(t) + u" (items) values(?)"_s, {QString::fromUtf16(v)});
    // One tenant with every field filled, another with only id, name and address, so rows with
    // unset columns are carried over as well.
    folder.exec(u"insert into client (id, name, card, tel, address, row1, zuMoney, dateFrom, dateTo) "
                "values(7, '王五', '110101199001011234', '13800000000', '1栋101室', '1000.00', 800, "
                "'2024-01-01 00:00:00', '2024-12-31 00:00:00')"_s);
    folder.exec(u"insert into client (id, name, address) values(12, '赵六', '2栋202室')"_s);
    AddReceipt(folder, u"0000014"_s, QString());
    AddReceipt(folder, u"0000015"_s, QString());
    // The counter holds the highest receipt number issued; the restart tests expect the new book
    // to start again at number 1.
    folder.exec(u"insert or replace into receipt_counter (id, last_no) values(1, 15)"_s);
    // A failed-login row, which the restart tests expect to be gone from the new book.
    folder.exec(u"insert into login_failures (userName, failures, last_failure) values('admin', 2, '2026-12-17')"_s);
}

// Files of a folder whose names begin with prefix.
QStringList FilesStarting(const QString& dir, const QString& prefix)
{
    // Hidden files are included. An empty result is how the tests show that nothing was left
    // behind beside a file.
    return QDir(dir).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
}

void ConfirmPassword(QWidget* dlg, const QString& password)
{
    // The password field and the OK button are found by object names made from the
    // DeleteUserDlgControls ids.
    dlg->findChild<QLineEdit*>(QString::number(DeleteUserDlgControls::IdPassword))->setText(password);
    dlg->findChild<QPushButton*>(QString::number(DeleteUserDlgControls::IdOkButton))->click();
}

void CancelDialog(QWidget* dlg)
{
    // Cancels the modal confirmation dialog with its Cancel button.
    dlg->findChild<QPushButton*>(QString::number(DeleteUserDlgControls::IdCancelButton))->click();
}

// A small CSV reader: records end with CR LF outside quotes, fields split at
// commas outside quotes, a quoted field may hold commas, line breaks and
// doubled quotes.
QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, and both characters are
            // consumed.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only at the start of a field; anywhere else it is kept
            // as a plain character.
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // After a final CR LF nothing is pending and no empty record is added; text without a final CR
    // LF still yields its last record, so "a,b" gives one record of two fields.
    if (!field.isEmpty() || !fields.isEmpty())
        records << (fields << field); // an unterminated last line
    return records;
}

// What the export must hold for one row of texts: columns 0-23, the receipt
// number with its apostrophe, line breaks elsewhere as blanks.
QStringList Expected(const QStringList& texts)
{
    QStringList out;
    for (int c = 0; c < CsvExport::ExportedColumns; ++c) {
        // Columns past the end of the row's texts count as empty through value().
        QString t = texts.value(c);
        if (c == CsvExport::ReceiptNumberColumn) {
            t.prepend(u'\'');
        } else {
            // CR and LF each become one blank, so CR LF becomes two blanks and a lone LF one.
            t.replace(u'\r', u' ');
            t.replace(u'\n', u' ');
        }
        out << t;
    }
    return out;
}
} // namespace

// Runs the maintenance actions on a throwaway program folder, with prompts, file dialogs and
// program exits recorded by the test helpers instead of shown or carried out.
class TestDataMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void suggestedNames_data();
    void suggestedNames();
    void exportDialog_data();
    void exportDialog();

    void backup_data();
    void backup();
    void backupInStepsCanBeStopped();

    void restoreRefused_data();
    void restoreRefused();
    void restoreReplacesAndKeepsSafetyCopy();
    void logFilesFollowTheDatabase();
    void restoreOverLogOfBrokenOffProgram();
    void restoreRefusedWhileAnotherConnectionIsOpen();

    void restartRefused_data();
    void restartRefused();
    void restartStartsEmptyAndKeepsOldDatabase();
    void restartKeepsPeopleAndSettings_data();
    void restartKeepsPeopleAndSettings();
    void restartKilledAtEachStep_data();
    void restartKilledAtEachStep();

    void csvExport_data();
    void csvExport();
    void csvEmptyListWritesHeaderOnly();
    void csvUnwritableTargetLeavesNoFile();
    void csvOnFullDiskIsAFailure();
    void csvFormulaCellsAreTexts();

private:
    // Lives for the whole run, so the trash the restart cases move old books into lies in a
    // temporary folder removed at the end.
    QTemporaryDir m_dataHome; // XDG_DATA_HOME: the trash of these tests
};

void TestDataMaintenance::initTestCase()
{
    // Hashing is set up before the one hash all cases share.
    QVERIFY(Passwords::Init());
    g_hashPw = Passwords::Hash(u"pw"_s);
    QVERIFY(m_dataHome.isValid());
    // The restart cases expect the trash under XDG_DATA_HOME, so pointing it here keeps the moved
    // books out of the user's own trash.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
}

void TestDataMaintenance::init()
{
    // Every case starts as an administrator.
    g_userRight = u"1"_s;
}

void TestDataMaintenance::suggestedNames_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("csv");
    // Month and day are written without leading zeros.
    QTest::newRow("5 March 2024") << QDate(2024, 3, 5) << u"2024-3-5房租收据数据库备份.ksj"_s
                                  << u"2024-3-5记录表导出备份.csv"_s;
    QTest::newRow("two-digit month and day")
        << QDate(2026, 12, 17) << u"2026-12-17房租收据数据库备份.ksj"_s << u"2026-12-17记录表导出备份.csv"_s;
}

void TestDataMaintenance::suggestedNames()
{
    QFETCH(QDate, day);
    QFETCH(QString, backup);
    QFETCH(QString, csv);
    QCOMPARE(DataMaintenance::BackupFileName(day), backup);
    QCOMPARE(DataMaintenance::ExportFileName(day), csv);
}

void TestDataMaintenance::exportDialog_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<int>("pickType"); // 0: no pick
    QTest::addColumn<QString>("qtFilter");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fileName");

    // Entries are separated by "|"; FilterList turns each into Qt's "caption (pattern)" form,
    // joined by ";;".
    const QString two = u"数据库文件(*.ksj)|表格文件(*.csv)"_s;
    const QString twoQt = u"数据库文件(*.ksj) (*.ksj);;表格文件(*.csv) (*.csv)"_s;
    const QStringList twoExt{u".ksj"_s, u".csv"_s};
    // One entry: type 1, and the given name stays unchanged.
    QTest::newRow("one entry") << u"数据库文件(*.ksj)"_s << u"2024-3-5房租收据数据库备份.ksj"_s << 0
                               << u"数据库文件(*.ksj) (*.ksj)"_s << QStringList{u".ksj"_s} << 1
                               << u"2024-3-5房租收据数据库备份.ksj"_s;
    // Types count from 1: a name ending in the second entry's extension selects type 2.
    QTest::newRow("name picks the second type") << two << u"a.csv"_s << 0 << twoQt << twoExt << 2 << u"a.csv"_s;
    // The extension is compared with case, so ".CSV" matches no entry and the first type stays.
    QTest::newRow("extension compared with case") << two << u"a.CSV"_s << 0 << twoQt << twoExt << 1 << u"a.CSV"_s;
    // An empty name becomes "*" followed by the first extension.
    QTest::newRow("empty name: star and first extension")
        << two << QString() << 0 << twoQt << twoExt << 1 << u"*.ksj"_s;
    // A type change replaces everything from the first dot, so "a.b.ksj" becomes "a.csv", not
    // "a.b.csv".
    QTest::newRow("type change replaces from the first dot")
        << two << u"a.b.ksj"_s << 2 << twoQt << twoExt << 2 << u"a.csv"_s;
    // A name without a dot gets the new extension appended.
    QTest::newRow("type change appends") << two << u"name"_s << 2 << twoQt << twoExt << 2 << u"name.csv"_s;
}

void TestDataMaintenance::exportDialog()
{
    QFETCH(QString, filter);
    QFETCH(QString, defaultName);
    QFETCH(int, pickType);
    CFileExportDialog dlg(u"导出"_s, filter, defaultName);
    // OnTypeChange is called only when a pick is given, as the user would choose a type after the
    // dialog has opened.
    if (pickType)
        dlg.OnTypeChange(pickType);
    QTEST(dlg.FilterList(), "qtFilter");
    QTEST(dlg.extensions(), "extensions");
    QTEST(dlg.fileType(), "type");
    QTEST(dlg.fileName(), "fileName");
}

void TestDataMaintenance::backup_data()
{
    QTest::addColumn<QString>("target"); // relative to the program folder; "<live>": the database itself
    QTest::addColumn<bool>("existing");  // a file of that name is there before
    QTest::addColumn<bool>("ok");
    // "b" is created below, so only the "nowhere" target lacks its folder.
    QTest::newRow("new file, another connection writing") << u"b/备份.ksj"_s << false << true;
    QTest::newRow("replaces an existing file") << u"b/备份.ksj"_s << true << true;
    QTest::newRow("folder missing") << u"nowhere/备份.ksj"_s << false << false;
    // Backing up onto the live database must fail and leave it unchanged.
    QTest::newRow("the live file itself") << u"<live>"_s << false << false;
}

void TestDataMaintenance::backup()
{
    QFETCH(QString, target);
    QFETCH(bool, existing);
    QFETCH(bool, ok);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, u"三月房租"_s);
    AddReceipt(folder, u"0000002"_s, u"含押金"_s);
    QDir(folder.path()).mkdir(u"b"_s);
    const QString path = target == u"<live>"_s ? folder.databasePath() : folder.file(target);
    // For the replace case a file of unrelated bytes is there first, so the backup must replace it
    // completely.
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old backup");
    }

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    // Another connection holds a write transaction that is not committed: the
    // backup takes the committed state.
    CDatabase other;
    QVERIFY(other.OpenFile(folder.databasePath()));
    // "begin immediate" takes the write lock; the uncommitted third receipt must not appear in the
    // backup.
    other.ExecuteSQL(u"begin immediate"_s);
    other.ExecuteSQL(u"insert into RECEIPT ([NO]) values('0000003')"_s);
    // Taken while the write transaction is open; in the failing cases the target must still have
    // these bytes afterwards.
    const QByteArray before = Digest(path); // the live file as its open connections keep it

    dialogs.nextSave = path;
    DataMaintenanceActions::BackupDatabase(nullptr, mainDb);
    // Rolled back only after the backup, so the lock is held throughout it.
    other.ExecuteSQL(u"rollback"_s);

    QCOMPARE(dialogs.lastCaption, u"导出备份数据库"_s);
    QCOMPARE(dialogs.lastFilter, u"数据库文件(.ksj) (*.ksj)"_s);
    // The save dialog starts at a path ending in the name suggested for today.
    QCOMPARE(QFileInfo(dialogs.lastDir).fileName(), DataMaintenance::BackupFileName());
    // The working directory is expected back at g_workDir after the save dialog.
    QCOMPARE(QDir::currentPath(), QDir(g_workDir).absolutePath());
    // Exactly one message, success or failure, and it has an empty caption.
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].caption, QString());
    QVERIFY(mainDb.IsOpen());
    if (ok) {
        QCOMPARE(prompt.lastText(), u"数据库备份成功!"_s);
        // The backup holds only the two committed receipts, without the third from the open
        // transaction.
        QCOMPARE(Numbers(path), (QStringList{u"0000001"_s, u"0000002"_s}));
        QVERIFY(OwnerOnly(path));
    } else {
        QVERIFY2(prompt.lastText().startsWith(u"数据库备份不成功!\n"_s), qPrintable(prompt.lastText()));
        // On failure the target keeps its earlier bytes; for the live file this means the database
        // is unchanged.
        QCOMPARE(Digest(path), before);
        QCOMPARE(Numbers(folder.databasePath()), (QStringList{u"0000001"_s, u"0000002"_s}));
    }
    // No temporary file is left behind.
    QCOMPARE(FilesStarting(QFileInfo(path).absolutePath(), QFileInfo(path).fileName() + u'.'), QStringList());
}

void TestDataMaintenance::backupInStepsCanBeStopped()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // 200 receipts with 400-character remarks make the file many pages long, so copying one page
    // per step gives many progress calls.
    for (int i = 0; i < 200; ++i)
        AddReceipt(folder, QString::number(i).rightJustified(7, u'0'), QString(400, u'备'));
    CDatabase db;
    QVERIFY(db.OpenFile(folder.databasePath()));
    const QString target = folder.file(u"copy.ksj"_s);

    // One page per step: progress comes between the steps, rising to the whole.
    QList<int> done;
    int total = 0;
    // The last argument is the number of pages per step; the callback gets pages done and the
    // total, and returning false stops the backup.
    DatabaseFiles::Result r = DatabaseFiles::Backup(
        db, target,
        [&](int d, int t) {
            done << d;
            total = t;
            return true;
        },
        1);
    QVERIFY(r.ok);
    // More than ten calls, never decreasing, ending at the total.
    QVERIFY(done.size() > 10);
    QVERIFY(std::is_sorted(done.begin(), done.end()));
    QCOMPARE(done.last(), total);
    QCOMPARE(Numbers(target).size(), 200);

    // Stopped half-way: the earlier backup of that name stays as it was.
    const QByteArray before = Digest(target);
    // The callback returns true only below half the total, so the copy stops part-way; with a
    // total of 100 the call with 50 done returns false.
    r = DatabaseFiles::Backup(
        db, target, [](int d, int t) { return d < t / 2; }, 1);
    QVERIFY(!r.ok);
    // cancelled tells a stop by the callback apart from a failure.
    QVERIFY(r.cancelled);
    // The unfinished copy must not replace the earlier backup, and no temporary file beside it may
    // remain.
    QCOMPARE(Digest(target), before);
    QCOMPARE(FilesStarting(folder.path(), u"copy.ksj."_s), QStringList());
}

void TestDataMaintenance::restoreRefused_data()
{
    QTest::addColumn<QString>("chosen");  // "<text>", "<foreign>", "<LIVE>", "<backup>", "" (cancel)
    QTest::addColumn<QString>("right");   // g_userRight
    QTest::addColumn<int>("answer");      // to the question
    QTest::addColumn<QString>("message"); // the first message begins with it
    QTest::addColumn<int>("messages");

    // Cancelling the open dialog ends the action without any message.
    QTest::newRow("dialog cancelled") << QString() << u"1"_s << int(Prompt::AnswerYes) << QString() << 0;
    // Plain text cannot be opened as a database and is refused.
    QTest::newRow("not a database") << u"<text>"_s << u"1"_s << int(Prompt::AnswerYes)
                                    << u"所选文件不是本程序的数据库，不能用于恢复。\n"_s << 1;
    // An SQLite file whose tables are not those of this program is refused too.
    QTest::newRow("SQLite file without the tables")
        << u"<foreign>"_s << u"1"_s << int(Prompt::AnswerYes) << u"所选文件不是本程序的数据库，不能用于恢复。\n"_s << 1;
    // The live database named in other letter case is refused as the live file itself.
    QTest::newRow("live file in other capitals")
        << u"<LIVE>"_s << u"1"_s << int(Prompt::AnswerYes) << u"试图用原数据库进行恢复,操作失败!"_s << 1;
    // The only message is the Yes/No question; answering No ends the action.
    QTest::newRow("answered No") << u"<backup>"_s << u"1"_s << int(Prompt::AnswerNo)
                                 << u"进行数据恢复操作后，现有数据将会被全部覆盖，是否继续数据恢复操作？"_s << 1;
    // A normal user is refused with a single message, before any question is asked.
    QTest::newRow("normal user") << u"<backup>"_s << u"0"_s << int(Prompt::AnswerYes) << u"只有管理员才能进行此操作！"_s
                                 << 1;
}

void TestDataMaintenance::restoreRefused()
{
    QFETCH(QString, chosen);
    QFETCH(QString, right);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(int, messages);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, QString());

    QString path;
    if (chosen == u"<text>"_s) {
        path = folder.file(u"notes.ksj"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Begins with the words of the SQLite header but is plain text.
        f.write("SQLite format 3 is what this file pretends to be, and nothing more.\n");
    } else if (chosen == u"<foreign>"_s) {
        path = folder.file(u"other.ksj"_s);
        {
            // A real SQLite file with a two-column RECEIPT table, made through its own named Qt
            // connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"create table RECEIPT (id integer, NO text)"_s));
            db.close();
        }
        // Removed only after the QSqlDatabase handle has gone out of scope, as Qt requires for
        // removeDatabase.
        QSqlDatabase::removeDatabase(u"foreign"_s);
    } else if (chosen == u"<LIVE>"_s) {
        path = folder.path() + u"/BRENNIX.KSJ"_s;
    } else if (chosen == u"<backup>"_s) {
        path = folder.file(u"good.ksj"_s);
        QVERIFY(QFile::copy(folder.databasePath(), path));
    }
    dialogs.nextOpen = path;
    // Set after the folder is filled, overriding the administrator right that init gives.
    g_userRight = right;
    // The next question the action asks gets this answer.
    prompt.AnswerNext(answer);

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    const QByteArray before = Digest(folder.databasePath());
    DataMaintenanceActions::RestoreDatabase(nullptr, mainDb);

    QCOMPARE(prompt.records.size(), messages);
    if (messages) {
        QVERIFY2(prompt.records[0].text.startsWith(message), qPrintable(prompt.records[0].text));
        QCOMPARE(prompt.records[0].caption, u"注意"_s);
    }
    // Every refusal leaves the live file byte for byte as it was, keeps the main connection open
    // and does not exit.
    QCOMPARE(Digest(folder.databasePath()), before);
    QVERIFY(mainDb.IsOpen());
    QCOMPARE(exit.codes, QList<int>());
    // No safety copy and no temporary file appear beside the live database.
    QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj."_s), QStringList());
    QCOMPARE(QDir::currentPath(), QDir(g_workDir).absolutePath());
}

void TestDataMaintenance::restoreReplacesAndKeepsSafetyCopy()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, QString());
    AddReceipt(folder, u"0000002"_s, QString());
    // The backup to restore, made by the daily snapshot's folder.
    QVERIFY(QDir(folder.path()).mkdir(u"备份"_s));
    const QString backup = folder.file(u"备份/Brennix-2024-03-05.ksj"_s);
    QVERIFY(QFile::copy(folder.databasePath(), backup));
    // The third receipt is added after the copy, so the restore must drop it and the safety copy
    // must keep it.
    AddReceipt(folder, u"0000003"_s, QString());

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    dialogs.nextOpen = backup;
    DataMaintenanceActions::RestoreDatabase(nullptr, mainDb);

    QCOMPARE(dialogs.lastCaption, u"导入恢复数据库"_s);
    QCOMPARE(dialogs.lastDir, folder.file(u"备份"_s));
    QCOMPARE(dialogs.lastFilter, u"数据库文件(.ksj) (*.ksj)"_s);
    // Two messages: the Yes/No question, then the success notice.
    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(prompt.records[0].buttons, Prompt::YesNo);
    QVERIFY(prompt.records[1].text.startsWith(u"数据库恢复成功!\n请重新运行程序!"_s));
    QCOMPARE(prompt.records[1].icon, Prompt::Information);
    // A successful restore closes the main connection and ends the program with code 0.
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!mainDb.IsOpen());

    QCOMPARE(Numbers(folder.databasePath()), (QStringList{u"0000001"_s, u"0000002"_s}));
    QVERIFY(OwnerOnly(folder.databasePath()));
    // One safety copy, named with the live file's name plus a fixed marker and ending in ".bak";
    // the success message names it.
    const QStringList kept = FilesStarting(folder.path(), u"Brennix.ksj.恢复前-"_s);
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept[0].endsWith(u".bak"_s));
    QVERIFY(prompt.records[1].text.contains(kept[0]));
    // The safety copy is the book as it was just before the restore, third receipt included.
    QCOMPARE(Numbers(folder.file(kept[0])), (QStringList{u"0000001"_s, u"0000002"_s, u"0000003"_s}));
    // Nothing else was left beside the database.
    QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj"_s).size(), 2);
}

void TestDataMaintenance::logFilesFollowTheDatabase()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString live = folder.databasePath();
    {
        CDatabase mainDb, other;
        QVERIFY(mainDb.OpenFile(live));
        // With a second connection open, the log is not written back into the file, so the next
        // receipt stays in the -wal file during the checks.
        QVERIFY(other.OpenFile(live)); // a second connection: nothing is written back into the file
        CRecordset rs(mainDb);
        rs.Open(u"PRAGMA journal_mode"_s);
        QCOMPARE(rs.GetFieldValue(0), u"wal"_s);
        rs.Close();
        // With automatic checkpoints off, committed pages stay in the log and are not copied into
        // the main file.
        mainDb.ExecuteSQL(u"PRAGMA wal_autocheckpoint = 0"_s);
        // Written through the folder's own connection; with the checkpoints off it stays in the
        // log.
        AddReceipt(folder, u"0000001"_s, u"在日志里"_s);
        // The log and its index are the owner's only, like the database.
        QVERIFY(OwnerOnly(live));
        QVERIFY(OwnerOnly(live + u"-wal"_s));
        QVERIFY(OwnerOnly(live + u"-shm"_s));
        QVERIFY(QFileInfo(live + u"-wal"_s).size() > 0);

        // The backup and the daily snapshot take what was committed into the
        // log, and each is one whole file in rollback mode.
        const QString copy = folder.file(u"copy.ksj"_s);
        // The backup and the daily snapshot must read what was committed into the log and each
        // produce one standalone file.
        QVERIFY(DataMaintenance::Backup(mainDb, copy).ok);
        const DailySnapshot::Result snap = DailySnapshot::TakeIfDue(live, QDate(2026, 12, 17));
        QCOMPARE(int(snap.state), int(DailySnapshot::Result::Made));
        for (const QString& path : {copy, snap.path}) {
            // Header byte 18 of 1 means rollback mode, so a copy opened alone needs no log beside
            // it.
            QCOMPARE(HeaderJournalMode(path), 1);
            QVERIFY(!HasLogFiles(path));
            QVERIFY(DatabaseFiles::IsProgramDatabase(path));
            // Checking whether a file is a program database must not create log files beside it.
            QVERIFY(!HasLogFiles(path)); // the check reads it without leaving any
            QCOMPARE(Numbers(path), QStringList{u"0000001"_s});
            QVERIFY(OwnerOnly(path));
        }
    }
    // The last connection closed leaves the whole database in the file alone.
    QVERIFY(!HasLogFiles(live));
    // The test expects the close of the last connection to leave no log files and the header in
    // rollback mode.
    QCOMPARE(HeaderJournalMode(live), 1);
    QFile raw(live);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The receipt's text is found in the raw bytes of the main file, so its data left the log.
    QVERIFY(raw.readAll().contains(u"在日志里"_s.toUtf8()));
}

void TestDataMaintenance::restoreOverLogOfBrokenOffProgram()
{
    // A program ended without closing (killed): its last receipt is only in
    // the log beside the file. The restore writes the log into the file first:
    // the safety copy holds that receipt, and no log of the old book is left
    // beside the restored one.
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, QString());
    const QString backup = folder.file(u"good.ksj"_s);
    QVERIFY(QFile::copy(folder.databasePath(), backup));

    QTemporaryDir killed;
    {
        // The files on disk as a killed program leaves them: copied while its
        // connection is open with the last commit in the log.
        CDatabase running;
        QVERIFY(running.OpenFile(folder.databasePath()));
        // Autocheckpoint is off so the second receipt stays only in the log.
        running.ExecuteSQL(u"PRAGMA wal_autocheckpoint = 0"_s);
        running.ExecuteSQL(u"insert into RECEIPT ([NO]) values ('0000002')"_s);
        // Main file, log and index are copied while the connection is still open, giving the files
        // a killed program leaves behind.
        for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s})
            QVERIFY(QFile::copy(folder.databasePath() + suffix, killed.filePath(u"Brennix.ksj"_s) + suffix));
    }
    // The copies are put back after the connection has closed, since closing it may already have
    // moved the log into the file.
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        QFile::remove(folder.databasePath() + suffix);
        QVERIFY(QFile::copy(killed.filePath(u"Brennix.ksj"_s) + suffix, folder.databasePath() + suffix));
    }
    // The log must not be empty here; otherwise this case would not test a leftover log.
    QVERIFY(QFileInfo(folder.databasePath() + u"-wal"_s).size() > 0);

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    dialogs.nextOpen = backup;
    DataMaintenanceActions::RestoreDatabase(nullptr, mainDb);
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY2(prompt.lastText().startsWith(u"数据库恢复成功!"_s), qPrintable(prompt.lastText()));
    QVERIFY(!HasLogFiles(folder.databasePath()));
    QCOMPARE(HeaderJournalMode(folder.databasePath()), 1);
    const QStringList kept = FilesStarting(folder.path(), u"Brennix.ksj.恢复前-"_s);
    QCOMPARE(kept.size(), 1);
    QVERIFY(!HasLogFiles(folder.file(kept[0])));
    // The safety copy holds the second receipt, which was only in the log, so the log was written
    // into the file before it was copied.
    QCOMPARE(Numbers(folder.file(kept[0])), (QStringList{u"0000001"_s, u"0000002"_s}));
    // The live file is now the backup, with only the first receipt.
    QCOMPARE(Numbers(folder.databasePath()), QStringList{u"0000001"_s});
}

void TestDataMaintenance::restoreRefusedWhileAnotherConnectionIsOpen()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, QString());
    const QString backup = folder.file(u"good.ksj"_s);
    QVERIFY(QFile::copy(folder.databasePath(), backup));
    AddReceipt(folder, u"0000002"_s, QString());

    CDatabase mainDb, other;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    // Any second open connection makes the restore refuse: no exit, the main connection stays open
    // and the data is unchanged.
    QVERIFY(other.OpenFile(folder.databasePath())); // say, a window that did not close its own
    dialogs.nextOpen = backup;
    DataMaintenanceActions::RestoreDatabase(nullptr, mainDb);
    // The refusal message says the database is in use.
    QCOMPARE(exit.codes, QList<int>());
    QVERIFY2(prompt.lastText().contains(u"正在使用中"_s), qPrintable(prompt.lastText()));
    QVERIFY(mainDb.IsOpen());
    QCOMPARE(Numbers(folder.databasePath()), (QStringList{u"0000001"_s, u"0000002"_s}));
    QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj."_s), QStringList());
}

void TestDataMaintenance::restartRefused_data()
{
    QTest::addColumn<QString>("templateKind"); // "good", "missing", "broken"
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("answer");           // to the question
    QTest::addColumn<QString>("password");     // typed, then OK; empty: cancelled
    QTest::addColumn<QStringList>("messages"); // each message begins with its entry

    // The start of the confirmation question, the first message whenever the template checks pass.
    const QString question = u"重新记账会清空帐本中所有记录"_s;
    // "missing": no template file is created below, so the first message is the one about the
    // missing template.
    QTest::newRow("template missing") << u"missing"_s << u"1"_s << int(Prompt::AnswerYes) << u"pw"_s
                                      << QStringList{u"找不到空白数据库"_s};
    // "broken": 4096 bytes of 'x', which is not a database.
    QTest::newRow("template not a database")
        << u"broken"_s << u"1"_s << int(Prompt::AnswerYes) << u"pw"_s << QStringList{u"空白数据库"_s};
    QTest::newRow("answered No") << u"good"_s << u"1"_s << int(Prompt::AnswerNo) << u"pw"_s << QStringList{question};
    // A wrong password adds an error message, and the handler then cancels the dialog, which is
    // still open.
    QTest::newRow("wrong password, then cancelled")
        << u"good"_s << u"1"_s << int(Prompt::AnswerYes) << u"bad"_s << QStringList{question, u"密码错误!"_s};
    QTest::newRow("password cancelled") << u"good"_s << u"1"_s << int(Prompt::AnswerYes) << QString()
                                        << QStringList{question};
    QTest::newRow("normal user") << u"good"_s << u"0"_s << int(Prompt::AnswerYes) << u"pw"_s
                                 << QStringList{u"只有管理员才能进行此操作！"_s};
}

void TestDataMaintenance::restartRefused()
{
    QFETCH(QString, templateKind);
    QFETCH(QString, right);
    QFETCH(int, answer);
    QFETCH(QString, password);
    QFETCH(QStringList, messages);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    // The admin row gets the case's right, so a normal user is still named admin.
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('admin', ?, ?)"_s, {right, g_hashPw});
    AddReceipt(folder, u"0000001"_s, QString());
    const QString templ = folder.file(u"NewBrennix.nksj"_s);
    if (templateKind == u"good"_s) {
        // Only "good" copies the template from the build folder beside the live database.
        QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, templ));
    } else if (templateKind == u"broken"_s) {
        QFile f(templ);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    g_userName = u"admin"_s;
    g_userRight = right;
    prompt.AnswerNext(answer);

    QObject watch;
    bool dialogShown = false;
    // The handler runs on the modal password dialog: it types the password and presses OK, then
    // cancels the dialog if it is still visible, so the action never waits for input.
    WhenModal(
        [&](QWidget* w) {
            dialogShown = true;
            if (!password.isEmpty())
                ConfirmPassword(w, password);
            if (w->isVisible())
                CancelDialog(w);
        },
        &watch);
    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    const QByteArray before = Digest(folder.databasePath());
    DataMaintenanceActions::RestartBookkeeping(nullptr, mainDb);
    // No modal dialog may remain open after the action.
    QVERIFY(!QApplication::activeModalWidget());

    const QStringList texts = prompt.texts();
    QCOMPARE(texts.size(), messages.size());
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(texts[i].startsWith(messages[i]), qPrintable(texts[i]));
    // The password dialog appears only after Yes, with a usable template, and for an
    // administrator.
    QCOMPARE(dialogShown, answer == Prompt::AnswerYes && templateKind == u"good"_s && right != u"0"_s);
    if (password == u"bad"_s && dialogShown) {
        // The wrong password is counted against the user; the receipts stay.
        QCOMPARE(folder.value(u"select failures from login_failures where userName = 'admin'"_s), u"1"_s);
        QCOMPARE(Numbers(folder.databasePath()), QStringList{u"0000001"_s});
    } else {
        QCOMPARE(Digest(folder.databasePath()), before);
    }
    QVERIFY(mainDb.IsOpen());
    QCOMPARE(exit.codes, QList<int>());
    QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj."_s), QStringList());
}

void TestDataMaintenance::restartStartsEmptyAndKeepsOldDatabase()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    RecordingFileDialogs dialogs;
    folder.exec(u"insert into [USER] ([userName],[power],[code]) values('admin', '1', ?)"_s, {g_hashPw});
    AddReceipt(folder, u"0000001"_s, QString());
    AddReceipt(folder, u"0000002"_s, QString());
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, folder.file(u"NewBrennix.nksj"_s)));
    g_userName = u"admin"_s;

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(folder.databasePath()));
    // An export into another folder first: the restart still finds the template.
    QTemporaryDir elsewhere;
    RecordListModel model;
    dialogs.nextSave = elsewhere.filePath(u"list.csv"_s);
    DataMaintenanceActions::ExportCsv(nullptr, model);
    // Cleared so that only the restart's messages are counted.
    prompt.clear();

    QObject watch;
    WhenModal([](QWidget* w) { ConfirmPassword(w, u"pw"_s); }, &watch);
    DataMaintenanceActions::RestartBookkeeping(nullptr, mainDb);

    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(prompt.records[0].caption, u"重新记账"_s);
    QCOMPARE(prompt.records[0].buttons, Prompt::YesNoDefaultNo); // Enter out of habit keeps the book
    QVERIFY(prompt.records[1].text.startsWith(u"开始新的记账，请重启软件！"_s));
    QCOMPARE(exit.codes, QList<int>{0});
    QVERIFY(!mainDb.IsOpen());

    // The next start finds an empty database of this program.
    QVERIFY(DatabaseFiles::IsProgramDatabase(folder.databasePath()));
    QCOMPARE(Numbers(folder.databasePath()), QStringList());
    QVERIFY(OwnerOnly(folder.databasePath()));
    // The old one is in the trash, whole, and the message says where.
    const QString marker = u"原数据库已移到：\n"_s;
    const QString text = prompt.records[1].text;
    QVERIFY(text.contains(marker));
    // The old book's path is the rest of the message after the marker, with native separators
    // turned into slashes.
    const QString kept = QDir::fromNativeSeparators(text.mid(text.indexOf(marker) + marker.size()));
    // It lies in the trash under this test's data folder, with both receipts.
    QVERIFY2(kept.startsWith(m_dataHome.path() + u"/Trash/"_s), qPrintable(kept));
    QCOMPARE(Numbers(kept), (QStringList{u"0000001"_s, u"0000002"_s}));
    QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj."_s), QStringList());
}

void TestDataMaintenance::restartKeepsPeopleAndSettings_data()
{
    QTest::addColumn<bool>("trash"); // a trash folder can be made
    QTest::newRow("old book into the trash") << true;
    QTest::newRow("no trash folder: kept beside") << false;
}

void TestDataMaintenance::restartKeepsPeopleAndSettings()
{
    QFETCH(bool, trash);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingExit exit;
    FillBook(folder);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, folder.file(u"NewBrennix.nksj"_s)));
    g_userName = u"admin"_s;
    const QString live = folder.databasePath();
    QMap<QString, QList<QStringList>> before;
    // Each carried table is read before the restart so it can be compared row for row afterwards.
    for (const QString& t : DataMaintenance::CarriedTables())
        before[t] = TableRows(live, t);
    QCOMPARE(before[u"USER"_s].size(), 2);

    // No trash: the data folder lies under a file, so no folder can be made there.
    QTemporaryDir noTrash;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!trash) {
        // A plain file is made and the data folder is set below it; no folder can be created under
        // a file, so no trash can be made.
        QFile blocker(noTrash.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_DATA_HOME", QFile::encodeName(noTrash.filePath(u"file/data"_s)));
    }
    // Puts the old value back when the function ends, also when a failed check returns early.
    const auto restoreDataHome = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });

    CDatabase mainDb;
    QVERIFY(mainDb.OpenFile(live));
    QObject watch;
    WhenModal([](QWidget* w) { ConfirmPassword(w, u"pw"_s); }, &watch);
    DataMaintenanceActions::RestartBookkeeping(nullptr, mainDb);
    QCOMPARE(exit.codes, QList<int>{0});
    // The question says what goes and what stays.
    const QString question = prompt.records.value(0).text;
    // The question must name what goes, from the receipts and the first number, and what stays,
    // from users, passwords, settings, item lists, prices and tenants.
    for (const QString& word : {u"全部收据"_s, u"0000001"_s, u"用户"_s, u"密码"_s, u"设置"_s, u"项目列表"_s, u"单价"_s,
                                u"租户登记"_s, u"保留"_s})
        QVERIFY2(question.contains(word), qPrintable(word));
    QVERIFY2(prompt.lastText().startsWith(u"开始新的记账，请重启软件！"_s), qPrintable(prompt.lastText()));

    // Everything but the receipts came along, exactly.
    for (const QString& t : DataMaintenance::CarriedTables())
        QCOMPARE(TableRows(live, t), before[t]);
    QCOMPARE(Numbers(live), QStringList());
    // Failed logins are not carried into the new book.
    QCOMPARE(TableRows(live, u"login_failures"_s), QList<QStringList>());
    // The counter's second field must read 0; a missing row or field also counts as 0 through
    // value().
    QVERIFY(TableRows(live, u"receipt_counter"_s).value(0).value(1, u"0"_s) == u"0"_s);
    CDatabase fresh;
    QVERIFY(fresh.OpenFile(live));
    // A separate connection on the new file expects the next receipt number to start at 1.
    QCOMPARE(DeskStore::NextReceiptNumber(fresh), u"0000001"_s);
    fresh.Close();
    QVERIFY(OwnerOnly(live));
    // The new book is left with no log files beside it.
    QVERIFY(!HasLogFiles(live));

    // The old book, whole, in the trash or beside; no "files" or "info" in the program folder.
    const QString text = prompt.lastText();
    const QString marker = u"原数据库已移到：\n"_s;
    QVERIFY(text.contains(marker));
    const QString kept = QDir::fromNativeSeparators(text.mid(text.indexOf(marker) + marker.size()));
    if (trash) {
        // With a trash, the old book is in its files folder and nothing is left beside the live
        // file.
        QVERIFY2(kept.startsWith(QString::fromLocal8Bit(dataHome) + u"/Trash/files/"_s), qPrintable(kept));
        QCOMPARE(FilesStarting(folder.path(), u"Brennix.ksj."_s), QStringList());
    } else {
        // Without a trash, the old book stays beside the live file under a marked name ending in
        // ".bak".
        QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(live).absolutePath());
        QVERIFY2(QFileInfo(kept).fileName().startsWith(u"Brennix.ksj.重新记账前-"_s), qPrintable(kept));
        QVERIFY(kept.endsWith(u".bak"_s));
    }
    // Either way the old book keeps both receipts.
    QCOMPARE(Numbers(kept), (QStringList{u"0000014"_s, u"0000015"_s}));
    // No files or info folder is made in the program folder instead of the trash.
    QVERIFY(!QFileInfo::exists(folder.file(u"files"_s)));
    QVERIFY(!QFileInfo::exists(folder.file(u"info"_s)));
}

void TestDataMaintenance::restartKilledAtEachStep_data()
{
    using S = DataMaintenance::RestartStep;
    // One row per step, in order; the callback is called after each step completes.
    QTest::addColumn<int>("step");
    QTest::newRow("closed and settled") << int(S::Settled);
    QTest::newRow("template copied") << int(S::TemplateCopied);
    QTest::newRow("tables copied, not committed") << int(S::TablesCopied);
    QTest::newRow("committed") << int(S::Committed);
    QTest::newRow("checked") << int(S::Checked);
    QTest::newRow("old book kept") << int(S::OldBookKept);
    QTest::newRow("swapped") << int(S::Swapped);
}

void TestDataMaintenance::restartKilledAtEachStep()
{
    // A child process runs the restart and is killed (SIGKILL) right after
    // the step: no destructor, no closing of its connections runs.
    QFETCH(int, step);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    FillBook(folder);
    const QString templ = folder.file(u"NewBrennix.nksj"_s);
    QVERIFY(QFile::copy(BuildDir() + u"/NewBrennix.nksj"_s, templ));
    const QString live = folder.databasePath();
    const QList<QStringList> users = TableRows(live, u"USER"_s);

    // The child runs the restart and is killed, so the parent can inspect the files exactly as
    // they were left.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        CDatabase mainDb;
        if (!mainDb.OpenFile(live))
            _exit(3);
        // The callback sends SIGKILL to the child at the chosen step, so no destructor runs and no
        // connection is closed.
        DataMaintenance::RestartBookkeeping(mainDb, templ, [step](DataMaintenance::RestartStep s) {
            if (int(s) == step)
                ::kill(::getpid(), SIGKILL);
        });
        // Exit code 3 means the database did not open and 4 that the step never came; the status
        // check below catches both.
        _exit(4); // the step never came
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child must have died by SIGKILL; any normal exit fails here with the status printed.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(status)));

    // A whole book under the live name: the old one until the swap, then the new.
    QString why;
    QVERIFY2(DatabaseFiles::IsProgramDatabase(live, &why), qPrintable(why));
    const bool swapped = step == int(DataMaintenance::RestartStep::Swapped);
    // Up to the swap the live file is the old book with both receipts; at the swap it is the new,
    // empty one. The users are the same in both.
    QCOMPARE(Numbers(live), swapped ? QStringList() : (QStringList{u"0000014"_s, u"0000015"_s}));
    QCOMPARE(TableRows(live, u"USER"_s), users);
    // What the killed run left is removed at the next start; the kept old book is not.
    DailySnapshot::RemoveLeftovers(live);
    const QStringList left = FilesStarting(folder.path(), u"Brennix.ksj."_s);
    for (const QString& name : left)
        QVERIFY2(name.startsWith(u"Brennix.ksj.重新记账前-"_s) && name.endsWith(u".bak"_s), qPrintable(name));
    CDatabase reopened;
    QVERIFY(reopened.OpenFile(live));
    // The live file opens again and can be written.
    QVERIFY(!reopened.IsReadOnly());
}

void TestDataMaintenance::csvExport_data()
{
    QTest::addColumn<bool>("recordList"); // the record list itself, else a plain item model
    QTest::newRow("record list, sorted by total descending") << true;
    QTest::newRow("plain item model") << false;
}

void TestDataMaintenance::csvExport()
{
    QFETCH(bool, recordList);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    AddReceipt(folder, u"0000001"_s, u"含押金，下月退还"_s, u"300.00"_s);
    AddReceipt(folder, u"0000002"_s, u"租金, 水费 \"已付\""_s, u"900.00"_s);
    AddReceipt(folder, u"0000003"_s, u"第一行\r\n第二行\n第三行"_s, u"500.00"_s);
    AddReceipt(folder, u"0000004"_s, u"plain"_s, u"100.00"_s);

    RecordListModel list;
    CDatabase db;
    QVERIFY(db.OpenFile(folder.databasePath()));
    list.Load(db, u"select * from RECEIPT order by id asc"_s);
    // A header containing a comma must be quoted in the file.
    list.SetHeaderText(RecordListModel::ColAddress, u"房间, 楼栋"_s);
    list.HeaderClicked(RecordListModel::ColTotal);
    // Two clicks on the total header sort descending: 900, 500, 300, 100, that is receipts
    // 0000002, 0000003, 0000001, 0000004.
    list.HeaderClicked(RecordListModel::ColTotal); // descending: rows 2, 3, 1, 4

    // A plain item model with the same headers and texts in the shown order, so the export is
    // checked on any item model, not only the record list.
    QStandardItemModel plain(list.rowCount(), RecordListModel::ColumnCount);
    for (int c = 0; c < RecordListModel::ColumnCount; ++c) {
        plain.setHorizontalHeaderItem(c, new QStandardItem(list.HeaderText(c)));
        for (int r = 0; r < list.rowCount(); ++r)
            plain.setItem(r, c, new QStandardItem(list.text(r, c)));
    }
    const QAbstractItemModel& model = recordList ? static_cast<const QAbstractItemModel&>(list) : plain;

    const QString path = folder.file(u"导出.csv"_s);
    dialogs.nextSave = path;
    DataMaintenanceActions::ExportCsv(nullptr, model);
    QCOMPARE(dialogs.lastCaption, u"导出备份表格"_s);
    QCOMPARE(dialogs.lastFilter, u"表格文件(.csv) (*.csv)"_s);
    QCOMPARE(QFileInfo(dialogs.lastDir).fileName(), DataMaintenance::ExportFileName());
    QCOMPARE(prompt.texts(), QStringList{path + u"已经成功保存！"_s});
    QCOMPARE(prompt.records[0].caption, u"导出成功"_s);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A UTF-8 byte order mark comes first.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith(",\r\n"));
    // One CR LF per record, header included, and no other LF: the line breaks in remarks must have
    // been replaced.
    QCOMPARE(bytes.count("\r\n"), list.rowCount() + 1); // no break survives inside a field
    QCOMPARE(bytes.count('\n'), list.rowCount() + 1);

    // The three bytes of the byte order mark are skipped before parsing.
    QList<QStringList> records = ParseCsv(QString::fromUtf8(bytes.mid(3)));
    QCOMPARE(records.size(), list.rowCount() + 1);
    for (QStringList& r : records) {
        // Each record has the exported columns plus one empty field from the comma at the line's
        // end.
        QCOMPARE(r.size(), CsvExport::ExportedColumns + 1);
        QCOMPARE(r.takeLast(), QString()); // the comma at each line's end
    }
    QStringList headers;
    for (int c = 0; c < CsvExport::ExportedColumns; ++c)
        headers << list.HeaderText(c);
    QCOMPARE(records[0], headers);
    for (int r = 0; r < list.rowCount(); ++r)
        QCOMPARE(records[r + 1], Expected(list.rowTexts(r)));
    // The first data row is the highest total, and its receipt number carries the apostrophe.
    QCOMPARE(records[1][1], u"'0000002"_s);
    QCOMPARE(records[1][23], u"租金, 水费 \"已付\""_s);
    // The remark's CR LF becomes two blanks and its lone LF one.
    QCOMPARE(records[2][23], u"第一行  第二行 第三行"_s);
}

void TestDataMaintenance::csvEmptyListWritesHeaderOnly()
{
    QTemporaryDir dir;
    RecordListModel list;
    const QString path = dir.filePath(u"empty.csv"_s);
    // An empty model still writes the header line.
    QVERIFY(CsvExport::Write(list, path).ok);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll().mid(3));
    QVERIFY(text.endsWith(u",\r\n"_s));
    QCOMPARE(text.count(u"\r\n"_s), 1);
    // One comma per exported column: the separators plus the one at the line's end.
    QCOMPARE(text.count(u','), CsvExport::ExportedColumns);
    QVERIFY(text.startsWith(u"序号,单号,"_s));
}

void TestDataMaintenance::csvUnwritableTargetLeavesNoFile()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    RecordListModel list;
    // A folder that is not there, and a name taken by a folder.
    QVERIFY(QDir(folder.path()).mkdir(u"taken.csv"_s));
    for (const QString& name : {u"nowhere/list.csv"_s, u"taken.csv"_s}) {
        prompt.clear();
        dialogs.nextSave = folder.file(name);
        DataMaintenanceActions::ExportCsv(nullptr, list);
        QCOMPARE(prompt.records.size(), 1);
        QVERIFY2(prompt.lastText().startsWith(u"无法写入文件"_s), qPrintable(prompt.lastText()));
        QCOMPARE(prompt.records[0].caption, u"导出失败"_s);
    }
    // The failed exports create no folder and write nothing into the folder that holds the name.
    QVERIFY(!QFileInfo::exists(folder.file(u"nowhere"_s)));
    QVERIFY(QFileInfo(folder.file(u"taken.csv"_s)).isDir());
    QCOMPARE(QDir(folder.file(u"taken.csv"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestDataMaintenance::csvOnFullDiskIsAFailure()
{
    SmallFileSystem fs(512);
    // Skipped where the small file system cannot be mounted.
    if (!fs.ok())
        QSKIP("a small file system cannot be mounted here (mount needs root)");
    RecordingPrompt prompt;
    RecordingFileDialogs dialogs;
    QStandardItemModel big(4000, CsvExport::ExportedColumns);
    for (int r = 0; r < big.rowCount(); ++r)
        for (int c = 0; c < big.columnCount(); ++c)
            big.setItem(r, c, new QStandardItem(c == 2 ? u"锦绣花园605室"_s : QString::number(r * 100 + c)));
    const QString path = fs.path() + u"/list.csv"_s;
    {
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // An older export already at the target shows that a failed write leaves it as it was.
        older.write("older export\r\n");
    }
    // Only 32 KiB stay free, far less than 4000 rows of the exported columns need.
    QVERIFY(fs.LeaveFree(32 * 1024)); // far less than the list needs

    dialogs.nextSave = path;
    DataMaintenanceActions::ExportCsv(nullptr, big);
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].caption, u"导出失败"_s);
    QVERIFY2(prompt.lastText().startsWith(u"无法写入文件"_s), qPrintable(prompt.lastText()));
    QVERIFY(!prompt.lastText().contains(u"成功"_s));
    // No short file: the older one is as it was, and nothing else is left.
    QFile older(path);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older export\r\n"));
    // Only the filler made by LeaveFree and the older file are there; no temporary is left.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"list.csv"_s}));

    // A list that fits is written on the same file system.
    QStandardItemModel small(3, CsvExport::ExportedColumns);
    prompt.clear();
    // nextSave is not reset, and the test expects the small list at the same path.
    DataMaintenanceActions::ExportCsv(nullptr, small);
    QCOMPARE(prompt.texts(), QStringList{path + u"已经成功保存！"_s});
}

void TestDataMaintenance::csvFormulaCellsAreTexts()
{
    // Cells typed to run in a spreadsheet come back from the file as the
    // texts, behind the apostrophe; numbers in number columns stay numbers.
    using C = RecordListModel;
    // One cell per row: the column, the text put in and the field expected when the file is read
    // back.
    struct Cell {
        int column;
        QString typed;
        QString written; // the field read back
    };
    // Texts starting with =, +, -, @, tab or CR get an apostrophe in front, and the CR then turns
    // into a blank; an = inside a text is left alone. In number columns numbers stay as they are,
    // but a formula still gets the apostrophe, and the receipt number always has one.
    const QList<Cell> cells{
        {C::ColRemark, u"=SUM(1,2)"_s, u"'=SUM(1,2)"_s},
        {C::ColAddress, u"=HYPERLINK(\"http://x\",\"点这里\")"_s, u"'=HYPERLINK(\"http://x\",\"点这里\")"_s},
        {C::ColIssuer, u"+cmd|' /C calc'!A0"_s, u"'+cmd|' /C calc'!A0"_s},
        {C::ColPayee, u"-2+3"_s, u"'-2+3"_s},
        {C::ColRemark, u"@SUM(A1)"_s, u"'@SUM(A1)"_s},
        {C::ColAddress, u"\t=1+1"_s, u"'\t=1+1"_s},
        {C::ColRemark, u"\r=1+1"_s, u"' =1+1"_s},
        {C::ColPayee, u"-5元优惠"_s, u"'-5元优惠"_s},
        {C::ColRemark, u"含=号的备注"_s, u"含=号的备注"_s},
        {C::ColTotal, u"-12.50"_s, u"-12.50"_s},
        {C::ColRent, u"+800"_s, u"+800"_s},
        {C::ColWaterLast, u"=1+1"_s, u"'=1+1"_s},
        {C::ColThirdThis, u"-3.5"_s, u"-3.5"_s},
        {C::ColNo, u"0000007"_s, u"'0000007"_s},
    };
    QStandardItemModel model(cells.size(), C::ColumnCount);
    for (int c = 0; c < C::ColumnCount; ++c)
        model.setHorizontalHeaderItem(c,
                                      new QStandardItem(c == C::ColRemark ? u"=备注"_s : u"列"_s + QString::number(c)));
    for (int r = 0; r < cells.size(); ++r)
        model.setItem(r, cells[r].column, new QStandardItem(cells[r].typed));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"formulas.csv"_s);
    QVERIFY(CsvExport::Write(model, path).ok);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QStringList> records = ParseCsv(QString::fromUtf8(f.readAll().mid(3)));
    QCOMPARE(records.size(), cells.size() + 1);
    QCOMPARE(records[0].value(C::ColRemark), u"'=备注"_s); // a caption too
    for (int r = 0; r < cells.size(); ++r) {
        // Every record keeps the full width, however few cells a row sets.
        QCOMPARE(records[r + 1].size(), CsvExport::ExportedColumns + 1);
        QCOMPARE(records[r + 1].value(cells[r].column), cells[r].written);
    }
}

QTEST_MAIN(TestDataMaintenance)
#include "tst_datamaintenance.moc"
