// Print jobs without the spooler: reading list rows back, the refusals, the
// printer dialog and the print preview window.
#include "PrintTestData.h"
#include "print/PaperKind.h"
#include "print/ui/CMainFrame.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/PrinterDlgControls.h"
#include "receipt/Fees.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds one list row with fixed values and the given receipt number (column 1) and row mode (last
// column). The meter pairs 120/135.5, 1000/1100 and 10/12 give usages 15.5, 100 and 2. The fees
// 49.60, 60.00 and 50.00 equal those usages at 3.20, 0.60 and 25.00. The total 1542.6 is
// 500+50+10+20+3+800 plus those three fees.
QStringList ListRow(const QString& number, const QString& rowMode)
{
    QStringList c;
    c << u"1"_s << number << u"幸福小区3栋201"_s << u"2026-11-28"_s << u"2026-11-01至2026-11-30"_s << u"120"_s
      << u"135.5"_s << u"49.60"_s << u"1000"_s << u"1100"_s << u"60.00"_s << u"10"_s << u"12"_s << u"50.00"_s
      << u"500"_s << u"50"_s << u"10"_s << u"20"_s << u"3"_s << u"800"_s << u"1542.6"_s << u"张三"_s << u"李四"_s
      << u"押一付三"_s << rowMode;
    return c;
}

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test slot, so globals set by one test, such as g_paperSize or
    // g_printerName, do not carry into the next.
    void init() { SetPrintTestState(); }
    void styleTakesTheTemplateSettings();
    void listRowReadBack();
    void reprintShowsTheReceiptsOwnPrices();
    void emptySelectionIsRefused();
    void sheetForcedOnThePrinter_data();
    void sheetForcedOnThePrinter();
    void previewHidesAndRestoresTheOwner();
    void previewPrintIsRefused();
    void previewKeepsAModalOwnerRunning();
    void printerDialogStoresTheChoice();
    void pdfOnFullDiskIsAFailure();
};

// Every template setting reaches the style the jobs and the preview draw with,
// each into its own field.
void TestPrintJobs::styleTakesTheTemplateSettings()
{
    // Every setting gets a distinct value, so a setting copied into the wrong field would fail one
    // of the compares below.
    g_paperSize = PaperCustom;
    g_customPaperWidth = 2000;
    g_customPaperHeight = 1005;
    g_receiptsPerPage = 3;
    g_offsetX = 4;
    g_offsetY = -8;
    g_marginX = 12;
    g_marginY = -16;
    g_outerLine = u"5.9"_s; // the pen takes the integer
    g_innerLine = u"x"_s;   // not a number: no width
    g_receiptTitle = u"房租收据"_s;
    g_rightNote = u"盖章有效"_s;
    g_bottomNote = u"电话：123"_s;
    g_addrLabel = u"房号"_s;
    g_periodOn = true;
    g_fontNote = PrintTestFont("AR PL UMing CN", 13);

    // The style is read from the globals set above at this call, so it must come after them.
    const ReceiptStyle s = PrintJobs::CurrentReceiptStyle();
    QCOMPARE(s.paperKind, int(PaperCustom));
    QCOMPARE(s.customPaperTenthMm, QSize(2000, 1005));
    QCOMPARE(s.receiptsPerPage, 3);
    QCOMPARE(s.offsetX, 4);
    QCOMPARE(s.offsetY, -8);
    QCOMPARE(s.marginX, 12);
    QCOMPARE(s.marginY, -16);
    QCOMPARE(s.outerLine, 5);
    QCOMPARE(s.innerLine, 0);
    QCOMPARE(s.title, u"房租收据"_s);
    QCOMPARE(s.rightNote, u"盖章有效"_s);
    QCOMPARE(s.bottomNote, u"电话：123"_s);
    QCOMPARE(s.addrLabel, u"房号"_s);
    QVERIFY(s.periodOn);
    // The body, title and heading fonts are not set here; they come from the state init() set up,
    // and only the note font is changed.
    QCOMPARE(s.fontBody, g_fontBody);
    QCOMPARE(s.fontTitle, g_fontTitle);
    QCOMPARE(s.fontHeading, g_fontHeading);
    QCOMPARE(s.fontNote, g_fontNote);
}

