// Fee arithmetic of the receipt form and the capital numerals.
#include "receipt/Fees.h"

#include <QtTest>

// QtTest suite for the receipt's money helpers and form recalculation. Each slot ending in _data
// fills named columns that the slot of the same name without the suffix reads with QFETCH, once
// per row. QtTest runs the private slots in the order they are declared here.
class TestFees : public QObject {
    Q_OBJECT
private slots:
    void amountInWords_data();
    void amountInWords();
    void readNumber_data();
    void readNumber();
    void formatMoneyRoundsHalfCentsUp_data();
    void formatMoneyRoundsHalfCentsUp();
    void unitPriceKeepsTypedDecimals_data();
    void unitPriceKeepsTypedDecimals();
    void waterExample();
    void roundingOfTheSum_data();
    void roundingOfTheSum();
    void halfYuanSumRoundsUp();
    void clearedReadingKeepsUsedAndAmount();
    void emptyPriceLeavesAmount();
    void smallerThisReadingGivesNegativeAmount();
    void fourDecimalPriceChargesItsAmount();
    void roundingCheckBox();
    void twoRowModeZeroesThirdItem();
    void wheelStepping_data();
    void wheelStepping();
    void exactAmounts_data();
    void exactAmounts();
    void hugeReadingsDoNotOverflow();
    void amountsAtTheLimits_data();
    void amountsAtTheLimits();
    void unprintableAmount_data();
    void unprintableAmount();
};

// Each row pairs an amount with its exact capital-numeral text. A run of empty places is written
// as one 零, a whole amount ends in 整, and an amount under one yuan starts at 元 with no integer
// digits.
void TestFees::amountInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    // The worked values of the receipt desk.
    QTest::newRow("1234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
    // Hundreds and tens are both empty, yet they collapse into a single 零 before 壹元.
    QTest::newRow("1001") << 1001.0 << "壹仟零壹元整";
    // The empty hundreds place gives 零, but the empty units place after 壹拾 adds nothing.
    QTest::newRow("1010") << 1010.0 << "壹仟零壹拾元整";
    QTest::newRow("305") << 305.0 << "叁佰零伍元整";
    // The leading 壹 of 壹拾 is kept, so ten is not written as a bare 拾.
    QTest::newRow("10") << 10.0 << "壹拾元整";
    QTest::newRow("110") << 110.0 << "壹佰壹拾元整";
    QTest::newRow("80000") << 80000.0 << "捌万元整";
    // The empty thousands place just after 万 is marked by one 零 before 壹佰.
    QTest::newRow("100100") << 100100.0 << "壹拾万零壹佰元整";
    QTest::newRow("1000000") << 1000000.0 << "壹佰万元整";
    QTest::newRow("10000001") << 10000001.0 << "壹仟万零壹元整";
    // The whole 万 group is empty, so neither 万 nor a second 零 appears between 亿 and 壹.
    QTest::newRow("100000001") << 100000001.0 << "壹亿零壹元整";
    QTest::newRow("210.5") << 210.5 << "贰佰壹拾元伍角";
    // The empty 角 place gives 零 before 柒分.
    QTest::newRow("20.07") << 20.07 << "贰拾元零柒分";
    QTest::newRow("0.5") << 0.5 << "元伍角";
    QTest::newRow("0.05") << 0.05 << "元零伍分";
    // Zero keeps only the unit and 整.
    QTest::newRow("0") << 0.0 << "元整";
    // A non-zero digit at the 万 or 亿 place names its group only once.
    QTest::newRow("110000") << 110000.0 << "壹拾壹万元整";
    QTest::newRow("123456") << 123456.0 << "壹拾贰万叁仟肆佰伍拾陆元整";
    QTest::newRow("99999999.99") << 99999999.99 << "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("1100000000") << 1100000000.0 << "壹拾壹亿元整";
    QTest::newRow("120030000") << 120030000.0 << "壹亿贰仟零叁万元整";
    // Beyond the table: a negative total while editing, a trillion.
    QTest::newRow("-5") << -5.0 << "负伍元整";
    QTest::newRow("1e12") << 1e12 << "";
}

