// The receipt renderer's arithmetic: digit boxes, table frame and grid.
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"
#include "print/ReceiptStyle.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Lets RcRect serve as a data-table column type (`addColumn<RcRect>`) and be read back with QFETCH
// in frameByPaperKind.
Q_DECLARE_METATYPE(RcRect)

namespace QTest {
// Makes a failing QCOMPARE on two RcRects print both as "(left,top)-(right,bottom)" rather than as
// raw bytes.
template <>
char* toString(const RcRect& r)
{
    return qstrdup(QString::asprintf("(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom).toUtf8());
}
}

class TestRenderer : public QObject {
    Q_OBJECT
private slots:
    void digitBoxes_data();
    void digitBoxes();
    void feeRowsHoldSums();
    void meterAmountReformatted();
    void a4Frame_data();
    void a4Frame();
    void frameByPaperKind_data();
    void frameByPaperKind();
    void offsetsAndMarginsAreExactMillimetres_data();
    void offsetsAndMarginsAreExactMillimetres();
    void gridSlots();
};

// Row 1 water amount, row 4 rent; expected: the eight boxes 十万..分 joined, "_" for empty.
void TestRenderer::digitBoxes_data()
{
    QTest::addColumn<QString>("water");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("waterBoxes");
    QTest::addColumn<QString>("rentBoxes");
    // 1234.5 becomes 123450 cents, right-aligned in the eight boxes; the two unused leading boxes
    // stay empty.
    QTest::newRow("1234.50 rent") << "0.00"
                                  << "1234.5"
                                  << "________"
                                  << "__123450";
    // 1234567.89 is 123456789 cents, nine digits; only the last eight fit, so the expected row
    // begins at 2.
    QTest::newRow("leading digit lost") << "0.00"
                                        << "1234567.89"
                                        << "________"
                                        << "23456789";
    // The minus sign takes its own box just left of the digits, so -5 becomes "-500".
    QTest::newRow("negative") << "0.00"
                              << "-5"
                              << "________"
                              << "____-500";
    // Rent 0 and empty rent both leave every box empty, and so does water "0.00". Water "0.0" and
    // "0" in the next rows print "000" instead.
    QTest::newRow("zero rent empty") << "0.00"
                                     << "0"
                                     << "________"
                                     << "________";
    QTest::newRow("empty rent empty") << "0.00"
                                      << ""
                                      << "________"
                                      << "________";
    QTest::newRow("water 0.0 prints zeros") << "0.0"
                                            << ""
                                            << "_____000"
                                            << "________";
    QTest::newRow("water 0 prints zeros") << "0"
                                          << ""
                                          << "_____000"
                                          << "________";
    // Water 49.6 fills the last four boxes as 4960, and rent 800 fills the last five as 80000.
    QTest::newRow("water 49.6") << "49.6"
                                << "800"
                                << "____4960"
                                << "___80000";
    // The exact cents of the total and the words, never a binary "%.2f" (267, 347147).
    QTest::newRow("rent 2.675") << "0.00"
                                << "2.675"
                                << "________"
                                << "_____268";
    // 3471.475 rounds half up to 347148 cents, just as 2.675 gives 268 in the row above.
    QTest::newRow("rent 3471.475") << "0.00"
                                   << "3471.475"
                                   << "________"
                                   << "__347148";
    // 1.005 rounds up to 101 cents.
    QTest::newRow("water 1.005") << "1.005"
                                 << ""
                                 << "_____101"
                                 << "________";
    // With five integer digits and a minus sign, the sign lands in the first box and all eight
    // boxes are filled.
    QTest::newRow("negative, five integer digits") << "-99999.99"
                                                   << ""
                                                   << "-9999999"
                                                   << "________";
}

// Joins the texts of columns 6 through 13 of one cell row, one character per box, with "_" for an
// empty box, so a whole row compares as one short string.
static QString Boxes(const ReceiptRenderer& r, int row)
{
    QString s;
    for (int c = 6; c <= 13; ++c)
        s += r.m_cellText[row][c].isEmpty() ? QStringLiteral("_") : r.m_cellText[row][c];
    return s;
}

void TestRenderer::digitBoxes()
{
    QFETCH(QString, water);
    QFETCH(QString, rent);
    QFETCH(QString, waterBoxes);
    QFETCH(QString, rentBoxes);
    ReceiptForm f;
    f.waterAmount = water;
    f.rent = rent;
    ReceiptRenderer r;
    // FillReceiptCells turns the form into m_cellText. Row 1 holds the water amount and row 4 the
    // rent.
    r.FillReceiptCells(f);
    QCOMPARE(Boxes(r, 1), waterBoxes);
    QCOMPARE(Boxes(r, 4), rentBoxes);
}

void TestRenderer::feeRowsHoldSums()
{
    ReceiptForm f;
    f.cleanFee = u"10"_s;
    f.depositFee = u"500"_s;
    f.netFee = u"50.5"_s;
    f.manageFee = u"20"_s;
    f.otherFee = u"3.25"_s;
    f.waterAmount = f.elecAmount = f.thirdAmount = u"0.00"_s;
    ReceiptRenderer r;
    r.FillReceiptCells(f);
    // Row 5 sums cleaning, deposit and net fees: 10 + 500 + 50.5 = 560.50, boxes "56050". Row 6
    // sums 20 + 3.25 = 23.25, boxes "2325".
    QCOMPARE(Boxes(r, 5), QStringLiteral("___56050"));
    QCOMPARE(Boxes(r, 6), QStringLiteral("____2325"));
    // The captions and fee texts sit in their columns; the remark in row 1.
    QCOMPARE(r.m_cellText[5][0], QStringLiteral("卫生费"));
    QCOMPARE(r.m_cellText[5][2], QStringLiteral("押金"));
    QCOMPARE(r.m_cellText[5][4], QStringLiteral("网费"));
    QCOMPARE(r.m_cellText[6][0], QStringLiteral("管理费"));
    QCOMPARE(r.m_cellText[6][2], QStringLiteral("其他"));
    // Fee texts are copied as typed: "50.5" stays "50.5", unlike the meter amount in the next
    // test, which gains a second decimal.
    QCOMPARE(r.m_cellText[5][5], QStringLiteral("50.5"));
    QCOMPARE(r.m_cellText[6][3], QStringLiteral("3.25"));
}

void TestRenderer::meterAmountReformatted()
{
    ReceiptForm f;
    f.waterAmount = u"49.6"_s;
    f.issueDate = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    f.periodStart = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2026, 3, 31), QTime(23, 0));
    ReceiptRenderer r;
    r.FillReceiptCells(f);
    // FillReceiptCells keeps its own copy of the form in m_form and rewrites the water amount
    // there with two decimals.
    QCOMPARE(r.m_form.waterAmount, QStringLiteral("49.60"));
    // Month and day are zero-padded. The time of day is dropped, so the 23:00 period end still
    // prints as 03月31日.
    QCOMPARE(r.m_strDateText, QStringLiteral("2026年03月05日"));
    QCOMPARE(r.m_strPeriodText, QStringLiteral("2026年03月01日至2026年03月31日"));
}

