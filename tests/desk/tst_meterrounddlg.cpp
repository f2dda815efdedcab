// The meter round window through its real widgets: readings typed room after
// room with Enter, a column pasted, receipts generated and handed on to print.
#include "app/Database.h"
#include "desk/ui/CMeterRoundDlg.h"
#include "desk/ui/MeterRoundDlgControls.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "month/ui/CMonthBoardDlg.h"
#include "month/ui/MonthBoardDlgControls.h"
#include "search/TenantStore.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace MeterRoundDlgControls;

namespace {

// Controls are looked up by object name, the decimal form of their id from the controls headers.
template <class W>
W* Find(QWidget* root, int id)
{
    return root->findChild<W*>(QString::number(id));
}

// Unlike the other helper of the same name, this one uses the caller's connection, gives rent 800
// and no lease dates, and adds a January 2020 receipt whose water reading is waterLast and
// electricity 100, so the round starts from those last readings.
void AddRoom(ProgramFolder& pf, CDatabase& db, const QString& address, const QString& waterLast)
{
    pf.exec(u"insert into addr_items (items) values (?)"_s, {address});
    Tenant t;
    t.name = u"租户"_s + address;
    t.address = address;
    t.rent = 800;
    TenantStore::Add(db, t);
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, eleclast, electhis, housefee,"
            " total_money, Tdate, standby6) values (?, '2020-01-05 10:00:00', ?, 0, ?, 0, 100, 800, 800,"
            " '2020-01-31', 30)"_s,
            {u"R"_s + address, address, waterLast});
}

} // namespace

class TestMeterRoundDlg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void typeEnterPasteAndGenerate();
    void fromTheBoardOfTheMainWindow();
    void screenshot();
};

