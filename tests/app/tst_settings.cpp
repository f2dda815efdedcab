// The settings' one owner: a change reaches memory only once it is stored, so
// a store that fails leaves both the state and the settings rows as they were;
// a load takes all its values or none.
#include "app/AppState.h"
#include "app/Settings.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/PrinterDlgControls.h"
#include "tests/support/BookFaults.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Store = std::function<void(CDatabase&)>;

// Every settings row as text, to see that nothing of them changed.
QList<QStringList> SettingsRows(ProgramFolder& folder)
{
    // Both settings tables are read in full and joined into one list, so any changed, added or
    // removed row in either makes two results compare unequal; only USER_SET is put in a fixed
    // order.
    return folder.rows(u"select * from USER_SET order by id"_s) + folder.rows(u"select * from table2"_s);
}

// Updates of a table fail from now on, as on a file that cannot be written.
void RefuseUpdates(ProgramFolder& folder, const QString& table)
{
    // The message holds the word "readonly" that the window tests later look for in the prompt
    // each failed store shows.
    RefuseUpdates(folder, table, u"attempt to write a readonly database"_s);
}

} // namespace

// Registered so that QFETCH can carry a store lambda as a column of test data.
Q_DECLARE_METATYPE(Store)

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Global data rows: each test function runs once per row that AddBookRows adds, and
    // ServerRow() later tells which kind of book the current row uses.
    void initTestCase_data() { AddBookRows(); }
    void init();
    void storeIsInMemoryOnlyAfterItSucceeded_data();
    void storeIsInMemoryOnlyAfterItSucceeded();
    void loadTakesAllOrNothing();
    void fontsThatCannotBeWrittenStayAsTheyWere();
    void printerWindowShowsTheFailureAndKeepsThePrinter();
    void mainWindowShowsTheFailureAndKeepsThePeriod();
    void onlyTheSettingsUnitWritesTheState();
};

// Runs before every test function and data row, so values that one test leaves in the global state
// never become another test's "before".
void TestSettings::init()
{
    USE_BOOK_OF_ROW();
    ResetAppState();
}

void TestSettings::storeIsInMemoryOnlyAfterItSucceeded_data()
{
    QTest::addColumn<QString>("refusing"); // the table whose updates fail, or "file": a read-only file
    QTest::addColumn<Store>("store");

    // Every field of the template is set, so a store that succeeds shows in both Current() and the
    // stored rows.
    Settings::Template t;
    t.title = u"新标题"_s;
    t.bottomNote = u"新脚注"_s;
    t.rightNote = u"新右注"_s;
    t.paperKind = 3;
    t.offsetX = 8;
    t.offsetY = -4;
    t.marginX = 20;
    t.marginY = 12;
    t.landscape = true;

    QTest::newRow("address caption") << u"USER_SET"_s
                                     << Store([](CDatabase& db) { Settings::StoreAddrLabel(db, u"铺位"_s); });
    // g_periodOn is read when the lambda runs, not when the row is made, so each call stores the
    // opposite of what memory then holds.
    QTest::newRow("charge period") << u"USER_SET"_s
                                   << Store([](CDatabase& db) { Settings::StorePeriod(db, !g_periodOn); });
    QTest::newRow("printer") << u"table2"_s
                             << Store([](CDatabase& db) { Settings::StorePrinter(db, u"HP LaserJet"_s); });
    // The template's two rows are stored together: the first update is undone
    // when the second fails.
    QTest::newRow("template, offsets refused")
        << u"table2"_s << Store([t](CDatabase& db) { Settings::StoreTemplate(db, t); });
    // Refusing USER_SET instead of table2 makes the template's other row the one that fails.
    QTest::newRow("template, title refused")
        << u"USER_SET"_s << Store([t](CDatabase& db) { Settings::StoreTemplate(db, t); });
    QTest::newRow("custom paper") << u"USER_SET"_s
                                  << Store([](CDatabase& db) { Settings::StorePaperSize(db, u"2000"_s, u"1000"_s); });
    QTest::newRow("line widths") << u"USER_SET"_s
                                 << Store([](CDatabase& db) { Settings::StoreLineWidths(db, u"5"_s, u"4"_s); });
    // The "file" rows refuse writes to the whole book file, not to one table, so the store fails
    // at the file rather than at an update.
    QTest::newRow("printer, read-only file")
        << u"file"_s << Store([](CDatabase& db) { Settings::StorePrinter(db, u"HP LaserJet"_s); });
    QTest::newRow("template, read-only file")
        << u"file"_s << Store([t](CDatabase& db) { Settings::StoreTemplate(db, t); });
}

