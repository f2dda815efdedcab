// The record list's sums: amounts read exactly in millionths, sums of many
// rows beyond 64 bits, and rows added and taken away in any order.
#include "app/WideInt.h"
#include "desk/RecordRows.h"
#include "tests/support/TestServer.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;
using RecordRows::Totals;
using RecordRows::Wide;

// Global data rows added in initTestCase_data make Qt Test run every test function once per row,
// and init then switches to that row's book before each run.
class TestRecordSums : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void wideArithmetic();
    void readMillionths_data();
    void readMillionths();
    void sumsOfManyRows_data();
    void sumsOfManyRows();
};

void TestRecordSums::wideArithmetic()
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // kMax squared is 2^126 - 2^64 + 1, so Product must keep the full two-word result instead of
    // wrapping; kMin times kMin is 2^126, which still fits in the signed wide range.
    QCOMPARE(Wide::Product(kMax, kMax).ToString(), u"85070591730234615847396907784232501249"_s);
    QCOMPARE(Wide::Product(kMin, kMax).ToString(), u"-85070591730234615856620279821087277056"_s);
    QCOMPARE(Wide::Product(kMin, kMin).ToString(), u"85070591730234615865843651857942052864"_s);
    // For small operands, the product compares equal to a Wide built directly from -21.
    QCOMPARE(Wide::Product(-3, 7), Wide(-21));
    // Carries and borrows across the two words.
    Wide w = kMax;
    // kMax + 1 = 2^63 carries out of the low word into the high one, so the value no longer fits
    // in a qint64.
    w += Wide(1);
    QCOMPARE(w.ToString(), u"9223372036854775808"_s);
    QVERIFY(!w.FitsInt64());
    QVERIFY(w > Wide(kMax));
    // Subtracting 2 borrows back across the words to kMax - 1, and FitsInt64 accepts it again.
    w -= Wide(2);
    QVERIFY(w.FitsInt64());
    QCOMPARE(w.ToInt64(), kMax - 1);
    Wide down = kMin;
    // kMin - 1 borrows below -2^63, so the high word must carry the sign.
    down -= Wide(1);
    QCOMPARE(down.ToString(), u"-9223372036854775809"_s);
    QVERIFY(down < Wide(kMin));
    // Times multiplies past 64 bits without overflow: kMin times 10 is exact.
    QCOMPARE(Wide(kMin).Times(10).ToString(), u"-92233720368547758080"_s);
    QCOMPARE(Wide::Truncated(-1e30).ToString(), u"-1000000000000000019884624838656"_s); // the double nearest 1e30
    // Truncation goes toward zero, so -2.9 gives -2, not -3.
    QCOMPARE(Wide::Truncated(-2.9), Wide(-2));
    // NaN has no integer part and gives a default-constructed Wide.
    QCOMPARE(Wide::Truncated(qQNaN()), Wide());
    // A double far beyond the wide range gives the same result as 1e38, so Truncated limits large
    // inputs rather than overflowing.
    QCOMPARE(Wide::Truncated(1e300), Wide::Truncated(1e38));
    QCOMPARE(Wide::Product(1000000000000LL, 1000000000000LL).ToDouble(), 1e24);
    QCOMPARE(Wide(-5).ToDouble(), -5.0);
}

// Each row pairs an input text with the exact count of millionths it must read as. The count is
// kept as a decimal string because many rows exceed 64 bits.
void TestRecordSums::readMillionths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("millionths");
    QTest::newRow("cents") << u"12.34"_s << u"12340000"_s;
    // Leading blanks are skipped and the currency sign after the number is ignored, so -0.5 reads
    // as -500000 millionths.
    QTest::newRow("blanks and sign") << u" \t-0.5元"_s << u"-500000"_s;
    // Half a millionth rounds away from zero: 0.5 millionth becomes 1 here, and -0.5 becomes -1 in
    // the next row.
    QTest::newRow("half a millionth") << u"0.0000005"_s << u"1"_s;
    QTest::newRow("half a millionth, negative") << u"-0.0000005"_s << u"-1"_s;
    // 0.49 millionth is below half, so it rounds to 0.
    QTest::newRow("below half a millionth") << u"0.00000049"_s << u"0"_s;
    // Text with no number reads as zero rather than failing.
    QTest::newRow("not a number") << u"abc"_s << u"0"_s;
    // This amount is the largest qint64 counted in millionths; the next row needs one more
    // millionth and so must go past 64 bits.
    QTest::newRow("largest 64-bit whole part") << u"9223372036854.775807"_s << u"9223372036854775807"_s;
    QTest::newRow("one more") << u"9223372036854.775808"_s << u"9223372036854775808"_s;
    QTest::newRow("eighteen digits") << u"999999999999999999.9"_s << u"999999999999999999900000"_s;
    QTest::newRow("nineteen digits") << u"-9999999999999999999"_s << u"-9999999999999999999000000"_s;
    // An amount of 10^30 reads as 10^30 millionths, that is 10^24 whole units, so the reader holds
    // larger amounts at that limit.
    QTest::newRow("10^24 held") << u"1000000000000000000000000000000"_s << u"1000000000000000000000000000000"_s;
    // 10^23 - 0.5 lies below the limit and is read exactly.
    QTest::newRow("just below the hold") << u"99999999999999999999999.5"_s << u"99999999999999999999999500000"_s;
}