// With no database passed, every value comes from the row or from the form, never from a saved
// receipt.
void TestPrintJobs::listRowReadBack()
{
    ReceiptForm form = PrintTestForm(1);
    form.depositCaption = QStringLiteral("保证金");
    // Row mode "0" and number "0000042" are the only variable columns; the rest are ListRow's
    // fixed values.
    const PrintJobs::PrintRow r = PrintJobs::LoadReceiptFromListRow(ListRow(u"0000042"_s, u"0"_s), form, nullptr);
    QCOMPARE(r.form.number, QStringLiteral("0000042"));
    QCOMPARE(r.form.address, QStringLiteral("幸福小区3栋201"));
    // Only a date is in the row, so the time reads back as midnight.
    QCOMPARE(r.form.issueDate, QDateTime(QDate(2026, 11, 28), QTime(0, 0)));
    // Usage is the difference of each reading pair, written with two decimals: 135.5 - 120 =
    // 15.50, 1100 - 1000 = 100.00, 12 - 10 = 2.00.
    QCOMPARE(r.form.waterUsed, QStringLiteral("15.50"));
    QCOMPARE(r.form.elecUsed, QStringLiteral("100.00"));
    QCOMPARE(r.form.thirdUsed, QStringLiteral("2.00"));
    QCOMPARE(r.form.depositFee, QStringLiteral("500"));
    QCOMPARE(r.form.netFee, QStringLiteral("50"));
    QCOMPARE(r.form.cleanFee, QStringLiteral("10"));
    QCOMPARE(r.form.manageFee, QStringLiteral("20"));
    QCOMPARE(r.form.otherFee, QStringLiteral("3"));
    QCOMPARE(r.form.rent, QStringLiteral("800"));
    QCOMPARE(r.form.total, QStringLiteral("1542.6"));
    // The amount in words is derived from the row's total, not read from the row.
    QCOMPARE(r.form.totalWords, AmountInWords(1542.6));
    QCOMPARE(r.form.remark, QStringLiteral("押一付三"));
    QCOMPARE(r.form.issuer, QStringLiteral("张三"));
    QCOMPARE(r.form.payee, QStringLiteral("李四"));
    // The row mode is kept both as the raw text and as the form's integer mode.
    QCOMPARE(r.rowItemMode, QStringLiteral("0"));
    QCOMPARE(r.form.itemRowMode, 0);
    QCOMPARE(r.periodText, QStringLiteral("2026-11-01至2026-11-30"));
    QCOMPARE(r.form.depositCaption, QStringLiteral("保证金")); // captions are the form's
    QCOMPARE(r.form.waterPrice, form.waterPrice);              // no database: the form's prices
}

// Reprinting a saved receipt takes the prices stored with it rather than the prices now on the
// form.
void TestPrintJobs::reprintShowsTheReceiptsOwnPrices()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    SetPrintTestState();
    // Stores receipt 0000042 with water 3.2, electricity 0.6 and the third price held as text in
    // standby4.
    folder.exec(QStringLiteral("insert into RECEIPT (NO, waterprice, elecprice, standby4) values (?, ?, ?, ?)"),
                {QStringLiteral("0000042"), 3.2, 0.6, QStringLiteral("25.00")});
    ReceiptForm form = PrintTestForm(1);
    // The form's prices differ from the stored ones, so each compare below shows which source was
    // used.
    form.waterPrice = QStringLiteral("3.50");
    form.elecPrice = QStringLiteral("0.80");
    form.thirdPrice = QStringLiteral("30.00");

    CDatabase db;
    QVERIFY(db.Open());
    const auto saved = PrintJobs::LoadReceiptFromListRow(ListRow(u"0000042"_s, u"1"_s), form, &db);
    // The stored 3.2 and 0.6 come back formatted with two decimals, and standby4 supplies the
    // third price.
    QCOMPARE(saved.form.waterPrice, QStringLiteral("3.20"));
    QCOMPARE(saved.form.elecPrice, QStringLiteral("0.60"));
    QCOMPARE(saved.form.thirdPrice, QStringLiteral("25.00"));
    // A number the database does not know keeps the form's prices.
    const auto unknown = PrintJobs::LoadReceiptFromListRow(ListRow(u"0009999"_s, u"1"_s), form, &db);
    QCOMPARE(unknown.form.waterPrice, QStringLiteral("3.50"));
    // A number holding a quote is only a value.
    const auto quoted = PrintJobs::LoadReceiptFromListRow(ListRow(u"0' or '1'='1"_s, u"1"_s), form, &db);
    QCOMPARE(quoted.form.waterPrice, QStringLiteral("3.50"));
}

