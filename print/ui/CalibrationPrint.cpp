/*
 * Prints the calibration sheet. After the style check and the printer setup, the job gets a unique
 * title, the spooler queue is asked whether it accepts jobs, and the sheet is drawn into the page
 * rect that PrintJobs computes. Any refusal after the setup ends in the same not-printed message.
 */
#include "print/ui/CalibrationPrint.h"

#include "app/Services.h"
#include "print/CalibrationSheet.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/SpoolerQueue.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QPainter>
#include <QPrinter>

namespace CalibrationPrint {

QString UniqueJobTitle(const QString& name)
{
    // The static atomic counter runs across calls within one process and starts at 1, since
    // fetchAndAddRelaxed returns the old value. Two titles made in the same millisecond therefore
    // still differ, as in ...-1 and ...-2.
    static QAtomicInt counter;
    // The unique part comes first: spoolers that name files after the title
    // (cups-pdf) cut long titles, and a Chinese character takes many letters there.
    return QStringLiteral("%1-%2 %3")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(name);
}

bool DrawCalibrationSheet(QPrinter& printer, const ReceiptStyle& style, bool threeRows)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    CalibrationSheet sheet(style);
    sheet.Draw(painter, PrintJobs::SheetPageRect(printer, style), threeRows);
    // end() reports whether the painter finished the job, and its result becomes the function's.
    return painter.end();
}

bool PrintCalibrationSheet(const ReceiptStyle& style, bool threeRows)
{
    if (PrintJobs::RefuseUnprintableStyle(style))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintJobs::ApplyPaperSettings(printer, style))
        return false;
    printer.setDocName(UniqueJobTitle());
    // The checks short-circuit, so a queue that refuses jobs skips the drawing. A drawing that
    // ends but leaves the printer in the Error state still counts as failed.
    if (!QueueAcceptsJobs(printer.printerName()) || !DrawCalibrationSheet(printer, style, threeRows) ||
        printer.printerState() == QPrinter::Error) {
        MessageBox(PrintJobs::NotPrintedText(printer.printerName()), QStringLiteral("注意"), Prompt::Warning,
                   Prompt::Ok);
        return false;
    }
    return true;
}

} // namespace CalibrationPrint
