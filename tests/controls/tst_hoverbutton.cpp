// The hover button: its face gradient, its outline, the hover and focus frames,
// the caption, and that it still works as a push button.
#include "controls/CHoverButton.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QColor kOutline(50, 100, 160);
const QColor kHoverLeft(250, 196, 88), kHoverRight(251, 202, 106), kHoverTop(252, 210, 121), kHoverBottom(229, 151, 0);
const QColor kFocusLeft(153, 198, 252), kFocusRight(162, 189, 252), kFocusTop(162, 201, 255),
    kFocusBottom(162, 201, 255);

QColor Inverted(const QColor& c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Bounding box of the caption's dark pixels inside the face (the frame left out).
QRect CaptionBox(const QImage& img)
{
    QRect box;
    for (int y = 5; y < img.height() - 5; ++y)
        for (int x = 5; x < img.width() - 5; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}
} // namespace

class TestHoverButton : public QObject {
    Q_OBJECT
private slots:
    void gradient();
    void faceOfHeight63UsesEveryColourOnce();
    void faceFirstAndLastRow_data();
    void faceFirstAndLastRow();
    void hoverAndFocusFrames();
    void caption();
    void staysAPushButton();
};

void TestHoverButton::gradient()
{
    QCOMPARE(CHoverButton::FaceColor(0, false), QColor(255, 255, 255));
    QCOMPARE(CHoverButton::FaceColor(63, false), QColor(224, 224, 243));
    QCOMPARE(CHoverButton::FaceColor(63, true), QColor(224, 224, 192));
    for (int h : {1, 10, 23, 63, 200})
        QCOMPARE(CHoverButton::FaceRowIndex(h, h), 63);
    QCOMPARE(CHoverButton::FaceRowIndex(0, 30), 0);
}

void TestHoverButton::faceOfHeight63UsesEveryColourOnce()
{
    CHoverButton b(QStringLiteral("确定"));
    // Face = button less the 2-pixel edge on each side; its rows run 0..h.
    b.setFixedSize(80, 63 + 4);
    const QImage img = b.grab().toImage();
    for (int k = 0; k <= 63; ++k)
        QCOMPARE(img.pixelColor(4, 2 + k), CHoverButton::FaceColor(k, false));
}

void TestHoverButton::faceFirstAndLastRow_data()
{
    QTest::addColumn<int>("height");
    for (int h : {24, 25, 30, 41, 120})
        QTest::addRow("height %d", h) << h;
}

// At rest: the outline, the white ring inside it, then the face from colour 0
// in its first row to colour 63 in its last, whatever the height.
void TestHoverButton::faceFirstAndLastRow()
{
    QFETCH(int, height);
    CHoverButton b(QStringLiteral("取消"));
    b.setFixedSize(90, height);
    const QImage img = b.grab().toImage();
    const int x = 4;
    QCOMPARE(img.pixelColor(x, 0), kOutline);
    QCOMPARE(img.pixelColor(x, height - 1), kOutline);
    QCOMPARE(img.pixelColor(0, height / 2), kOutline);
    QCOMPARE(img.pixelColor(x, 1), QColor(255, 255, 255));
    QCOMPARE(img.pixelColor(x, 2), CHoverButton::FaceColor(0, false));
    QCOMPARE(img.pixelColor(x, height - 2), CHoverButton::FaceColor(63, false));
    QCOMPARE(img.pixelColor(x, height - 3),
             CHoverButton::FaceColor(CHoverButton::FaceRowIndex(height - 5, height - 4), false));
}

void TestHoverButton::hoverAndFocusFrames()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* a = new CHoverButton(QStringLiteral("登录(&L)"), &window);
    auto* b = new CHoverButton(QStringLiteral("退出(&X)"), &window);
    layout->addWidget(a);
    layout->addWidget(b);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setFocus();
    const int w = a->width(), h = a->height(), mid = h / 2;

    // At rest: no frame, the face's own colours where the frame would be.
    QImage img = a->grab().toImage();
    QCOMPARE(img.pixelColor(3, mid), CHoverButton::FaceColor(CHoverButton::FaceRowIndex(mid - 2, h - 4), false));
    QCOMPARE(img.pixelColor(6, 2), CHoverButton::FaceColor(0, false));

    QTest::mouseMove(a);
    QTRY_VERIFY(a->IsHover());
    QVERIFY(!b->IsHover());
    img = a->grab().toImage();
    // Face (2,2)-(w-2,h-2): left edge 3 pixels, right 3, top 2, bottom 2 on the face's last row.
    for (int x : {2, 3, 4})
        QCOMPARE(img.pixelColor(x, mid), kHoverLeft);
    QCOMPARE(img.pixelColor(5, mid), CHoverButton::FaceColor(CHoverButton::FaceRowIndex(mid - 2, h - 4), true));
    for (int x : {w - 5, w - 3})
        QCOMPARE(img.pixelColor(x, mid), kHoverRight);
    QCOMPARE(img.pixelColor(8, 2), kHoverTop);
    QCOMPARE(img.pixelColor(8, 3), kHoverTop);
    QCOMPARE(img.pixelColor(8, h - 3), kHoverBottom);
    QCOMPARE(img.pixelColor(8, h - 2), kHoverBottom);
    QCOMPARE(img.pixelColor(8, h - 4), CHoverButton::FaceColor(CHoverButton::FaceRowIndex(h - 6, h - 4), true));

    QTest::mouseMove(b);
    QTRY_VERIFY(!a->IsHover());
    QTRY_VERIFY(b->IsHover());

    // Keyboard focus without the mouse: the blue frame and, along the face's
    // edge, the dotted focus rectangle inverting every other pixel.
    a->setFocus();
    QTRY_VERIFY(a->hasFocus());
    img = a->grab().toImage();
    QVERIFY(a->IsFocusedDrawn());
    const int even = mid % 2 == 0 ? mid : mid + 1; // (2 + even) is even: a dot
    QCOMPARE(img.pixelColor(2, even), Inverted(kFocusLeft));
    QCOMPARE(img.pixelColor(2, even + 1), kFocusLeft);
    QCOMPARE(img.pixelColor(3, mid), kFocusLeft);
    QCOMPARE(img.pixelColor(w - 4, mid), kFocusRight);
    QCOMPARE(img.pixelColor(8, 3), kFocusTop);
    QCOMPARE(img.pixelColor(8, h - 2), kFocusBottom);
    QCOMPARE(img.pixel(2, even) >> 24, 0xFFu);

    // Mouse and focus together: orange, without the focus rectangle.
    QTest::mouseMove(a);
    QTRY_VERIFY(a->IsHover());
    img = a->grab().toImage();
    QCOMPARE(img.pixelColor(2, even), kHoverLeft);
    QCOMPARE(img.pixelColor(2, even + 1), kHoverLeft);
}