void TestPrintJobs::emptySelectionIsRefused()
{
    // Records each prompt instead of showing it, so the text, caption and icon can be checked.
    RecordingPrompt prompt;
    // An empty list fails before the form or the missing parent is used, with exactly one warning.
    QVERIFY(!PrintJobs::PrintSelectedRecords({}, PrintTestForm(1), nullptr));
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records[0].text, QStringLiteral("请选择需要打印的项!"));
    QCOMPARE(prompt.records[0].caption, QStringLiteral("注意"));
    QCOMPARE(prompt.records[0].icon, Prompt::Warning);
}

// Each row gives a paper kind, the orientation setting as text, and the sheet size expected in
// millimetres.
void TestPrintJobs::sheetForcedOnThePrinter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QSizeF>("mm");
    // The halves are 140 mm high and the thirds 93.3 mm, each at a width of 241 or 190 mm.
    QTest::newRow("241mm二等分") << int(Paper241Half) << "0" << QSizeF(241, 140);
    QTest::newRow("241mm三等分") << int(Paper241Third) << "0" << QSizeF(241, 93.3);
    QTest::newRow("190mm二等分") << int(Paper190Half) << "0" << QSizeF(190, 140);
    QTest::newRow("190mm三等分") << int(Paper190Third) << "0" << QSizeF(190, 93.3);
    QTest::newRow("A4") << int(PaperA4) << "0" << QSizeF(210, 297);
    QTest::newRow("B5") << int(PaperB5) << "0" << QSizeF(182, 257);
    // The custom size is in tenths of a millimetre: 2000 x 1005 becomes 200 x 100.5 mm.
    QTest::newRow("custom") << int(PaperCustom) << "0" << QSizeF(200, 100.5);
    QTest::newRow("A4 landscape") << int(PaperA4) << "1" << QSizeF(297, 210);
    // Orientation "2" gives the same landscape sheet as "1".
    QTest::newRow("A4, orientation 2") << int(PaperA4) << "2" << QSizeF(297, 210);
}

void TestPrintJobs::sheetForcedOnThePrinter()
{
    QFETCH(int, kind);
    QFETCH(QString, orientation);
    QFETCH(QSizeF, mm);
    g_paperSize = kind;
    g_orientation = orientation;
    g_customPaperWidth = 2000;
    g_customPaperHeight = 1005;
    // PDF output lets the sheet be set and measured without any installed printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    PrintJobs::ConfigureSheet(printer, PrintJobs::CurrentReceiptStyle());
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    // The 0.2 mm tolerance absorbs rounding when the page size is converted between units.
    QVERIFY2(qAbs(paper.width() - mm.width()) < 0.2 && qAbs(paper.height() - mm.height()) < 0.2,
             qPrintable(u"%1 x %2 mm"_s.arg(paper.width()).arg(paper.height())));
    QCOMPARE(printer.docName(), QStringLiteral("收款收据"));
}