void TestRecordSums::readMillionths()
{
    QFETCH(QString, text);
    QFETCH(QString, millionths);
    // The QString reader and the UTF-8 byte reader must agree on every row, including where a
    // multi-byte sign follows the number.
    QCOMPARE(RecordRows::ReadMillionths(text).ToString(), millionths);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(RecordRows::ReadMillionthsUtf8(utf8.constData(), utf8.size()).ToString(), millionths);
}

void TestRecordSums::sumsOfManyRows_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sum"); // in millionths
    // The largest amount the form saves, and the largest total of nine of them.
    QTest::newRow("largest amount") << u"999999.99"_s << 1000000 << u"999999990000000000"_s;
    // 8999999.91 times 10^6 rows is 8999999910000000000 millionths, just under the qint64 maximum
    // of about 9.22 × 10^18.
    QTest::newRow("largest total") << u"8999999.91"_s << 1000000 << u"8999999910000000000"_s;
    QTest::newRow("largest total, negative") << u"-8999999.91"_s << 1000000 << u"-8999999910000000000"_s;
    // Stored elsewhere: amounts no form takes, and sums beyond 64 bits.
    QTest::newRow("twenty digits") << u"99999999999999999999"_s << 1000000 << u"99999999999999999999000000000000"_s;
    // 10^25 reads as the held 10^30 millionths, and a million rows then give 10^36.
    QTest::newRow("10^24 held") << u"10000000000000000000000000"_s << 1000000
                                << u"1000000000000000000000000000000000000"_s;
    QTest::newRow("millionths") << u"0.000001"_s << 1000000 << u"1000000"_s;
    // -0.0000015 rounds away from zero to -2 millionths per row, so a million rows give -2000000.
    QTest::newRow("rounded millionths") << u"-0.0000015"_s << 1000000 << u"-2000000"_s;
}

void TestRecordSums::sumsOfManyRows()
{
    QFETCH(QString, amount);
    QFETCH(int, rows);
    QFETCH(QString, sum);
    // One stored row with the amount in every summed column.
    RecordRows::RowWriter w;
    // StartRow gives the row's offset in the writer's buffer, which RowTotals later reads the row
    // back from.
    const quint32 start = w.StartRow();
    // Column 0 is left unwritten. The walk assumes SummedColumn rises with its index; a column
    // that came out of order would be written empty.
    for (int column = 1, next = 0; column < RecordRows::kColumns; ++column) {
        if (next < RecordRows::SummedCount && column == RecordRows::SummedColumn(next)) {
            w.Text(amount);
            ++next;
        } else {
            w.Empty();
        }
    }
    // RowTotals reads the stored row back and gives one Wide per summed column.
    const Totals row = RecordRows::RowTotals(w.data() + start);
    Totals t;
    for (int i = 0; i < rows; ++i)
        t += row;
    for (int s = 0; s < RecordRows::SummedCount; ++s) {
        QCOMPARE(t.v[size_t(s)].ToString(), sum);
        // Value gives the sum in whole units as a double, that is the millionths divided by 1e6.
        QCOMPARE(t.Value(s), sum.toDouble() / 1e6);
    }
    // Taking the rows away again, after another row came and before it goes,
    // leaves exactly nothing.
    Totals other;
    // Each summed column of other holds -7.
    other.v.fill(Wide(-7));
    t += other;
    for (int i = 0; i < rows; ++i)
        t -= row;
    t -= other;
    // Exact equality with an empty Totals holds only because every step is integer arithmetic in
    // millionths.
    QVERIFY(t == Totals());
}

QTEST_MAIN(TestRecordSums)
#include "tst_recordsums.moc"
