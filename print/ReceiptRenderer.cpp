#include "print/ReceiptRenderer.h"

#include "app/Numbers.h"
#include "print/PaperKind.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <utility>

namespace {

QString Fixed2(double v) { return QString::asprintf("%.2f", v); }

// Single-line formats: one line, clipped to its rectangle.
void DrawLine(QPainter& p, const RcRect& rc, const QString& text, int align)
{
    if (text.isEmpty() || rc.isEmpty())
        return;
    p.save();
    p.setClipRect(rc.toQRect());
    p.drawText(rc.toQRect(), align | Qt::TextSingleLine, text);
    p.restore();
}

QString WithLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// Wraps text to width: at word boundaries where there are any, inside a word
// where it is longer than the line. Returns the height the lines take.
qreal LayoutWrapped(QTextLayout& layout, int width, Qt::Alignment hAlign)
{
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(hAlign);
    layout.setTextOption(opt);
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int MeasureWrapped(QPainter& p, const RcRect& rc, const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(WithLineSeparators(text), p.font(), p.device());
    return int(std::ceil(LayoutWrapped(layout, rc.width(), Qt::AlignHCenter)));
}

// Wrapped formats: lines from the top of rc, each aligned as hAlign, clipped to rc.
void DrawWrapped(QPainter& p, const RcRect& rc, const QString& text, Qt::Alignment hAlign)
{
    if (text.isEmpty() || rc.isEmpty())
        return;
    QTextLayout layout(WithLineSeparators(text), p.font(), p.device());
    LayoutWrapped(layout, rc.width(), hAlign);
    p.save();
    p.setClipRect(rc.toQRect());
    layout.draw(&p, QPointF(rc.left, rc.top));
    p.restore();
}

const int LineLeft = Qt::AlignLeft | Qt::AlignVCenter;
const int LineRight = Qt::AlignRight | Qt::AlignVCenter;
const int LineCentre = Qt::AlignCenter;
const int TopCentre = Qt::AlignTop | Qt::AlignHCenter;
const int BottomCentre = Qt::AlignBottom | Qt::AlignHCenter;

}  // namespace

ReceiptRenderer::ReceiptRenderer(ReceiptStyle style)
    : m_style(std::move(style))
{
    static const char16_t* headings[Cols] = {u"项目", u"上月", u"本月", u"实用", u"单价", u"",
                                             u"十", u"万", u"千", u"百", u"十", u"元", u"角", u"分",
                                             u"备   注"};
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
    m_strPeriodText = QString::asprintf("%d年%.2d月%.2d日至%d年%.2d月%.2d日", s.year(), s.month(),
                                        s.day(), e.year(), e.month(), e.day());

    // Meter amounts: tested as held, split as two decimals.
    QString* amounts[3] = {&f.waterAmount, &f.elecAmount, &f.thirdAmount};
    for (int i = 0; i < 3; ++i) {
        if (*amounts[i] != QLatin1String("0.00")) {
            *amounts[i] = Fixed2(ReadNumber(*amounts[i]));
            SplitDigits(i + 1, *amounts[i]);
        }
    }
    const QString sums[3] = {
        Fixed2(ReadNumber(f.rent)),
        Fixed2(ReadNumber(f.netFee) + ReadNumber(f.depositFee) + ReadNumber(f.cleanFee)),
        Fixed2(ReadNumber(f.otherFee) + ReadNumber(f.manageFee))};
    for (int i = 0; i < 3; ++i)
        if (sums[i] != QLatin1String("0.00"))
            SplitDigits(i + 4, sums[i]);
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
    case Paper190Half:
        F = RcRect(A.left - X(40), A.top, A.right + X(30), A.bottom);
        break;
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
    default:
        F = RcRect(A.left + X(20), A.top, A.right - X(40), A.bottom);
        break;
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

void ReceiptRenderer::LayoutCells(int L, int T, int R, int B, int m)
{
    for (auto& row : m_cellRect)
        for (auto& rc : row)
            rc = RcRect();
    const int u = (R - L) / 40;
    const int n = m + 5;
    const int h = (B - T) / n;
    const int hh = h / 2;
    m_unit = u;
    m_rowHeight = h;
    m_slots = n;
    m_rcFrame = RcRect(L, T, R, B);
    auto x = [&](int k) { return L + k * u; };

    // Heading row.
    m_cellRect[0][0] = RcRect(L, T, x(7), T + h);
    for (int c = 1; c <= 4; ++c)
        m_cellRect[0][c] = RcRect(x(7 + 5 * (c - 1)), T, x(12 + 5 * (c - 1)), T + h);
    m_rcAmountHeader = RcRect(x(27), T, x(35), T + h - hh);
    for (int c = 6; c <= 13; ++c)
        m_cellRect[0][c] = RcRect(x(21 + c), T + hh, x(22 + c), T + h);
    m_cellRect[0][14] = RcRect(x(35), T, R, T + h);

    auto digits = [&](int r, int y) {
        for (int c = 6; c <= 13; ++c)
            m_cellRect[r][c] = RcRect(x(21 + c), y, x(22 + c), y + h);
    };
    // Metered rows: grid rows 1..m in slots 1..m.
    for (int r = 1; r <= m; ++r) {
        const int y = T + r * h;
        m_cellRect[r][0] = RcRect(L, y, x(7), y + h);
        for (int c = 1; c <= 4; ++c)
            m_cellRect[r][c] = RcRect(x(7 + 5 * (c - 1)), y, x(12 + 5 * (c - 1)), y + h);
        digits(r, y);
    }
    // Rent row.
    {
        const int y = T + (m + 1) * h;
        m_cellRect[4][0] = RcRect(L, y, x(7), y + h);
        m_cellRect[4][1] = RcRect(x(7), y, x(27), y + h);
        digits(4, y);
    }
    // Fee rows.
    for (int r = 5; r <= 6; ++r) {
        const int y = T + (m + r - 3) * h;
        m_cellRect[r][0] = RcRect(L, y, x(7), y + h);
        for (int c = 1; c <= 5; ++c)
            m_cellRect[r][c] = RcRect(x(7 + 4 * (c - 1)), y, x(11 + 4 * (c - 1)), y + h);
        digits(r, y);
    }
    // Remark column, below its heading down to the table's bottom.
    m_cellRect[1][14] = RcRect(x(35) + u / 4, T + h + hh, R - u / 4, B - hh);
    // Total row.
    const int yt = T + (n - 1) * h;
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

void ReceiptRenderer::DrawReceipt(const RcRect& P, QPainter& p, bool threeRows)
{
    // 1. Frame, title box and grid.
    const RcRect F = TableFrame(P, threeRows, &m_rcTitle);
    const int m = threeRows ? 3 : 2;
    LayoutCells(F.left, F.top, F.right, F.bottom, m);
    const int L = F.left, T = F.top, R = F.right, B = F.bottom;
    const int u = m_unit, h = m_rowHeight, hh = h / 2, n = m_slots;
    auto x = [&](int k) { return L + k * u; };

    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);

    // 2. Title.
    const ReceiptStyle& s = m_style;
    p.setFont(Scaled(s.fontTitle));
    DrawLine(p, m_rcTitle, s.title, TopCentre);

    // 3. Outer frame.
    QPen outer(Qt::black, Y(s.outerLine), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(outer);
    p.drawRect(QRectF(L, T, R - L, B - T));

    // 4. Inner rules.
    QPen inner(Qt::black, Y(s.innerLine), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(inner);
    auto line = [&](int x1, int y1, int x2, int y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    line(L, T + h, R, T + h);
    for (int k = 2; k <= n - 1; ++k)
        line(L, T + k * h, x(35), T + k * h);
    line(x(7), T, x(7), B);
    for (int k : {12, 17, 22})
        line(x(k), T, x(k), T + (m + 1) * h);
    line(x(27), T, x(27), B);
    for (int k : {11, 15})
        line(x(k), T + (m + 2) * h, x(k), T + (m + 4) * h);
    for (int k : {19, 23})
        line(x(k), T + (m + 2) * h, x(k), T + (m + 3) * h);
    line(x(27), T + hh, x(35), T + hh);
    for (int k = 28; k <= 34; ++k)
        line(x(k), T + hh, x(k), T + (n - 1) * h);
    line(x(35), T, x(35), B);
    p.setPen(Qt::black);

    // 5. Heading font.
    const int w2 = (R - L) / 2;
    const int w3 = (R - L) / 3;
    p.setFont(Scaled(s.fontHeading));
    DrawLine(p, RcRect(L, T - Y(55), L + w2, T), QStringLiteral("开票日期：") + m_strDateText, LineLeft);
    DrawLine(p, RcRect(L + w2, T - Y(55), L + 2 * w2, T), QStringLiteral("单号：") + m_form.number, LineRight);
    DrawLine(p, RcRect(L, T - Y(23), R, T), s.addrLabel + QStringLiteral(": ") + m_form.address, LineLeft);
    if (s.periodOn)
        DrawLine(p, RcRect(L, T - Y(23), R, T), QStringLiteral("收费时段: ") + m_strPeriodText, LineRight);
    const QString signLabels[3] = {QStringLiteral("开票人："), QStringLiteral("收款人："),
                                   QStringLiteral("签  章：")};
    for (int k = 0; k < 3; ++k)
        DrawLine(p, RcRect(L + k * w3, B, L + k * w3 + w3 - w3 / 2, B + Y(23)), signLabels[k], LineRight);
    for (int c = 1; c <= 4; ++c)
        DrawLine(p, m_cellRect[0][c], m_cellText[0][c], LineCentre);
    DrawLine(p, m_cellRect[5][2], m_cellText[5][2], LineCentre);
    DrawLine(p, m_cellRect[5][4], m_cellText[5][4], LineCentre);
    DrawLine(p, m_cellRect[6][2], m_cellText[6][2], LineCentre);
    DrawLine(p, m_cellRect[0][14], m_cellText[0][14], LineCentre);

    // 6. Small heading font: right-side note, amount heading, digit places, total label.
    p.setFont(Scaled(s.fontHeading, 4));
    {
        const int W = int(std::ceil(QFontMetricsF(p.font(), p.device()).horizontalAdvance(QStringLiteral("效"))));
        RcRect col(R + X(2), T, R + X(2) + W, B);
        const int need = MeasureWrapped(p, col, s.rightNote);
        if (need < B - T)
            col.top = T + (B - T - need) / 2;
        DrawWrapped(p, col, s.rightNote, Qt::AlignHCenter);
    }
    DrawLine(p, m_rcAmountHeader, QStringLiteral("金    额"), LineCentre);
    for (int c = 6; c <= 13; ++c)
        DrawLine(p, m_cellRect[0][c], m_cellText[0][c], LineCentre);
    const int yt = T + (n - 1) * h;
    DrawLine(p, RcRect(L, yt, x(7), B - (B - yt) / 2), QStringLiteral("合计人民币"), BottomCentre);
    DrawLine(p, RcRect(L, yt + (B - yt) / 2, x(7), B), QStringLiteral("（大写）"), TopCentre);

    // 7. Note font: the bottom note down to the page's bottom.
    p.setFont(Scaled(s.fontNote));
    DrawWrapped(p, RcRect(L, B + Y(23) + Y(3), R, P.bottom + Y(3)), s.bottomNote, Qt::AlignLeft);

    // 8. Body font.
    p.setFont(Scaled(s.fontBody));
    const int labelRows[] = {0, 1, 2, 3, 4, 5, 6};
    for (int r : labelRows) {
        if (r == 3 && !threeRows)
            continue;
        RcRect rc = m_cellRect[r][0];
        const int need = MeasureWrapped(p, rc, m_cellText[r][0]);
        if (need < rc.height())
            rc.top += (rc.height() - need) / 2;
        DrawWrapped(p, rc, m_cellText[r][0], Qt::AlignHCenter);
    }
    DrawLine(p, m_rcWords.moved(X(5), 0), m_form.totalWords, LineLeft);
    DrawLine(p, m_rcTotalFigure.moved(X(5), 0), QStringLiteral("￥:") + m_form.total, LineLeft);
    DrawLine(p, RcRect(L + w3 / 2, B, L + w3, B + Y(23)), m_form.issuer, LineLeft);
    DrawLine(p, RcRect(L + w3 + w3 / 2, B, L + 2 * w3, B + Y(23)), m_form.payee, LineLeft);
    for (int r = 1; r <= 6; ++r) {
        if (r == 3 && !threeRows)
            continue;
        for (int c = 1; c <= 13; ++c) {
            // The fee captions inside the fee rows are headings, drawn in step 5.
            if ((r == 5 && (c == 2 || c == 4)) || (r == 6 && c == 2))
                continue;
            DrawLine(p, m_cellRect[r][c], m_cellText[r][c], LineCentre);
        }
    }
    DrawWrapped(p, m_cellRect[1][14], m_cellText[1][14], Qt::AlignLeft);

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
