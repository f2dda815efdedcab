#pragma once
// The calibration sheet: the receipt table's frame and rules exactly where a
// receipt would put them with the style's paper kind, offsets and margins,
// with a millimetre scale along the frame's top and left edges and the offsets
// in use written in the middle. Printed and measured, it shows how far the
// printer puts the receipt from where it should stand. Draws on any paint
// device (printer, PDF, image).
#include "print/ReceiptRenderer.h"
#include "print/ReceiptStyle.h"

#include <QRect>
#include <QString>

class QPainter;

class CalibrationSheet {
public:
    explicit CalibrationSheet(ReceiptStyle style);

    // Draws the sheet into pageRect (device units) of the painter's device,
    // the frame of the two- or three-row table.
    void Draw(QPainter& p, const QRect& pageRect, bool threeRows = false);

    // The frame of the last drawing, device units.
    RcRect Frame() const { return m_frame; }

    // "左右偏移 5.0 mm  上下偏移 -2.0 mm" for the style's offsets.
    static QString OffsetText(const ReceiptStyle& style);
    // "纸张边距 左右 0.0 mm  上下 0.0 mm" for the style's margins.
    static QString MarginText(const ReceiptStyle& style);

private:
    ReceiptStyle m_style;
    RcRect m_frame;
};
