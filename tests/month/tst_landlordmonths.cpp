// Three months of a building of twelve rooms, kept as a landlord keeps them:
// from the main window's month button to the board, the meter round typed
// room after room, the receipts generated and printed through the real
// spooler; in the last month one room is left unpaid and the arrears find it.
#include "app/AppState.h"
#include "app/Database.h"
#include "desk/ui/CMeterRoundDlg.h"
#include "desk/ui/MeterRoundDlgControls.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "month/ui/ArrearsDlgControls.h"
#include "month/ui/CArrearsDlg.h"
#include "month/ui/CMonthBoardDlg.h"
#include "month/ui/MonthBoardDlgControls.h"
#include "print/ui/PrintJobs.h"
#include "search/TenantStore.h"
#include "tests/print/CupsPdfOutput.h"
#include "tests/support/DeskFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The building's size: each month expects this many receipts (one fewer in December), and the book
// ends with 3 * kRooms - 1 generated receipts.
constexpr int kRooms = 12;
// This is Room(6), since 101 + 6 = 107, so December's round unticks the seventh row and the
// arrears window must list this room and no other.
const QString kUnpaidRoom = u"5-107"_s;

// Looks a control up by its object name, which holds the control id as decimal text; it gives null
// when no child has that name or the child is not a W.
template <class W = QWidget>
W* Find(QWidget* root, int id)
{
    return root->findChild<W*>(QString::number(id));
}

QString Room(int i)
{
    // For example, Room(0) gives "5-101" and Room(11) gives "5-112".
    return u"5-%1"_s.arg(101 + i);
}

// The rooms, their tenants and September's receipts with the readings the
// first round starts from.
void Building(ProgramFolder& pf)
{
    // Runs on the program folder before the desk opens. Tenants go in through TenantStore on a
    // database opened here, while rooms and receipts are written with plain SQL through pf.exec.
    CDatabase db;
    QVERIFY(db.OpenFile(pf.databasePath()));
    for (int i = 0; i < kRooms; ++i) {
        pf.exec(u"insert into addr_items (items) values (?)"_s, {Room(i)});
        Tenant t;
        t.name = u"租户%1"_s.arg(i + 1);
        // The index is zero-padded to four digits, so i = 3 gives "13900000003".
        t.tel = u"1390000%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        t.address = Room(i);
        // Each room has its own rent; room 5-107 (i = 6) pays 960, which the December arrears row
        // must show as 960.00.
        t.rent = 900 + 10 * i;
        t.dateFrom = QDate(2026, 1, 1);
        t.dateTo = QDate(2027, 12, 31);
        TenantStore::Add(db, t);
        // September's receipt for each room. It is numbered S0 to S11 so the final count can leave
        // these rows out with NO not like 'S%'. Its waterthis (100 + i) and electhis (2000 + 50 *
        // i) are the last readings October's round starts from. Tdate is the period end, and
        // standby6 is 29, its day minus one, as the board tests write it.
        pf.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, eleclast, electhis, housefee,"
                " total_money, Tdate, standby6, standby5) values (?, '2026-09-03 10:00:00', ?, 0, ?, 0, ?, ?, ?,"
                " '2026-09-30', 29, '0')"_s,
                {u"S%1"_s.arg(i), Room(i), 100 + i, 2000 + 50 * i, 900 + 10 * i, 900 + 10 * i});
    }
}

// Runs pdfinfo and reads its "Pages:" line. It gives -1 when pdfinfo does not finish within 60 s
// or prints no such line.
int PdfPages(const QString& pdf)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    if (!info.waitForFinished(60000))
        return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestLandlordMonths : public QObject {
    Q_OBJECT
private slots:
    void threeMonthsOfABuilding();
};