void TestSettings::storeIsInMemoryOnlyAfterItSucceeded()
{
    QFETCH(QString, refusing);
    QFETCH(Store, store);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    {
        CDatabase db;
        QVERIFY(db.Open());
        // A first connection loads the settings and closes before any refusal, so "before" and
        // "rowsBefore" describe the stored state.
        Settings::Load(db);
    }
    const Settings::Values before = Settings::Current();
    const QList<QStringList> rowsBefore = SettingsRows(folder);

    {
        // Held in an optional so the file is frozen only in the "file" rows; it goes out of scope
        // with this block, before the writes that must succeed later.
        std::optional<ImmutableFile> frozen;
        if (refusing == u"file") {
            if (ServerRow())
                QSKIP("a read-only book file: a server book has no file");
            frozen.emplace(folder.databasePath());
            if (!frozen->ok())
                QSKIP("chattr +i is not available on this file system");
        } else {
            RefuseUpdates(folder, refusing);
        }
        CDatabase db;
        QVERIFY(db.Open());
        // The failing store must end in a DbError; only after that is memory compared against what
        // it held before.
        QVERIFY_THROWS_EXCEPTION(DbError, store(db));
    }
    QCOMPARE(Settings::Current(), before);
    QCOMPARE(SettingsRows(folder), rowsBefore);

    // Once the rows can be written, the same store is taken, and a new start
    // reads what memory holds (the orientation is kept for the session only).
    if (refusing != u"file")
        AllowUpdates(folder, refusing);
    CDatabase db;
    QVERIFY(db.Open());
    store(db);
    Settings::Values stored = Settings::Current();
    QVERIFY(stored != before);
    QVERIFY(SettingsRows(folder) != rowsBefore);
    // Memory is cleared and reloaded from the rows, so the comparison shows that what was kept in
    // memory matches what was stored.
    ResetAppState();
    Settings::Load(db);
    // The orientation is copied from the reloaded values because it is not kept in the rows, so
    // the comparison covers everything else.
    stored.orientation = Settings::Current().orientation;
    QCOMPARE(Settings::Current(), stored);
}

void TestSettings::loadTakesAllOrNothing()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // New values go into row 1 first, so a load that took part of its values before failing would
    // show them in Current().
    folder.exec(u"update USER_SET set set4 = ?, accountantSet = ? where id = 1"_s, {u"新标题"_s, u"铺位"_s});
    // With table2 gone the load must fail after it has already read USER_SET.
    folder.exec(u"drop table table2"_s);
    CDatabase db;
    QVERIFY(db.Open());
    const Settings::Values before = Settings::Current();
    // Row 1 reads before the table that is gone: none of it is taken.
    QVERIFY_THROWS_EXCEPTION(DbError, Settings::Load(db));
    QCOMPARE(Settings::Current(), before);
}

void TestSettings::fontsThatCannotBeWrittenStayAsTheyWere()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    Settings::LoadFonts();
    const FontSet::Fonts before = Settings::PrintFonts();
    const QFont bodyBefore = g_fontBody;
    FontSet::Fonts changed = before;
    // Only the body font is changed, with a new height and face, so both PrintFonts() and
    // g_fontBody show whether the change was taken.
    changed[FontSet::Body].lfHeight = -40;
    changed[FontSet::Body].lfFaceName = u"黑体"_s;

    // A folder in the file's place: it cannot be written.
    QVERIFY(QFile::remove(FontSet::FileName()));
    // A directory with the font file's name stops the file from being written, and StoreFonts
    // reports this by returning false rather than by throwing.
    QVERIFY(QDir().mkdir(FontSet::FileName()));
    QVERIFY(!Settings::StoreFonts(changed));
    QCOMPARE(Settings::PrintFonts(), before);
    QCOMPARE(g_fontBody, bodyBefore);

    QVERIFY(QDir().rmdir(FontSet::FileName()));
    // Once the directory is gone the same change is stored, and both the font table and the
    // derived g_fontBody follow it.
    QVERIFY(Settings::StoreFonts(changed));
    QCOMPARE(Settings::PrintFonts(), changed);
    QCOMPARE(g_fontBody, FontSet::ToQFont(changed[FontSet::Body]));
}

