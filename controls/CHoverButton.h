#pragma once
// The push button of Brennix's windows: a thin rounded outline, a face with a
// soft vertical gradient, an orange frame while the mouse is over it, a blue
// frame (and the focus rectangle) while it has the keyboard focus, and its
// caption centred on top. It stays a QPushButton: identifier (objectName),
// caption, font, access key and clicked() work as usual.
#include <QPen>
#include <QPushButton>

class CHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    CHoverButton(const QString& text, QWidget* parent = nullptr);

    // Gradient colour i (0..63) of the face; hover gives the warmer variant.
    static QColor FaceColor(int i, bool hover);
    // Colour index of the face row at offset k (0..h) from the top of a face of height h.
    static int FaceRowIndex(int k, int h);

    bool IsHover() const { return m_bHover; }
    bool IsFocusedDrawn() const { return m_bFocused; }

protected:
    // face: the face rectangle; its right and bottom edges (x + width,
    // y + height) are exclusive, as the face gradient and the frame lines count them.
    virtual void DrawFace(QPainter& p, const QRect& face);
    virtual void DrawFrame(QPainter& p, const QRect& face);
    // The dotted focus rectangle along the edge of the face.
    void DrawFocusRect(QPainter& p, const QRect& face);

    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Init();
    void StartTracking();

    QPen m_penOutline;
    QPen m_penHoverLeft, m_penHoverRight, m_penHoverTop, m_penHoverBottom;
    QPen m_penFocusLeft, m_penFocusRight, m_penFocusTop, m_penFocusBottom;

    bool m_bHover = false;
    bool m_bTracking = false;
    bool m_bFocused = false;
    bool m_bMouseDown = false;
};