void TestFees::amountInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    // The comparison is on exact QString text, so an extra 零 or unit character fails the row.
    QCOMPARE(AmountInWords(amount), words);
}

// ReadNumber reads a leading numeric prefix. It skips leading blanks and stops at the first
// character that cannot continue the number. Text with no digits, including a lone point, gives 0.
void TestFees::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks and digits") << "  135.5" << 135.5;
    QTest::newRow("trailing text") << "12.5元" << 12.5;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("negative") << "-5" << -5.0;
    // The second point cannot continue the number, so only 1.2 is read.
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("bare point") << "." << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
}

void TestFees::readNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE on doubles is a fuzzy comparison, so a parse of 1.2 that differs in the last bit
    // still passes.
    QCOMPARE(ReadNumber(text), value);
}

// FormatMoney always prints two decimals and rounds half a cent up. 1.005 is held in binary just
// below the half, yet it must still print 1.01.
void TestFees::formatMoneyRoundsHalfCentsUp_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("3.125") << 3.125 << "3.13";
    QTest::newRow("1.005 held below the half") << 1.005 << "1.01";
    QTest::newRow("15.5") << 15.5 << "15.50";
    // -0.001 rounds to zero and is printed with no minus sign.
    QTest::newRow("-0.001") << -0.001 << "0.00";
    QTest::newRow("-4.4") << -4.4 << "-4.40";
    QTest::newRow("large") << 12345678.9 << "12345678.90";
}

void TestFees::formatMoneyRoundsHalfCentsUp()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatMoney(value), text);
}

// FormatUnitPrice keeps the typed decimals within two to four places. Fewer than two are padded,
// three or four are kept, and a fifth is rounded away: 0.52835 becomes 0.5284. Empty text gives
// 0.00.
void TestFees::unitPriceKeepsTypedDecimals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("one decimal") << "3.2"
                                 << "3.20";
    QTest::newRow("whole") << "3"
                           << "3.00";
    QTest::newRow("four decimals") << "0.5283"
                                   << "0.5283";
    QTest::newRow("three decimals") << "1.125"
                                    << "1.125";
    QTest::newRow("five decimals") << "0.52835"
                                   << "0.5284";
    QTest::newRow("empty") << ""
                           << "0.00";
}

void TestFees::unitPriceKeepsTypedDecimals()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(FormatUnitPrice(typed), kept);
}

// Traced: 135.5 - 120 = 15.5 used, 15.5 × 3.2 = 49.60 for water, plus 800 rent gives 849.60. With
// round set, that sum is shown as 850.
void TestFees::waterExample()
{
    ReceiptForm f;
    f.round = true;
    f.waterPrice = QStringLiteral("3.2");
    f.rent = QStringLiteral("800");
    f.waterLast = QStringLiteral("120");
    OnReadingChanged(f, MeteredItem::Water);
    // A form that was never recalculated keeps the "0.0" text in its used field.
    QCOMPARE(f.waterUsed, QStringLiteral("0.0")); // one reading only: nothing yet
    f.waterThis = QStringLiteral(" 135.5 ");
    OnReadingChanged(f, MeteredItem::Water);
    // The blanks typed around the reading are trimmed back into the field itself.
    QCOMPARE(f.waterThis, QStringLiteral("135.5"));
    QCOMPARE(f.waterUsed, QStringLiteral("15.50"));
    QCOMPARE(f.waterAmount, QStringLiteral("49.60"));
    QCOMPARE(f.total, QStringLiteral("850"));
    QCOMPARE(f.totalWords, QStringLiteral("捌佰伍拾元整"));

    f.round = false;
    // Clearing round and recomputing shows the same sum with its cents, and the words follow it:
    // 849.60 becomes 捌佰肆拾玖元陆角.
    RecomputeTotal(f);
    QCOMPARE(f.total, QStringLiteral("849.60"));
    QCOMPARE(f.totalWords, QStringLiteral("捌佰肆拾玖元陆角"));
}

void TestFees::roundingOfTheSum_data()
{
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("total");
    QTest::newRow("849.5") << "800"
                           << "49.5"
                           << "850";
    QTest::newRow("849.49") << "800"
                            << "49.49"
                            << "849";
    QTest::newRow("empty") << ""
                           << ""
                           << "0";
}

