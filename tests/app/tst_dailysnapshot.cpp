// The daily snapshot: made once a day beside the database in "备份", a
// consistent copy that opens with every receipt, none on a day the book is
// unchanged, the newest 30 kept within ten times the database's size (only
// files of the snapshot's name pattern are ever removed), a failure said once
// without stopping the start, and a stop that leaves nothing half made.
#include "app/DailySnapshot.h"
#include "app/DatabaseFiles.h"
#include "controls/ShowNotices.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What start-up does with a failed snapshot's message.
void ShowFailure(const Notice& failed)
{
    ShowNotice(failed);
}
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

void Touch(const QString& path, qint64 size = 1)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(size, 'x'));
}

QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TestDailySnapshot : public QObject {
    Q_OBJECT
private slots:
    void madeOnceADay();
    void skippedWhileTheBookIsUnchanged();
    void keptWithinCountAndSize_data();
    void keptWithinCountAndSize();
    void stopLeavesNothingHalfMade();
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
    QCOMPARE(QFile::permissions(r.path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    // A second start the same day leaves the morning's snapshot as it was.
    AddReceipt(folder, u"0000002"_s);
    r = DailySnapshot::TakeIfDue(folder.databasePath(), day);
    QCOMPARE(r.state, DailySnapshot::Result::AlreadyMade);
    QCOMPARE(Receipts(r.path), 1);

    // The next day brings a new one.
    r = DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(1));
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    QCOMPARE(Receipts(r.path), 2);
    QCOMPARE(QDir(folder.file(u"备份"_s)).entryList({u"Brennix-*.ksj"_s}, QDir::Files).size(), 2);
    QCOMPARE(prompt.records.size(), 0);
}

void TestDailySnapshot::skippedWhileTheBookIsUnchanged()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddReceipt(folder, u"0000001"_s);
    const QDate day(2026, 12, 17);
    const QString dir = folder.file(u"备份"_s);
    QCOMPARE(DailySnapshot::TakeIfDue(folder.databasePath(), day).state, DailySnapshot::Result::Made);

    // Starts without a save, the book opened and closed in between (its file
    // switches its log mode and is written): no new snapshot.
    {
        CDatabase live;
        QVERIFY(live.OpenFile(folder.databasePath()));
    }
    DailySnapshot::Result r = DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(1));
    QCOMPARE(r.state, DailySnapshot::Result::Unchanged);
    QCOMPARE(r.path, QDir(dir).filePath(DailySnapshot::FileName(day)));
    QCOMPARE(DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(2)).state, DailySnapshot::Result::Unchanged);
    QCOMPARE(FilesIn(dir), (QStringList{DailySnapshot::FileName(day), DailySnapshot::DigestFileName()}));

    // A change that keeps the number of rows, saved while the book is open
    // (still in its log): the next start takes a snapshot holding it.
    CDatabase live;
    QVERIFY(live.OpenFile(folder.databasePath()));
    live.ExecuteSQL(u"update RECEIPT set [district] = '2栋202室' where [NO] = '0000001'"_s);
    r = DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(3));
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    CDatabase copy;
    QVERIFY(copy.OpenFile(r.path));
    CRecordset rs(copy);
    rs.Open(u"select [district] from RECEIPT"_s);
    QCOMPARE(rs.GetFieldValue(0), u"2栋202室"_s);
    rs.Close();
    copy.Close();
    QCOMPARE(DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(4)).state, DailySnapshot::Result::Unchanged);

    // A change of a setting counts as well.
    live.ExecuteSQL(u"update USER_SET set [set2] = 'x' where [id] = 1"_s);
    QCOMPARE(DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(5)).state, DailySnapshot::Result::Made);

    // The newest snapshot removed by hand: the book no longer counts as kept.
    QVERIFY(QFile::remove(QDir(dir).filePath(DailySnapshot::FileName(day.addDays(5)))));
    QCOMPARE(DailySnapshot::TakeIfDue(folder.databasePath(), day.addDays(6)).state, DailySnapshot::Result::Made);
}

void TestDailySnapshot::keptWithinCountAndSize_data()
{
    QTest::addColumn<int>("older");        // earlier snapshots, one a day
    QTest::addColumn<double>("sizeTimes"); // each this many times the database's size (0: one byte)
    QTest::addColumn<int>("removed");      // the oldest this many go

    QTest::newRow("thirty kept") << 30 << 0.0 << 1;
    QTest::newRow("fewer, within the size") << 3 << 2.9 << 0;
    QTest::newRow("ten times the database at most") << 6 << 2.9 << 3;
    QTest::newRow("the new one always stays") << 2 << 12.0 << 2;
}

void TestDailySnapshot::keptWithinCountAndSize()
{
    QFETCH(int, older);
    QFETCH(double, sizeTimes);
    QFETCH(int, removed);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QDate today(2026, 12, 17);
    const QString dir = folder.file(u"备份"_s);
    QVERIFY(QDir().mkpath(dir));
    const qint64 size = sizeTimes > 0 ? qint64(sizeTimes * double(QFileInfo(folder.databasePath()).size())) : 1;
    for (int back = 1; back <= older; ++back)
        Touch(QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-back))), size);
    // Files that only look alike, whatever their size.
    const QStringList strangers{u"Brennix-2020-01-01.ksj.bak"_s, u"Brennix-old.ksj"_s, u"notes.txt"_s,
                                u"2020-1-1房租收据数据库备份.ksj"_s};
    for (const QString& name : strangers)
        Touch(QDir(dir).filePath(name), 100 * QFileInfo(folder.databasePath()).size());

    const DailySnapshot::Result r = DailySnapshot::TakeIfDue(folder.databasePath(), today);
    QCOMPARE(r.state, DailySnapshot::Result::Made);
    QStringList expected;
    for (int back = older; back > older - removed; --back)
        expected << QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-back)));
    QCOMPARE(r.removed, expected);
    for (const QString& path : expected)
        QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(r.path));
    for (int back = 1; back <= older - removed; ++back)
        QVERIFY(QFileInfo::exists(QDir(dir).filePath(DailySnapshot::FileName(today.addDays(-back)))));
    for (const QString& name : strangers)
        QVERIFY2(QFileInfo::exists(QDir(dir).filePath(name)), qPrintable(name));
}

