#include "print/ReceiptRenderer.h"

#include "app/Numbers.h"
#include "print/PaperKind.h"
#include "receipt/Fees.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

QString WithLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// Wraps text to width: at word boundaries where there are any, inside a word
// where it is longer than the line. Returns the height the lines take; widest,
// when given, receives the widest line.
qreal LayoutWrapped(QTextLayout& layout, qreal width, Qt::Alignment hAlign, qreal* widest = nullptr)
{
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(hAlign);
    layout.setTextOption(opt);
    qreal y = 0;
    qreal w = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    if (widest)
        *widest = w;
    return y;
}

// The pixel size a font is drawn with on device.
int PixelSize(const QFont& f, const QPaintDevice* device)
{
    if (f.pixelSize() > 0)
        return f.pixelSize();
    const double dpi = device ? device->logicalDpiY() : 96.0;
    return std::max(1, int(std::lround(f.pointSizeF() * dpi / 72.0)));
}

QFont WithPixelSize(QFont f, int px)
{
    f.setPixelSize(std::max(1, px));
    return f;
}

// rc shrunk by the given amounts on each side.
RcRect Inset(const RcRect& rc, int l, int t, int r, int b)
{
    return RcRect(rc.left + l, rc.top + t, rc.right - r, rc.bottom - b);
}
RcRect Inset(const RcRect& rc, int d)
{
    return Inset(rc, d, d, d, d);
}

const int LineLeft = Qt::AlignLeft | Qt::AlignVCenter;
const int LineRight = Qt::AlignRight | Qt::AlignVCenter;
const int LineCentre = Qt::AlignCenter;
const int TopCentre = Qt::AlignTop | Qt::AlignHCenter;
const int BottomCentre = Qt::AlignBottom | Qt::AlignHCenter;

} // namespace

ReceiptRenderer::ReceiptRenderer(ReceiptStyle style)
    : m_style(std::move(style))
{
    static const char16_t* headings[Cols] = {u"项目", u"上月", u"本月", u"实用", u"单价", u"",   u"十",     u"万",
                                             u"千",   u"百",   u"十",   u"元",   u"角",   u"分", u"备   注"};
    for (int c = 0; c < Cols; ++c)
        m_cellText[0][c] = QString::fromUtf16(headings[c]);
    m_cellText[1][0] = QStringLiteral("水费(吨)");
    m_cellText[2][0] = QStringLiteral("电费(度)");
    m_cellText[4][0] = QStringLiteral("房租");
    m_cellText[6][2] = QStringLiteral("其他");
}

void ReceiptRenderer::SetScaleForDevice(const QPaintDevice* device)
{
    if (!device)
        return;
    m_scaleX = device->logicalDpiX() / DesignDpi;
    m_scaleY = device->logicalDpiY() / DesignDpi;
}

void ReceiptRenderer::SplitDigits(int row, const QString& text)
{
    int col = 13;
    int placed = 0;
    for (int i = text.size() - 1; i >= 0 && placed < 8; --i) {
        if (text.at(i) == QLatin1Char('.'))
            continue;
        m_cellText[row][col--] = QString(text.at(i));
        ++placed;
    }
}

