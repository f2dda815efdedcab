/*
 * Draws a calibration sheet through ReceiptRenderer: the renderer, scaled to the device, places
 * the table frame for the style's paper, margins and offsets and lays out its cells, so DrawRules
 * puts the same rules a receipt would. Millimetre ticks then run outwards from the frame's top and
 * left edges, numbered every 10 mm, and a white box in the frame's centre names the paper kind,
 * offsets and margins.
 */
#include "print/CalibrationSheet.h"

#include "print/PaperKind.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <utility>

namespace {

// A stored length (quarter millimetres) as millimetres with one decimal.
QString Millimetres(int quarterMm)
{
    // Quarter millimetres: 22 prints as 5.5 and -8 as -2.0.
    return QString::asprintf("%.1f", quarterMm / 4.0);
}

} // namespace

CalibrationSheet::CalibrationSheet(ReceiptStyle style)
    : m_style(std::move(style))
{
}

QString CalibrationSheet::OffsetText(const ReceiptStyle& style)
{
    return QStringLiteral("左右偏移 %1 mm  上下偏移 %2 mm").arg(Millimetres(style.offsetX), Millimetres(style.offsetY));
}

QString CalibrationSheet::MarginText(const ReceiptStyle& style)
{
    return QStringLiteral("纸张边距 左右 %1 mm  上下 %2 mm")
        .arg(Millimetres(style.marginX), Millimetres(style.marginY));
}

void CalibrationSheet::Draw(QPainter& p, const QRect& pageRect, bool threeRows)
{
    const QPaintDevice* device = p.device();
    ReceiptRenderer r(m_style);
    r.SetScaleForDevice(device);
    // RcRect takes right and bottom as left + width and top + height, not QRect's inclusive
    // right().
    const RcRect page(pageRect.left(), pageRect.top(), pageRect.left() + pageRect.width(),
                      pageRect.top() + pageRect.height());
    m_frame = r.TableFrame(page, threeRows);
    // The cells must be laid out before DrawRules, which reads the frame, slots and row height set
    // there.
    if (threeRows)
        r.LayoutThreeRowCells(m_frame.left, m_frame.top, m_frame.right, m_frame.bottom);
    else
        r.LayoutTwoRowCells(m_frame.left, m_frame.top, m_frame.right, m_frame.bottom);

    p.save();
    r.DrawRules(p, threeRows);

    // The scale: one tick a millimetre outwards from the frame's top and left
    // edges, longer every 5 and 10 mm, numbered every 10 mm from the frame's corner.
    const double dotsX = (device ? device->logicalDpiX() : 96) / 25.4; // dots per millimetre
    const double dotsY = (device ? device->logicalDpiY() : 96) / 25.4;
    const double L = m_frame.left, T = m_frame.top;
    QPen tick(Qt::black, std::max(1.0, 0.1 * dotsY), Qt::SolidLine, Qt::FlatCap);
    p.setPen(tick);
    // Tick length in millimetres: 10 and 20 give 4, 15 gives 2.5, 7 gives 1.5.
    auto length = [](int mm) { return mm % 10 == 0 ? 4.0 : mm % 5 == 0 ? 2.5 : 1.5; };
    // Whole millimetres, so the ticks stay within the frame: 180.6 mm gives ticks 0 to 180.
    const int widthMm = int((m_frame.right - m_frame.left) / dotsX);
    const int heightMm = int((m_frame.bottom - m_frame.top) / dotsY);
    for (int mm = 0; mm <= widthMm; ++mm) {
        const double x = L + mm * dotsX;
        p.drawLine(QPointF(x, T), QPointF(x, T - length(mm) * dotsY));
    }
    for (int mm = 0; mm <= heightMm; ++mm) {
        const double y = T + mm * dotsY;
        p.drawLine(QPointF(L, y), QPointF(L - length(mm) * dotsX, y));
    }

    QFont numbers = m_style.fontHeading;
    numbers.setPixelSize(std::max(1, int(2.2 * dotsY)));
    p.setFont(numbers);
    const double numberW = 8 * dotsX, numberH = 2.6 * dotsY;
    for (int mm = 10; mm <= widthMm; mm += 10) {
        // Each number is centred on its tick, 0.2 mm above the longest tick.
        const QRectF box(L + mm * dotsX - numberW / 2, T - 4.2 * dotsY - numberH, numberW, numberH);
        ReceiptRenderer::FitText(p, box.toAlignedRect(), QString::number(mm), Qt::AlignHCenter | Qt::AlignBottom);
    }
    for (int mm = 10; mm <= heightMm; mm += 10) {
        // Left numbers stand right-aligned, 0.4 mm clear of the longest tick.
        const QRectF box(L - 4.4 * dotsX - numberW, T + mm * dotsY - numberH / 2, numberW, numberH);
        ReceiptRenderer::FitText(p, box.toAlignedRect(), QString::number(mm), Qt::AlignRight | Qt::AlignVCenter);
    }

    // The settings in use, in the middle of the frame on a white ground.
    QFont body = m_style.fontHeading;
    body.setPixelSize(std::max(1, int(3.5 * dotsY)));
    p.setFont(body);
    const QString lines[3] = {QStringLiteral("打印校准页  ") + PaperKindName(m_style.paperKind), OffsetText(m_style),
                              MarginText(m_style)};
    const QFontMetricsF fm(body, device);
    double w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    const double lineH = fm.height();
    const QRectF frame(m_frame.left, m_frame.top, m_frame.width(), m_frame.height());
    // As wide as the widest line plus 1 mm each side and three lines high plus 1 mm top and
    // bottom, but capped so that, centred, it stays 2 mm inside the frame.
    QRectF note(0, 0, std::min(w + 2 * dotsX, frame.width() - 4 * dotsX),
                std::min(3 * lineH + 2 * dotsY, frame.height() - 4 * dotsY));
    note.moveCenter(frame.center());
    p.fillRect(note, Qt::white);
    for (int i = 0; i < 3; ++i) {
        // The three lines share the inner height equally; FitText shrinks any line too wide for
        // it.
        const QRectF line(note.left() + dotsX, note.top() + dotsY + i * (note.height() - 2 * dotsY) / 3,
                          note.width() - 2 * dotsX, (note.height() - 2 * dotsY) / 3);
        ReceiptRenderer::FitText(p, line.toAlignedRect(), lines[i], Qt::AlignCenter);
    }
    p.restore();
}
