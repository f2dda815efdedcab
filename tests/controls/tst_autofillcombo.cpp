// The auto-complete combo box and the sortable list view, driven by keys and clicks.
#include "controls/CAutoFillComboBox.h"
#include "controls/CFullTextComboBox.h"
#include "search/ui/CSortListCtrl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

class TestAutoFillCombo : public QObject {
    Q_OBJECT
private slots:
    void completesWithFirstEntryAndSelectsRest();
    void backspaceDoesNotComplete();
    void typingInTheMiddleKeepsCaret();
    void unknownTextStaysAsTyped();
    void entriesStaySorted();
    void sortListHeaderClicks();
    void fullTextTipOnlyWhenTruncated();
};

void TestAutoFillCombo::completesWithFirstEntryAndSelectsRest()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("abcx"));
    combo.AddSortedItem(QStringLiteral("abdy"));
    QLineEdit* e = combo.lineEdit();
    QSignalSpy edited(&combo, &CAutoFillComboBox::textEditedByUser);
    TypeText(e, QStringLiteral("ab"));
    QCOMPARE(e->text(), QStringLiteral("abcx"));
    QCOMPARE(e->selectedText(), QStringLiteral("cx"));
    // The next character replaces the suggestion with the second entry.
    TypeText(e, QStringLiteral("d"));
    QCOMPARE(e->text(), QStringLiteral("abdy"));
    QCOMPARE(e->selectedText(), QStringLiteral("y"));
    QCOMPARE(edited.size(), 3);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("abdy"));
    // Letter case does not matter; the entry is shown as listed.
    e->clear();
    TypeText(e, QStringLiteral("AB"));
    QCOMPARE(e->text(), QStringLiteral("abcx"));
}

void TestAutoFillCombo::backspaceDoesNotComplete()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(S("幸福路3号"));
    QLineEdit* e = combo.lineEdit();
    TypeText(e, S("幸福"));
    QCOMPARE(e->text(), S("幸福路3号"));
    QTest::keyClick(e, Qt::Key_Backspace);   // removes the selected completion
    QCOMPARE(e->text(), S("幸福"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), S("幸"));
    TypeText(e, S("福"));                     // typing completes again
    QCOMPARE(e->text(), S("幸福路3号"));
}

void TestAutoFillCombo::typingInTheMiddleKeepsCaret()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("axbc"));
    QLineEdit* e = combo.lineEdit();
    e->setText(QStringLiteral("abc"));
    e->setCursorPosition(1);
    TypeText(e, QStringLiteral("x"));
    QCOMPARE(e->text(), QStringLiteral("axbc"));
    QCOMPARE(e->cursorPosition(), 2);
    QVERIFY(!e->hasSelectedText());
    e->setText(QStringLiteral("abc"));
    e->setCursorPosition(1);
    TypeText(e, QStringLiteral("q"));
    QCOMPARE(e->text(), QStringLiteral("aqbc"));
    QCOMPARE(e->cursorPosition(), 2);
}

void TestAutoFillCombo::unknownTextStaysAsTyped()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("abc"));
    QLineEdit* e = combo.lineEdit();
    TypeText(e, QStringLiteral("zz"));
    QCOMPARE(e->text(), QStringLiteral("zz"));
    QCOMPARE(e->cursorPosition(), 2);
    QVERIFY(!e->hasSelectedText());
}

void TestAutoFillCombo::entriesStaySorted()
{
    CAutoFillComboBox combo;
    combo.setEditText(QStringLiteral("keep"));
    for (const char* t : {"b", "C", "a"})
        combo.AddSortedItem(QString::fromLatin1(t));
    QCOMPARE(combo.itemText(0), QStringLiteral("a"));
    QCOMPARE(combo.itemText(1), QStringLiteral("b"));
    QCOMPARE(combo.itemText(2), QStringLiteral("C"));
    QCOMPARE(combo.currentText(), QStringLiteral("keep"));
}

void TestAutoFillCombo::sortListHeaderClicks()
{
    QStandardItemModel model(3, 4);
    const QStringList values = {QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("1")};
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(values[r]));
    CSortListCtrl list;
    list.setModel(&model);
    list.SetColumnWidth(0, 50);
    list.SetColumnWidth(1, 0);
    list.SetColumnWidth(2, 50);
    list.SetColumnWidth(3, 0);
    QCOMPARE(list.horizontalHeader()->sectionSize(1), 0);
    QVERIFY(!list.isColumnHidden(1));   // out of sight, but still in the header for dragging
    QCOMPARE(list.verticalHeader()->defaultSectionSize(), 17);
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(list.horizontalHeader()->sectionsMovable());

    list.OnColumnClick(0);
    QVERIFY(list.ascending());
    QCOMPARE(list.sortColumn(), 0);
    list.OnColumnClick(0);
    QVERIFY(!list.ascending());
    list.OnColumnClick(1);
    QVERIFY(list.ascending());
    QCOMPARE(list.sortColumn(), 1);

    // The user widens the zero-width column by dragging its right edge.
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The user widens a zero-width column by dragging, also the last one.
    QHeaderView* h = list.horizontalHeader();
    const int edge = h->sectionViewportPosition(1);
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 1, 5));
    QTest::mouseMove(h->viewport(), QPoint(edge + 41, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 41, 5));
    QCOMPARE(h->sectionSize(1), 40);
    const int end = h->sectionViewportPosition(2) + 50;
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(end + 1, 5));
    QTest::mouseMove(h->viewport(), QPoint(end + 31, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(end + 31, 5));
    QCOMPARE(h->sectionSize(3), 30);
    QCOMPARE(h->sectionSize(2), 50);

    list.SelectOnlyRow(2);
    list.SelectRow(0, true);
    QCOMPARE(list.SelectedRows(), (QList<int>{0, 2}));
    list.SelectOnlyRow(1);
    QCOMPARE(list.SelectedRows(), QList<int>{1});
}

void TestAutoFillCombo::fullTextTipOnlyWhenTruncated()
{
    CFullTextComboBox combo;
    combo.addItems({QStringLiteral("ab"), S("一个非常非常非常非常非常长的房间地址名称")});
    combo.resize(120, 26);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    const QPoint inField(10, 13);
    combo.setCurrentIndex(0);
    QVERIFY(!combo.UpdateTipAt(inField));
    combo.setCurrentIndex(1);
    QVERIFY(combo.UpdateTipAt(inField));
    QCOMPARE(combo.tipText(), combo.currentText());
    // Over the drop button no tip.
    QVERIFY(!combo.UpdateTipAt(QPoint(combo.width() - 4, 13)));
    QVERIFY(!combo.tipShown());
}

QTEST_MAIN(TestAutoFillCombo)
#include "tst_autofillcombo.moc"