void ReceiptRenderer::FillReceiptCells(const ReceiptForm& form)
{
    m_form = form;
    ReceiptForm& f = m_form;

    for (int r = 1; r < Rows; ++r)
        for (int c = 1; c < Cols; ++c)
            m_cellText[r][c].clear();

    m_cellText[3][0] = f.thirdCaption;
    m_cellText[5][0] = f.cleanCaption;
    m_cellText[5][2] = f.depositCaption;
    m_cellText[5][4] = f.netCaption;
    m_cellText[6][0] = f.manageCaption;
    m_cellText[6][2] = QStringLiteral("其他");

    const QString* meters[3][4] = {{&f.waterLast, &f.waterThis, &f.waterUsed, &f.waterPrice},
                                   {&f.elecLast, &f.elecThis, &f.elecUsed, &f.elecPrice},
                                   {&f.thirdLast, &f.thirdThis, &f.thirdUsed, &f.thirdPrice}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_cellText[r + 1][c + 1] = *meters[r][c];

    m_cellText[4][1] = f.rent;
    m_cellText[5][1] = f.cleanFee;
    m_cellText[5][3] = f.depositFee;
    m_cellText[5][5] = f.netFee;
    m_cellText[6][1] = f.manageFee;
    m_cellText[6][3] = f.otherFee;
    m_cellText[1][14] = f.remark;

    const QDate d = f.issueDate.date();
    m_strDateText = QString::asprintf("%d年%.2d月%.2d日", d.year(), d.month(), d.day());
    const QDate s = f.periodStart.date();
    const QDate e = f.periodEnd.date();
    m_strPeriodText = QString::asprintf("%d年%.2d月%.2d日至%d年%.2d月%.2d日", s.year(), s.month(), s.day(), e.year(),
                                        e.month(), e.day());

    // Digit boxes: the exact cents the total and the words are made of, never
    // a binary "%.2f" (2.675 is 2.68 in the total, so in the boxes too).
    // Meter amounts: tested as held, split as two decimals.
    QString* amounts[3] = {&f.waterAmount, &f.elecAmount, &f.thirdAmount};
    for (int i = 0; i < 3; ++i) {
        if (*amounts[i] != QLatin1String("0.00")) {
            *amounts[i] = FormatCents(CentsOfSum({amounts[i]}));
            SplitDigits(i + 1, *amounts[i]);
        }
    }
    const qint64 sums[3] = {CentsOfSum({&f.rent}), CentsOfSum({&f.netFee, &f.depositFee, &f.cleanFee}),
                            CentsOfSum({&f.otherFee, &f.manageFee})};
    for (int i = 0; i < 3; ++i)
        if (sums[i] != 0)
            SplitDigits(i + 4, FormatCents(sums[i]));
}

RcRect ReceiptRenderer::TableFrame(const RcRect& P, bool threeRows, RcRect* titleBox) const
{
    const ReceiptStyle& s = m_style;
    // Margins and offsets are exact millimetres on every device.
    const double mx = QuarterMmToDesignUnits(s.marginX), my = QuarterMmToDesignUnits(s.marginY);
    RcRect A(P.left + X(mx + 100), P.top + Y(my + 100), P.right - X(mx + 100), P.bottom - Y(my + 100));
    A = A.moved(X(QuarterMmToDesignUnits(s.offsetX)), Y(QuarterMmToDesignUnits(s.offsetY)));
    const int H = A.bottom - A.top;

    RcRect F;
    int titleUp = Y(80);
    switch (s.paperKind) {
    case Paper241Third:
        F = RcRect(A.left + X(20), A.top - Y(40), A.right - X(40), A.bottom + Y(10));
        titleUp = Y(60);
        break;
    case Paper190Half: F = RcRect(A.left - X(40), A.top, A.right + X(30), A.bottom); break;
    case Paper190Third:
        F = RcRect(A.left - X(40), A.top - Y(40), A.right + X(30), A.bottom + Y(10));
        titleUp = Y(60);
        break;
    case PaperA4:
    case PaperB5: {
        const int perPage = s.receiptsPerPage > 0 ? s.receiptsPerPage : 2;
        const int bottom = A.top + int(double(H) / (perPage + 0.5));
        if (threeRows) {
            F = RcRect(A.left, A.top + H / 17, A.right, bottom);
            titleUp = Y(70);
        } else {
            F = RcRect(A.left, A.top + H / 16, A.right, bottom);
        }
        break;
    }
    case Paper241Half:
    case PaperCustom:
    default: F = RcRect(A.left + X(20), A.top, A.right - X(40), A.bottom); break;
    }
    if (titleBox)
        *titleBox = F.moved(0, -titleUp);
    return F;
}

void ReceiptRenderer::LayoutTwoRowCells(int left, int top, int right, int bottom)
{
    LayoutCells(left, top, right, bottom, 2);
}

void ReceiptRenderer::LayoutThreeRowCells(int left, int top, int right, int bottom)
{
    LayoutCells(left, top, right, bottom, 3);
}

// Column unit k of the frame's 40: the width divided exactly and each position
// cut to a whole dot, so the division's remainder never adds up across the
// table (a unit cut to whole dots first moves the 35th column by up to 35
// dots). Rows keep the whole-dot slot height, the total row taking the rest.
int ReceiptRenderer::ColumnX(int k) const
{
    const RcRect& F = m_rcFrame;
    return F.left + int(qint64(k) * F.width() / 40);
}

int ReceiptRenderer::SlotY(int k) const
{
    return k >= m_slots ? m_rcFrame.bottom : m_rcFrame.top + k * m_rowHeight;
}

int ReceiptRenderer::HalfSlotY(int k) const
{
    return m_rcFrame.top + k * m_rowHeight + m_rowHeight / 2;
}

void ReceiptRenderer::LayoutCells(int L, int T, int R, int B, int m)
{
    for (auto& row : m_cellRect)
        for (auto& rc : row)
            rc = RcRect();
    const int n = m + 5;
    m_unit = (R - L) / 40;
    m_rowHeight = (B - T) / n;
    m_slots = n;
    m_rcFrame = RcRect(L, T, R, B);
    const int u = m_unit;
    auto x = [&](int k) { return ColumnX(k); };
    auto y = [&](int k) { return SlotY(k); };

    // Heading row: slot 0, its lower half under "金    额".
    const int mid0 = HalfSlotY(0);
    m_cellRect[0][0] = RcRect(L, T, x(7), y(1));
    for (int c = 1; c <= 4; ++c)
        m_cellRect[0][c] = RcRect(x(7 + 5 * (c - 1)), T, x(12 + 5 * (c - 1)), y(1));
    m_rcAmountHeader = RcRect(x(27), T, x(35), mid0);
    for (int c = 6; c <= 13; ++c)
        m_cellRect[0][c] = RcRect(x(21 + c), mid0, x(22 + c), y(1));
    m_cellRect[0][14] = RcRect(x(35), T, R, y(1));

    auto digits = [&](int r, int slot) {
        for (int c = 6; c <= 13; ++c)
            m_cellRect[r][c] = RcRect(x(21 + c), y(slot), x(22 + c), y(slot + 1));
    };
    // Metered rows: grid rows 1..m in slots 1..m.
    for (int r = 1; r <= m; ++r) {
        m_cellRect[r][0] = RcRect(L, y(r), x(7), y(r + 1));
        for (int c = 1; c <= 4; ++c)
            m_cellRect[r][c] = RcRect(x(7 + 5 * (c - 1)), y(r), x(12 + 5 * (c - 1)), y(r + 1));
        digits(r, r);
    }
    // Rent row.
    m_cellRect[4][0] = RcRect(L, y(m + 1), x(7), y(m + 2));
    m_cellRect[4][1] = RcRect(x(7), y(m + 1), x(27), y(m + 2));
    digits(4, m + 1);
    // Fee rows.
    for (int r = 5; r <= 6; ++r) {
        const int slot = m + r - 3;
        m_cellRect[r][0] = RcRect(L, y(slot), x(7), y(slot + 1));
        for (int c = 1; c <= 5; ++c)
            m_cellRect[r][c] = RcRect(x(7 + 4 * (c - 1)), y(slot), x(11 + 4 * (c - 1)), y(slot + 1));
        digits(r, slot);
    }
    // Remark column, below its heading down to the table's bottom.
    const int hh = m_rowHeight / 2;
    m_cellRect[1][14] = RcRect(x(35) + u / 4, HalfSlotY(1), R - u / 4, B - hh);
    // Total row: the last slot down to the frame's bottom.
    const int yt = y(n - 1);
    m_rcTotalLabel = RcRect(L, yt, x(7), B);
    m_rcWords = RcRect(x(7), yt, x(26), B);
    m_rcTotalFigure = RcRect(x(27), yt, x(38), B);
    m_cellRect[7][6] = m_rcTotalFigure;
}

QFont ReceiptRenderer::Scaled(const QFont& f, int extraDesignPx) const
{
    QFont out(f);
    double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * DesignDpi / 72.0;
    if (px <= 0)
        px = 16;
    int scaled = int(px * m_scaleY) - int(extraDesignPx * m_scaleY);
    out.setPixelSize(scaled > 0 ? scaled : 1);
    return out;
}

void ReceiptRenderer::DrawTwoRowReceipt(int left, int top, int right, int bottom, QPainter& p)
{
    DrawReceipt(RcRect(left, top, right, bottom), p, false);
}

void ReceiptRenderer::DrawThreeRowReceipt(int left, int top, int right, int bottom, QPainter& p)
{
    DrawReceipt(RcRect(left, top, right, bottom), p, true);
}

QRectF ReceiptRenderer::FitText(QPainter& p, const QRect& rect, const QString& text, int flags, bool draw, int* usedPx)
{
    if (usedPx)
        *usedPx = 0;
    if (text.isEmpty() || rect.isEmpty())
        return QRectF();
    const QPaintDevice* device = p.device();
    const bool wrap = (flags & Qt::TextWordWrap) != 0;
    const QString t = wrap ? WithLineSeparators(text) : text;
    const QRectF rc(rect);
    const Qt::Alignment hAlign = Qt::Alignment(flags) & Qt::AlignHorizontal_Mask;
    const QFont base = p.font();
    const int full = PixelSize(base, device);
    const int least = std::max(1, int(std::ceil(full * MinFitScale)));

    auto fits = [&](int px) {
        const QFont f = WithPixelSize(base, px);
        if (!wrap) {
            const QFontMetricsF fm(f, device);
            return fm.horizontalAdvance(t) <= rc.width() && fm.height() <= rc.height();
        }
        QTextLayout layout(t, f, device);
        qreal widest = 0;
        const qreal height = LayoutWrapped(layout, rc.width(), hAlign, &widest);
        return height <= rc.height() && widest <= rc.width();
    };

    // The largest size that fits, between the font's own and the least.
    int px = full;
    bool cut = false;
    if (!fits(full)) {
        int lo = least, hi = full - 1;
        px = 0;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fits(mid)) {
                px = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (px == 0) {
            px = least;
            cut = true;
        }
    }
    const QFont font = WithPixelSize(base, px);
    const QFontMetricsF fm(font, device);
    if (usedPx)
        *usedPx = px;

    QRectF box;
    QString shown = t;
    if (!wrap) {
        if (cut)
            shown = fm.elidedText(t, Qt::ElideRight, rc.width());
        box = fm.boundingRect(rc, (flags & ~Qt::TextWordWrap) | Qt::TextSingleLine, shown);
        // Too low a line even at the least size: the glyphs themselves, centred
        // on their ink, may still stand inside it.
        const QRectF ink = fm.tightBoundingRect(shown);
        if (fm.height() > rc.height() && ink.height() <= rc.height()) {
            const qreal baseline = rc.center().y() - (ink.top() + ink.bottom()) / 2;
            box.moveTop(baseline - fm.ascent());
            if (draw) {
                p.save();
                p.setFont(font);
                p.setClipRect(rc);
                p.drawText(QPointF(box.left(), baseline), shown);
                p.restore();
            }
            return box;
        }
        if (draw) {
            p.save();
            p.setFont(font);
            p.setClipRect(rc);
            p.drawText(rc, (flags & ~Qt::TextWordWrap) | Qt::TextSingleLine, shown);
            p.restore();
        }
        return box.intersected(rc);
    }

    if (cut) {
        // The lines that fit; the last of them takes the rest of the text, cut.
        QTextLayout layout(t, font, device);
        LayoutWrapped(layout, rc.width(), hAlign);
        QStringList lines;
        qreal y = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (i > 0 && y + line.height() > rc.height())
                break;
            y += line.height();
            lines << t.mid(line.textStart(), line.textLength());
        }
        const int lastStart = layout.lineAt(int(lines.size()) - 1).textStart();
        QString rest = t.mid(lastStart);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.last() = fm.elidedText(rest, Qt::ElideRight, rc.width());
        for (QString& l : lines)
            while (l.endsWith(QChar::LineSeparator))
                l.chop(1);
        shown = lines.join(QChar::LineSeparator);
    }
    QTextLayout layout(shown, font, device);
    qreal widest = 0;
    const qreal height = LayoutWrapped(layout, rc.width(), hAlign, &widest);
    qreal top = rc.top();
    if ((flags & Qt::AlignVCenter) && height < rc.height())
        top += std::floor((rc.height() - height) / 2);
    qreal left = rc.left();
    if (hAlign & Qt::AlignHCenter)
        left += (rc.width() - widest) / 2;
    else if (hAlign & Qt::AlignRight)
        left += rc.width() - widest;
    box = QRectF(left, top, widest, height);
    if (draw) {
        p.save();
        p.setFont(font);
        p.setClipRect(rc);
        layout.draw(&p, QPointF(rc.left(), top));
        p.restore();
    }
    return box.intersected(rc);
}

