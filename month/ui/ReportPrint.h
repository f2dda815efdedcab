#pragma once
// The month's reports on A4: a heading, an optional picture (the year's
// chart) and the table, its column headings repeated on every page, the date
// printed and the page number at the foot.
#include "month/MonthReports.h"

#include <QDate>
#include <QRectF>
#include <functional>

class QPainter;
class QPrinter;

namespace ReportPrint {

// Draws the picture into the given rectangle of the first page (device dots).
using PictureDraw = std::function<void(QPainter&, const QRectF&)>;

// A4 portrait inside 15 mm margins; the output device is left alone
// (a printer or a PDF file).
void ConfigureA4(QPrinter& printer);

// The pages the table takes on printer with or without a picture.
int PageCount(const QPrinter& printer, const MonthReports::Table& table, bool withPicture);

// Draws the report on a configured printer. False when the printer refused
// the job.
bool DrawReport(QPrinter& printer, const MonthReports::Table& table, const PictureDraw& picture,
                const QDate& printedOn);

// Prints the report on the chosen printer (that of the template page, else
// the system's default), on A4 whatever paper the receipts use, the job named
// after the report and made unique. False when nothing was printed; the user
// has been told why.
bool PrintReport(const MonthReports::Table& table, const PictureDraw& picture = {});

} // namespace ReportPrint