void TestDailySnapshot::stopLeavesNothingHalfMade()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    {
        CDatabase db;
        QVERIFY(db.OpenFile(folder.databasePath()));
        db.ExecuteSQL(u"begin"_s);
        for (int i = 1; i <= 3000; ++i)
            db.ExecuteSQL(
                u"insert into RECEIPT ([NO],[Rdate],[district],[remark]) values(?, '2024-03-05 10:00:00', '1栋101室', ?)"_s,
                {QString::number(i).rightJustified(7, u'0'), QString(60, u'备')});
        db.ExecuteSQL(u"commit"_s);
    }
    const QString dir = folder.file(u"备份"_s);
    const QDate day(2026, 12, 17);
    // A page at a time with a rest between: long enough to be caught at work.
    DailySnapshot::Options slow;
    slow.pagesPerStep = 1;
    slow.pauseMs = 20;

    // The book is open as during a day's work; a save while the copy runs
    // does not wait for it.
    CDatabase live;
    QVERIFY(live.OpenFile(folder.databasePath()));
    DailySnapshot::Runner runner(folder.databasePath(), day, slow);
    bool reported = false;
    runner.Start([&reported](const DailySnapshot::Result&) { reported = true; });
    QTRY_VERIFY(!FilesIn(dir).filter(QRegularExpression(u"\\.tmp$"_s)).isEmpty());
    live.ExecuteSQL(
        u"insert into RECEIPT ([NO],[Rdate],[district]) values('0009999', '2024-03-06 10:00:00', '1栋102室')"_s);
    QVERIFY(runner.IsRunning());

    // Quitting: the worker stops, its copy goes, nothing carries the final name.
    runner.Stop();
    QVERIFY(!runner.IsRunning());
    QCOMPARE(runner.result().state, DailySnapshot::Result::Stopped);
    QCOMPARE(FilesIn(dir), QStringList());
    QCoreApplication::processEvents();
    QVERIFY(!reported);
    live.Close();
    QVERIFY(DatabaseFiles::IsProgramDatabase(folder.databasePath()));
    // The check of the finished copy reads the whole file; it breaks off too.
    QVERIFY(!DatabaseFiles::IsProgramDatabase(folder.databasePath(), nullptr, [] { return true; }));
    QCOMPARE(Receipts(folder.databasePath()), 3001);

    // The next start makes it.
    DailySnapshot::Runner again(folder.databasePath(), day);
    DailySnapshot::Result done;
    again.Start([&done](const DailySnapshot::Result& r) { done = r; });
    QTRY_COMPARE_WITH_TIMEOUT(done.state, DailySnapshot::Result::Made, 20000);
    QCOMPARE(Receipts(done.path), 3001);
}

void TestDailySnapshot::failureIsSaidOnceAndStartGoesOn()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;

    // No database yet: nothing to copy and nothing to say (start-up says it).
    auto runner = DailySnapshot::RunAtStartup(folder.file(u"missing.ksj"_s), ShowFailure);
    QTRY_VERIFY(!runner->IsRunning());
    QCoreApplication::processEvents();
    QCOMPARE(runner->result().state, DailySnapshot::Result::NoDatabase);
    QCOMPARE(prompt.records.size(), 0);
    QVERIFY(!QFileInfo::exists(folder.file(u"备份"_s)));

    // A file where the folder belongs: the snapshot cannot be made.
    Touch(folder.file(u"备份"_s));
    runner = DailySnapshot::RunAtStartup(folder.databasePath(), ShowFailure);
    QTRY_COMPARE(prompt.records.size(), 1);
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
    const QStringList stale{
        u"Brennix.ksj.a1B2c3.tmp"_s,
        u"Brennix.ksj.a1B2c3.tmp-wal"_s,
        u"Brennix.ksj.a1B2c3.tmp-shm"_s,
        u"Brennix.ksj.Zz9Yy8.tmp-journal"_s,
        u"2024-3-5房租收据数据库备份.ksj.Qw3Er4.tmp"_s,
        u"备份/Brennix-2026-12-16.ksj.Ab12Cd.tmp"_s,
    };
    // Everything else, also names that come close.
    const QStringList others{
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

    // The start-up's call: the clean-up is done when it returns.
    auto runner = DailySnapshot::RunAtStartup(folder.databasePath());
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(folder.file(name)), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(QFileInfo::exists(folder.file(name)), qPrintable(name));
    QVERIFY(QFileInfo(folder.file(u"dir.ksj.a1B2c3.tmp"_s)).isDir());
    // Today's snapshot was made after the clean-up, and stays.
    QTRY_VERIFY(!runner->IsRunning());
    QCOMPARE(runner->result().state, DailySnapshot::Result::Made);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
    QVERIFY(DatabaseFiles::IsProgramDatabase(folder.databasePath()));
    QVERIFY(QFileInfo::exists(folder.file(u"备份/"_s + DailySnapshot::FileName(QDate::currentDate()))));
    QCOMPARE(DailySnapshot::RemoveLeftovers(folder.databasePath()), QStringList());
}

QTEST_MAIN(TestDailySnapshot)
#include "tst_dailysnapshot.moc"
