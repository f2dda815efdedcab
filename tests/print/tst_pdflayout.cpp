// Where the texts land on paper: a receipt printed to Qt's own PDF output, read
// back with pdftotext -bbox and compared with the layout's rectangles.
// With BRENNIX_PRINT_SAMPLES set to a folder, the PDFs are kept there.
#include "PrintTestData.h"
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"
#include "print/ui/PrintJobs.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Word {
    QRectF box; // points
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

// The words whose centre lies in rect.
QList<Word> WordsIn(const QList<Word>& words, const QRectF& rect)
{
    QList<Word> out;
    for (const Word& w : words)
        if (rect.contains(w.box.center()))
            out << w;
    return out;
}

// The words in reading order joined: lines top to bottom, each left to right.
QString Joined(QList<Word> words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (qAbs(a.box.center().y() - b.box.center().y()) > qMin(a.box.height(), b.box.height()) / 2)
            return a.box.center().y() < b.box.center().y();
        return a.box.left() < b.box.left();
    });
    QString s;
    for (const Word& w : words)
        s += w.text;
    return s;
}

QString Describe(const QRectF& r)
{
    return QStringLiteral("(%1,%2)-(%3,%4)")
        .arg(r.left(), 0, 'f', 2)
        .arg(r.top(), 0, 'f', 2)
        .arg(r.right(), 0, 'f', 2)
        .arg(r.bottom(), 0, 'f', 2);
}

} // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { ResetAppState(); }
    void textsWhereTheLayoutPutsThem_data();
    void textsWhereTheLayoutPutsThem();
    void textsStayInTheirCells_data();
    void textsStayInTheirCells();
    void rulesWhereTheDesignPutsThem_data();
    void rulesWhereTheDesignPutsThem();
    void titleWholeAtItsSize_data();
    void titleWholeAtItsSize();
    void addressBesideThePeriod_data();
    void addressBesideThePeriod();

private:
    // Prints the receipt into name, in BRENNIX_PRINT_SAMPLES when set (to be
    // looked at), else in the test's own folder; returns the PDF's path, or an
    // empty string when drawing failed.
    QString PrintSample(QPrinter& printer, const QString& name, const ReceiptForm& form,
                        const ReceiptStyle& style) const;

    QTemporaryDir m_dir;
};

QString TestPdfLayout::PrintSample(QPrinter& printer, const QString& name, const ReceiptForm& form,
                                   const ReceiptStyle& style) const
{
    QString dir = qEnvironmentVariable("BRENNIX_PRINT_SAMPLES");
    if (dir.isEmpty())
        dir = m_dir.path();
    const QString pdf = dir + u'/' + name;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintJobs::ConfigureSheet(printer, style);
    return PrintJobs::DrawCurrentReceipt(printer, form, style) ? pdf : QString();
}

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
    QTest::newRow("B5 three rows") << int(PaperB5) << 1;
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

    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = PrintSample(printer, QStringLiteral("receipt-%1-%2.pdf").arg(kind).arg(rowMode), form, style);
    QVERIFY(!pdf.isEmpty());

    // The layout the renderer used, in device dots, and dots -> points.
    ReceiptRenderer r(style);
    r.SetScaleForDevice(&printer);
    r.FillReceiptCells(form);
    RcRect titleBox;
    const QRect sheet = PrintJobs::SheetPageRect(printer, style);
    const RcRect page(0, 0, sheet.width(), sheet.height());
    const RcRect F = r.TableFrame(page, rowMode != 0, &titleBox);
    if (rowMode != 0)
        r.LayoutThreeRowCells(F.left, F.top, F.right, F.bottom);
    else
        r.LayoutTwoRowCells(F.left, F.top, F.right, F.bottom);
    const double pt = 72.0 / printer.resolution();
    const double tol = 3.0; // points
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
    QVERIFY(title[0].box.center().y() < date[0].box.top()); // the title stands above the date line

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
    struct Box {
        int row;
        int col;
        QString digit;
    };
    const QList<Box> boxes = {{4, 9, u"7"_s},  {4, 10, u"6"_s}, {4, 11, u"5"_s}, {4, 12, u"4"_s}, {4, 13, u"0"_s},
                              {1, 10, u"4"_s}, {1, 11, u"9"_s}, {1, 12, u"6"_s}, {1, 13, u"0"_s}};
    for (const Box& b : boxes) {
        const QRectF cell = ptRect(r.m_cellRect[b.row][b.col]);
        // pdftotext joins digits standing close (B5) into one word: each
        // character then takes its share of the word's width.
        bool found = false;
        for (const Word& w : words) {
            for (int i = 0; i < w.text.size(); ++i) {
                const double cx = w.box.left() + (i + 0.5) * w.box.width() / w.text.size();
                found = found || (w.text.at(i) == b.digit.at(0) && cell.contains(QPointF(cx, w.box.center().y())));
            }
        }
        QVERIFY2(found,
                 qPrintable(QStringLiteral("digit %1 not in row %2 column %3").arg(b.digit).arg(b.row).arg(b.col)));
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

// Long texts and the small headings on every sheet: each text stands inside its
// place, clear of the rules around it, and no text runs into another.
void TestPdfLayout::textsStayInTheirCells_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowMode");
    QTest::addColumn<bool>("periodOn");
    for (int kind = 0; kind < PaperKindCount; ++kind)
        for (int rowMode : {0, 1})
            QTest::addRow("%s %s", qPrintable(PaperKindName(kind)), rowMode ? "three rows" : "two rows")
                << kind << rowMode << true;
    QTest::newRow("241mm三等分 two rows, no period") << int(Paper241Third) << 0 << false;
    QTest::newRow("A4 three rows, no period") << int(PaperA4) << 1 << false;
}