void TestFees::roundingOfTheSum()
{
    QFETCH(QString, rent);
    QFETCH(QString, other);
    QFETCH(QString, total);
    ReceiptForm f;
    f.round = true;
    f.rent = rent;
    f.otherFee = other;
    RecomputeTotal(f);
    QCOMPARE(f.total, total);
}

void TestFees::halfYuanSumRoundsUp()
{
    // Nine charges adding up to 5156.50 exactly; in binary the running sum is
    // 5156.4999999999991.
    ReceiptForm f;
    f.round = true;
    f.manageFee = QStringLiteral("677.15");
    f.otherFee = QStringLiteral("813.46");
    f.cleanFee = QStringLiteral("784.64");
    f.depositFee = QStringLiteral("853.67");
    f.netFee = QStringLiteral("92.66");
    f.rent = QStringLiteral("249.31");
    f.thirdAmount = QStringLiteral("539.55");
    f.elecAmount = QStringLiteral("455.65");
    f.waterAmount = QStringLiteral("690.41");
    RecomputeTotal(f);
    // Rounding the binary sum 5156.4999… directly would give 5156. The expected 5157 requires the
    // total to be treated as the exact 5156.50.
    QCOMPARE(f.total, QStringLiteral("5157"));
    f.round = false;
    RecomputeTotal(f);
    QCOMPARE(f.total, QStringLiteral("5156.50"));
}

// Traced: 150 - 100 = 50 used, 50 × 1.5 = 75.00. Once this reading is cleared, used and amount
// keep their last values rather than being recomputed from an empty reading.
void TestFees::clearedReadingKeepsUsedAndAmount()
{
    ReceiptForm f;
    f.elecPrice = QStringLiteral("1.5");
    f.elecLast = QStringLiteral("100");
    f.elecThis = QStringLiteral("150");
    OnReadingChanged(f, MeteredItem::Elec);
    QCOMPARE(f.elecUsed, QStringLiteral("50.00"));
    QCOMPARE(f.elecAmount, QStringLiteral("75.00"));
    f.elecThis.clear();
    OnReadingChanged(f, MeteredItem::Elec);
    QCOMPARE(f.elecUsed, QStringLiteral("50.00"));
    QCOMPARE(f.elecAmount, QStringLiteral("75.00"));
    // The total 75 is printed without cents, as rounded totals are in roundingOfTheSum, although
    // round is never set in this test.
    QCOMPARE(f.total, QStringLiteral("75"));
}

// The usage 4 - 1 = 3 is computed with no price. The amount keeps its "0.0" text until a price is
// typed, and then becomes 3 × 10 = 30.00.
void TestFees::emptyPriceLeavesAmount()
{
    ReceiptForm f;
    f.thirdLast = QStringLiteral("1");
    f.thirdThis = QStringLiteral("4");
    OnReadingChanged(f, MeteredItem::Third);
    QCOMPARE(f.thirdUsed, QStringLiteral("3.00"));
    QCOMPARE(f.thirdAmount, QStringLiteral("0.0"));
    f.thirdPrice = QStringLiteral("10");
    OnReadingChanged(f, MeteredItem::Third);
    QCOMPARE(f.thirdAmount, QStringLiteral("30.00"));
    QCOMPARE(f.total, QStringLiteral("30"));
}

// Readings that go backwards are not clamped. 10 - 20 = -10 used, × 2 = -20.00, and with 10 rent
// the total is -10.00.
void TestFees::smallerThisReadingGivesNegativeAmount()
{
    ReceiptForm f;
    f.round = false;
    f.rent = QStringLiteral("10");
    f.waterPrice = QStringLiteral("2");
    f.waterLast = QStringLiteral("20");
    f.waterThis = QStringLiteral("10");
    OnReadingChanged(f, MeteredItem::Water);
    QCOMPARE(f.waterUsed, QStringLiteral("-10.00"));
    QCOMPARE(f.waterAmount, QStringLiteral("-20.00"));
    QCOMPARE(f.total, QStringLiteral("-10.00"));
}

