#pragma once
// The calibration sheet as a print job on the chosen printer.
#include "print/ReceiptStyle.h"

#include <QString>

class QPrinter;

namespace CalibrationPrint {

// Prints the calibration sheet in style (paper kind, offsets, margins, line
// widths) on the chosen printer, the sheet forced as for a receipt, with the
// frame of the two- or three-row table. False when nothing was printed; the
// user has been told why.
bool PrintCalibrationSheet(const ReceiptStyle& style, bool threeRows);

// Draws the sheet on an already configured printer (spooler or PDF file).
// False when the printer refused the job.
bool DrawCalibrationSheet(QPrinter& printer, const ReceiptStyle& style, bool threeRows);

// A job title no other job of this program shares (date, time and a running
// number, then name), so spooler outputs named after it never collide.
QString UniqueJobTitle(const QString& name = QStringLiteral("打印校准页"));

} // namespace CalibrationPrint