void TestPdfLayout::textsStayInTheirCells()
{
    QFETCH(int, kind);
    QFETCH(int, rowMode);
    QFETCH(bool, periodOn);
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    style.periodOn = periodOn;
    ReceiptForm form = PrintTestForm(rowMode);
    form.address = u"幸福小区东区三十二栋二单元一千二百零一室临街铺面"_s;
    form.remark = u"十一月房租及水电费已于月底前结清押金另付收据请妥善保管"_s;
    QCOMPARE(form.remark.size(), 27);

    QPrinter printer(QPrinter::HighResolution);
    const QString pdf =
        PrintSample(printer, QStringLiteral("fit-%1-%2-%3.pdf").arg(kind).arg(rowMode).arg(int(periodOn)), form, style);
    QVERIFY(!pdf.isEmpty());

    ReceiptRenderer r(style);
    r.SetScaleForDevice(&printer);
    r.FillReceiptCells(form);
    const QRect sheet = PrintJobs::SheetPageRect(printer, style);
    const RcRect F = r.TableFrame(RcRect(0, 0, sheet.width(), sheet.height()), rowMode != 0);
    if (rowMode != 0)
        r.LayoutThreeRowCells(F.left, F.top, F.right, F.bottom);
    else
        r.LayoutTwoRowCells(F.left, F.top, F.right, F.bottom);
    const double pt = 72.0 / printer.resolution();
    // A text may not reach into the ink of a rule: half the wider pen.
    const double rule = std::max(r.Y(style.outerLine), r.Y(style.innerLine)) * pt / 2;
    const double tol = 0.2; // points
    auto ptRect = [&](const RcRect& rc) {
        return QRectF(rc.left * pt, rc.top * pt, rc.width() * pt, rc.height() * pt);
    };
    auto clearOfRules = [&](const RcRect& rc) { return ptRect(rc).adjusted(rule, rule, -rule, -rule); };
    auto inside = [&](const QRectF& box, const QRectF& room) {
        return box.left() >= room.left() - tol && box.right() <= room.right() + tol && box.top() >= room.top() - tol &&
               box.bottom() <= room.bottom() + tol;
    };
    const QList<Word> words = ReadWords(pdf);
    QVERIFY2(!words.isEmpty(), "pdftotext found no text");

    // Each heading found in its cell, wholly inside it.
    auto heading = [&](const QString& text, const QRectF& room) {
        const QList<Word> found = WordsIn(Find(words, text), room);
        QVERIFY2(found.size() == 1, qPrintable(text + u" not in "_s + Describe(room)));
        QVERIFY2(inside(found[0].box, room),
                 qPrintable(text + u" "_s + Describe(found[0].box) + u" outside "_s + Describe(room)));
    };
    // The small headings stand clear of the rules; only where their line is
    // too high for that even at the least size (60 %) may it reach into the
    // rules' ink, still within the cell.
    QFont least = style.fontHeading;
    least.setPixelSize(int(std::ceil((r.Y(16) - r.Y(4)) * ReceiptRenderer::MinFitScale)));
    const double leastHeight = QFontMetricsF(least, &printer).height() * pt;
    auto smallRoom = [&](const RcRect& rc) {
        return leastHeight <= clearOfRules(rc).height() ? clearOfRules(rc) : ptRect(rc);
    };
    heading(u"金"_s, smallRoom(r.m_rcAmountHeader));
    heading(u"额"_s, smallRoom(r.m_rcAmountHeader));
    for (int c = 1; c <= 4; ++c)
        heading(r.m_cellText[0][c], clearOfRules(r.m_cellRect[0][c]));
    // The digit places: where pdftotext joins neighbours into one word, each
    // word still starts in its first character's cell and ends in its last's.
    {
        const QRectF band = ptRect(r.m_cellRect[0][6]).united(ptRect(r.m_cellRect[0][13]));
        QList<Word> places = WordsIn(words, band);
        std::sort(places.begin(), places.end(),
                  [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        QCOMPARE(Joined(places), u"十万千百十元角分"_s);
        int c = 6;
        for (const Word& w : places) {
            const QRectF first = smallRoom(r.m_cellRect[0][c]);
            const QRectF last = smallRoom(r.m_cellRect[0][c + int(w.text.size()) - 1]);
            QVERIFY2(inside(w.box, first.united(last)),
                     qPrintable(w.text + u" "_s + Describe(w.box) + u" outside "_s + Describe(first.united(last))));
            c += int(w.text.size());
        }
    }
    // The total label's two lines share its cell, one above the other.
    const QRectF label = smallRoom(r.m_rcTotalLabel);
    heading(u"合计人民币"_s, label);
    heading(u"（大写）"_s, label);
    const Word total = WordsIn(Find(words, u"合计人民币"_s), label).value(0);
    const Word capital = WordsIn(Find(words, u"（大写）"_s), label).value(0);
    QVERIFY(total.box.bottom() <= capital.box.top() + tol);

    // The remark: all 27 characters, inside its column.
    const QRectF remarkRoom = ptRect(r.m_cellRect[1][14]);
    const QList<Word> remark = WordsIn(words, remarkRoom);
    QCOMPARE(Joined(remark), form.remark);
    for (const Word& w : remark)
        QVERIFY2(inside(w.box, remarkRoom), qPrintable(w.text + u" "_s + Describe(w.box)));

    // The address line: inside its line above the frame, the period at the
    // frame's right, the address left of it without touching it.
    const QRectF line(F.left * pt, (F.top - r.Y(23)) * pt, F.width() * pt, r.Y(23) * pt - rule);
    const QList<Word> onLine = WordsIn(words, line);
    for (const Word& w : onLine)
        QVERIFY2(inside(w.box, line), qPrintable(w.text + u" "_s + Describe(w.box) + u" outside "_s + Describe(line)));
    const auto labelWord = Find(onLine, u"房间地址:"_s);
    QCOMPARE(labelWord.size(), 1);
    QVERIFY(qAbs(labelWord[0].box.left() - F.left * pt) < 1.0);
    QString address;
    QRectF addressBox;
    for (const Word& w : onLine) {
        if (w.text.startsWith(u"幸福小区"_s)) {
            address = w.text;
            addressBox = w.box;
        }
    }
    QVERIFY2(address == form.address || (address.endsWith(u"…"_s) && form.address.startsWith(address.chopped(1))),
             qPrintable(address));
    const auto periodLabel = Find(onLine, u"收费时段:"_s);
    const auto period = Find(onLine, u"2026年11月01日至2026年11月30日"_s);
    if (!periodOn) {
        QVERIFY(periodLabel.isEmpty());
        QCOMPARE(address, form.address);
        return;
    }
    QCOMPARE(periodLabel.size(), 1);
    QCOMPARE(period.size(), 1);
    QVERIFY(qAbs(period[0].box.right() - F.right * pt) < 1.0);
    QVERIFY2(addressBox.right() < periodLabel[0].box.left(),
             qPrintable(Describe(addressBox) + u" runs into "_s + Describe(periodLabel[0].box)));
}

// The frame and every rule on paper, measured on the PDF rendered at 400 dots
// per inch, within 0.2 mm of the design: the layout's lengths taken exactly
// from the paper kind's sheet in millimetres (no margins, no offsets), 40
// column units across the frame, the row slots down it.
void TestPdfLayout::rulesWhereTheDesignPutsThem_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowMode");
    for (int kind = 0; kind < PaperKindCount; ++kind)
        for (int rowMode : {0, 1})
            QTest::addRow("%s %s", qPrintable(PaperKindName(kind)), rowMode ? "three rows" : "two rows")
                << kind << rowMode;
}

void TestPdfLayout::rulesWhereTheDesignPutsThem()
{
    QFETCH(int, kind);
    QFETCH(int, rowMode);
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    const bool three = rowMode != 0;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf =
        PrintSample(printer, u"rules-%1-%2.pdf"_s.arg(kind).arg(rowMode), PrintTestForm(rowMode), style);
    QVERIFY(!pdf.isEmpty());

    // The design in millimetres.
    const QSize tenths = SheetSizeTenthMm(kind, style.customPaperTenthMm);
    const double W = tenths.width() / 10.0, H = tenths.height() / 10.0;
    const double du = 25.4 / 96;
    const double aL = 100 * du, aT = 100 * du, aR = W - 100 * du, aB = H - 100 * du;
    double L = aL + 20 * du, T = aT, R = aR - 40 * du, B = aB;
    switch (kind) {
    case Paper241Third:
        T = aT - 40 * du;
        B = aB + 10 * du;
        break;
    case Paper190Half:
        L = aL - 40 * du;
        R = aR + 30 * du;
        break;
    case Paper190Third:
        L = aL - 40 * du;
        R = aR + 30 * du;
        T = aT - 40 * du;
        B = aB + 10 * du;
        break;
    case PaperA4:
    case PaperB5:
        L = aL;
        R = aR;
        T = aT + (aB - aT) / (three ? 17 : 16);
        B = aT + (aB - aT) / 2.5;
        break;
    default: break;
    }
    const int m = three ? 3 : 2, n = m + 5;
    const double u = (R - L) / 40, h = (B - T) / n;
    auto x = [&](double k) { return L + k * u; };
    auto y = [&](double k) { return T + k * h; };

    // The page as pixels.
    constexpr int dpi = 400;
    const QString prefix = m_dir.filePath(u"rules"_s);
    QProcess render;
    render.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-singlefile"_s, pdf, prefix});
    QVERIFY(render.waitForFinished(60000));
    const QImage img = QImage(prefix + u".pgm"_s).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!img.isNull());
    const double px = 25.4 / dpi; // mm a pixel
    auto dark = [&](int col, int row) { return img.pixelColor(col, row).value() < 128; };

    // A rule at pos (mm) across [from, to] (mm) along it: the run of pixel lines
    // within 1 mm of pos dark along 90 % of the middle of its length; its centre, mm.
    auto measure = [&](bool vertical, double pos, double from, double to) {
        const double len = to - from;
        const int a = int((from + 0.2 * len) / px), b = int((to - 0.2 * len) / px);
        const int lo = int((pos - 1.0) / px), hi = int((pos + 1.0) / px);
        double best = -1;
        int runStart = -1;
        for (int i = lo; i <= hi + 1; ++i) {
            int count = 0;
            if (i <= hi)
                for (int j = a; j < b; ++j)
                    count += vertical ? dark(i, j) : dark(j, i);
            const bool on = i <= hi && count >= 0.9 * (b - a);
            if (on && runStart < 0)
                runStart = i;
            if (!on && runStart >= 0) {
                const double centre = (runStart + i) / 2.0 * px;
                if (best < 0 || std::abs(centre - pos) < std::abs(best - pos))
                    best = centre;
                runStart = -1;
            }
        }
        return best;
    };
    struct Rule {
        bool vertical;
        double pos, from, to;
        QString name;
    };
    QList<Rule> rules;
    for (double k : {0.0, 7.0, 27.0, 35.0, 40.0})
        rules << Rule{true, x(k), T, B, u"column %1"_s.arg(k)};
    for (double k : {12.0, 17.0, 22.0})
        rules << Rule{true, x(k), T, y(m + 1), u"column %1"_s.arg(k)};
    for (int k = 28; k <= 34; ++k)
        rules << Rule{true, x(k), y(0.5), y(n - 1), u"digit rule %1"_s.arg(k)};
    for (double k : {11.0, 15.0})
        rules << Rule{true, x(k), y(m + 2), y(m + 4), u"fee column %1"_s.arg(k)};
    for (double k : {19.0, 23.0})
        rules << Rule{true, x(k), y(m + 2), y(m + 3), u"fee column %1"_s.arg(k)};
    rules << Rule{false, T, L, R, u"frame top"_s} << Rule{false, B, L, R, u"frame bottom"_s}
          << Rule{false, y(0.5), x(27), x(35), u"under the amount heading"_s};
    for (int k = 1; k <= n - 1; ++k)
        rules << Rule{false, y(k), L, x(35), u"row %1"_s.arg(k)};

    double worst = 0;
    for (const Rule& r : rules) {
        const double at = measure(r.vertical, r.pos, r.from, r.to);
        QVERIFY2(at >= 0, qPrintable(r.name + u" not found near %1 mm"_s.arg(r.pos, 0, 'f', 2)));
        worst = std::max(worst, std::abs(at - r.pos));
        QVERIFY2(std::abs(at - r.pos) <= 0.2,
                 qPrintable(r.name + u" at %1 mm, designed %2 mm"_s.arg(at, 0, 'f', 3).arg(r.pos, 0, 'f', 3)));
    }
    qInfo("%lld rules, worst %.3f mm off the design", qint64(rules.size()), worst);
}

