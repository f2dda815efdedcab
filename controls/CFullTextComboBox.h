#pragma once
// Drop-down list whose texts may be wider than the control: when the mouse
// rests on the text field (or on an entry of the open list) and the text does
// not fit, a tip laid over it shows the whole text. The tip goes away when the
// mouse leaves. Selection, texts and signals stay those of QComboBox.
#include <QComboBox>
#include <QTimer>

class CFullTextComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFullTextComboBox(QWidget* parent = nullptr);

    // The text last shown in a tip (empty when none was needed yet).
    QString tipText() const { return m_strTip; }
    bool tipShown() const { return m_bTipShown; }

    // The tip decision for the text field at a point in client coordinates
    // (what a mouse move does); true when the tip is shown.
    bool UpdateTipAt(const QPoint& pos);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showPopup() override;
    void hidePopup() override;

private:
    QRect TextArea() const;
    void HideTip();
    void OnTimer();

    QString m_strTip;
    bool m_bTipShown = false;
    QTimer m_timer;
};
