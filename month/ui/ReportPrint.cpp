/*
 * Prints a MonthReports table on A4: Layout counts in printer dots the lines each page holds,
 * ColumnWidths fits the columns to the width, and DrawReport walks the pages, repeating the
 * headings and writing the date and page number at each foot. PrintReport resolves the printer and
 * tells the user when nothing printed. Layout reads the printer's page layout, so ConfigureA4 has
 * to come first.
 */
#include "month/ui/ReportPrint.h"

#include "app/Services.h"
#include "print/ui/CalibrationPrint.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/SpoolerQueue.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace ReportPrint {
namespace {

// Lengths of the page, in millimetres.
constexpr double kMarginMm = 15;
constexpr double kTitleMm = 9;
constexpr double kSubtitleMm = 6;
constexpr double kGapMm = 4;
constexpr double kPictureMm = 105;
constexpr double kRowMm = 7;
constexpr double kFooterMm = 8;
constexpr double kPaddingMm = 1.5;

// Sizes the font in printer pixels from points, so text keeps its printed size at any resolution:
// 9.5 pt at 1200 dpi is lround(158.3) = 158 px, never below 1.
QFont PrintFont(const QPrinter& printer, double points, bool bold = false)
{
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(points * printer.resolution() / 72.0))));
    f.setBold(bold);
    return f;
}

// Page geometry in printer dots, and how many table lines each page holds, the total row counting
// as a line.
struct Layout {
    double dot = 0; // dots per millimetre
    QRectF area;    // inside the margins, from (0, 0)
    int firstRows = 0;
    int otherRows = 0;
    int pages = 1;

    Layout(const QPrinter& printer, int lines, bool withPicture)
    {
        dot = printer.resolution() / 25.4;
        area = QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
        const double row = kRowMm * dot;
        double head = (kTitleMm + kSubtitleMm + kGapMm) * dot;
        if (withPicture)
            head += (kPictureMm + kGapMm) * dot;
        // Each page: the column headings as one row, the rows, the foot.
        firstRows = std::max(0, int((area.height() - head - kFooterMm * dot) / row) - 1);
        // At least 1, so the page count below never divides by zero.
        otherRows = std::max(1, int((area.height() - kFooterMm * dot) / row) - 1);
        pages = 1;
        // Ceiling division of the lines left after the first page: 30 lines with 17 and 36 per
        // page give 1 + (13 + 35) / 36 = 2 pages.
        if (lines > firstRows)
            pages += (lines - firstRows + otherRows - 1) / otherRows;
    }
};

// Widths of the columns across the page: each column as wide as its widest
// text, the rest of the width shared out in proportion; narrowed alike when
// the texts are wider than the page.
QList<double> ColumnWidths(const QPrinter& printer, const MonthReports::Table& table, double width, double dot)
{
    const QFontMetricsF body(PrintFont(printer, 9.5), &printer);
    const QFontMetricsF bold(PrintFont(printer, 9.5, true), &printer);
    // The header decides the column count; cells past it in any row are not measured.
    QList<double> widths(table.header.size(), 0);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        double w = bold.horizontalAdvance(table.header[c]);
        for (const QStringList& row : table.rows)
            if (c < row.size())
                w = std::max(w, body.horizontalAdvance(row[c]));
        if (c < table.totalRow.size())
            w = std::max(w, bold.horizontalAdvance(table.totalRow[c]));
        widths[c] = w + 2 * kPaddingMm * dot;
    }
    double sum = 0;
    for (double w : widths)
        sum += w;
    // Scaling by width / sum both widens and narrows: columns totalling 150 mm on a 180 mm area
    // each grow by 1.2; with no columns nothing is scaled.
    if (sum > 0)
        for (double& w : widths)
            w *= width / sum;
    return widths;
}

// Draws cells from x = 0 in the painter's current pen and font: headings shaded and centred,
// numeric columns right-aligned, others left; missing texts leave empty cells.
void DrawRow(QPainter& painter, const QStringList& texts, const QList<double>& widths, const QList<bool>& numeric,
             double y, double height, double dot, bool heading)
{
    double x = 0;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const QRectF cell(x, y, widths[c], height);
        if (heading)
            painter.fillRect(cell, QColor(232, 236, 240));
        painter.drawRect(cell);
        const QRectF inner = cell.adjusted(kPaddingMm * dot, 0, -kPaddingMm * dot, 0);
        const QString text = c < texts.size() ? texts[c] : QString();
        const Qt::Alignment align = heading                              ? Qt::AlignHCenter
                                    : (c < numeric.size() && numeric[c]) ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
        painter.drawText(inner, int(align | Qt::AlignVCenter),
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width())));
        x += widths[c];
    }
}

} // namespace

