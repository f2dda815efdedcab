#pragma once
// Draws one rent receipt into a page rectangle of any QPainter device (printer,
// preview, image, PDF). Lengths of the layout are design units of 1/96 inch,
// scaled to the device by its resolution; the template settings, fonts and
// notes are the style the renderer is given.
#include "print/ReceiptStyle.h"
#include "receipt/ReceiptForm.h"

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QPaintDevice;

// A rectangle as left, top, right, bottom (right and bottom exclusive), so the
// layout's arithmetic reads as written.
struct RcRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    RcRect() = default;
    RcRect(int l, int t, int r, int b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    RcRect moved(int dx, int dy) const { return RcRect(left + dx, top + dy, right + dx, bottom + dy); }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const RcRect& o) const = default;
};

class ReceiptRenderer {
public:
    static constexpr int Rows = 9;
    static constexpr int Cols = 15;
    static constexpr double DesignDpi = 96.0;

    ReceiptRenderer()
        : ReceiptRenderer(ReceiptStyle())
    {
    }
    explicit ReceiptRenderer(ReceiptStyle style);

    // The settings every following drawing uses.
    void SetStyle(const ReceiptStyle& style) { m_style = style; }
    const ReceiptStyle& Style() const { return m_style; }

    // Fills the cell texts, the date and the period text from the form. The
    // meter amounts of the renderer's copy of the form are reformatted to two
    // decimals unless they read exactly "0.00".
    void FillReceiptCells(const ReceiptForm& form);

    // Scale factors: device dots per inch / 96.
    void SetScale(double scaleX, double scaleY)
    {
        m_scaleX = scaleX;
        m_scaleY = scaleY;
    }
    void SetScaleForDevice(const QPaintDevice* device);

    // The table frame F and the title box for a page rectangle, from the
    // margins, offsets and paper kind of the style.
    RcRect TableFrame(const RcRect& page, bool threeRows, RcRect* titleBox = nullptr) const;

    void LayoutTwoRowCells(int left, int top, int right, int bottom);
    void LayoutThreeRowCells(int left, int top, int right, int bottom);

    // The outer frame and the inner rules of the last layout, with the style's pens.
    void DrawRules(QPainter& p, bool threeRows);

    // Draws text fitted into rect (device units) with the painter's font: a text
    // that does not fit is drawn smaller, down to MinFitScale of the font's pixel
    // size, and only then cut with "…" (wrapped text: the lines that fit, the
    // last of them cut). Nothing is drawn outside rect. flags: Qt alignment,
    // plus Qt::TextWordWrap for wrapped lines (vertically centred as a block
    // with Qt::AlignVCenter, else from the top). Returns the box the text takes;
    // with draw false only measures. usedPx, when given, receives the pixel
    // size the text is drawn with (0 when nothing is).
    static constexpr double MinFitScale = 0.6;
    static QRectF FitText(QPainter& p, const QRect& rect, const QString& text, int flags, bool draw = true,
                          int* usedPx = nullptr);

    void DrawTwoRowReceipt(int left, int top, int right, int bottom, QPainter& p);
    void DrawThreeRowReceipt(int left, int top, int right, int bottom, QPainter& p);

    // The whole job for one page: scales from the painter's device, cells from
    // the form, the layout of the form's item-row mode in pageRect.
    void RenderReceipt(QPainter& p, const QRect& pageRect, const ReceiptForm& form);

    // Horizontal and vertical design lengths in device units (truncated).
    int X(double v) const { return int(v * m_scaleX); }
    int Y(double v) const { return int(v * m_scaleY); }

    // What the last fill and layout produced (tests, callers).
    QString m_cellText[Rows][Cols];
    RcRect m_cellRect[Rows][Cols];
    RcRect m_rcAmountHeader;
    RcRect m_rcTotalLabel;
    RcRect m_rcWords;
    RcRect m_rcTotalFigure;
    RcRect m_rcFrame;
    RcRect m_rcTitle;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    QString m_strDateText;
    QString m_strPeriodText;
    ReceiptForm m_form; // the values drawn (number, totals, names, remark, address)

    // The row slots and unit of the last layout (the average: positions come
    // from ColumnX and SlotY).
    int m_rowHeight = 0;
    int m_unit = 0;
    int m_slots = 0;

    // Of the last layout: the left of column unit k (0..40), the top of row
    // slot k (m_slots: the frame's bottom) and the middle of slot k.
    int ColumnX(int k) const;
    int SlotY(int k) const;
    int HalfSlotY(int k) const;

private:
    ReceiptStyle m_style;

    void LayoutCells(int left, int top, int right, int bottom, int meterRows);
    void DrawReceipt(const RcRect& page, QPainter& p, bool threeRows);
    QFont Scaled(const QFont& f, int extraDesignPx = 0) const;
    void SplitDigits(int row, const QString& text);
};