void ReceiptRenderer::DrawRules(QPainter& p, bool threeRows)
{
    const int L = m_rcFrame.left, T = m_rcFrame.top, R = m_rcFrame.right, B = m_rcFrame.bottom;
    const int m = threeRows ? 3 : 2;
    const int n = m_slots;
    auto x = [&](int k) { return ColumnX(k); };
    auto y = [&](int k) { return SlotY(k); };

    p.save();
    p.setBrush(Qt::NoBrush);
    // Outer frame.
    QPen outer(Qt::black, Y(m_style.outerLine), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(outer);
    p.drawRect(QRectF(L, T, R - L, B - T));

    // Inner rules.
    QPen inner(Qt::black, Y(m_style.innerLine), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(inner);
    auto line = [&](int x1, int y1, int x2, int y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    line(L, y(1), R, y(1));
    for (int k = 2; k <= n - 1; ++k)
        line(L, y(k), x(35), y(k));
    line(x(7), T, x(7), B);
    for (int k : {12, 17, 22})
        line(x(k), T, x(k), y(m + 1));
    line(x(27), T, x(27), B);
    for (int k : {11, 15})
        line(x(k), y(m + 2), x(k), y(m + 4));
    for (int k : {19, 23})
        line(x(k), y(m + 2), x(k), y(m + 3));
    line(x(27), HalfSlotY(0), x(35), HalfSlotY(0));
    for (int k = 28; k <= 34; ++k)
        line(x(k), HalfSlotY(0), x(k), y(n - 1));
    line(x(35), T, x(35), B);
    p.restore();
}

void ReceiptRenderer::DrawReceipt(const RcRect& P, QPainter& p, bool threeRows)
{
    // 1. Frame, title box and grid.
    const RcRect F = TableFrame(P, threeRows, &m_rcTitle);
    const int m = threeRows ? 3 : 2;
    LayoutCells(F.left, F.top, F.right, F.bottom, m);
    const int L = F.left, T = F.top, R = F.right, B = F.bottom;
    const int n = m_slots;
    auto x = [&](int k) { return ColumnX(k); };
    const ReceiptStyle& s = m_style;

    // Texts keep clear of the rules: half the wider pen plus one dot from each ruled edge.
    const int pad = (std::max(Y(s.outerLine), Y(s.innerLine)) + 1) / 2 + 1;
    auto fit = [&](const RcRect& rc, const QString& text, int flags) { return FitText(p, rc.toQRect(), text, flags); };
    auto measure = [&](const RcRect& rc, const QString& text, int flags) {
        return FitText(p, rc.toQRect(), text, flags, false);
    };
    auto cell = [&](const RcRect& rc, const QString& text, int flags) { return fit(Inset(rc, pad), text, flags); };

    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);

    // 2. Heading font measures the date and number line first: the title keeps
    // clear of both where it stands beside them.
    const int w2 = (R - L) / 2;
    const int w3 = (R - L) / 3;
    const RcRect dateBox(L, T - Y(55), L + w2, T - Y(23));
    const RcRect numberBox(L + w2, T - Y(55), L + 2 * w2, T - Y(23));
    const QString dateText = QStringLiteral("开票日期：") + m_strDateText;
    const QString numberText = QStringLiteral("单号：") + m_form.number;
    p.setFont(Scaled(s.fontHeading));
    // The line stands on the address line's top.
    const int dateFlags = Qt::AlignLeft | Qt::AlignBottom;
    const int numberFlags = Qt::AlignRight | Qt::AlignBottom;
    const QRectF dateUsed = measure(dateBox, dateText, dateFlags);
    const QRectF numberUsed = measure(numberBox, numberText, numberFlags);
    // Where the line's ink begins: the glyphs' top at the size they are drawn.
    double lineInkTop = T;
    for (const auto& [text, rect, flags] :
         {std::tuple{dateText, dateBox, dateFlags}, std::tuple{numberText, numberBox, numberFlags}}) {
        int px = 0;
        const QRectF used = FitText(p, rect.toQRect(), text, flags, false, &px);
        if (used.isEmpty() || px <= 0)
            continue;
        QFont f = p.font();
        f.setPixelSize(px);
        const QFontMetricsF fm(f, p.device());
        lineInkTop = std::min(lineInkTop, used.top() + fm.ascent() + fm.tightBoundingRect(text).top());
    }

    // 3. Title, centred over the frame at the top of its box. It takes the
    // frame's whole width where its line clears the ink of the date and
    // number line; only where it would meet that ink does it keep to the gap
    // between the two texts.
    {
        p.setFont(Scaled(s.fontTitle));
        RcRect box = m_rcTitle;
        const int centre = (L + R) / 2;
        const double titleHeight = QFontMetricsF(p.font(), p.device()).height();
        if (box.top + titleHeight > lineInkTop) {
            int half = (R - L) / 2;
            const int gap = X(8);
            if (!dateUsed.isEmpty())
                half = std::min(half, centre - int(std::ceil(dateUsed.right())) - gap);
            if (!numberUsed.isEmpty())
                half = std::min(half, int(numberUsed.left()) - centre - gap);
            box.left = centre - std::max(half, 0);
            box.right = centre + std::max(half, 0);
        }
        fit(box, s.title, TopCentre);
    }

    // 4. Frame and rules.
    DrawRules(p, threeRows);
    p.setPen(Qt::black);

    // 5. Heading font.
    p.setFont(Scaled(s.fontHeading));
    fit(dateBox, dateText, dateFlags);
    fit(numberBox, numberText, numberFlags);
    // The address and the period share the line, the address first: the
    // period gives way down to its least size (it is a fixed pattern, still
    // read at 60 %), and only then is the address made smaller or cut.
    {
        const RcRect lineBox(L, T - Y(23), R, T - pad);
        const QString addressText = s.addrLabel + QStringLiteral(": ") + m_form.address;
        int addressRight = R;
        if (s.periodOn) {
            const QString periodText = QStringLiteral("收费时段: ") + m_strPeriodText;
            const int gap = X(10);
            QFont least = p.font();
            least.setPixelSize(std::max(1, int(std::ceil(p.font().pixelSize() * MinFitScale))));
            const int periodLeast = int(std::ceil(QFontMetricsF(least, p.device()).horizontalAdvance(periodText))) + 1;
            const int addressFull =
                int(std::ceil(QFontMetricsF(p.font(), p.device()).horizontalAdvance(addressText))) + 1;
            const int periodRoom = std::max(lineBox.width() - addressFull - gap, periodLeast);
            const RcRect periodBox(std::max(lineBox.left, R - periodRoom), lineBox.top, R, lineBox.bottom);
            const QRectF used = fit(periodBox, periodText, LineRight);
            if (!used.isEmpty())
                addressRight = int(std::floor(used.left())) - gap;
        }
        fit(RcRect(L, lineBox.top, addressRight, lineBox.bottom), addressText, LineLeft);
    }
    const QString signLabels[3] = {QStringLiteral("开票人："), QStringLiteral("收款人："), QStringLiteral("签  章：")};
    for (int k = 0; k < 3; ++k)
        fit(RcRect(L + k * w3, B + pad, L + k * w3 + w3 - w3 / 2, B + Y(23)), signLabels[k], LineRight);
    for (int c = 1; c <= 4; ++c)
        cell(m_cellRect[0][c], m_cellText[0][c], LineCentre);
    cell(m_cellRect[5][2], m_cellText[5][2], LineCentre);
    cell(m_cellRect[5][4], m_cellText[5][4], LineCentre);
    cell(m_cellRect[6][2], m_cellText[6][2], LineCentre);
    cell(m_cellRect[0][14], m_cellText[0][14], LineCentre);

    // 6. Small heading font: right-side note, amount heading, digit places, total label.
    p.setFont(Scaled(s.fontHeading, 4));
    {
        const int W = int(std::ceil(QFontMetricsF(p.font(), p.device()).horizontalAdvance(QStringLiteral("效"))));
        fit(RcRect(R + X(2) + pad, T, R + X(2) + pad + W, B), s.rightNote,
            Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter);
    }
    cell(m_rcAmountHeader, QStringLiteral("金    额"), LineCentre);
    for (int c = 6; c <= 13; ++c)
        cell(m_cellRect[0][c], m_cellText[0][c], LineCentre);
    const int yt = SlotY(n - 1);
    const int mid = B - (B - yt) / 2;
    // The two lines of the total label meet at its middle, where no rule runs.
    fit(Inset(RcRect(L, yt, x(7), mid), pad, pad, pad, 0), QStringLiteral("合计人民币"), BottomCentre);
    fit(Inset(RcRect(L, mid, x(7), B), pad, 0, pad, pad), QStringLiteral("（大写）"), TopCentre);

    // 7. Note font: the bottom note down to the page's bottom.
    p.setFont(Scaled(s.fontNote));
    fit(RcRect(L, B + Y(23) + Y(3), R, P.bottom + Y(3)), s.bottomNote, Qt::TextWordWrap | Qt::AlignLeft);

    // 8. Body font.
    p.setFont(Scaled(s.fontBody));
    for (int r = 0; r <= 6; ++r) {
        if (r == 3 && !threeRows)
            continue;
        cell(m_cellRect[r][0], m_cellText[r][0], Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter);
    }
    cell(m_rcWords.moved(X(5), 0), m_form.totalWords, LineLeft);
    // The figure cell reaches past the remark column's rule; the text stops before it.
    {
        RcRect figure = m_rcTotalFigure.moved(X(5), 0);
        figure.right = std::min(figure.right, x(35));
        cell(figure, QStringLiteral("￥:") + m_form.total, LineLeft);
    }
    fit(RcRect(L + w3 / 2, B + pad, L + w3, B + Y(23)), m_form.issuer, LineLeft);
    fit(RcRect(L + w3 + w3 / 2, B + pad, L + 2 * w3, B + Y(23)), m_form.payee, LineLeft);
    for (int r = 1; r <= 6; ++r) {
        if (r == 3 && !threeRows)
            continue;
        for (int c = 1; c <= 13; ++c) {
            // The fee captions inside the fee rows are headings, drawn in step 5.
            if ((r == 5 && (c == 2 || c == 4)) || (r == 6 && c == 2))
                continue;
            cell(m_cellRect[r][c], m_cellText[r][c], LineCentre);
        }
    }
    fit(m_cellRect[1][14], m_cellText[1][14], Qt::TextWordWrap | Qt::AlignLeft);

    // 9. The painter's previous state.
    p.restore();
}

void ReceiptRenderer::RenderReceipt(QPainter& p, const QRect& pageRect, const ReceiptForm& form)
{
    SetScaleForDevice(p.device());
    FillReceiptCells(form);
    const int l = pageRect.left(), t = pageRect.top();
    const int r = l + pageRect.width(), b = t + pageRect.height();
    if (form.itemRowMode != 0)
        DrawThreeRowReceipt(l, t, r, b, p);
    else
        DrawTwoRowReceipt(l, t, r, b, p);
}
