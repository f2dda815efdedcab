#pragma once
// Print jobs on the system spooler, the printer choice and the print preview.
#include "print/ReceiptStyle.h"
#include "receipt/ReceiptForm.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;
class QPrinterInfo;
class CDatabase;

namespace PrintJobs {
// Prints the form's receipt: one job, one page, on the chosen printer with the
// sheet forced to the paper kind. False when nothing was printed (the user has
// been told why).
bool PrintCurrentReceipt(const ReceiptForm& form, QWidget* parent);

// Prints saved receipts given as record-list rows (the 25 column texts each), in
// the order given; form supplies what the list does not hold (captions, unit
// prices as fallback). False when nothing was printed.
bool PrintSelectedRecords(const QList<QStringList>& rows, const ReceiptForm& form, QWidget* parent);

// The refusal saving gives (UnprintableAmountMessage) for the first of the
// record-list rows whose amounts the digit boxes cannot show: receipts of a
// million yuan or more kept from before that limit. Empty when every row fits.
// Printing and the PDF refuse such rows before anything is drawn.
QString UnprintableRowsText(const QList<QStringList>& rows, const ReceiptForm& form);

// Writes saved receipts given as record-list rows into one PDF file at path,
// drawn as printed on the style's paper kind (one receipt a page, two a sheet
// on A4 and B5), the print fonts embedded. Needs no printer. Returns an empty
// text on success, else what went wrong; a file is only replaced when the new
// one is complete.
QString SaveRecordsAsPdf(const QList<QStringList>& rows, const ReceiptForm& form, const QString& path, CDatabase* db);

// Saved receipts given by their numbers (receipts just generated), each read
// from the book: as PrintSelectedRecords and SaveRecordsAsPdf.
bool PrintReceiptNumbers(const QStringList& numbers, const ReceiptForm& form, QWidget* parent);
QString SaveReceiptNumbersAsPdf(const QStringList& numbers, const ReceiptForm& form, const QString& path,
                                CDatabase* db);

// Opens the print preview of the form's receipt; mainWindow is hidden while it
// is open and shown again however the preview closes.
void ShowPrintPreview(const ReceiptForm& form, QWidget* mainWindow);

// The printer dialog "选择打印机设备" of the template page: lists the system's
// printers and stores the choice.
void ChoosePrinter(QWidget* parent);

// ---- The parts the jobs are made of (also used by the preview and the tests) ----

// The receipt template settings and print fonts of the application state as
// one value; the jobs and the preview take it when they start.
ReceiptStyle CurrentReceiptStyle();

// A style whose stored lengths or custom size cannot print (the table's frame
// would leave the sheet) is refused: the user is told which setting, and true.
// Every job checks this before it draws; saving with printing before it saves.
bool RefuseUnprintableStyle(const ReceiptStyle& style);

// The printer named g_printerName; when it is not there, the system's default
// printer (or, without a default, the first one), whose name then replaces
// g_printerName in memory. False when there is no printer at all.
bool ResolvePrinter(QPrinterInfo* printer);

// The forced sheet of the style's paper kind in g_orientation, no extra margins,
// document name "收款收据". Leaves the output device alone (a printer or a PDF file).
void ConfigureSheet(QPrinter& printer, const ReceiptStyle& style);

// The page rectangle a receipt is laid out in on a configured printer: the part
// of the paper kind's sheet inside the page margins, in device dots, from the
// sheet's size in millimetres. The device's own page may be rounded (the PDF
// writer keeps whole points: 93.3 mm becomes 93.13 mm), the layout is not.
QRect SheetPageRect(const QPrinter& printer, const ReceiptStyle& style);

// ResolvePrinter, then the printer and the forced sheet on printer. On failure
// shows "获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！" and returns false.
bool ApplyPaperSettings(QPrinter& printer, const ReceiptStyle& style);

// One saved receipt read back for printing.
struct PrintRow {
    ReceiptForm form;    // the receipt's values, the form's captions
    QString rowItemMode; // list column 24: "0" two item rows, else three
    QString periodText;  // list column 4, printed as the charge period
};

// Puts one record-list row (25 column texts) into a receipt. The unit prices
// are the receipt's own, read from RECEIPT by its number on db (when given and
// open); without a row there the form's prices stay.
PrintRow LoadReceiptFromListRow(const QStringList& row, const ReceiptForm& form, CDatabase* db);

// The receipts of record-list rows as printed: each read from RECEIPT on db by
// the row's receipt number, its stored values shown as the list shows them
// (periodOn: with the charge period), the captions and the rest from form. A
// row whose receipt is not there (deleted meanwhile, or no database) is printed
// as the list shows it.
QList<PrintRow> LoadSelectedReceipts(const QList<QStringList>& rows, const ReceiptForm& form, CDatabase* db,
                                     bool periodOn, const QDate& today);
// UnprintableRowsText of receipts already loaded.
QString UnprintableReceiptsText(const QList<PrintRow>& rows);

// Draws on an already configured printer (spooler or PDF file) in the style: one
// receipt on one page, or the rows in the order given (the style's receipts per
// A4/B5 sheet, one sheet each otherwise). False when the printer refused the job.
bool DrawCurrentReceipt(QPrinter& printer, const ReceiptForm& form, const ReceiptStyle& style);
bool DrawSelectedRecords(QPrinter& printer, const QList<PrintRow>& rows, const ReceiptStyle& style);

// The message shown when the spooler refused a job.
QString NotPrintedText(const QString& printerName);
}