// All four decimals of the price are charged: 1000 × 0.5283 = 528.30. A price cut to 0.53 would
// give 530.00 instead.
void TestFees::fourDecimalPriceChargesItsAmount()
{
    ReceiptForm f;
    f.round = false;
    f.elecPrice = QStringLiteral("0.5283");
    f.elecLast = QStringLiteral("0");
    f.elecThis = QStringLiteral("1000");
    OnReadingChanged(f, MeteredItem::Elec);
    QCOMPARE(f.elecAmount, QStringLiteral("528.30"));
}

// ApplyRoundingClicked redraws the total and its words from the round flag alone. Setting round
// and then clearing it returns 849.60 → 850 → 849.60.
void TestFees::roundingCheckBox()
{
    ReceiptForm f;
    f.round = false;
    f.rent = QStringLiteral("849.6");
    RecomputeTotal(f);
    QCOMPARE(f.total, QStringLiteral("849.60"));
    f.round = true;
    ApplyRoundingClicked(f);
    QCOMPARE(f.total, QStringLiteral("850"));
    QCOMPARE(f.totalWords, QStringLiteral("捌佰伍拾元整"));
    f.round = false;
    ApplyRoundingClicked(f);
    QCOMPARE(f.total, QStringLiteral("849.60"));
}

// Traced: (3 - 1) × 10 = 20 for the third item, plus 500 rent gives 520. Switching itemRowMode to
// 0 writes "0.0" into the third item's readings and amount.
void TestFees::twoRowModeZeroesThirdItem()
{
    ReceiptForm f;
    f.rent = QStringLiteral("500");
    f.thirdPrice = QStringLiteral("10");
    f.thirdLast = QStringLiteral("1");
    f.thirdThis = QStringLiteral("3");
    OnReadingChanged(f, MeteredItem::Third);
    QCOMPARE(f.total, QStringLiteral("520"));
    f.itemRowMode = 0;
    ApplyItemRowMode(f);
    QCOMPARE(f.thirdLast, QStringLiteral("0.0"));
    QCOMPARE(f.thirdThis, QStringLiteral("0.0"));
    QCOMPARE(f.thirdAmount, QStringLiteral("0.0"));
    // The test recomputes the total itself before checking that it drops back to the rent alone.
    RecomputeTotal(f);
    QCOMPARE(f.total, QStringLiteral("500"));
    // Three rows again: the fields keep their "0.0".
    f.itemRowMode = 1;
    ApplyItemRowMode(f);
    QCOMPARE(f.thirdLast, QStringLiteral("0.0"));
}

// StepWheelValue adds or takes one. A step down is skipped when it would leave zero or less, so 1
// and 0.5 stay, while 1.5 goes to 0.5. Whole numbers come back with one decimal, such as 7 → 8.0,
// and longer fractions keep their digits.
void TestFees::wheelStepping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("stepped");
    QTest::newRow("half down stays") << "0.5" << false << "0.5";
    QTest::newRow("one and a half down") << "1.5" << false << "0.5";
    QTest::newRow("one down stays") << "1" << false << "1";
    QTest::newRow("two down") << "2" << false << "1.0";
    QTest::newRow("empty up") << "" << true << "1.0";
    // An empty field stepped down stays empty, while stepped up it becomes 1.0.
    QTest::newRow("empty down stays empty") << "" << false << "";
    QTest::newRow("whole up") << "7" << true << "8.0";
    QTest::newRow("two decimals kept") << "1234.56" << true << "1235.56";
    QTest::newRow("four decimals kept") << "3.1234" << false << "2.1234";
}

void TestFees::wheelStepping()
{
    QFETCH(QString, text);
    QFETCH(bool, up);
    QFETCH(QString, stepped);
    QCOMPARE(StepWheelValue(text, up), stepped);
}

