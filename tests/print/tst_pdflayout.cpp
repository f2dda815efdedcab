// Where the texts land on paper: a receipt printed to Qt's own PDF output, read
// back with pdftotext -bbox and compared with the layout's rectangles.
// With BRENNIX_PRINT_SAMPLES set to a folder, the PDFs are kept there.
#include "PrintTestData.h"
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"
#include "print/ui/PrintJobs.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Word {
    QRectF box;   // points
    QString text;
};

QList<Word> ReadWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        const double x2 = m.captured(3).toDouble(), y2 = m.captured(4).toDouble();
        words << Word{QRectF(QPointF(x1, y1), QPointF(x2, y2)), m.captured(5)};
    }
    return words;
}

QList<Word> Find(const QList<Word>& words, const QString& text)
{
    QList<Word> out;
    for (const Word& w : words)
        if (w.text == text)
            out << w;
    return out;
}

}  // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { ResetAppState(); }
    void textsWhereTheLayoutPutsThem_data();
    void textsWhereTheLayoutPutsThem();

private:
    QTemporaryDir m_dir;
};

void TestPdfLayout::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QVERIFY(m_dir.isValid());
}

void TestPdfLayout::textsWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowMode");
    QTest::newRow("A4 two rows") << int(PaperA4) << 0;
    QTest::newRow("A4 three rows") << int(PaperA4) << 1;
    QTest::newRow("241mm二等分 two rows") << int(Paper241Half) << 0;
    QTest::newRow("241mm二等分 three rows") << int(Paper241Half) << 1;
    QTest::newRow("241mm三等分 two rows") << int(Paper241Third) << 0;
    QTest::newRow("190mm三等分 two rows") << int(Paper190Third) << 0;
    QTest::newRow("190mm三等分 three rows") << int(Paper190Third) << 1;
    QTest::newRow("190mm二等分 three rows") << int(Paper190Half) << 1;
}

