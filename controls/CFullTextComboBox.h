#pragma once
// Drop-down list whose texts may be wider than the control: when the mouse
// rests on the text field and its text does not fit, a tip laid exactly over
// the field shows the whole text; the drop-down list (a CFullTextListBox) does
// the same for each entry under the mouse. An 80 ms timer hides the tip once
// the cursor has left. Selection, texts and signals stay those of QComboBox.
#include <QComboBox>
#include <QTimer>

class CFullTextListBox;
class CFullTextTip;

class CFullTextComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFullTextComboBox(QWidget* parent = nullptr);

    // The text last shown in a tip (empty when none was needed yet).
    QString tipText() const { return m_strTip; }
    bool tipShown() const;
    CFullTextTip* tip() const { return m_tip; }
    CFullTextListBox* listBox() const { return m_listBox; }

    // The text field in client coordinates: the control less the drop button.
    QRect TextFieldRect() const;

    // The tip decision for the text field at a point in client coordinates
    // (what a mouse move does); true when the tip is shown.
    bool UpdateTipAt(const QPoint& pos);

    void showPopup() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchLineEdit();
    void HideTip();
    void OnTimer();

    CFullTextListBox* m_listBox;
    CFullTextTip* m_tip;
    QString m_strTip;
    QTimer m_timer;
};