// The preview hides its owner while open and shows it again once closed.
void TestPrintJobs::previewHidesAndRestoresTheOwner()
{
    RecordingPrompt prompt;
    QWidget owner;
    owner.show();
    g_paperSize = Paper241Third;
    // A QPointer becomes null when the frame is deleted, which the end of the test waits for.
    QPointer<CMainFrame> frame = OpenPrintPreview(PrintTestForm(0), &owner);
    QVERIFY(frame);
    // Without any printer the user is told, and the sheet is still shown.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        QCOMPARE(prompt.texts(),
                 QStringList({QStringLiteral("GetPrinterDevice called failed\n"),
                              QStringLiteral("获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！")}));
    else
        QVERIFY(prompt.records.isEmpty());
    // Clears the opening prompts so the final check sees only prompts raised by zooming and
    // closing.
    prompt.clear();
    QCOMPARE(frame->windowTitle(), QStringLiteral("收款收据（打印预览）"));
    QVERIFY(frame->isVisible());
    QVERIFY(!owner.isVisible());

    // The forced sheet, one page, and zoom that works.
    const QRectF paper = frame->printer()->pageLayout().fullRect(QPageLayout::Millimeter);
    QVERIFY(qAbs(paper.width() - 241) < 0.2 && qAbs(paper.height() - 93.3) < 0.2);
    // Forces the pages to be laid out before they are counted.
    frame->previewWidget()->updatePreview();
    QCOMPARE(frame->previewWidget()->pageCount(), 1);
    const QString shot = qEnvironmentVariable("BRENNIX_PREVIEW_SHOT"); // a look at the window
    // The screenshot is taken only when the variable names a file; otherwise this block is
    // skipped.
    if (!shot.isEmpty()) {
        frame->showNormal();
        frame->resize(1000, 560);
        frame->previewWidget()->fitInView();
        QTest::qWait(200);
        frame->grab().save(shot);
    }
    // In custom zoom mode the zoom actions change the factor; a fit mode could leave it fixed.
    frame->previewWidget()->setZoomMode(QPrintPreviewWidget::CustomZoom);
    const qreal zoom = frame->previewWidget()->zoomFactor();
    frame->zoomInAction()->trigger();
    QVERIFY(frame->previewWidget()->zoomFactor() > zoom);
    frame->zoomOutAction()->trigger();
    // One step in and one step out must return to the starting factor.
    QVERIFY(qAbs(frame->previewWidget()->zoomFactor() - zoom) < 1e-6);

    // Closed with the window's close box.
    frame->close();
    // The frame is deleted later than close() returns, so the test waits for it instead of
    // checking once.
    QTRY_VERIFY(frame.isNull());
    QVERIFY(owner.isVisible());
    QVERIFY(prompt.records.isEmpty());
}

void TestPrintJobs::previewPrintIsRefused()
{
    RecordingPrompt prompt;
    QWidget owner;
    owner.show();
    QPointer<CMainFrame> frame = OpenPrintPreview(PrintTestForm(1), &owner);
    prompt.clear();
    // Printing from the preview is turned away with an information prompt, and the preview then
    // closes itself.
    frame->printAction()->trigger();
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("请使用主窗口上的“打印并保存”按钮进行打印！")});
    QCOMPARE(prompt.records[0].caption, QStringLiteral("提示"));
    QCOMPARE(prompt.records[0].icon, Prompt::Information);
    // The owner is shown again after this refused print, as after a normal close.
    QTRY_VERIFY(frame.isNull());
    QVERIFY(owner.isVisible());
}

// The main window runs modally; hiding it for the preview must not end its run.
void TestPrintJobs::previewKeepsAModalOwnerRunning()
{
    // exec() runs the dialog in its own event loop, so the steps below are timers that fire inside
    // that loop.
    QDialog owner;
    QPointer<CMainFrame> frame;
    bool hiddenWhileOpen = false;
    bool shownAfterClose = false;
    // The preview opens only once exec() is running, so the owner is modal when it is hidden.
    QTimer::singleShot(0, &owner, [&] { frame = OpenPrintPreview(PrintTestForm(1), &owner); });
    // Results go into flags because a QVERIFY inside a lambda would only leave the lambda; they
    // are checked after exec() returns.
    QTimer::singleShot(100, &owner, [&] {
        hiddenWhileOpen = frame && frame->isVisible() && !owner.isVisible();
        if (frame)
            frame->closeAction()->trigger();
    });
    // By 300 ms the preview has been closed; accept() then ends the loop.
    QTimer::singleShot(300, &owner, [&] {
        shownAfterClose = owner.isVisible();
        owner.accept();
    });
    // Accepted can only come from the 300 ms timer, so this shows exec() kept running while the
    // owner was hidden.
    QCOMPARE(owner.exec(), int(QDialog::Accepted));
    QVERIFY(hiddenWhileOpen);
    QVERIFY(shownAfterClose);
}