void ConfigureA4(QPrinter& printer)
{
    printer.setFullPage(false);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

int PageCount(const QPrinter& printer, const MonthReports::Table& table, bool withPicture)
{
    const int lines = int(table.rows.size()) + (table.totalRow.isEmpty() ? 0 : 1);
    return Layout(printer, lines, withPicture).pages;
}

bool DrawReport(QPrinter& printer, const MonthReports::Table& table, const PictureDraw& picture, const QDate& printedOn)
{
    QList<QStringList> lines = table.rows;
    // The total row joins the body lines last, so it pages with them.
    if (!table.totalRow.isEmpty())
        lines << table.totalRow;
    const Layout layout(printer, int(lines.size()), bool(picture));
    const double dot = layout.dot;
    const QList<double> widths = ColumnWidths(printer, table, layout.area.width(), dot);
    const double row = kRowMm * dot;

    QPainter painter;
    // Fails when the device will not start the job; nothing is drawn then.
    if (!painter.begin(&printer))
        return false;
    QPen grid(QColor(90, 90, 90));
    grid.setWidthF(0.2 * dot);
    qsizetype next = 0;
    for (int page = 0; page < layout.pages; ++page) {
        // Every page after the first asks for a new sheet; a refusal ends the report as failed.
        if (page > 0 && !printer.newPage())
            return false;
        double y = 0;
        painter.setPen(Qt::black);
        if (page == 0) {
            painter.setFont(PrintFont(printer, 16, true));
            painter.drawText(QRectF(0, y, layout.area.width(), kTitleMm * dot), int(Qt::AlignCenter), table.title);
            y += kTitleMm * dot;
            painter.setFont(PrintFont(printer, 10.5));
            painter.drawText(QRectF(0, y, layout.area.width(), kSubtitleMm * dot), int(Qt::AlignCenter),
                             table.subtitle);
            y += (kSubtitleMm + kGapMm) * dot;
            if (picture) {
                // Saved and restored so the picture's pen, font or transform cannot reach the
                // table.
                painter.save();
                picture(painter, QRectF(0, y, layout.area.width(), kPictureMm * dot));
                painter.restore();
                y += (kPictureMm + kGapMm) * dot;
            }
        }
        painter.setPen(grid);
        painter.setFont(PrintFont(printer, 9.5, true));
        DrawRow(painter, table.header, widths, table.numeric, y, row, dot, true);
        y += row;
        const int count = page == 0 ? layout.firstRows : layout.otherRows;
        // next runs on across pages, so each page continues where the last stopped; the last page
        // stops when the lines run out.
        for (int i = 0; i < count && next < lines.size(); ++i, ++next) {
            // Only the last line is bold, and only when a total row was appended.
            const bool total = !table.totalRow.isEmpty() && next == lines.size() - 1;
            painter.setFont(PrintFont(printer, 9.5, total));
            DrawRow(painter, lines[next], widths, table.numeric, y, row, dot, false);
            y += row;
        }
        painter.setPen(Qt::black);
        painter.setFont(PrintFont(printer, 8));
        const QRectF foot(0, layout.area.height() - kFooterMm * dot, layout.area.width(), kFooterMm * dot);
        painter.drawText(foot, int(Qt::AlignLeft | Qt::AlignBottom),
                         QStringLiteral("打印日期：%1").arg(printedOn.toString(QStringLiteral("yyyy-MM-dd"))));
        painter.drawText(foot, int(Qt::AlignRight | Qt::AlignBottom),
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(layout.pages));
    }
    return painter.end();
}

bool PrintReport(const MonthReports::Table& table, const PictureDraw& picture)
{
    QPrinterInfo info;
    if (!PrintJobs::ResolvePrinter(&info)) {
        MessageBox(QStringLiteral("获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！"), QStringLiteral("注意"),
                   Prompt::Warning, Prompt::Ok);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    ConfigureA4(printer);
    printer.setDocName(CalibrationPrint::UniqueJobTitle(table.title));
    // The queue is asked first, so a refusing queue gets nothing drawn; a printer left in its
    // error state after drawing also counts as refused.
    if (!QueueAcceptsJobs(printer.printerName()) || !DrawReport(printer, table, picture, QDate::currentDate()) ||
        printer.printerState() == QPrinter::Error) {
        MessageBox(QStringLiteral("打印机“%1”拒绝了打印任务，报表没有打印！请检查打印机。").arg(printer.printerName()),
                   QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
        return false;
    }
    return true;
}

} // namespace ReportPrint