// The title prints whole and at its full size wherever its line (the font's
// line box, as pdftotext gives the word) stands clear above the ink of the
// date and number line, measured on the rendered page; elsewhere it keeps to
// the gap between the two texts and never runs into them.
void TestPdfLayout::titleWholeAtItsSize_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowMode");
    QTest::addColumn<QString>("title");
    for (int kind = 0; kind < PaperKindCount; ++kind) {
        for (const QString& title : {u"收款收据"_s, u"翠湖公寓物业管理收据"_s}) {
            QTest::addRow("%s, %s", qPrintable(PaperKindName(kind)), qPrintable(title)) << kind << 0 << title;
            if (IsMultiReceiptPaper(kind))
                QTest::addRow("%s three rows, %s", qPrintable(PaperKindName(kind)), qPrintable(title))
                    << kind << 1 << title;
        }
    }
}

void TestPdfLayout::titleWholeAtItsSize()
{
    QFETCH(int, kind);
    QFETCH(int, rowMode);
    QFETCH(QString, title);
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    style.title = title;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = PrintSample(printer, u"title-%1-%2-%3.pdf"_s.arg(kind).arg(rowMode).arg(title.size()),
                                    PrintTestForm(rowMode), style);
    QVERIFY(!pdf.isEmpty());
    const QList<Word> words = ReadWords(pdf);
    const QList<Word> date = Find(words, u"开票日期：2026年11月28日"_s);
    const QList<Word> number = Find(words, u"单号：0000123"_s);
    QCOMPARE(date.size(), 1);
    QCOMPARE(number.size(), 1);
    Word printed;
    for (const Word& w : words) // the title stands above everything else
        if (w.text.startsWith(title.left(2)) && (printed.text.isEmpty() || w.box.top() < printed.box.top()))
            printed = w;
    QVERIFY2(!printed.text.isEmpty(), "no title");

    // The ink top of the date and number line, in points, from the page at 300 dots per inch.
    constexpr int dpi = 300;
    const QString prefix = m_dir.filePath(u"title"_s);
    QProcess render;
    render.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-singlefile"_s, pdf, prefix});
    QVERIFY(render.waitForFinished(60000));
    const QImage img = QImage(prefix + u".pgm"_s).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!img.isNull());
    const double perPt = dpi / 72.0;
    double inkTop = 1e9;
    for (const Word& w : {date[0], number[0]}) {
        for (int y = int(w.box.top() * perPt); y <= int(w.box.bottom() * perPt) && y < inkTop * perPt; ++y)
            for (int x = int(w.box.left() * perPt); x <= int(w.box.right() * perPt); ++x)
                if (img.pixelColor(x, y).value() < 128) {
                    inkTop = std::min(inkTop, y / perPt);
                    break;
                }
    }
    const double gap = inkTop - printed.box.bottom();

    // The full size: the title's advance in the title font on this printer.
    QFont full = style.fontTitle;
    full.setPixelSize(int(style.fontTitle.pixelSize() * printer.logicalDpiY() / 96.0));
    const double fullWidth = QFontMetricsF(full, &printer).horizontalAdvance(title) * 72.0 / printer.resolution();
    qInfo("gap %.2f pt, title %.1f of %.1f pt wide: %s", gap, printed.box.width(), fullWidth, qPrintable(printed.text));
    if (gap >= 0) {
        QCOMPARE(printed.text, title);
        QVERIFY2(std::abs(printed.box.width() - fullWidth) <= 0.03 * fullWidth,
                 qPrintable(u"%1 pt wide, %2 at full size"_s.arg(printed.box.width()).arg(fullWidth)));
    } else {
        // Beside the texts of the line: between them.
        QVERIFY(printed.text == title || (printed.text.endsWith(u"…"_s) && title.startsWith(printed.text.chopped(1))));
        QVERIFY2(printed.box.left() >= date[0].box.right() && printed.box.right() <= number[0].box.left(),
                 qPrintable(Describe(printed.box)));
    }
}

