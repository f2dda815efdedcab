#include "controls/CFullTextListBox.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Margins of the tip's text inside its border. The text sits one pixel higher
// than the tip's inner top so that the tip is no taller than the text.
constexpr int kMarginLeft = 0;
constexpr int kMarginTop = -1;
constexpr int kMarginRight = 0;
constexpr int kMarginBottom = -1;
// Widest tip (pixels).
constexpr int kMaxTipWidth = 32767;
// Period of the check whether the cursor has left (ms).
constexpr int kTipTimerMs = 80;
} // namespace

CFullTextTip::CFullTextTip(QWidget* owner, bool border)
    : QWidget(owner,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    , m_owner(owner)
    , m_border(border)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CFullTextTip::ShowAt(const QPoint& globalTopLeft, const QString& text, const QColor& background,
                          const QColor& foreground)
{
    m_text = text;
    m_background = background;
    m_foreground = foreground;
    setFont(m_owner->font());
    const QFontMetrics fm(font());
    const int b = m_border ? 1 : 0;
    const int width = qMin(kMaxTipWidth, fm.horizontalAdvance(m_text) + kMarginLeft + kMarginRight + 2 * b);
    const int height = qMax(1, fm.height() + kMarginTop + kMarginBottom + 2 * b);
    setGeometry(QRect(globalTopLeft, QSize(width, height)));
    update();
    if (!isVisible())
        show();
}

void CFullTextTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const int b = m_border ? 1 : 0;
    const QRect inner = rect().adjusted(b, b, -b, -b);
    p.save();
    p.setClipRect(inner);
    p.setPen(m_foreground);
    p.setFont(font());
    // Ampersands are shown as they are.
    const QRect textRect(inner.left() + kMarginLeft, inner.top() + kMarginTop, kMaxTipWidth,
                         QFontMetrics(font()).height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
    p.restore();
    if (m_border) {
        p.setPen(m_owner->palette().color(QPalette::Active, QPalette::WindowText));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

CFullTextListBox::CFullTextListBox(QWidget* parent)
    : QListView(parent)
    , m_tip(new CFullTextTip(this, false))
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_timer.setInterval(kTipTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CFullTextListBox::OnTimer);
}

void CFullTextListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!viewport()->rect().contains(pos)) {
        HideTip();
        QListView::mouseMoveEvent(event);
        return;
    }
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        m_strTip = index.data(Qt::DisplayRole).toString();
        // The entry as far as it is visible: an item wider than the list
        // reaches past the viewport, and what lies past it is cut off.
        QRect entry = visualRect(index);
        entry.setLeft(qMax(entry.left(), 0));
        entry.setRight(qMin(entry.right(), viewport()->width() - 1));
        if (QFontMetrics(font()).horizontalAdvance(m_strTip) > entry.width() - 3) {
            const QPalette pal = palette();
            m_tip->ShowAt(viewport()->mapToGlobal(entry.topLeft()), m_strTip,
                          pal.color(QPalette::Active, QPalette::Highlight),
                          pal.color(QPalette::Active, QPalette::HighlightedText));
            m_timer.start();
        } else {
            HideTip();
        }
    }
    QListView::mouseMoveEvent(event);
}

void CFullTextListBox::hideEvent(QHideEvent* event)
{
    // The list closed: its tip goes with it.
    HideTip();
    QListView::hideEvent(event);
}

void CFullTextListBox::OnTimer()
{
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(pos) && isVisible())
        return;
    HideTip();
}

void CFullTextListBox::HideTip()
{
    m_timer.stop();
    m_tip->hide();
}