// The caption moves one pixel right and down while the button is down, and is
// drawn embossed (light shadow under grey, no dark text) when disabled.
void TestHoverButton::caption()
{
    CHoverButton b(QStringLiteral("保存(&S)"));
    b.setFixedSize(90, 28);
    const QRect rest = CaptionBox(b.grab().toImage());
    QVERIFY(!rest.isEmpty());
    QVERIFY(qAbs(rest.center().x() - b.width() / 2) <= 2);
    b.setDown(true);
    QCOMPARE(CaptionBox(b.grab().toImage()), rest.translated(1, 1));
    b.setDown(false);

    b.setEnabled(false);
    const QImage img = b.grab().toImage();
    QVERIFY(CaptionBox(img).isEmpty());
    bool grey = false;
    for (int y = rest.top(); y <= rest.bottom() && !grey; ++y)
        for (int x = rest.left(); x <= rest.right() && !grey; ++x)
            grey = img.pixelColor(x, y) == QColor(160, 160, 160);
    QVERIFY(grey);
}

void TestHoverButton::staysAPushButton()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* b = new CHoverButton(QStringLiteral("保存(&S)"), &window);
    layout->addWidget(b);
    b->setObjectName(QStringLiteral("1"));
    QPushButton* asButton = b;
    QSignalSpy clicked(asButton, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // The underlined letter is the access key (the click follows its short animation).
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(clicked.count(), 2);
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
}

QTEST_MAIN(TestHoverButton)
#include "tst_hoverbutton.moc"