// Columns are last and this reading, price, and the expected used and amount texts for the water
// item. Traced for the large row: 123456.78 × 7.0001 = 864209.805678, which rounds to 864209.81.
void TestFees::exactAmounts_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("amount");
    // Products whose exact value ends in a half cent, which binary doubles
    // hold a hair below it.
    QTest::newRow("0.015") << "0"
                           << "0.10"
                           << "0.15"
                           << "0.10"
                           << "0.02";
    QTest::newRow("2.06") << "0"
                          << "2.05"
                          << "1.005"
                          << "2.05"
                          << "2.06";
    QTest::newRow("four decimals, six figures") << "0"
                                                << "123456.78"
                                                << "7.0001"
                                                << "123456.78"
                                                << "864209.81";
    // Readings with more decimals than cents: the difference is rounded once.
    QTest::newRow("readings 0.001 apart") << "10.004"
                                          << "10.009"
                                          << "1"
                                          << "0.01"
                                          << "0.01";
    // Traced: 120 - 135.5 = -15.50, × 3.2 = -49.60, so the sign carries through both fields.
    QTest::newRow("negative") << "135.5"
                              << "120"
                              << "3.2"
                              << "-15.50"
                              << "-49.60";
}

void TestFees::exactAmounts()
{
    QFETCH(QString, last);
    QFETCH(QString, now);
    QFETCH(QString, price);
    QFETCH(QString, used);
    QFETCH(QString, amount);
    ReceiptForm f;
    f.waterPrice = price;
    f.waterLast = last;
    f.waterThis = now;
    OnReadingChanged(f, MeteredItem::Water);
    QCOMPARE(f.waterUsed, used);
    QCOMPARE(f.waterAmount, amount);
}

void TestFees::hugeReadingsDoNotOverflow()
{
    // Twenty typed digits once wrapped the total round to -9223372036854775808.
    ReceiptForm f;
    f.round = true;
    f.rent = QStringLiteral("99999999999999999999");
    f.otherFee = QStringLiteral("99999999999999999999");
    RecomputeTotal(f);
    // Each twenty-digit charge must not wrap the rounded total to a negative value. The total has
    // no words, and the rent's caption is reported as the field that cannot be printed.
    QVERIFY2(!f.total.startsWith(u'-'), qPrintable(f.total));
    QCOMPARE(f.totalWords, QString());
    QCOMPARE(UnprintableAmountField(f), QStringLiteral("房租"));
}

// Columns are used, price and the expected amount text. Traced for the first row: 987654321 cents
// × 98765432100 millionths is about 9.8e19, above the 9.2e18 of a signed 64-bit integer.
void TestFees::amountsAtTheLimits_data()
{
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    // Products of cents and millionths of a yuan beyond 64 bits, still exact.
    QTest::newRow("beyond 64 bits") << "9876543.21"
                                    << "98765.4321"
                                    << "975461057789.97";
    QTest::newRow("beyond 64 bits, negative") << "-9876543.21"
                                              << "98765.4321"
                                              << "-975461057789.97";
    QTest::newRow("both negative") << "-123456789.01"
                                   << "-1234.5678"
                                   << "152415776403.14";
    QTest::newRow("half a cent, large") << "100000000.01"
                                        << "9999.5"
                                        << "999950000100.00";
    // Traced: 99999999.99 × 1000.0005 = 100000049989.999995, which rounds up with a carry to
    // 100000049990.00.
    QTest::newRow("a hair below half a cent, large") << "99999999.99"
                                                     << "1000.0005"
                                                     << "100000049990.00";
    // 0.01 × 0.5 = 0.005 rounds away from zero, giving 0.01 for a positive amount and -0.01 for a
    // negative one.
    QTest::newRow("half a cent") << "0.01"
                                 << "0.5"
                                 << "0.01";
    QTest::newRow("half a cent, negative") << "-0.01"
                                           << "0.5"
                                           << "-0.01";
    QTest::newRow("largest typed reading, smallest price") << "999999999.99"
                                                           << "0.0001"
                                                           << "100000.00";
    // Beyond a trillion yuan the amount is held there, whatever the sign.
    QTest::newRow("largest typed") << "999999999.99"
                                   << "999999999.9999"
                                   << "1000000000000.00";
    QTest::newRow("largest typed, negative") << "-999999999.99"
                                             << "999999999.9999"
                                             << "-1000000000000.00";
    // 999999999.99 × 999.9999 = 999999899990.000001 stays below a trillion, while × 1000.0001 =
    // 1000000099989.99 is held at a trillion.
    QTest::newRow("just below the hold") << "999999999.99"
                                         << "999.9999"
                                         << "999999899990.00";
    QTest::newRow("just beyond the hold") << "999999999.99"
                                          << "1000.0001"
                                          << "1000000000000.00";
    // Twenty digits are read as the readers' largest whole part.
    QTest::newRow("twenty digits used") << "99999999999999999999"
                                        << "0.0001"
                                        << "100000000.00";
    QTest::newRow("twenty digits price") << "0.01"
                                         << "99999999999999999999"
                                         << "10000000000.00";
    QTest::newRow("twenty digits both") << "99999999999999999999"
                                        << "-99999999999999999999"
                                        << "-1000000000000.00";
}