// The address keeps its full size beside the charge period where the period,
// made smaller down to 60 %, leaves it room; the period stays whole.
void TestPdfLayout::addressBesideThePeriod_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("expect"); // 0 full size, 1 whole but smaller beside the least period, 2 cut
    const QString common = u"翠湖花园东区十二栋二单元三室"_s; // 14 characters
    QTest::newRow("241mm二等分, 14 characters") << int(Paper241Half) << common << 0;
    QTest::newRow("241mm三等分, 14 characters") << int(Paper241Third) << common << 0;
    QTest::newRow("A4, 14 characters") << int(PaperA4) << common << 0;
    QTest::newRow("B5, 14 characters") << int(PaperB5) << common << 1;
    QTest::newRow("B5, 40 characters") << int(PaperB5) << QString(common + common + common).left(40) << 2;
}

void TestPdfLayout::addressBesideThePeriod()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(int, expect);
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    style.periodOn = true;
    ReceiptForm form = PrintTestForm(0);
    form.address = address;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = PrintSample(printer, u"address-%1-%2.pdf"_s.arg(kind).arg(address.size()), form, style);
    QVERIFY(!pdf.isEmpty());
    const QList<Word> words = ReadWords(pdf);

    QFont full = style.fontHeading;
    full.setPixelSize(int(style.fontHeading.pixelSize() * printer.logicalDpiY() / 96.0));
    const QFontMetricsF fm(full, &printer);
    const double pt = 72.0 / printer.resolution();
    const QString period = u"2026年11月01日至2026年11月30日"_s;
    const QList<Word> periodWord = Find(words, period);
    const QList<Word> periodLabel = Find(words, u"收费时段:"_s);
    QCOMPARE(periodWord.size(), 1); // whole
    QCOMPARE(periodLabel.size(), 1);
    QVERIFY(periodWord[0].box.width() >= ReceiptRenderer::MinFitScale * fm.horizontalAdvance(period) * pt - 1);
    Word printed;
    for (const Word& w : words)
        if (w.text.startsWith(address.left(4)))
            printed = w;
    QVERIFY2(!printed.text.isEmpty(), "no address");
    QVERIFY2(printed.box.right() < periodLabel[0].box.left(),
             qPrintable(Describe(printed.box) + u" runs into "_s + Describe(periodLabel[0].box)));
    const double fullWidth = fm.horizontalAdvance(address) * pt;
    qInfo("address %.1f of %.1f pt, period %.0f %%: %s", printed.box.width(), fullWidth,
          100 * periodWord[0].box.width() / (fm.horizontalAdvance(period) * pt), qPrintable(printed.text));
    if (expect == 0) {
        QCOMPARE(printed.text, address);
        QVERIFY2(std::abs(printed.box.width() - fullWidth) <= 0.03 * fullWidth,
                 qPrintable(u"%1 pt wide, %2 at full size"_s.arg(printed.box.width()).arg(fullWidth)));
        return;
    }
    // Beyond what the period gives up: the period at its least, then the
    // address smaller, and cut only below its own least size.
    QVERIFY(periodWord[0].box.width() <= 0.62 * fm.horizontalAdvance(period) * pt);
    if (expect == 1) {
        QCOMPARE(printed.text, address);
        QVERIFY(printed.box.width() < fullWidth);
    } else {
        QVERIFY(printed.text.endsWith(u"…"_s) && address.startsWith(printed.text.chopped(1)));
    }
}

QTEST_MAIN(TestPdfLayout)
#include "tst_pdflayout.moc"