void TestMeterRoundDlg::typeEnterPasteAndGenerate()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    RecordingPrompt prompt;
    CDatabase db;
    QVERIFY(db.Open());
    AddRoom(pf, db, u"A-1"_s, u"10"_s);
    AddRoom(pf, db, u"A-2"_s, u"20"_s);
    AddRoom(pf, db, u"A-3"_s, u"30"_s);
    ReceiptForm base;
    base.waterPrice = u"2"_s;
    base.elecPrice = u"1"_s;
    base.itemRowMode = 0;
    base.round = false;
    // The current month: the 2020 receipts do not cover it, so all three rooms are unpaid.
    const Month::YearMonth month = Month::YearMonth::Of(QDate::currentDate());

    QStringList printed;
    // The print callback only records the numbers it is handed; after Print is clicked they are
    // checked against the dialog's own list.
    CMeterRoundDlg dlg(db, base, month, {[&printed](const QStringList& numbers, QWidget*) { printed = numbers; }, {}});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    CRoundTable* table = dlg.table();
    MeterRoundModel* model = dlg.model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->ColumnOf(MeterRoundModel::This, 2), -1); // two item rows: no third meter
    const int water = model->ColumnOf(MeterRoundModel::This, 0);
    const int elec = model->ColumnOf(MeterRoundModel::This, 1);
    // The cursor starts on the first room's water reading, where typing on the walk begins.
    QCOMPARE(table->currentIndex(), model->index(0, water));
    // Print stays disabled until receipts have been generated.
    QVERIFY(!Find<QPushButton>(&dlg, IdPrint)->isEnabled());
    QVERIFY(Find<QPushButton>(&dlg, IdSavePdf)->isHidden());

    // Typed as written on the walk: a reading, Enter, the next room's.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_1); // the first digit opens the editor, the rest go into it
    QTest::keyClicks(QApplication::focusWidget(), u"5"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter commits the reading and moves down to the next room's water cell, where the next
    // digits go straight into an editor.
    QTRY_COMPARE(table->currentIndex(), model->index(1, water)); // the editor closes from the event loop
    // A-2's 19 is below its last reading of 20, which gives the warning both in the row and in the
    // Warnings column.
    QTest::keyClicks(QApplication::focusWidget(), u"19"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(table->currentIndex(), model->index(2, water));
    QTest::keyClicks(QApplication::focusWidget(), u"33"_s); // still open when generating
    // A-1: 15 − 10 = 5 tons at 2 = 10.00.
    QCOMPARE(model->Rows()[0].form.waterAmount, u"10.00"_s);
    QCOMPARE(model->Rows()[1].warnings, QStringList{u"水表本月读数小于上月读数"_s});
    QVERIFY(model->data(model->index(1, model->ColumnOf(MeterRoundModel::Warnings))).toString().contains(u"小于"_s));

    // A column of electricity readings pasted from a spreadsheet.
    table->CommitEditing();
    table->setCurrentIndex(model->index(0, elec));
    // Pasted from the current cell down: rows 0, 1 and 2 get 110, 120 and 130, each worked against
    // the last reading of 100.
    QApplication::clipboard()->setText(u"110\r\n120\r\n130\r\n"_s);
    QTest::keySequence(table, QKeySequence::Paste);
    QCOMPARE(model->Rows()[0].form.elecThis, u"110"_s);
    QCOMPARE(model->Rows()[2].form.elecThis, u"130"_s);
    QCOMPARE(model->Rows()[2].form.elecAmount, u"30.00"_s);
    QCOMPARE(model->Rows()[2].form.total, u"836.00"_s); // 800 + 3 t at 2 + 30 kWh at 1

    // Room A-2 is left for later.
    const QModelIndex tick = model->index(1, model->ColumnOf(MeterRoundModel::Tick));
    // Unticked through the check state of the Tick column.
    QVERIFY(model->setData(tick, Qt::Unchecked, Qt::CheckStateRole));
    // A-1 saves 800 + 5 t at 2 + 10 kWh at 1 = 820 and A-3 836; a single prompt reports the two
    // receipts.
    Find<QPushButton>(&dlg, IdGenerate)->click();
    QCOMPARE(prompt.records.size(), 1);
    QVERIFY2(prompt.lastText().startsWith(u"已生成 2 张收据"_s), qPrintable(prompt.lastText()));
    QCOMPARE(pf.rows(u"select district, waterthis, electhis, total_money from RECEIPT where NO not like 'R%'"
                     " order by NO"_s),
             (QList<QStringList>{{u"A-1"_s, u"15"_s, u"110"_s, u"820"_s}, {u"A-3"_s, u"33"_s, u"130"_s, u"836"_s}}));
    QCOMPARE(model->rowCount(), 1); // only A-2 is still unpaid
    // Once receipts exist Print is enabled, and it hands on exactly the numbers the dialog
    // generated.
    QVERIFY(Find<QPushButton>(&dlg, IdPrint)->isEnabled());
    Find<QPushButton>(&dlg, IdPrint)->click();
    QCOMPARE(printed, dlg.GeneratedNumbers());
    QCOMPARE(printed.size(), 2);
}

// The landlord's way: the main window's month button, the board's round, the
// readings, the receipts generated and saved as one PDF; the main window then
// lists them and previews the number after them.
void TestMeterRoundDlg::fromTheBoardOfTheMainWindow()
{
    // Set-up on the desk's folder: the same three-room layout as above, last water readings 10, 20
    // and 30.
    Desk desk([](ProgramFolder& pf) {
        CDatabase db;
        QVERIFY(db.Open());
        AddRoom(pf, db, u"B-1"_s, u"10"_s);
        AddRoom(pf, db, u"B-2"_s, u"20"_s);
        AddRoom(pf, db, u"B-3"_s, u"30"_s);
    });
    RecordingFileDialogs files;
    const QString pdf = desk.folder.file(u"本月收据.pdf"_s);
    // The next save dialog answers with this path; the name it proposed is read back from lastDir
    // below.
    files.nextSave = pdf;
    QStringList generated;
    // The handlers are set up before the clicks that open their windows, since each click returns
    // only once its window is closed: the outer acts on the month board, the inner on the round
    // opened from it.
    WhenModal(
        [&](QWidget* board) {
            WhenModal(
                [&](QWidget* window) {
                    auto* round = qobject_cast<CMeterRoundDlg*>(window);
                    QVERIFY(round);
                    MeterRoundModel* model = round->model();
                    QCOMPARE(model->rowCount(), 3);
                    const int water = model->ColumnOf(MeterRoundModel::This, 0);
                    // Water readings 12, 22 and 32 against last readings of 10, 20 and 30: two
                    // tons per room.
                    for (int row = 0; row < 3; ++row)
                        model->setData(model->index(row, water), QString::number(12 + 10 * row));
                    Find<QPushButton>(round, MeterRoundDlgControls::IdGenerate)->click();
                    generated = round->GeneratedNumbers();
                    Find<QPushButton>(round, MeterRoundDlgControls::IdSavePdf)->click();
                    Find<QPushButton>(round, MeterRoundDlgControls::IdClose)->click();
                },
                board);
            Find<QPushButton>(board, MonthBoardDlgControls::IdRoundButton)->click();
            // After the round closes the board reads the month again; its summary must then count
            // all three rooms as paid.
            qobject_cast<CMonthBoardDlg*>(board)->WaitForLoad(); // the board reads the month again
            QVERIFY(board->findChild<QLabel*>(QString::number(MonthBoardDlgControls::IdSummary))
                        ->text()
                        .startsWith(u"已收 3 间"_s));
            Find<QPushButton>(board, MonthBoardDlgControls::IdCloseButton)->click();
        },
        desk.dlg.get());
    desk.showActive();
    Find<QPushButton>(desk.dlg.get(), ReceiptDlgControls::IdMonthButton)->click();

    QCOMPARE(generated, (QStringList{u"0000001"_s, u"0000002"_s, u"0000003"_s}));
    QCOMPARE(desk.folder.value(u"select count(*) from RECEIPT where NO like '000000%'"_s), u"3"_s);
    QCOMPARE(desk.text(ReceiptDlgControls::IdReceiptNumber), u"0000004"_s);
    // The proposed file name runs from the first to the last generated number.
    QCOMPARE(files.lastDir, u"收据0000001-0000003.pdf"_s);
    QVERIFY(desk.prompt.texts().contains(pdf + u"已经成功保存！"_s));
    // The PDF's text is checked only where pdftotext is installed; the checks above have already
    // run by then.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is missing");
    QProcess text;
    text.start(u"pdftotext"_s, {pdf, u"-"_s});
    // Up to 30 seconds for pdftotext; with the "-" argument its text comes on standard output and
    // must contain every generated number.
    QVERIFY(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& number : generated)
        QVERIFY2(pages.contains(number), qPrintable(pages));
}

// BRENNIX_SCREENSHOTS=<folder> saves the round of twelve rooms half typed
// (docs/meter-round.png).
void TestMeterRoundDlg::screenshot()
{
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    if (ServerRow())
        QSKIP("The screenshot is taken once, on the local book");
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    RecordingPrompt prompt;
    CDatabase db;
    QVERIFY(db.Open());
    // Twelve rooms, 3-101 to 3-112, whose last water readings are 117, 134 and so on, 17 apart.
    for (int i = 1; i <= 12; ++i)
        AddRoom(pf, db, u"3-%1"_s.arg(100 + i), QString::number(100 + 17 * i));
    ReceiptForm base;
    base.waterPrice = u"3.50"_s;
    base.elecPrice = u"1.20"_s;
    base.itemRowMode = 0;
    base.round = false;
    CMeterRoundDlg dlg(db, base, Month::YearMonth::Of(QDate::currentDate()), {[](const QStringList&, QWidget*) {}, {}});
    MeterRoundModel* model = dlg.model();
    const int water = model->ColumnOf(MeterRoundModel::This, 0);
    const int elec = model->ColumnOf(MeterRoundModel::This, 1);
    // Only rows 0 to 6 get readings (water 124 against 117, 142 against 134 and so on, electricity
    // 180, 220 and on against 100), leaving rows 7 to 11 empty with the cursor on row 7's water
    // cell.
    const int typed[] = {124, 142, 160, 170, 199, 210, 300};
    for (int i = 0; i < 7; ++i) {
        model->setData(model->index(i, water), QString::number(typed[i]));
        model->setData(model->index(i, elec), QString::number(180 + 40 * i));
    }
    dlg.table()->resizeColumnsToContents();
    dlg.table()->setCurrentIndex(model->index(7, water));
    // A fixed size so the picture comes out the same size each time.
    dlg.resize(1180, 560);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(100);
    QVERIFY(dlg.grab().save(dir + u"/meter-round.png"_s));
}

QTEST_MAIN(TestMeterRoundDlg)
#include "tst_meterrounddlg.moc"