void TestFees::amountsAtTheLimits()
{
    QFETCH(QString, used);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    ReceiptForm f;
    f.elecUsed = used;
    f.elecPrice = price;
    // Used is set directly and there are no readings, so the amount comes from used × price alone
    // through OnPriceChanged.
    OnPriceChanged(f, MeteredItem::Elec);
    QCOMPARE(f.elecAmount, amount);
}

// Columns are which charges get the value, the value, and the caption expected back, where empty
// means everything fits. The rows show 999999.99 fits and a million does not. A negative amount
// loses one integer digit to its sign.
void TestFees::unprintableAmount_data()
{
    QTest::addColumn<QString>("field"); // which charge is set
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("largest rent") << "rent"
                                  << "999999.99"
                                  << "";
    QTest::newRow("a million in rent") << "rent"
                                       << "1000000"
                                       << "房租";
    QTest::newRow("water amount") << "water"
                                  << "1234567.89"
                                  << "水费";
    QTest::newRow("negative million") << "other"
                                      << "-1000000"
                                      << "其他";
    // A negative amount needs a box for its sign: six integer digits do not fit.
    QTest::newRow("negative, six integer digits") << "water"
                                                  << "-100000"
                                                  << "水费";
    QTest::newRow("negative, five integer digits") << "water"
                                                   << "-99999.99"
                                                   << "";
    // Each charge rounds to 333333.33, their exact sum to a million.
    QTest::newRow("three charges of 333333.333") << "net+deposit+clean"
                                                 << "333333.333"
                                                 << "网费、押金、卫生费";
    QTest::newRow("three charges of 333333.33") << "net+deposit+clean"
                                                << "333333.33"
                                                << "";
    QTest::newRow("captioned charge") << "clean"
                                      << "1000000.00"
                                      << "卫生费";
    // Two charges of 500000 already reach a million on the line shared by net, deposit and clean,
    // so the joint caption is reported.
    QTest::newRow("a printed sum of two charges") << "net+deposit"
                                                  << "500000"
                                                  << "网费、押金、卫生费";
    // A trillion total has no capital words (see amountInWords), so the total's caption is
    // reported.
    QTest::newRow("total without words") << "total"
                                         << "1000000000000"
                                         << "合计";
}

void TestFees::unprintableAmount()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, named);
    ReceiptForm f;
    if (field == QLatin1String("rent"))
        f.rent = value;
    else if (field == QLatin1String("water"))
        f.waterAmount = value;
    else if (field == QLatin1String("other"))
        f.otherFee = value;
    else if (field == QLatin1String("clean"))
        f.cleanFee = value;
    else if (field == QLatin1String("net+deposit"))
        f.netFee = f.depositFee = value;
    else if (field == QLatin1String("net+deposit+clean"))
        f.netFee = f.depositFee = f.cleanFee = value;
    // The total row sets the total directly and skips RecomputeTotal, which would replace it with
    // the sum of the empty charges.
    if (field == QLatin1String("total"))
        f.total = value;
    else
        RecomputeTotal(f);
    QCOMPARE(UnprintableAmountField(f), named);
    // When a field is named, the message built for it must quote that same caption.
    if (!named.isEmpty())
        QVERIFY(UnprintableAmountMessage(named).contains(named));
}

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication without a GUI. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestFees)
#include "tst_fees.moc"
