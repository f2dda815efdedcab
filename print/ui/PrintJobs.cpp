/*
 * Turns the receipt settings in memory into print jobs and PDF files. CurrentReceiptStyle copies
 * the globals into a ReceiptStyle. ApplyPaperSettings resolves a printer, and ConfigureSheet sets
 * the paper, orientation and minimal margins. SheetPageRect gives the drawing area in device dots.
 * Selected list rows are checked, reloaded from the receipt store by number where possible,
 * checked again, then drawn either one per sheet or several per page. Printing shows failures in
 * message boxes and returns false; saving as PDF returns the message text instead, empty on
 * success.
 */
#include "print/ui/PrintJobs.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/DatabaseFiles.h"
#include "app/Numbers.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"
#include "print/TemplateSettings.h"
#include "print/ui/CMainFrame.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/SpoolerQueue.h"
#include "receipt/Fees.h"
#include "receipt/ReceiptStore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace PrintJobs {

QString NotPrintedText(const QString& printerName)
{
    return QStringLiteral("打印机“%1”拒绝了打印任务，收据没有打印！请检查打印机。").arg(printerName);
}

namespace {

QString NoPrinterText()
{
    return QStringLiteral("获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！");
}

// threeRows picks the three-row item table; otherwise the two-row one is drawn into the same page
// corners.
void DrawOne(ReceiptRenderer& renderer, QPainter& painter, const RcRect& page, bool threeRows)
{
    if (threeRows)
        renderer.DrawThreeRowReceipt(page.left, page.top, page.right, page.bottom, painter);
    else
        renderer.DrawTwoRowReceipt(page.left, page.top, page.right, page.bottom, painter);
}

// The spooler refuses the job, or the job failed: the user is told, and false.
bool Refused(const QPrinter& printer)
{
    // The same message covers a queue that refuses jobs and a drawing that failed.
    MessageBox(NotPrintedText(printer.printerName()), QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
    return false;
}

// True when path holds a whole PDF that has reached the disk: its header, the
// cross-reference pointer and the end-of-file mark at its end, synced.
bool IsWholePdf(const QString& path, QString* why)
{
    QFile f(path);
    // A file that can't be opened, for example a missing one, reports the file's error text.
    if (!f.open(QIODevice::ReadWrite)) {
        *why = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    const QByteArray head = f.read(8);
    // Reads at most the last 1024 bytes. A shorter file is read from offset 0, so head and tail
    // overlap; for example, a 600-byte file seeks to 0.
    f.seek(std::max<qint64>(0, size - 1024));
    // trimmed drops whitespace and line breaks that follow %%EOF, so the endsWith test still
    // matches.
    const QByteArray tail = f.read(1024).trimmed();
    if (!head.startsWith("%PDF-") || !tail.endsWith("%%EOF") || !tail.contains("startxref")) {
        *why = QStringLiteral("写入的文件不完整（磁盘可能已满）。");
        return false;
    }
#ifdef Q_OS_UNIX
    // Pushes the data to the disk, so a write error surfaces here, before the rename makes the
    // file count.
    if (::fsync(f.handle()) != 0) {
        *why = qt_error_string(errno);
        return false;
    }
#endif
    return true;
}

} // namespace

ReceiptStyle CurrentReceiptStyle()
{
    ReceiptStyle s;
    s.paperKind = g_paperSize;
    s.customPaperTenthMm = QSize(g_customPaperWidth, g_customPaperHeight);
    s.receiptsPerPage = g_receiptsPerPage;
    s.offsetX = g_offsetX;
    s.offsetY = g_offsetY;
    s.marginX = g_marginX;
    s.marginY = g_marginY;
    // Line widths are held as the decimal text typed; the pen takes its integer.
    s.outerLine = int(ReadInteger(g_outerLine));
    s.innerLine = int(ReadInteger(g_innerLine));
    s.title = g_receiptTitle;
    s.rightNote = g_rightNote;
    s.bottomNote = g_bottomNote;
    s.addrLabel = g_addrLabel;
    s.periodOn = g_periodOn;
    s.fontBody = g_fontBody;
    s.fontTitle = g_fontTitle;
    s.fontHeading = g_fontHeading;
    s.fontNote = g_fontNote;
    return s;
}

bool RefuseUnprintableStyle(const ReceiptStyle& style)
{
    const QString why = TemplateSettings::UnprintableStyleText(style);
    if (why.isEmpty())
        return false;
    MessageBox(why, QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
    return true;
}

bool ResolvePrinter(QPrinterInfo* printer)
{
    QPrinterInfo info;
    // The lookup order is the stored printer name, then the system default, then the first
    // available printer. With none at all, the result is false.
    if (!g_printerName.isEmpty())
        info = QPrinterInfo::printerInfo(g_printerName);
    if (info.isNull()) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
            if (!all.isEmpty())
                info = all.first();
        }
        if (info.isNull())
            return false;
        // Only a fallback choice goes to Settings::UsePrinter; a stored name that resolves is left
        // as is.
        Settings::UsePrinter(info.printerName()); // in memory only
    }
    if (printer)
        *printer = info;
    return true;
}

void ConfigureSheet(QPrinter& printer, const ReceiptStyle& style)
{
    printer.setDocName(QStringLiteral("收款收据"));
    // setFullPage(false) places the page's origin at the corner of the printable area rather than
    // at the sheet's edge.
    printer.setFullPage(false);
    const QPageSize size = ForcedPageSize(style.paperKind, style.customPaperTenthMm);
    // An invalid size, for kinds with no forced size, keeps the printer's current page size.
    if (size.isValid())
        printer.setPageSize(size);
    // "0" is portrait; any other value turns the sheet.
    printer.setPageOrientation(g_orientation == QLatin1String("0") ? QPageLayout::Portrait : QPageLayout::Landscape);
    // The drawing fills the printable area, as the device reports it: no margin
    // of our own beyond what the printer cannot reach.
    const QPageLayout layout = printer.pageLayout();
    // Sets the margins to exactly the minimums the device reports, in the layout's own units.
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

QRect SheetPageRect(const QPrinter& printer, const ReceiptStyle& style)
{
    // A nonpositive size, for a kind with no known sheet, falls back to the printer's whole page
    // in device units.
    const QSize tenths = SheetSizeTenthMm(style.paperKind, style.customPaperTenthMm);
    if (tenths.width() <= 0 || tenths.height() <= 0)
        return QRect(0, 0, printer.width(), printer.height());
    const QPageLayout layout = printer.pageLayout();
    QSizeF sheet(tenths.width() / 10.0, tenths.height() / 10.0);
    // Landscape swaps width and height, so a 241 x 280 mm sheet becomes 280 x 241.
    if (layout.orientation() == QPageLayout::Landscape)
        sheet.transpose();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // Converts millimetres to dots: at 600 dpi, 200 mm gives 200 / 25.4 * 600 = 4724.4, rounded to
    // 4724.
    auto dots = [](double mm, int dpi) { return int(std::lround(mm / 25.4 * dpi)); };
    // The rect is the sheet less the page margins on each side, starting at 0,0.
    return QRect(0, 0, dots(sheet.width() - margins.left() - margins.right(), printer.logicalDpiX()),
                 dots(sheet.height() - margins.top() - margins.bottom(), printer.logicalDpiY()));
}

bool ApplyPaperSettings(QPrinter& printer, const ReceiptStyle& style)
{
    QPrinterInfo info;
    if (!ResolvePrinter(&info)) {
        MessageBox(NoPrinterText(), QString(), Prompt::NoIcon, Prompt::Ok);
        return false;
    }
    // Native output sends the job to the resolved printer rather than to a file.
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    ConfigureSheet(printer, style);
    return true;
}

PrintRow LoadReceiptFromListRow(const QStringList& row, const ReceiptForm& form, CDatabase* db)
{
    namespace RC = ReceiptColumns;
    // Columns missing from a short row read as empty strings.
    auto col = [&](int i) { return i < row.size() ? row.at(i) : QString(); };
    auto used = [](const QString& last, const QString& now) {
        // Usage is this reading minus the last, with two decimals; for example, last 120.5 and
        // this 130 give "9.50".
        return QString::asprintf("%.2f", ReadNumber(now) - ReadNumber(last));
    };

    PrintRow out;
    ReceiptForm& f = out.form;
    f = form;
    // Copies each list-backed column into its ReceiptForm member through the member pointer.
    // Columns that have no member or no list column are skipped.
    for (const RC::Column& c : RC::kColumns)
        if (c.member && c.listColumn != RC::kNoListColumn)
            f.*c.member = col(c.listColumn);
    const QString d = col(RC::ColDate);
    // The date is read by position: year from characters 0-3, month from 5-6, day from 8-9. Text
    // that doesn't parse gives zeros and so an invalid date.
    const QDate date(d.mid(0, 4).toInt(), d.mid(5, 2).toInt(), d.mid(8, 2).toInt());
    f.issueDate = QDateTime(date, QTime(0, 0));
    f.waterUsed = used(f.waterLast, f.waterThis);
    f.elecUsed = used(f.elecLast, f.elecThis);
    f.thirdUsed = used(f.thirdLast, f.thirdThis);
    f.totalWords = AmountInWords(ReadNumber(f.total));
    out.rowItemMode = col(RC::ColThreeRows);
    // Only "0" selects the two-row mode; any other text selects three rows.
    f.itemRowMode = out.rowItemMode == QLatin1String("0") ? 0 : 1;
    out.periodText = col(RC::ColPeriod);

    // A reprint shows the prices the receipt was computed with.
    if (db && db->IsOpen() && !f.number.isEmpty()) {
        if (const auto stored = ReceiptStore::ReadByNumber(*db, f.number)) {
            // Only the three prices of the stored receipt's reprint replace the list's; the rest
            // of the form stays as the list row gave it.
            const ReceiptForm prices = ReceiptStore::ReprintOf(*stored, f, false, QDate::currentDate()).form;
            f.waterPrice = prices.waterPrice;
            f.elecPrice = prices.elecPrice;
            f.thirdPrice = prices.thirdPrice;
        }
    }
    return out;
}

QList<PrintRow> LoadSelectedReceipts(const QList<QStringList>& rows, const ReceiptForm& form, CDatabase* db,
                                     bool periodOn, const QDate& today)
{
    QList<PrintRow> loaded;
    for (const QStringList& row : rows) {
        const QString number = row.value(ReceiptColumns::ColNo);
        // Without an open database or a number, the row can't be looked up and prints as the list
        // shows it.
        const auto stored =
            db && db->IsOpen() && !number.isEmpty() ? ReceiptStore::ReadByNumber(*db, number) : std::nullopt;
        if (!stored) {
            // Gone from the database since the list was read: what the list still shows.
            loaded << LoadReceiptFromListRow(row, form, nullptr);
            continue;
        }
        ReceiptStore::Reprint r = ReceiptStore::ReprintOf(*stored, form, periodOn, today);
        // A stored receipt replaces the list row entirely, with its period text built from
        // periodOn and today.
        loaded << PrintRow{std::move(r.form), std::move(r.rowItemMode), std::move(r.periodText)};
    }
    return loaded;
}

QString UnprintableReceiptsText(const QList<PrintRow>& rows)
{
    // The first receipt with an unprintable amount decides the message, and later ones aren't
    // checked.
    for (const PrintRow& row : rows) {
        const QString field = UnprintableAmountField(row.form);
        if (!field.isEmpty())
            return UnprintableAmountMessage(field);
    }
    return QString();
}

QString UnprintableRowsText(const QList<QStringList>& rows, const ReceiptForm& form)
{
    for (const QStringList& row : rows) {
        // Checks the list values alone, without the database, before anything is loaded.
        const QString field = UnprintableAmountField(LoadReceiptFromListRow(row, form, nullptr).form);
        if (!field.isEmpty())
            return UnprintableAmountMessage(field);
    }
    return QString();
}

bool DrawCurrentReceipt(QPrinter& printer, const ReceiptForm& form, const ReceiptStyle& style)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    ReceiptRenderer renderer(style);
    renderer.RenderReceipt(painter, SheetPageRect(printer, style), form);
    return painter.end();
}

bool DrawSelectedRecords(QPrinter& printer, const QList<PrintRow>& rows, const ReceiptStyle& style)
{
    // With no rows, no painter is begun and the result is false.
    if (rows.isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    ReceiptRenderer renderer(style);
    renderer.SetScaleForDevice(&printer);
    const QRect sheet = SheetPageRect(printer, style);
    const int horz = sheet.width();
    const int vert = sheet.height();
    // A per-page count below 1 counts as 1.
    const int perPage = style.receiptsPerPage > 0 ? style.receiptsPerPage : 1;
    // Multi-receipt paper stacks receipts down a page; any other kind gives each receipt its own
    // sheet.
    const bool packed = IsMultiReceiptPaper(style.paperKind);

    RcRect q(0, 0, horz, vert);
    int onPage = 0;
    bool first = true;
    bool ok = true;
    for (const PrintRow& row : rows) {
        // One renderer serves every row, so each row refills the cells and the period text before
        // it is drawn.
        renderer.FillReceiptCells(row.form);
        renderer.m_strPeriodText = row.periodText;
        const bool three = row.rowItemMode != QLatin1String("0");
        if (packed) {
            // A full page starts a new one and the slot goes back to the top; for example, with 3
            // per page the 4th receipt opens page 2.
            if (onPage >= perPage) {
                // A failed newPage marks the job as failed, but the drawing continues.
                ok = printer.newPage() && ok;
                q = RcRect(0, 0, horz, vert);
                onPage = 0;
            }
            DrawOne(renderer, painter, q, three);
            // Each slot moves down by one share of the page height; for a 3000-dot page with 3 per
            // page, the slots begin at 0, 1000 and 2000.
            q = q.moved(0, (q.bottom - q.top) / perPage);
            ++onPage;
        } else {
            if (!first)
                ok = printer.newPage() && ok;
            DrawOne(renderer, painter, RcRect(0, 0, horz, vert), three);
        }
        first = false;
    }
    // end() is called even after a failed page, and both it and every page must succeed.
    return painter.end() && ok;
}

bool PrintCurrentReceipt(const ReceiptForm& form, QWidget*)
{
    const ReceiptStyle style = CurrentReceiptStyle();
    if (RefuseUnprintableStyle(style))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!ApplyPaperSettings(printer, style))
        return false;
    // The queue is asked before any drawing, so a refusing queue gets no job.
    if (!QueueAcceptsJobs(printer.printerName()))
        return Refused(printer);
    if (!DrawCurrentReceipt(printer, form, style) || printer.printerState() == QPrinter::Error)
        return Refused(printer);
    return true;
}

bool PrintSelectedRecords(const QList<QStringList>& rows, const ReceiptForm& form, QWidget*)
{
    if (rows.isEmpty()) {
        MessageBox(QStringLiteral("请选择需要打印的项!"), QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
        return false;
    }
    // The list values are checked before the database is opened, and the loaded receipts are
    // checked again below, since stored receipts can differ from the list.
    if (const QString refusal = UnprintableRowsText(rows, form); !refusal.isEmpty()) {
        MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
        return false;
    }
    const ReceiptStyle style = CurrentReceiptStyle();
    QList<PrintRow> loaded;
    {
        // The database lives only in this block. If the open fails, every row is loaded from the
        // list.
        CDatabase db;
        loaded = LoadSelectedReceipts(rows, form, db.Open() ? &db : nullptr, style.periodOn, QDate::currentDate());
    }
    if (const QString refusal = UnprintableReceiptsText(loaded); !refusal.isEmpty()) {
        MessageBox(refusal, QString(), Prompt::Warning, Prompt::Ok);
        return false;
    }
    if (RefuseUnprintableStyle(style))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!ApplyPaperSettings(printer, style))
        return false;
    if (!QueueAcceptsJobs(printer.printerName()))
        return Refused(printer);
    if (!DrawSelectedRecords(printer, loaded, style) || printer.printerState() == QPrinter::Error)
        return Refused(printer);
    return true;
}

QString SaveRecordsAsPdf(const QList<QStringList>& rows, const ReceiptForm& form, const QString& path, CDatabase* db)
{
    if (const QString refusal = UnprintableRowsText(rows, form); !refusal.isEmpty())
        return refusal;
    const ReceiptStyle style = CurrentReceiptStyle();
    const QString unprintable = TemplateSettings::UnprintableStyleText(style);
    if (!unprintable.isEmpty())
        return unprintable;
    const QList<PrintRow> loaded = LoadSelectedReceipts(rows, form, db, style.periodOn, QDate::currentDate());
    if (const QString refusal = UnprintableReceiptsText(loaded); !refusal.isEmpty())
        return refusal;

    // Drawn into a file beside the target first: a failed drawing never
    // leaves a half file under the chosen name, nor removes an older one. The
    // PDF writer reports no failed write (a full disk): the file counts only
    // when it is a whole PDF that has reached the disk.
    const QString part = path + QStringLiteral(".part");
    bool drawn = false;
    {
        // The printer goes out of scope before the file is checked and renamed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part);
        ConfigureSheet(printer, style);
        // The document name is the target's file name without its extension.
        printer.setDocName(QFileInfo(path).completeBaseName());
        drawn = DrawSelectedRecords(printer, loaded, style) && printer.printerState() != QPrinter::Error;
    }
    QString why;
    // Success needs all three steps: drawn, whole on disk, and renamed over the target. why
    // receives the reason of the step that failed.
    if (drawn && IsWholePdf(part, &why) && DatabaseFiles::RenameOver(part, path, &why))
        return QString();
    QFile::remove(part);
    QString text = QStringLiteral("无法写入文件%1。").arg(QDir::toNativeSeparators(path));
    // A failed drawing leaves why empty, and then the message names only the path.
    if (!why.isEmpty())
        text += u'\n' + why;
    return text;
}

namespace {
// Rows that name only their receipt: each is read from the book by its number.
QList<QStringList> RowsOfNumbers(const QStringList& numbers)
{
    // Each row has ColumnCount empty columns with only the number set. LoadSelectedReceipts then
    // reads the receipt by that number, and a number it doesn't find prints from these empty
    // columns.
    QList<QStringList> rows;
    for (const QString& number : numbers) {
        QStringList row;
        for (int c = 0; c < ReceiptColumns::ColumnCount; ++c)
            row << QString();
        row[ReceiptColumns::ColNo] = number;
        rows << row;
    }
    return rows;
}
} // namespace

bool PrintReceiptNumbers(const QStringList& numbers, const ReceiptForm& form, QWidget* parent)
{
    return PrintSelectedRecords(RowsOfNumbers(numbers), form, parent);
}

QString SaveReceiptNumbersAsPdf(const QStringList& numbers, const ReceiptForm& form, const QString& path, CDatabase* db)
{
    return SaveRecordsAsPdf(RowsOfNumbers(numbers), form, path, db);
}

void ShowPrintPreview(const ReceiptForm& form, QWidget* mainWindow)
{
    // Only the style is checked here; the preview opens with the form as given.
    if (RefuseUnprintableStyle(CurrentReceiptStyle()))
        return;
    OpenPrintPreview(form, mainWindow);
}

void ChoosePrinter(QWidget* parent)
{
    CPrinterDlg dlg(parent);
    dlg.exec();
}

} // namespace PrintJobs