void TestRenderer::a4Frame_data()
{
    QTest::addColumn<bool>("three");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("titleTop");
    // Two rows: the frame top is 293 and the title sits 80 units above it.
    QTest::newRow("two rows") << false << 293 << 293 - 80;
    // Three rows: 3100 / 17 is 182 in integer arithmetic, so the top is 282 and the title sits 70
    // above it, at 212.
    QTest::newRow("three rows") << true << 100 + 3100 / 17 << 100 + 3100 / 17 - 70;
}

// A4 at scale 1 on a 3300-dot page, zero margins and offsets.
void TestRenderer::a4Frame()
{
    QFETCH(bool, three);
    QFETCH(int, top);
    QFETCH(int, titleTop);
    ReceiptStyle style;
    style.paperKind = PaperA4;
    ReceiptRenderer r(style);
    r.SetScale(1, 1);
    RcRect title;
    // On a 2550 x 3300 page the frame keeps 100 units from each side and ends at 1340, whether or
    // not there are three rows.
    const RcRect f = r.TableFrame(RcRect(0, 0, 2550, 3300), three, &title);
    QCOMPARE(f, RcRect(100, top, 2450, 1340));
    QCOMPARE(title.top, titleTop);
    // The second receipt of a sheet: the page rectangle moved down by half.
    const RcRect f2 = r.TableFrame(RcRect(0, 1650, 2550, 4950), three, nullptr);
    QCOMPARE(f2.top, top + 1650);
    QCOMPARE(f2.bottom, 1340 + 1650);
}

