#include "controls/CFullTextComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

CFullTextComboBox::CFullTextComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMouseTracking(true);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, &CFullTextComboBox::OnTimer);
    view()->viewport()->setMouseTracking(true);
    view()->viewport()->installEventFilter(this);
}

// The field's text area: the client rectangle without the drop button.
QRect CFullTextComboBox::TextArea() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (!r.isValid()) {
        r = rect();
        r.setRight(r.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2);
    }
    return r;
}

bool CFullTextComboBox::UpdateTipAt(const QPoint& pos)
{
    const QRect area = TextArea();
    if (!area.contains(pos)) {
        HideTip();
        return false;
    }
    m_strTip = currentText();
    if (QFontMetrics(font()).horizontalAdvance(m_strTip) <= area.width() - 6) {
        HideTip();
        return false;
    }
    QToolTip::showText(mapToGlobal(area.topLeft() + QPoint(1, 3)), m_strTip, this, area, 60000);
    m_bTipShown = true;
    m_timer.start();
    return true;
}

void CFullTextComboBox::mouseMoveEvent(QMouseEvent* event)
{
    UpdateTipAt(event->position().toPoint());
    QComboBox::mouseMoveEvent(event);
}

void CFullTextComboBox::leaveEvent(QEvent* event)
{
    HideTip();
    QComboBox::leaveEvent(event);
}

void CFullTextComboBox::HideTip()
{
    m_timer.stop();
    if (m_bTipShown)
        QToolTip::hideText();
    m_bTipShown = false;
}

void CFullTextComboBox::OnTimer()
{
    QWidget* list = view()->viewport();
    if (list->isVisible() && list->rect().contains(list->mapFromGlobal(QCursor::pos())))
        return;
    if (!list->isVisible() && TextArea().contains(mapFromGlobal(QCursor::pos())))
        return;
    HideTip();
}

bool CFullTextComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = view()->indexAt(pos);
        if (!index.isValid()) {
            if (!view()->viewport()->rect().contains(pos))
                HideTip();
        } else {
            const QRect r = view()->visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (QFontMetrics(view()->font()).horizontalAdvance(text) > r.width() - 3) {
                m_strTip = text;
                QToolTip::showText(view()->viewport()->mapToGlobal(r.topLeft()), text, view()->viewport(), r, 60000);
                m_bTipShown = true;
                m_timer.start();
            } else {
                HideTip();
            }
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CFullTextComboBox::showPopup()
{
    HideTip();
    QComboBox::showPopup();
}

void CFullTextComboBox::hidePopup()
{
    QComboBox::hidePopup();
    HideTip();
}