void TestLandlordMonths::threeMonthsOfABuilding()
{
    // The test prints through the CUPS PDF queue and counts pages with pdfinfo, so both must be
    // present before anything is built.
    if (QPrinterInfo::printerInfo(CupsPdfQueue()).isNull())
        SKIP_OR_FAIL_IF_MISSING(
            u"No CUPS queue \"ReceiptPDF\" is reachable (scripts/setup-test-printer.sh sets it up as root)"_s);
    if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        SKIP_OR_FAIL_IF_MISSING(u"pdfinfo (poppler-utils) is not installed"_s);
    // The spooler writes its PDFs into this folder. The folder is made first so that PdfFiles can
    // list it before the first job.
    const QString outDir = CupsPdfOutDir();
    QDir().mkpath(outDir);

    // The desk opens on a folder filled by Building. g_printerName then points printing at the PDF
    // queue, so the round's print button reaches the real spooler.
    Desk desk([](ProgramFolder& pf) { Building(pf); });
    g_printerName = CupsPdfQueue();
    desk.showActive();

    QStringList printedJobs;
    // Each of October, November and December follows the same path: month button, board, round,
    // generate, print, and then the checks below.
    for (int month = 10; month <= 12; ++month) {
        QStringList numbers;
        QString summary;
        // The listing of PDFs taken just before Print, so that WaitForJob picks only this month's
        // new file.
        QMap<QString, QDateTime> before;
        // The handler for the board is registered first; the click on the month button after it is
        // what opens the board.
        WhenModal(
            [&](QWidget* w) {
                auto* board = qobject_cast<CMonthBoardDlg*>(w);
                QVERIFY(board);
                // The board is switched to the month being kept, and the load is waited for before
                // the round button is used.
                Find<QDateEdit>(board, MonthBoardDlgControls::IdMonth)->setDate(QDate(2026, month, 1));
                board->WaitForLoad();
                // The inner handler takes the meter round dialog, which the board's round button
                // opens further down.
                WhenModal(
                    [&](QWidget* r) {
                        auto* round = qobject_cast<CMeterRoundDlg*>(r);
                        QVERIFY(round);
                        MeterRoundModel* model = round->model();
                        QCOMPARE(model->rowCount(), kRooms);
                        // The walk: each room's readings typed as written down.
                        CRoundTable* table = round->table();
                        // The "This" (current reading) columns of meter 0 and meter 1, which the
                        // test types as water and pastes as electricity.
                        const int water = model->ColumnOf(MeterRoundModel::This, 0);
                        const int elec = model->ColumnOf(MeterRoundModel::This, 1);
                        table->setCurrentIndex(model->index(0, water));
                        for (int i = 0; i < kRooms; ++i) {
                            // Each room's new water reading is its last one plus 6 + i % 4. For
                            // example, room 5-103 (i = 2) in October goes from 102 to 110.
                            const double last = model->Rows()[i].form.waterLast.toDouble();
                            table->setCurrentIndex(model->index(i, water));
                            model->setData(model->index(i, water), QString::number(last + 6 + i % 4));
                        }
                        // Electricity pasted as a column from a spreadsheet.
                        QStringList column;
                        for (int i = 0; i < kRooms; ++i)
                            column << QString::number(model->Rows()[i].form.elecLast.toDouble() + 150 + 10 * i);
                        table->setCurrentIndex(model->index(0, elec));
                        table->Paste(column.join(u"\r\n"_s));
                        if (month == 12) {
                            // The row of the unpaid room is found by address, as the iterator from
                            // find_if minus begin. Unticking it leaves that room out of the
                            // generated receipts.
                            const int row =
                                int(std::find_if(model->Rows().cbegin(), model->Rows().cend(),
                                                 [](const auto& one) { return one.Address() == kUnpaidRoom; }) -
                                    model->Rows().cbegin());
                            model->setData(model->index(row, model->ColumnOf(MeterRoundModel::Tick)), Qt::Unchecked,
                                           Qt::CheckStateRole);
                        }
                        // Generate comes first so that GeneratedNumbers holds this month's
                        // receipts; the PDF listing is then taken just before Print.
                        Find<QPushButton>(round, MeterRoundDlgControls::IdGenerate)->click();
                        numbers = round->GeneratedNumbers();
                        before = PdfFiles(outDir);
                        Find<QPushButton>(round, MeterRoundDlgControls::IdPrint)->click();
                        Find<QPushButton>(round, MeterRoundDlgControls::IdClose)->click();
                    },
                    board);
                // After the round closes, the board is read again so that its summary counts the
                // new receipts.
                Find<QPushButton>(board, MonthBoardDlgControls::IdRoundButton)->click();
                board->WaitForLoad();
                summary = Find<QLabel>(board, MonthBoardDlgControls::IdSummary)->text();
                Find<QPushButton>(board, MonthBoardDlgControls::IdCloseButton)->click();
            },
            desk.dlg.get());
        Find<QPushButton>(desk.dlg.get(), ReceiptDlgControls::IdMonthButton)->click();

        // Twelve receipts each month, and 11 in December with 5-107 unticked.
        const int expected = month == 12 ? kRooms - 1 : kRooms;
        QCOMPARE(numbers.size(), expected);
        QVERIFY2(summary.startsWith(u"已收 %1 间"_s.arg(expected)), qPrintable(summary));
        QVERIFY2(desk.prompt.lastText().startsWith(u"已生成 %1 张收据"_s.arg(expected)),
                 qPrintable(desk.prompt.lastText()));
        // The spooler's file has as many pages as the same receipts saved as one PDF.
        const QString pdf = WaitForJob(outDir, before);
        QVERIFY2(!pdf.isEmpty(), "no PDF from the spooler");
        const QString saved = desk.folder.file(u"round%1.pdf"_s.arg(month));
        // SaveReceiptNumbersAsPdf gives an empty string when it succeeds. The same numbers saved
        // to a file here serve as the page count to match.
        QCOMPARE(PrintJobs::SaveReceiptNumbersAsPdf(numbers, ReceiptForm(), saved, nullptr), QString());
        QCOMPARE(PdfPages(pdf), PdfPages(saved));
        QVERIFY(PdfPages(pdf) > 0);
        // Removing the job keeps the output folder from growing across the months.
        QFile::remove(pdf);
    }
    // Three rounds of 12, 12 and 11 receipts give 35 rows; September's S-numbered rows are
    // excluded.
    QCOMPARE(desk.folder.value(u"select count(*) from RECEIPT where NO not like 'S%'"_s),
             QString::number(3 * kRooms - 1));
    // The desk's receipt number shows 36, one past the 35 receipts generated, zero-padded to seven
    // digits as 0000036.
    QCOMPARE(desk.text(ReceiptDlgControls::IdReceiptNumber), u"%1"_s.arg(3 * kRooms, 7, 10, QLatin1Char('0')));

    // The room left unpaid is in arrears for December, at its rent.
    CDatabase db;
    QVERIFY(db.OpenFile(desk.folder.databasePath()));
    // Arrears for December as seen on 20 December. October and November were paid in full, so only
    // the unticked room can owe.
    CArrearsDlg arrears(db, {2026, 12}, QDate(2026, 12, 20));
    arrears.WaitForLoad();
    const MonthReports::Table shown = arrears.table();
    QCOMPARE(shown.rows.size(), 1);
    QCOMPARE(shown.rows[0].value(0), kUnpaidRoom);
    QVERIFY2(shown.rows[0].join(u'|').contains(u"2026年12月"_s), qPrintable(shown.rows[0].join(u'|')));
    // The row must carry the month and 960.00, the rent of room 5-107 (900 + 10 * 6).
    QVERIFY2(shown.rows[0].join(u'|').contains(u"960.00"_s), qPrintable(shown.rows[0].join(u'|')));
}

// QTEST_MAIN builds the application object and runs the slot above.
QTEST_MAIN(TestLandlordMonths)
#include "tst_landlordmonths.moc"