void TestSettings::printerWindowShowsTheFailureAndKeepsThePrinter()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    {
        CDatabase db;
        QVERIFY(db.Open());
        Settings::Load(db);
        // A known printer is stored before the refusal, so the value it must keep afterwards is
        // certain.
        Settings::StorePrinter(db, u"StoredPrinter"_s);
    }
    // The printer lives in table2, row "1", as the query at the end reads it.
    RefuseUpdates(folder, u"table2"_s);
    RecordingPrompt prompt;

    CPrinterDlg dlg;
    // The dialog's controls are found by an object name made from their control ids.
    auto* list = dlg.findChild<QComboBox*>(QString::number(PrinterDlgControls::IdPrinterList));
    QVERIFY(list);
    list->addItem(u"AnotherPrinter"_s);
    list->setCurrentIndex(list->count() - 1);
    dlg.findChild<QPushButton*>(QString::number(PrinterDlgControls::IdSaveButton))->click();

    // The failure shows exactly one prompt, and its text carries the database's readonly message.
    QCOMPARE(prompt.records.size(), 1);
    QVERIFY2(prompt.lastText().contains(u"readonly"_s), qPrintable(prompt.lastText()));
    QCOMPARE(g_printerName, u"StoredPrinter"_s);
    QCOMPARE(folder.value(u"select row2 from table2 where row1 = '1'"_s), u"StoredPrinter"_s);
}

void TestSettings::mainWindowShowsTheFailureAndKeepsThePeriod()
{
    using namespace ReceiptDlgControls;
    Desk d;
    auto* period = d.w<QCheckBox>(IdPeriodCheck);
    QVERIFY(period->isChecked() && g_periodOn);
    // The period is stored in set10 of USER_SET row 3; its text is kept to show that the click
    // leaves it as it was.
    const QString stored = d.folder.value(u"select set10 from USER_SET where id = 3"_s);
    RefuseUpdates(d.folder, u"USER_SET"_s);

    // The click tries to store the opposite period, which the refused USER_SET makes fail.
    period->click();
    QCOMPARE(d.prompt.records.size(), 1);
    QVERIFY2(d.prompt.lastText().contains(u"readonly"_s), qPrintable(d.prompt.lastText()));
    // The flag, the check box and the start-date field all stay as they were before the click.
    QVERIFY(g_periodOn);
    QVERIFY(period->isChecked());
    QVERIFY(d.w<QDateTimeEdit>(IdPeriodStart)->isEnabled());
    QCOMPARE(d.folder.value(u"select set10 from USER_SET where id = 3"_s), stored);
}

// Every g_* item of the application state is written in the settings unit
// alone (and put back to its start value beside its definition); any other
// write names its file and line.
void TestSettings::onlyTheSettingsUnitWritesTheState()
{
    const QDir source(QStringLiteral(BRENNIX_SOURCE_DIR));
    QFile state(source.filePath(u"app/AppState.h"_s));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QStringList names;
    // Catches each g_ name that is followed by a ';' later on the same line, which is how the
    // names are picked from the declarations.
    static const QRegularExpression declared(uR"(\b(g_\w+)\b(?=[^;]*;))"_s);
    // Only "extern" lines without "const" are read, and only the part before a "//" comment, so
    // constants and names inside comments are not counted.
    for (const QString& line : QString::fromUtf8(state.readAll()).split(u'\n'))
        if (line.startsWith(u"extern "_s) && !line.contains(u"const "_s))
            for (auto it = declared.globalMatch(line.section(u"//"_s, 0, 0)); it.hasNext();)
                names << it.next().captured(1);
    // Checks that the parse found the state at all; an empty list would let the scan below pass
    // with nothing to look for.
    QVERIFY(names.contains(u"g_printerName"_s) && names.contains(u"g_offsetY"_s) && names.contains(u"g_fontNote"_s));

    // A write is an assignment ("=" not followed by "="), "+=", "-=", a mutating member call,
    // taking an address or std::swap; for example "g_offsetY = 3;" matches while "g_offsetY == 3"
    // does not.
    const QRegularExpression write(
        uR"(\b(%1)\s*(=[^=]|\+=|-=|\.(clear|swap|append|insert|remove|replace|resize|fill|set\w*)\s*\()|&\s*(%1)\b|std::swap\(\s*(%1)\b)"_s
            .arg(names.join(u'|')));
    // The settings unit and the file that defines the start values are the only places allowed to
    // write the state.
    const QStringList owners{u"app/Settings.cpp"_s, u"app/AppState.cpp"_s};
    QStringList found;
    for (const QString& folder : {u"app"_s, u"common"_s, u"controls"_s, u"desk"_s, u"print"_s, u"receipt"_s,
                                  u"search"_s, u"shell"_s, u"update"_s, u"users"_s}) {
        QDirIterator it(source.filePath(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = source.relativeFilePath(it.next());
            if (owners.contains(path))
                continue;
            QFile f(source.filePath(path));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                // The line is cut at its first "//", so a "//" inside a string literal also hides
                // what follows it on that line.
                const QString code = lines[i].section(u"//"_s, 0, 0);
                if (write.match(code).hasMatch())
                    found << u"%1:%2: %3"_s.arg(path).arg(i + 1).arg(lines[i].trimmed());
            }
        }
    }
    // Each write found is listed as path, line number and code, so a failure names every place at
    // once.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
