// The hover button: its face gradient, the hover and focus frames, and that it
// still works as a push button.
#include "controls/CHoverButton.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestHoverButton : public QObject {
    Q_OBJECT
private slots:
    void gradient();
    void faceOfHeight63UsesEveryColourOnce();
    void hoverAndFocusFrames();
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

void TestHoverButton::hoverAndFocusFrames()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* a = new CHoverButton(QStringLiteral("登录(&L)"), &window);
    auto* b = new CHoverButton(QStringLiteral("退出(&X)"), &window);
    layout->addWidget(a);
    layout->addWidget(b);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseMove(a);
    QTRY_VERIFY(a->IsHover());
    QVERIFY(!b->IsHover());
    const QColor hoverLeft = a->grab().toImage().pixelColor(2, a->height() / 2);
    QCOMPARE(hoverLeft, QColor(250, 196, 88));

    QTest::mouseMove(b);
    QTRY_VERIFY(!a->IsHover());
    QTRY_VERIFY(b->IsHover());

    // Keyboard focus without the mouse: the blue frame.
    a->setFocus();
    QTRY_VERIFY(a->hasFocus());
    const QImage img = a->grab().toImage();
    QVERIFY(a->IsFocusedDrawn());
    QCOMPARE(img.pixelColor(2, a->height() / 2), QColor(153, 198, 252));
}

void TestHoverButton::staysAPushButton()
{
    CHoverButton b(QStringLiteral("保存(&S)"));
    b.setObjectName(QStringLiteral("1"));
    QPushButton* asButton = &b;
    QSignalSpy clicked(asButton, &QPushButton::clicked);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestHoverButton)
#include "tst_hoverbutton.moc"