void TestRenderer::frameByPaperKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<RcRect>("frame");
    QTest::addColumn<int>("titleUp");
    // Page 2000 x 1000, scale 2 horizontally, 1 vertically; margins 127/254 and
    // offsets 127/-127 quarter millimetres, which are 120/240 and 120/-120 design units:
    // A = (2*220, 340, 2000-440, 1000-340) moved by (240, -120) = (680, 220, 1800, 540).
    QTest::newRow("241 half") << int(Paper241Half) << RcRect(680 + 40, 220, 1800 - 80, 540) << 80;
    QTest::newRow("241 third") << int(Paper241Third) << RcRect(680 + 40, 220 - 40, 1800 - 80, 540 + 10) << 60;
    // 190 paper widens the frame instead: 80 further left and 60 further right.
    QTest::newRow("190 half") << int(Paper190Half) << RcRect(680 - 80, 220, 1800 + 60, 540) << 80;
    QTest::newRow("190 third") << int(Paper190Third) << RcRect(680 - 80, 220 - 40, 1800 + 60, 540 + 10) << 60;
    QTest::newRow("custom") << int(PaperCustom) << RcRect(680 + 40, 220, 1800 - 80, 540) << 80;
    // B5 keeps A's sides. Its top drops 320 / 16 = 20 and its bottom is top of A plus 128, giving
    // 240..348.
    QTest::newRow("B5 two rows") << int(PaperB5) << RcRect(680, 220 + 320 / 16, 1800, 220 + 128) << 80;
}

void TestRenderer::frameByPaperKind()
{
    QFETCH(int, kind);
    QFETCH(RcRect, frame);
    QFETCH(int, titleUp);
    ReceiptStyle style;
    style.paperKind = kind;
    // Quarter millimetres: 127 is 31.75 mm, exactly 1.25 inch, which is 120 units at 96 per inch;
    // 254 gives 240.
    style.marginX = 127;
    style.marginY = 254;
    style.offsetX = 127;
    style.offsetY = -127;
    ReceiptRenderer r(style);
    r.SetScale(2, 1);
    RcRect title;
    QCOMPARE(r.TableFrame(RcRect(0, 0, 2000, 1000), false, &title), frame);
    // The title rectangle has the frame's size and sides and is only raised by titleUp.
    QCOMPARE(title, frame.moved(0, -titleUp));
}

void TestRenderer::offsetsAndMarginsAreExactMillimetres_data()
{
    QTest::addColumn<int>("offsetMm4"); // as stored: millimetres x 4
    QTest::addColumn<int>("marginMm4");
    QTest::addColumn<double>("leftMovesMm");
    QTest::newRow("offset 5 mm") << 20 << 0 << 5.0;
    QTest::newRow("offset -2 mm") << -8 << 0 << -2.0;
    QTest::newRow("offset 60 mm") << 240 << 0 << 60.0;
    QTest::newRow("margin 7.5 mm") << 0 << 30 << 7.5;
}

