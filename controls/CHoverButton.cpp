#include "controls/CHoverButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
// Edge sizes of the platform's 3-D border, by which the face is inset.
constexpr int kEdgeX = 2;
constexpr int kEdgeY = 2;
// Delay between the mouse entering the button and the hover look.
constexpr int kHoverMs = 1;

QPen MakePen(int width, QColor c)
{
    QPen p(c);
    p.setWidth(width);
    p.setCapStyle(Qt::FlatCap);
    return p;
}
} // namespace

CHoverButton::CHoverButton(QWidget* parent)
    : QPushButton(parent)
{
    Init();
}

CHoverButton::CHoverButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    Init();
}

void CHoverButton::Init()
{
    m_penOutline = MakePen(1, QColor(50, 100, 160));
    m_penHoverLeft = MakePen(3, QColor(250, 196, 88));
    m_penHoverRight = MakePen(3, QColor(251, 202, 106));
    m_penHoverTop = MakePen(2, QColor(252, 210, 121));
    m_penHoverBottom = MakePen(2, QColor(229, 151, 0));
    m_penFocusLeft = MakePen(3, QColor(153, 198, 252));
    m_penFocusRight = MakePen(3, QColor(162, 189, 252));
    m_penFocusTop = MakePen(2, QColor(162, 201, 255));
    m_penFocusBottom = MakePen(2, QColor(162, 201, 255));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    setMinimumHeight(24);
}

QColor CHoverButton::FaceColor(int i, bool hover)
{
    i = qBound(0, i, 63);
    const int rg = 255 - i / 2;
    const int b = hover ? 255 - i : 255 - i / 5;
    return QColor(rg, rg, b);
}

int CHoverButton::FaceRowIndex(int k, int h)
{
    if (h <= 0)
        return 0;
    return qBound(0, 63 * k / h, 63);
}

void CHoverButton::DrawFace(QPainter& p, const QRect& face)
{
    // face: left/top inclusive, right/bottom as the width and height give them.
    const int left = face.x(), top = face.y();
    const int right = face.x() + face.width();
    const int bottom = face.y() + face.height();
    const int h = bottom - top;
    for (int k = 0; k <= h; ++k) {
        // Pressed: the gradient runs the other way, so the face looks pushed in.
        const int idx = m_bMouseDown ? 63 - FaceRowIndex(k, h) : FaceRowIndex(k, h);
        p.fillRect(QRect(left, top + k, right - left, 1), FaceColor(idx, m_bHover));
    }
}

void CHoverButton::DrawFrame(QPainter& p, const QRect& face)
{
    const bool focusLook = m_bFocused && !m_bHover;
    const int left = face.x(), top = face.y();
    const int right = face.x() + face.width();
    const int bottom = face.y() + face.height();
    // Each edge is a line that stops one pixel short of its end point, drawn
    // with a wide pen that stays inside the face: the w pixels of a vertical
    // line run from its x towards the face's middle, those of a horizontal
    // line from its y towards the middle.
    auto vline = [&](const QPen& pen, int x, int yFrom, int yTo, bool inwardRight) {
        const int w = pen.width();
        const int x0 = inwardRight ? x : x - w + 1;
        // From yFrom up to yTo, yTo itself left out.
        p.fillRect(QRect(x0, yTo + 1, w, yFrom - yTo), pen.color());
    };
    auto hline = [&](const QPen& pen, int y, int xFrom, int xTo, bool inwardDown) {
        const int w = pen.width();
        const int y0 = inwardDown ? y : y - w + 1;
        // From xFrom to xTo, xTo itself left out.
        p.fillRect(QRect(xFrom, y0, xTo - xFrom, w), pen.color());
    };
    vline(focusLook ? m_penFocusLeft : m_penHoverLeft, left, bottom - 1, top + 1, true);
    vline(focusLook ? m_penFocusRight : m_penHoverRight, right - 1, bottom - 1, top, false);
    hline(focusLook ? m_penFocusTop : m_penHoverTop, top, left - 1, right - 1, true);
    hline(focusLook ? m_penFocusBottom : m_penHoverBottom, bottom, left, right - 1, false);
    if (focusLook)
        DrawFocusRect(p, face);
}

void CHoverButton::DrawFocusRect(QPainter& p, const QRect& face)
{
    // The platform's focus rectangle: a one-pixel dotted border of inverted
    // pixels along the edge of the rectangle, every other pixel.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    const int left = face.x(), top = face.y();
    const int right = face.x() + face.width() - 1; // inclusive here
    const int bottom = face.y() + face.height() - 1;
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            p.drawPoint(x, y);
    };
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        if (bottom != top)
            dot(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        if (right != left)
            dot(right, y);
    }
    p.restore();
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.save();
    const QString caption = text().left(259);

    // Rounded outline over the whole button (5 x 5 corner ellipse); its inside
    // takes the painting's default brush, white, which shows as the thin ring
    // between the outline and the face.
    const QRect item = rect();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(m_penOutline);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    p.setRenderHint(QPainter::Antialiasing, false);

    m_bFocused = hasFocus();
    const QRect face = item.adjusted(kEdgeX, kEdgeY, -kEdgeX, -kEdgeY);
    DrawFace(p, face);
    if (m_bHover || m_bFocused)
        DrawFrame(p, face);

    // Caption centred on the face, one pixel right and down while pressed.
    p.setFont(font());
    const QFontMetrics fm(font());
    const int flags = Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    const QSize ts = fm.size(flags, caption);
    int x = (face.left() + face.x() + face.width()) / 2 - ts.width() / 2;
    int y = (face.top() + face.y() + face.height()) / 2 - ts.height() / 2;
    if (isDown()) {
        ++x;
        ++y;
    }
    const QRect textRect(QPoint(x, y), ts);
    p.setBackgroundMode(Qt::TransparentMode);
    if (!isEnabled()) {
        // Embossed: a light copy one pixel down-right under the grey text.
        p.setPen(QColor(255, 255, 255));
        p.drawText(textRect.translated(1, 1), flags, caption);
        p.setPen(QColor(160, 160, 160));
        p.drawText(textRect, flags, caption);
    } else {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, flags, caption);
    }
    p.restore();
}

void CHoverButton::StartTracking()
{
    if (m_bTracking)
        return;
    m_bTracking = true;
    QTimer::singleShot(kHoverMs, this, [this] {
        if (m_bTracking && underMouse()) {
            m_bHover = true;
            update();
        }
    });
}

void CHoverButton::enterEvent(QEnterEvent* e)
{
    StartTracking();
    QPushButton::enterEvent(e);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* e)
{
    StartTracking();
    QPushButton::mouseMoveEvent(e);
}

void CHoverButton::leaveEvent(QEvent* e)
{
    m_bHover = false;
    m_bTracking = false;
    m_bMouseDown = false;
    update();
    QPushButton::leaveEvent(e);
}

void CHoverButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_bMouseDown = true;
        update();
    }
    QPushButton::mousePressEvent(e);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_bMouseDown = false;
        update();
    }
    QPushButton::mouseReleaseEvent(e);
}

void CHoverButton::focusInEvent(QFocusEvent* e)
{
    QPushButton::focusInEvent(e);
    update();
}

void CHoverButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    update();
}
