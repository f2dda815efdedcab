#pragma once
// The full-text tip and the drop-down list that uses it.
//
// CFullTextTip is a small top-level window laid exactly over a truncated text
// to show it whole. It never takes the focus and lets the mouse through to the
// control beneath, so the control goes on receiving its mouse moves and
// decides at each move whether the tip stays.
//
// CFullTextListBox is the drop-down list of a CFullTextComboBox: when the mouse
// rests on an entry whose text is too wide for it, the tip shows the entry
// whole, in highlight colours, over the entry.
#include <QColor>
#include <QListView>
#include <QString>
#include <QTimer>
#include <QWidget>

class CFullTextTip : public QWidget {
    Q_OBJECT
public:
    // owner: the control the tip belongs to; it goes away with it.
    // border: a one-pixel border around the tip.
    CFullTextTip(QWidget* owner, bool border);

    // Shows text with its top-left corner at a point in screen coordinates,
    // in the given colours and the owner's font.
    void ShowAt(const QPoint& globalTopLeft, const QString& text, const QColor& background, const QColor& foreground);

    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    QColor foreground() const { return m_foreground; }
    bool HasBorder() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_owner;
    bool m_border;
    QString m_text;
    QColor m_background;
    QColor m_foreground;
};

class CFullTextListBox : public QListView {
    Q_OBJECT
public:
    explicit CFullTextListBox(QWidget* parent = nullptr);

    CFullTextTip* tip() const { return m_tip; }
    // The text last shown in the tip.
    QString tipText() const { return m_strTip; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void HideTip();
    void OnTimer();

    CFullTextTip* m_tip;
    QString m_strTip;
    QTimer m_timer;
};
