// The sortable list: header clicks, zero-width columns, selection, row bands.
#include "controls/CSortListCtrl.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QtTest>

class TestSortListCtrl : public QObject {
    Q_OBJECT
private slots:
    void headerClicksColumnsAndSelection();
    void rowBandsFollowPosition();
};

void TestSortListCtrl::headerClicksColumnsAndSelection()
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
    QVERIFY(!list.isColumnHidden(1)); // out of sight, but still in the header for dragging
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

void TestSortListCtrl::rowBandsFollowPosition()
{
    QStandardItemModel model(3, 3);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(3 - r)));
    auto* own = new QStandardItem;
    own->setBackground(QColor(Qt::red));
    model.setItem(0, 1, own); // on the row of "3"
    CSortListCtrl list;
    list.setModel(&model);
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.OnColumnClick(0);
    QCOMPARE(model.item(2, 0)->text(), QStringLiteral("3"));
    // The colour just inside a cell's corner, as the list paints it.
    auto colourAt = [&](int row, int column) {
        const QRect cell = list.visualRect(model.index(row, column));
        return list.viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
    };
    // The bands go by the position on screen; a background the model gives wins.
    QCOMPARE(colourAt(0, 2), QColor(210, 231, 180));
    QCOMPARE(colourAt(1, 2), QColor(Qt::white));
    QCOMPARE(colourAt(2, 2), QColor(210, 231, 180));
    QCOMPARE(colourAt(2, 1), QColor(Qt::red));
}

QTEST_MAIN(TestSortListCtrl)
#include "tst_sortlistctrl.moc"
