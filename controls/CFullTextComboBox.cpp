#include "controls/CFullTextComboBox.h"

#include "controls/CFullTextListBox.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {
// Period of the check whether the cursor has left the field (ms).
constexpr int kTipTimerMs = 80;
// A text fits when it is no wider than the field less this many pixels
// (the field's frame and the room around its text).
constexpr int kFieldPadding = 6;
// Where the tip's corner lies in the field: right of the frame, at the text's top.
constexpr int kTipOffsetX = 1;
constexpr int kTipOffsetY = 3;
} // namespace

CFullTextComboBox::CFullTextComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_listBox(new CFullTextListBox)
    , m_tip(new CFullTextTip(this, true))
{
    setMouseTracking(true);
    setView(m_listBox); // the combo box takes it over
    m_timer.setInterval(kTipTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CFullTextComboBox::OnTimer);
}

bool CFullTextComboBox::tipShown() const
{
    return m_tip->isVisible();
}

QRect CFullTextComboBox::TextFieldRect() const
{
    QRect field = rect();
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    if (button.isValid() && button.left() > field.left())
        field.setRight(button.left() - 1);
    else
        field.setRight(field.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, &opt, this) - 2);
    return field;
}

bool CFullTextComboBox::UpdateTipAt(const QPoint& pos)
{
    const QRect field = TextFieldRect();
    if (!field.contains(pos)) {
        HideTip();
        return false;
    }
    m_strTip = currentText();
    if (QFontMetrics(font()).horizontalAdvance(m_strTip) <= field.width() - kFieldPadding) {
        HideTip();
        return false;
    }
    // With the keyboard focus the field shows its text selected, so the tip
    // does too; otherwise it looks like the field itself.
    const bool focused = hasFocus() || (lineEdit() && lineEdit()->hasFocus());
    const QPalette pal = palette();
    const QColor background = pal.color(QPalette::Active, focused ? QPalette::Highlight : QPalette::Base);
    const QColor foreground = pal.color(QPalette::Active, focused ? QPalette::HighlightedText : QPalette::Text);
    const QPoint corner = mapToGlobal(field.topLeft() + QPoint(kTipOffsetX, kTipOffsetY));
    m_tip->ShowAt(corner, m_strTip, background, foreground);
    m_timer.start();
    return true;
}

void CFullTextComboBox::mouseMoveEvent(QMouseEvent* event)
{
    UpdateTipAt(event->position().toPoint());
    QComboBox::mouseMoveEvent(event);
}

void CFullTextComboBox::keyPressEvent(QKeyEvent* event)
{
    // The text changes under the tip: it would show a stale text over the field.
    HideTip();
    QComboBox::keyPressEvent(event);
}

void CFullTextComboBox::hideEvent(QHideEvent* event)
{
    HideTip();
    QComboBox::hideEvent(event);
}

void CFullTextComboBox::showPopup()
{
    // While the list is open it takes the mouse moves; the field's tip goes now.
    HideTip();
    QComboBox::showPopup();
}

// An editable combo box's text field is a line edit that takes the mouse moves
// over it; they are watched so the tip works there too.
void CFullTextComboBox::childEvent(QChildEvent* event)
{
    QComboBox::childEvent(event);
    if (event->type() == QEvent::ChildPolished)
        WatchLineEdit();
}

void CFullTextComboBox::WatchLineEdit()
{
    QLineEdit* edit = lineEdit();
    if (!edit || edit->property("fullTextWatched").toBool())
        return;
    edit->setProperty("fullTextWatched", true);
    edit->setMouseTracking(true);
    edit->installEventFilter(this);
}

bool CFullTextComboBox::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* edit = lineEdit();
    if (edit && watched == edit) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            UpdateTipAt(edit->mapTo(this, pos));
        } else if (event->type() == QEvent::KeyPress) {
            HideTip();
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CFullTextComboBox::OnTimer()
{
    if (TextFieldRect().contains(mapFromGlobal(QCursor::pos())))
        return;
    HideTip();
}

void CFullTextComboBox::HideTip()
{
    m_timer.stop();
    m_tip->hide();
}