void TestPrintJobs::printerDialogStoresTheChoice()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty())
        QSKIP("No printer is installed (scripts/setup-test-printer.sh adds one)");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Makes sure table2 has the row with row1 = '1' that the later select of row2 reads.
    if (folder.value(QStringLiteral("select count(*) from table2 where row1 = '1'")) == "0"_L1)
        folder.exec(QStringLiteral("insert into table2 values ('1','1','0','0','0','10','10')"));
    RecordingPrompt prompt;

    using namespace PrinterDlgControls;
    // A stored name that matches no printer, so the first dialog cannot preselect it.
    g_printerName = QStringLiteral("NoSuchReceiptPrinter");
    CPrinterDlg dlg;
    // Controls are found by object names made from the numeric ids in PrinterDlgControls.
    QCOMPARE(dlg.objectName(), QString::number(IdDialog));
    auto* list = dlg.findChild<QComboBox*>(QString::number(IdPrinterList));
    QVERIFY(list);
    // The system's printers (another test may add a queue meanwhile, so no exact count).
    QVERIFY(list->count() >= 1);
    for (const QString& name : printers)
        if (name == QLatin1String("ReceiptPDF"))
            QVERIFY(list->findText(name) >= 0);
    // Not the stored name: the default printer is preselected.
    if (!QPrinterInfo::defaultPrinterName().isEmpty())
        QCOMPARE(list->currentText(), QPrinterInfo::defaultPrinterName());

    // Picks the last printer in the list as the choice to store.
    list->setCurrentIndex(list->count() - 1);
    const QString chosen = list->currentText();
    // Saving stores the choice in the global and in table2, then confirms with a prompt.
    dlg.findChild<QPushButton*>(QString::number(IdSaveButton))->click();
    QCOMPARE(g_printerName, chosen);
    QCOMPARE(folder.value(QStringLiteral("select row2 from table2 where row1 = '1'")), chosen);
    QCOMPARE(prompt.lastText(), QStringLiteral("打印机保存成功！"));
    QCOMPARE(prompt.records.last().caption, QStringLiteral("提示"));

    // Opening again preselects the stored printer.
    CPrinterDlg again;
    QCOMPARE(again.findChild<QComboBox*>(QString::number(IdPrinterList))->currentText(), chosen);
}

void TestPrintJobs::pdfOnFullDiskIsAFailure()
{
    // A mounted small file system lets the test run out of space for real.
    SmallFileSystem fs(8192);
    if (!fs.ok())
        QSKIP("a small file system cannot be mounted here (mount needs root)");
    // Two rows with different row modes, saved together into one PDF.
    const QList<QStringList> rows{ListRow(u"0000042"_s, u"1"_s), ListRow(u"0000043"_s, u"0"_s)};
    const QString fits = fs.path() + u"/fits.pdf"_s;
    // An empty string from SaveRecordsAsPdf means success.
    QCOMPARE(PrintJobs::SaveRecordsAsPdf(rows, PrintTestForm(1), fits, nullptr), QString());
    QFile whole(fits);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The header and the trailing %%EOF show the file was written to its end.
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    whole.close();
    // Removing the file frees its space before the space is limited below.
    QVERIFY(QFile::remove(fits));

    // Room for half of it: refused, and no file of either name is left.
    QVERIFY(fs.LeaveFree(bytes.size() / 2));
    const QString full = fs.path() + u"/full.pdf"_s;
    const QString error = PrintJobs::SaveRecordsAsPdf(rows, PrintTestForm(1), full, nullptr);
    QVERIFY2(error.startsWith(u"无法写入文件"_s), qPrintable(error));
    // QDir::Hidden also lists dot-files, so a leftover hidden temporary file would fail this
    // compare as well.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"filler"_s});
}

// Creates the application object the widgets need and runs every private slot, with init() before
// each.
QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