void TestPdfLayout::textsWhereTheLayoutPutsThem()
{
    QFETCH(int, kind);
    QFETCH(int, rowMode);
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    style.periodOn = true;
    const ReceiptForm form = PrintTestForm(rowMode);

    QString dir = qEnvironmentVariable("BRENNIX_PRINT_SAMPLES");
    if (dir.isEmpty())
        dir = m_dir.path();
    const QString pdf = dir + QStringLiteral("/receipt-%1-%2.pdf").arg(kind).arg(rowMode);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintJobs::ConfigureSheet(printer, style);
    QVERIFY(PrintJobs::DrawCurrentReceipt(printer, form, style));

    // The layout the renderer used, in device dots, and dots -> points.
    ReceiptRenderer r(style);
    r.SetScaleForDevice(&printer);
    r.FillReceiptCells(form);
    RcRect titleBox;
    const RcRect page(0, 0, printer.width(), printer.height());
    const RcRect F = r.TableFrame(page, rowMode != 0, &titleBox);
    if (rowMode != 0)
        r.LayoutThreeRowCells(F.left, F.top, F.right, F.bottom);
    else
        r.LayoutTwoRowCells(F.left, F.top, F.right, F.bottom);
    const double pt = 72.0 / printer.resolution();
    const double tol = 3.0;   // points
    auto ptRect = [&](const RcRect& rc) {
        return QRectF(rc.left * pt, rc.top * pt, rc.width() * pt, rc.height() * pt);
    };
    const QRectF frame = ptRect(F);

    const QList<Word> words = ReadWords(pdf);
    QVERIFY2(!words.isEmpty(), "pdftotext found no text");

    // Title: centred over the frame, at the top of its box, above the date line.
    const auto title = Find(words, QStringLiteral("收款收据"));
    QCOMPARE(title.size(), 1);
    QVERIFY(qAbs(title[0].box.center().x() - frame.center().x()) < tol);
    QVERIFY(title[0].box.top() >= ptRect(titleBox).top() - tol);
    QVERIFY(title[0].box.top() < ptRect(titleBox).top() + tol + 6);

    // "单号：" with the number: right-aligned at the frame's middle plus half, above the frame.
    const auto number = Find(words, QStringLiteral("单号：0000123"));
    QCOMPARE(number.size(), 1);
    const int w2 = F.width() / 2;
    QVERIFY(qAbs(number[0].box.right() - (F.left + 2 * w2) * pt) < tol);
    QVERIFY(number[0].box.top() > (F.top - r.Y(55)) * pt - tol);
    QVERIFY(number[0].box.bottom() < frame.top());

    // The date line at the left.
    const auto date = Find(words, QStringLiteral("开票日期：2026年11月28日"));
    QCOMPARE(date.size(), 1);
    QVERIFY(qAbs(date[0].box.left() - frame.left()) < tol);
    QVERIFY(title[0].box.center().y() < date[0].box.top());   // the title stands above the date line

    // Address line: left-aligned at the frame's left, just above the frame, under the date.
    const auto label = Find(words, QStringLiteral("房间地址:"));
    const auto address = Find(words, QStringLiteral("幸福小区3栋201"));
    QCOMPARE(label.size(), 1);
    QCOMPARE(address.size(), 1);
    QVERIFY(qAbs(label[0].box.left() - frame.left()) < tol);
    QVERIFY(address[0].box.top() > (F.top - r.Y(23)) * pt - tol);
    QVERIFY(address[0].box.bottom() < frame.top() + 1);
    QVERIFY(address[0].box.top() > date[0].box.center().y());
    // The charge period at the right of the same line.
    const auto period = Find(words, QStringLiteral("2026年11月01日至2026年11月30日"));
    QCOMPARE(period.size(), 1);
    QVERIFY(qAbs(period[0].box.right() - frame.right()) < tol);

    // Capital numerals in the words cell, from its left (moved right by 5 units).
    const QRectF wordsCell = ptRect(r.m_rcWords);
    const auto capital = Find(words, form.totalWords);
    QCOMPARE(capital.size(), 1);
    QVERIFY(qAbs(capital[0].box.left() - (r.m_rcWords.left + r.X(5)) * pt) < tol);
    QVERIFY(wordsCell.contains(capital[0].box.center()));
    // The figure, after "￥:", in the total figure cell.
    const auto figure = Find(words, QStringLiteral("￥:") + form.total);
    QCOMPARE(figure.size(), 1);
    QVERIFY(ptRect(r.m_rcTotalFigure).contains(figure[0].box.center()));

    // Digit boxes of the rent 765.40 (百 十 元 角 分) and of the water 49.60.
    struct Box { int row; int col; QString digit; };
    const QList<Box> boxes = {{4, 9, u"7"_s}, {4, 10, u"6"_s}, {4, 11, u"5"_s}, {4, 12, u"4"_s},
                              {4, 13, u"0"_s}, {1, 10, u"4"_s}, {1, 11, u"9"_s}, {1, 12, u"6"_s},
                              {1, 13, u"0"_s}};
    for (const Box& b : boxes) {
        const QRectF cell = ptRect(r.m_cellRect[b.row][b.col]);
        bool found = false;
        for (const Word& w : Find(words, b.digit))
            found = found || cell.contains(w.box.center());
        QVERIFY2(found, qPrintable(QStringLiteral("digit %1 not in row %2 column %3").arg(b.digit).arg(b.row).arg(b.col)));
    }
    // Two item rows: the third item is neither laid out nor drawn.
    if (rowMode == 0)
        QVERIFY(Find(words, form.thirdCaption).isEmpty());
    else
        QCOMPARE(Find(words, form.thirdCaption).size(), 1);

    // The faces of the print fonts are the ones embedded: Kai body, Hei title, Song headings.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    fonts.waitForFinished(30000);
    const QString embedded = QString::fromUtf8(fonts.readAllStandardOutput());
    for (const char* face : {"UKai", "ZenHei", "UMing"})
        QVERIFY2(embedded.contains(QLatin1String(face)), qPrintable(embedded));

    // Nothing in the boxes left of the rent's first digit.
    for (const Word& w : words)
        for (int c = 6; c <= 8; ++c)
            QVERIFY(!ptRect(r.m_cellRect[4][c]).contains(w.box.center()));
}

QTEST_MAIN(TestPdfLayout)
#include "tst_pdflayout.moc"
