// The daily snapshot: made once a day beside the database in "备份", a
// consistent copy that opens with every receipt, the newest 30 kept (only
// files of the snapshot's name pattern are ever removed), and a failure said
// once without stopping the start.
#include "app/DailySnapshot.h"
#include "app/DatabaseFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
int Receipts(const QString& path)
{
    CDatabase db;
    if (!db.OpenFile(path))
        return -1;
    CRecordset rs(db);
    rs.Open(u"select count(*) from RECEIPT"_s);
    return rs.GetFieldValue(0).toInt();
}

void AddReceipt(ProgramFolder& folder, const QString& no)
{
    folder.exec(u"insert into RECEIPT ([NO],[Rdate],[district]) values(?, '2024-03-05 10:00:00', '1栋101室')"_s, {no});
}

void Touch(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
}
} // namespace

class TestDailySnapshot : public QObject {
    Q_OBJECT
private slots:
    void madeOnceADay();
    void keepsTheNewest30();
    void failureIsSaidOnceAndStartGoesOn();
    void leftoversOfInterruptedWorkAreRemoved();
};

void TestDailySnapshot::madeOnceADay()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipt(folder, u"0000001"_s);
    const QDate day(2026, 12, 17);
    QCOMPARE(DailySnapshot::FileName(day), u"Brennix-2026-12-17.ksj"_s);

    // The live database is open, as during a day's work.
    CDatabase live;
    QVERIFY(live.OpenFile(folder.databasePath()));
    DailySnapshot::Result r = DailySnapshot::TakeIfDue(folder.databasePath(), day);
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    QCOMPARE(r.path, folder.file(u"备份/Brennix-2026-12-17.ksj"_s));
    QVERIFY(DatabaseFiles::IsProgramDatabase(r.path));
    QCOMPARE(Receipts(r.path), 1);
    QCOMPARE(QFile::permissions(r.path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A second start the same day leaves the morning's snapshot as it was.
    AddReceipt(folder, u"0000002"_s);
    r = DailySnapshot::TakeIfDue(folder.databasePath(), day);
    QCOMPARE(r.state, DailySnapshot::Result::AlreadyMade);
    QCOMPARE(Receipts(r.path), 1);

    // The next day brings a new one.
    r = DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(1));
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    QCOMPARE(Receipts(r.path), 2);
    QCOMPARE(QDir(folder.file(u"备份"_s)).entryList(QDir::Files).size(), 2);
    QCOMPARE(prompt.records.size(), 0);
}

void TestDailySnapshot::keepsTheNewest30()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QDate today(2026, 12, 17);
    const QString dir = folder.file(u"备份"_s);
    QVERIFY(QDir().mkpath(dir));
    // Thirty earlier snapshots, one a day, and files that only look alike.
    for (int back = 1; back <= 30; ++back)
        Touch(QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-back))));
    const QStringList strangers{u"Brennix-2020-01-01.ksj.bak"_s, u"Brennix-old.ksj"_s, u"notes.txt"_s,
                                u"2020-1-1房租收据数据库备份.ksj"_s};
    for (const QString& name : strangers)
        Touch(QDir(dir).filePath(name));

    const DailySnapshot::Result r = DailySnapshot::TakeIfDue(folder.databasePath(), today);
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    QCOMPARE(r.removed, QStringList{QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-30)))});
    QVERIFY(!QFileInfo::exists(r.removed.first()));
    QVERIFY(QFileInfo::exists(QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-29)))));
    for (const QString& name : strangers)
        QVERIFY2(QFileInfo::exists(QDir(dir).filePath(name)), qPrintable(name));
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 30 + strangers.size());
}

void TestDailySnapshot::failureIsSaidOnceAndStartGoesOn()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;

    // No database yet: nothing to copy and nothing to say (start-up says it).
    DailySnapshot::RunAtStartup(folder.file(u"missing.ksj"_s));
    QCOMPARE(prompt.records.size(), 0);
    QVERIFY(!QFileInfo::exists(folder.file(u"备份"_s)));

    // A file where the folder belongs: the snapshot cannot be made.
    Touch(folder.file(u"备份"_s));
    DailySnapshot::RunAtStartup(folder.databasePath());
    QCOMPARE(prompt.records.size(), 1);
    QVERIFY2(prompt.lastText().startsWith(u"今天的数据库自动备份不成功!"_s), qPrintable(prompt.lastText()));
    QCOMPARE(prompt.records[0].icon, Prompt::Warning);
    QCOMPARE(Receipts(folder.databasePath()), 0);
}

void TestDailySnapshot::leftoversOfInterruptedWorkAreRemoved()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    QDir dir(folder.path());
    QVERIFY(dir.mkpath(u"备份"_s));
    QVERIFY(dir.mkpath(u"sub"_s));
    QVERIFY(dir.mkpath(u"dir.ksj.a1B2c3.tmp"_s));
    // Copies that killed backups, snapshots, restores and restarts left.
    const QStringList stale {
        u"Brennix.ksj.a1B2c3.tmp"_s,
        u"Brennix.ksj.a1B2c3.tmp-wal"_s,
        u"Brennix.ksj.a1B2c3.tmp-shm"_s,
        u"Brennix.ksj.Zz9Yy8.tmp-journal"_s,
        u"2024-3-5房租收据数据库备份.ksj.Qw3Er4.tmp"_s,
        u"备份/Brennix-2026-12-16.ksj.Ab12Cd.tmp"_s,
    };
    // Everything else, also names that come close.
    const QStringList others {
        u"Brennix.ksj.恢复前-2026-12-17-101010.bak"_s,
        u"Brennix.ksj.tmp"_s,
        u"Brennix.ksj.abc.tmp"_s,
        u"Brennix.ksj.a1B2c3.tmp.txt"_s,
        u"notes.tmp"_s,
        u"list.csv.a1B2c3"_s,
        u"list.csv.a1B2c3.tmp"_s,
        u"备份/Brennix-2026-12-16.ksj"_s,
        u"备份/mine.tmp"_s,
        u"sub/Brennix.ksj.a1B2c3.tmp"_s,
    };
    for (const QString& name : stale + others)
        Touch(folder.file(name));

    // The start-up's call.
    DailySnapshot::RunAtStartup(folder.databasePath());
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(folder.file(name)), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(QFileInfo::exists(folder.file(name)), qPrintable(name));
    QVERIFY(QFileInfo(folder.file(u"dir.ksj.a1B2c3.tmp"_s)).isDir());
    QVERIFY(DatabaseFiles::IsProgramDatabase(folder.databasePath()));
    // Today's snapshot was made after the clean-up, and stays.
    QVERIFY(QFileInfo::exists(folder.file(u"备份/"_s + DailySnapshot::FileName(QDate::currentDate()))));
    QCOMPARE(DailySnapshot::RemoveLeftovers(folder.databasePath()), QStringList());
}

QTEST_MAIN(TestDailySnapshot)
#include "tst_dailysnapshot.moc"
