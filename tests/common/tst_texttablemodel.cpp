// The small text lists (items, users) sort like the record list, and a
// marked row stays marked on its own text through a sort.
#include "common/TextTableModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTextTableModel : public QObject {
    Q_OBJECT
private slots:
    void sortsByTheColumnsKind_data();
    void sortsByTheColumnsKind();
    void markedRowFollowsItsText();
};

namespace {
// Reads column c from the top row down through Text, which gives the order the model shows after a
// sort.
QStringList Column(const TextTableModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.Text(r, c);
    return out;
}
} // namespace

void TestTextTableModel::sortsByTheColumnsKind_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("numbers") << QStringList{u"2"_s, u"10"_s, u"1"_s} << QStringList{u"1"_s, u"2"_s, u"10"_s};
    QTest::newRow("decimals") << QStringList{u"850.9"_s, u"850"_s, u"850.1"_s}
                              << QStringList{u"850"_s, u"850.1"_s, u"850.9"_s};
    QTest::newRow("Chinese dates") << QStringList{u"2024年10月1日"_s, u"2024年9月30日"_s}
                                   << QStringList{u"2024年9月30日"_s, u"2024年10月1日"_s};
    // Latin text sorts ahead of the Chinese names, and the Chinese names follow the code page's
    // order, not code point order.
    QTest::newRow("names by the code page") << QStringList{u"张三"_s, u"李四"_s, u"Zed"_s, u"阿七"_s}
                                            << QStringList{u"Zed"_s, u"阿七"_s, u"李四"_s, u"张三"_s};
}

void TestTextTableModel::sortsByTheColumnsKind()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, ascending);
    // Two columns: column 0 holds a fixed filler and column 1 the texts under test, so only column
    // 1 decides the order.
    TextTableModel m(2);
    // The tester stops the test at the first break of the item-model rules during SetRows or
    // either sort, for example wrong layout-change signals.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<QStringList> rows;
    for (const QString& t : texts)
        rows.append({u"x"_s, t});
    m.SetRows(rows);
    m.sort(1, Qt::AscendingOrder);
    QCOMPARE(Column(m, 1), ascending);
    m.sort(1, Qt::DescendingOrder);
    // Descending must be the exact reverse of ascending; none of these lists has two equal texts,
    // so there are no ties to settle.
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(Column(m, 1), ascending);
}

void TestTextTableModel::markedRowFollowsItsText()
{
    TextTableModel m(2);
    // "admin" and "Admin" differ only in letter case, so the check fails if the marked row is
    // found again by a case-blind text match.
    m.SetRows({{u"1"_s, u"admin"_s}, {u"2"_s, u"Admin"_s}, {u"3"_s, u"bob"_s}});
    // The persistent index is only moved if the model reports the sort as a layout change with
    // remapped indexes; otherwise it would point at another row's text.
    const QPersistentModelIndex marked = m.index(0, 1); // "admin"
    m.sort(1, Qt::DescendingOrder);
    QCOMPARE(marked.data().toString(), u"admin"_s);
    QCOMPARE(m.Position(marked.row()), 0);
    // Column 0 still reads "1" on the marked row, so the whole row moved with its text, not just
    // the cell.
    QCOMPARE(m.Text(marked.row(), 0), u"1"_s);
}

QTEST_MAIN(TestTextTableModel)
#include "tst_texttablemodel.moc"
