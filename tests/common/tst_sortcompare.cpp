// How the sortable lists compare a column: the kind chosen from a sample text,
// Chinese dates, and plain texts in the Chinese code page's order.
#include "common/SortCompare.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Three groups of checks: which sort kind a sample text gets, how year-month-day texts compare,
// and the order of plain texts; the test runs without an application object because no widget is
// needed.
class TestSortCompare : public QObject {
    Q_OBJECT
private slots:
    void sortKind_data();
    void sortKind();
    void chineseDates_data();
    void chineseDates();
    void textsByCodePage();
};

void TestSortCompare::sortKind_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("kind");
    QTest::newRow("digits") << u"10"_s << int(SortInteger);
    QTest::newRow("decimal") << u"49.60"_s << int(SortDecimal);
    QTest::newRow("chinese date") << u"2024年3月5日"_s << int(SortChineseDate);
    // A trailing point turns a date-shaped sample into a decimal, so the date kind is chosen only
    // when the text ends at the day mark.
    QTest::newRow("chinese date with point") << u"2024年3月5日."_s << int(SortDecimal);
    // A hyphenated date and a leading minus are taken neither as dates nor as numbers, so both
    // fall back to text.
    QTest::newRow("hyphen date") << u"2024-03-05"_s << int(SortText);
    QTest::newRow("empty") << u""_s << int(SortText);
    QTest::newRow("negative") << u"-5"_s << int(SortText);
}

void TestSortCompare::sortKind()
{
    QFETCH(QString, sample);
    QFETCH(int, kind);
    QCOMPARE(int(ChooseSortKind(sample)), kind);
}

void TestSortCompare::chineseDates_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    // Month and day compare as numbers: month 10 comes after month 9, though a plain text
    // comparison would put "1" before "9".
    QTest::newRow("1 October after 30 September") << u"2024年10月1日"_s << u"2024年9月30日"_s << 1;
    QTest::newRow("year first") << u"2023年12月31日"_s << u"2024年1月1日"_s << -1;
    // Leading zeros in month or day do not change the value, so the two texts compare equal.
    QTest::newRow("equal") << u"2024年3月5日"_s << u"2024年03月05日"_s << 0;
    QTest::newRow("day") << u"2024年3月5日"_s << u"2024年3月15日"_s << -1;
}

void TestSortCompare::chineseDates()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(CompareChineseDates(a, b), result);
    // Swapping the arguments must negate the result, and the sort key must order the pair the same
    // way, so the two paths cannot disagree.
    QCOMPARE(CompareChineseDates(b, a), -result);
    QCOMPARE(ChineseDateKey(a) > ChineseDateKey(b), result > 0);
    QCOMPARE(ChineseDateKey(a) == ChineseDateKey(b), result == 0);
}

void TestSortCompare::textsByCodePage()
{
    // Plain texts follow the Chinese code page's order, not Unicode order; the test expects the
    // first name before the second.
    QCOMPARE(CompareByKind(SortText, u"北京", u"上海"), -1);
}

QTEST_APPLESS_MAIN(TestSortCompare)
#include "tst_sortcompare.moc"
