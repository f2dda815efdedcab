// The full-text combo box and its drop-down list: the tip laid over a text that
// is too wide for its field or entry, in the right colours, and gone once the
// mouse has left.
#include "controls/CFullTextComboBox.h"
#include "controls/CFullTextListBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The colour most pixels of an image have.
QColor Dominant(const QImage& img)
{
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

bool Contains(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

// A window with one combo box (and a second control to take the focus), the
// combo's field made exactly `slack` pixels wider than the text plus its padding
// of 6 (slack 0: the text just fits; -1: one pixel too wide).
struct Fixture {
    QWidget window;
    CFullTextComboBox* combo;
    QLineEdit* other;

    Fixture(const QString& text, int slack, bool editable = false)
    {
        auto* layout = new QVBoxLayout(&window);
        combo = new CFullTextComboBox(&window);
        combo->setEditable(editable);
        combo->addItems({text, QStringLiteral("ab")});
        other = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        layout->addStretch();
        window.resize(400, 200);
        window.show();
        const int want = QFontMetrics(combo->font()).horizontalAdvance(text) + 6 + slack;
        const int width = combo->width();
        combo->setFixedWidth(width + want - combo->TextFieldRect().width());
    }
};
} // namespace

class TestFullTextCombo : public QObject {
    Q_OBJECT
private slots:
    void tipOnlyWhenTruncated_data();
    void tipOnlyWhenTruncated();
    void tipColoursFollowFocus();
    void editableField();
    void listEntries();
};

void TestFullTextCombo::tipOnlyWhenTruncated_data()
{
    QTest::addColumn<int>("slack");
    QTest::addColumn<bool>("shown");
    QTest::newRow("fits with room") << 20 << false;
    QTest::newRow("fits exactly") << 0 << false;
    QTest::newRow("one pixel too wide") << -1 << true;
    QTest::newRow("far too wide") << -60 << true;
}

// The tip appears under a real mouse move exactly when the text is wider than
// the field less 6 pixels; it lies over the field at (1, 3), never over the
// drop button, and the timer takes it away once the cursor has left.
void TestFullTextCombo::tipOnlyWhenTruncated()
{
    QFETCH(int, slack);
    QFETCH(bool, shown);
    const QString text = S("幸福路12号3单元502室（朝南）");
    Fixture f(text, slack);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CFullTextComboBox* combo = f.combo;
    QCOMPARE(combo->TextFieldRect().width(), QFontMetrics(combo->font()).horizontalAdvance(text) + 6 + slack);
    QTest::mouseMove(&f.window, QPoint(300, 180));

    QTest::mouseMove(combo, QPoint(10, combo->height() / 2));
    QCOMPARE(combo->tipShown(), shown);
    if (!shown)
        return;
    CFullTextTip* tip = combo->tip();
    QCOMPARE(tip->text(), text);
    QCOMPARE(tip->geometry().topLeft(), combo->mapToGlobal(QPoint(1, 3)));
    QVERIFY(tip->width() > QFontMetrics(combo->font()).horizontalAdvance(text));

    // Over the drop button: no tip.
    const QRect field = combo->TextFieldRect();
    QTest::mouseMove(combo, QPoint(field.right() + 2, combo->height() / 2));
    QVERIFY(!combo->tipShown());

    // Shown again, then the cursor leaves without a move reaching the combo box.
    QTest::mouseMove(combo, QPoint(10, combo->height() / 2));
    QVERIFY(combo->tipShown());
    QCursor::setPos(combo->mapToGlobal(QPoint(10, 150)));
    QTRY_VERIFY_WITH_TIMEOUT(!combo->tipShown(), 1000);
}

// With the keyboard focus the tip has the highlight colours, without it the
// field's own (window) colours; the grabbed tip shows them.
void TestFullTextCombo::tipColoursFollowFocus()
{
    const QString text = S("幸福路12号3单元502室（朝南）");
    Fixture f(text, -1);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    CFullTextComboBox* combo = f.combo;
    const QPalette pal = combo->palette();
    QVERIFY(pal.color(QPalette::Active, QPalette::Highlight) != pal.color(QPalette::Active, QPalette::Base));

    struct Case {
        QWidget* focus;
        QColor background, text;
    } cases[] = {
        {combo, pal.color(QPalette::Active, QPalette::Highlight),
         pal.color(QPalette::Active, QPalette::HighlightedText)},
        {f.other, pal.color(QPalette::Active, QPalette::Base), pal.color(QPalette::Active, QPalette::Text)},
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        QTRY_VERIFY(c.focus->hasFocus());
        QTest::mouseMove(combo, QPoint(12, combo->height() / 2));
        QVERIFY(combo->tipShown());
        QVERIFY(c.focus->hasFocus()); // the tip takes no focus
        const QImage img = combo->tip()->grab().toImage();
        QCOMPARE(Dominant(img), c.background);
        QVERIFY(Contains(img, c.text));
        QTest::mouseMove(&f.window, QPoint(300, 180));
    }
}

// An editable combo box: the moves over its line edit decide too, and typing
// puts the tip away.
void TestFullTextCombo::editableField()
{
    const QString text = S("幸福路12号3单元502室（朝南）");
    Fixture f(text, -1, true);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QLineEdit* edit = f.combo->lineEdit();
    QVERIFY(edit);
    f.combo->setCurrentIndex(0);
    QTest::mouseMove(edit, QPoint(10, edit->height() / 2));
    QVERIFY(f.combo->tipShown());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    QVERIFY(!f.combo->tipShown());
}

// In the open list, a long entry under the mouse shows whole over the entry in
// highlight colours; a short one shows nothing; closing the list hides the tip.
// (The list opens as wide as its widest entry as far as the screen allows, so
// the long entry is made wider than the screen.)
void TestFullTextCombo::listEntries()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new CFullTextComboBox(&window);
    const QString longText = S("幸福路12号3单元502室，备注：") + QString(200, QChar(0x6C34));
    combo->addItems({QStringLiteral("ab"), longText});
    combo->setFixedWidth(120);
    layout->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    combo->showPopup();
    CFullTextListBox* list = combo->listBox();
    QCOMPARE(combo->view(), list);
    QTRY_VERIFY(list->isVisible());
    // The visible part of the entry: the list's width.
    const QRect longEntry = list->visualRect(combo->model()->index(1, 0)).intersected(list->viewport()->rect());
    QVERIFY(QFontMetrics(list->font()).horizontalAdvance(longText) > longEntry.width() - 3);

    QTest::mouseMove(list->viewport(), longEntry.center());
    CFullTextTip* tip = list->tip();
    QTRY_VERIFY(tip->isVisible());
    QCOMPARE(tip->text(), longText);
    QVERIFY(!tip->HasBorder());
    QCOMPARE(tip->geometry().topLeft(), list->viewport()->mapToGlobal(longEntry.topLeft()));
    QCOMPARE(Dominant(tip->grab().toImage()), list->palette().color(QPalette::Active, QPalette::Highlight));

    QTest::mouseMove(list->viewport(), list->visualRect(combo->model()->index(0, 0)).center());
    QTRY_VERIFY(!tip->isVisible());

    QTest::mouseMove(list->viewport(), longEntry.center());
    QTRY_VERIFY(tip->isVisible());
    combo->hidePopup();
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 1000);
}

QTEST_MAIN(TestFullTextCombo)
#include "tst_fulltextcombo.moc"