void TestRenderer::offsetsAndMarginsAreExactMillimetres()
{
    QFETCH(int, offsetMm4);
    QFETCH(int, marginMm4);
    QFETCH(double, leftMovesMm);
    // A 1200 dpi printer page of A4.
    const double dpi = 1200;
    // 9921 x 14031 dots at 1200 dpi is about 210 x 297 mm.
    const RcRect page(0, 0, 9921, 14031);
    ReceiptStyle style;
    style.paperKind = PaperA4;
    ReceiptRenderer plain(style);
    // dpi / 96 (12.5 here) turns the renderer's 96-per-inch units into printer dots.
    plain.SetScale(dpi / 96, dpi / 96);
    style.offsetX = style.offsetY = offsetMm4;
    style.marginX = style.marginY = marginMm4;
    ReceiptRenderer moved(style);
    moved.SetScale(dpi / 96, dpi / 96);
    // Both renderers get the same page, so the difference between the frames comes only from the
    // changed offset and margin.
    const RcRect a = plain.TableFrame(page, false), b = moved.TableFrame(page, false);
    // Dots to millimetres. A 5 mm shift is about 236 dots, and the 0.1 mm tolerance is about 4.7
    // dots of rounding.
    const double leftMm = (b.left - a.left) * 25.4 / dpi;
    QVERIFY2(std::abs(leftMm - leftMovesMm) <= 0.1, qPrintable(QString::number(leftMm)));
    if (marginMm4 == 0) {
        const double topMm = (b.top - a.top) * 25.4 / dpi;
        QVERIFY2(std::abs(topMm - leftMovesMm) <= 0.1, qPrintable(QString::number(topMm)));
    }
}

void TestRenderer::gridSlots()
{
    ReceiptRenderer r;
    // Frame 0..400 wide (u = 10), 0..700 / 0..800 high (h = 100).
    r.LayoutTwoRowCells(0, 0, 400, 700);
    QCOMPARE(r.m_slots, 7);
    QVERIFY(r.m_cellRect[3][0].isEmpty());                   // no third row
    QCOMPARE(r.m_cellRect[4][1], RcRect(70, 300, 270, 400)); // rent spans the readings
    QCOMPARE(r.m_cellRect[5][3], RcRect(150, 400, 190, 500));
    // The total row is the last slot, 600..700. Its label spans seven units and the words span
    // nineteen.
    QCOMPARE(r.m_rcTotalLabel, RcRect(0, 600, 70, 700));
    QCOMPARE(r.m_rcWords, RcRect(70, 600, 260, 700));
    QCOMPARE(r.m_cellRect[7][6], RcRect(270, 600, 380, 700));
    // The amount header takes the top half of row 0. Below it, each digit box is one unit wide, so
    // the eight boxes run from 270 to 350, and box 13 ends at 350.
    QCOMPARE(r.m_rcAmountHeader, RcRect(270, 0, 350, 50));
    QCOMPARE(r.m_cellRect[0][6], RcRect(270, 50, 280, 100));
    QCOMPARE(r.m_cellRect[1][13], RcRect(340, 100, 350, 200));
    // Column 14 is a narrow strip right of the boxes, running from the middle of row 1 to the
    // middle of the total slot.
    QCOMPARE(r.m_cellRect[1][14], RcRect(352, 150, 398, 650));

    // 803 / 8 is 100 in integer arithmetic. Every slot but the last gets 100, and the total row
    // stretches to 803.
    r.LayoutThreeRowCells(0, 0, 400, 803); // the total row takes the remainder
    QCOMPARE(r.m_slots, 8);
    // With three rows, row 3 is laid out rather than left empty, and the rows below it move down
    // one slot.
    QCOMPARE(r.m_cellRect[3][2], RcRect(120, 300, 170, 400));
    QCOMPARE(r.m_cellRect[4][0], RcRect(0, 400, 70, 500));
    QCOMPARE(r.m_cellRect[6][0], RcRect(0, 600, 70, 700));
    QCOMPARE(r.m_rcTotalLabel, RcRect(0, 700, 70, 803));
}

QTEST_MAIN(TestRenderer)
#include "tst_renderer.moc"
