// The calibration sheet: its frame is the receipt's frame, and on paper (the
// real spooler, the CUPS queue "ReceiptPDF" of scripts/setup-test-printer.sh)
// the sheet's frame and the receipt's frame move by exactly the offsets typed.
// Frames are found on the PDF rendered by pdftoppm: the first pixel column and
// row dark along most of the frame's length are its left and top edges.
#include "PrintTestData.h"
#include "print/CalibrationSheet.h"
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"
#include "print/TemplateSettings.h"
#include "print/ui/CTemplatePage.h"
#include "print/ui/CalibrationPrint.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/TemplatePageControls.h"
#include "tests/print/CupsPdfOutput.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace TemplatePageControls;

namespace {

const QString Queue = CupsPdfQueue();
constexpr int Dpi = 600; // rendering of the PDFs: 0.042 mm a pixel

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// The frame's left and top edges on the first page of pdf, in pixels at dpi;
// (-1, -1) when the page cannot be rendered.
QPoint FrameCorner(const QString& pdf, const QString& workDir, int dpi = Dpi)
{
    const QString prefix = workDir + u"/page"_s;
    if (!Run(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-singlefile"_s, u"-f"_s, u"1"_s, u"-l"_s,
                             u"1"_s, pdf, prefix}))
        return QPoint(-1, -1);
    QImage img(prefix + u".pgm"_s);
    QFile::remove(prefix + u".pgm"_s);
    if (img.isNull())
        return QPoint(-1, -1);
    img = img.convertToFormat(QImage::Format_Grayscale8);
    QList<int> cols(img.width(), 0), rows(img.height(), 0);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            if (line[x] < 128) {
                ++cols[x];
                ++rows[y];
            }
        }
    }
    // The frame's sides are the longest lines; the first that long is the outer edge.
    auto firstLong = [](const QList<int>& counts) {
        const int longest = *std::max_element(counts.begin(), counts.end());
        for (int i = 0; i < counts.size(); ++i)
            if (counts[i] >= longest * 8 / 10)
                return i;
        return -1;
    };
    return QPoint(firstLong(cols), firstLong(rows));
}

double Mm(int pixels)
{
    return pixels * 25.4 / Dpi;
}

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sheetHasTheReceiptFrame_data();
    void sheetHasTheReceiptFrame();
    void sheetFrameMovesByTheTypedOffset_data();
    void sheetFrameMovesByTheTypedOffset();
    void receiptFrameMovesByTheOffset_data();
    void receiptFrameMovesByTheOffset();
    void sheetFollowsTheFormsItemRows_data();
    void sheetFollowsTheFormsItemRows();

private:
    QString missingForSpooler();
    QString m_outDir;
    QTemporaryDir m_work;
};

void TestCalibration::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_outDir = CupsPdfOutDir();
}

void TestCalibration::init()
{
    SetPrintTestState();
    g_printerName = Queue;
}

// What the spooler tests lack here, or nothing: the queue and poppler.
QString TestCalibration::missingForSpooler()
{
    if (QPrinterInfo::printerInfo(Queue).isNull())
        return u"No CUPS queue \"ReceiptPDF\" is reachable (scripts/setup-test-printer.sh sets it up as root)"_s;
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        return u"pdftoppm or pdfinfo (poppler-utils) is not installed"_s;
    QDir().mkpath(m_outDir);
    return QString();
}

// The sheet's frame is the one a receipt gets in the same style, and the
// offsets in use are written on it.
void TestCalibration::sheetHasTheReceiptFrame_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<QString>("written");
    QTest::newRow("241mm三等分 5 / -2 mm") << int(Paper241Third) << 20 << -8 << u"左右偏移 5.0 mm  上下偏移 -2.0 mm"_s;
    QTest::newRow("A4 0 / 0") << int(PaperA4) << 0 << 0 << u"左右偏移 0.0 mm  上下偏移 0.0 mm"_s;
    QTest::newRow("自定义尺寸 -10 / -2 mm")
        << int(PaperCustom) << -40 << -8 << u"左右偏移 -10.0 mm  上下偏移 -2.0 mm"_s;
}

void TestCalibration::sheetHasTheReceiptFrame()
{
    QFETCH(int, kind);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(QString, written);
    ReceiptStyle style = PrintTestStyle();
    style.paperKind = kind;
    style.offsetX = offsetX;
    style.offsetY = offsetY;
    style.marginX = 12;
    QCOMPARE(CalibrationSheet::OffsetText(style), written);

    const QString pdf = m_work.filePath(u"sheet-%1.pdf"_s.arg(kind));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintJobs::ConfigureSheet(printer, style);
    CalibrationSheet sheet(style);
    {
        QPainter p;
        QVERIFY(p.begin(&printer));
        sheet.Draw(p, PrintJobs::SheetPageRect(printer, style));
        QVERIFY(p.end());
    }
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        QSKIP("pdftotext or pdftoppm (poppler-utils) is not installed");

    // On paper the sheet's frame stands where the receipt's does.
    const QString receiptPdf = m_work.filePath(u"receipt-%1.pdf"_s.arg(kind));
    QPrinter receiptPrinter(QPrinter::HighResolution);
    receiptPrinter.setOutputFormat(QPrinter::PdfFormat);
    receiptPrinter.setOutputFileName(receiptPdf);
    PrintJobs::ConfigureSheet(receiptPrinter, style);
    QVERIFY(PrintJobs::DrawCurrentReceipt(receiptPrinter, PrintTestForm(0), style));
    const QPoint sheetCorner = FrameCorner(pdf, m_work.path(), 200);
    const QPoint receiptCorner = FrameCorner(receiptPdf, m_work.path(), 200);
    QVERIFY(sheetCorner.x() >= 0 && sheetCorner.y() >= 0);
    QVERIFY2((sheetCorner - receiptCorner).manhattanLength() <= 1,
             qPrintable(u"sheet (%1, %2), receipt (%3, %4)"_s.arg(sheetCorner.x())
                            .arg(sheetCorner.y())
                            .arg(receiptCorner.x())
                            .arg(receiptCorner.y())));

    QByteArray text;
    QVERIFY(Run(u"pdftotext"_s, {pdf, u"-"_s}, &text));
    const QString all = QString::fromUtf8(text).simplified();
    QVERIFY2(all.contains(QString(written).simplified()), qPrintable(all));
    QVERIFY2(all.contains(u"纸张边距 左右 3.0 mm 上下 0.0 mm"_s), qPrintable(all));
    // The scale is numbered every 10 mm along both edges.
    for (const char* n : {"10", "20", "30"})
        QVERIFY2(all.split(u' ').count(QLatin1String(n)) >= 2, qPrintable(all));
}

// Through the template page: the offsets typed (not saved) move the printed
// frame by exactly that many millimetres against offsets of 0.
void TestCalibration::sheetFrameMovesByTheTypedOffset_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("mm");
    QTest::newRow("5 mm") << u"5"_s << 5.0;
    QTest::newRow("-2 mm") << u"-2"_s << -2.0;
}

void TestCalibration::sheetFrameMovesByTheTypedOffset()
{
    QFETCH(QString, typed);
    QFETCH(double, mm);
    SKIP_OR_FAIL_IF_MISSING(missingForSpooler());
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    SetPrintTestState();
    g_printerName = Queue;
    RecordingPrompt prompt;
    CTemplatePage page;
    page.findChild<QComboBox*>(QString::number(IdPaperKind))->setCurrentIndex(Paper241Third);

    auto printWith = [&](const QString& offset) {
        page.findChild<QLineEdit*>(QString::number(IdOffsetX))->setText(offset);
        page.findChild<QLineEdit*>(QString::number(IdOffsetY))->setText(offset);
        const auto before = PdfFiles(m_outDir);
        page.findChild<QPushButton*>(QString::number(IdCalibrationButton))->click();
        const QString pdf = WaitForJob(m_outDir, before);
        if (pdf.isEmpty())
            return QPoint(-1, -1);
        const QPoint corner = FrameCorner(pdf, m_work.path());
        QFile::remove(pdf);
        return corner;
    };
    const QPoint zero = printWith(u"0"_s);
    const QPoint moved = printWith(typed);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
    QVERIFY2(zero.x() >= 0 && moved.x() >= 0, "no PDF from the spooler or no frame on it");
    const double dx = Mm(moved.x() - zero.x()), dy = Mm(moved.y() - zero.y());
    qInfo("moved %.3f / %.3f mm", dx, dy);
    QVERIFY2(qAbs(dx - mm) <= 0.1 && qAbs(dy - mm) <= 0.1, qPrintable(u"moved %1 / %2 mm"_s.arg(dx).arg(dy)));
    // Nothing was saved by printing.
    QCOMPARE(g_offsetX, 0);
}

// The receipt itself, printed on the spooler with stored offsets.
void TestCalibration::receiptFrameMovesByTheOffset_data()
{
    QTest::addColumn<int>("quarterMm");
    QTest::addColumn<double>("mm");
    QTest::newRow("5 mm") << 20 << 5.0;
    QTest::newRow("-2 mm") << -8 << -2.0;
}

void TestCalibration::receiptFrameMovesByTheOffset()
{
    QFETCH(int, quarterMm);
    QFETCH(double, mm);
    SKIP_OR_FAIL_IF_MISSING(missingForSpooler());
    g_paperSize = Paper241Third;
    RecordingPrompt prompt;

    auto printWith = [&](int offset) {
        g_offsetX = g_offsetY = offset;
        const ReceiptStyle style = PrintJobs::CurrentReceiptStyle();
        QPrinter printer(QPrinter::HighResolution);
        if (!PrintJobs::ApplyPaperSettings(printer, style))
            return QPoint(-1, -1);
        // A title of its own: the spooler's file of one print never replaces another's.
        printer.setDocName(CalibrationPrint::UniqueJobTitle(u"收款收据"_s));
        const auto before = PdfFiles(m_outDir);
        if (!PrintJobs::DrawCurrentReceipt(printer, PrintTestForm(1), style))
            return QPoint(-1, -1);
        const QString pdf = WaitForJob(m_outDir, before);
        if (pdf.isEmpty())
            return QPoint(-1, -1);
        const QPoint corner = FrameCorner(pdf, m_work.path());
        QFile::remove(pdf);
        return corner;
    };
    const QPoint zero = printWith(0);
    const QPoint moved = printWith(quarterMm);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));
    QVERIFY2(zero.x() >= 0 && moved.x() >= 0, "no PDF from the spooler or no frame on it");
    const double dx = Mm(moved.x() - zero.x()), dy = Mm(moved.y() - zero.y());
    qInfo("moved %.3f / %.3f mm", dx, dy);
    QVERIFY2(qAbs(dx - mm) <= 0.1 && qAbs(dy - mm) <= 0.1, qPrintable(u"moved %1 / %2 mm"_s.arg(dx).arg(dy)));
}

// The sheet from the template page has the frame of a receipt in the form's
// item-row mode: on A4 and B5 a three-row receipt's frame stands higher than a
// two-row one's (H/17 against H/16 under the sheet's top), and the sheet's with it.
void TestCalibration::sheetFollowsTheFormsItemRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowMode");
    QTest::newRow("A4 three rows") << int(PaperA4) << 1;
    QTest::newRow("B5 three rows") << int(PaperB5) << 1;
    QTest::newRow("B5 two rows") << int(PaperB5) << 0;
}

void TestCalibration::sheetFollowsTheFormsItemRows()
{
    QFETCH(int, kind);
    QFETCH(int, rowMode);
    SKIP_OR_FAIL_IF_MISSING(missingForSpooler());
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    SetPrintTestState();
    g_printerName = Queue;
    g_marginX = g_marginY = 10; // the first start's 2.5 mm, shown as 2.5
    folder.exec(u"update USER_SET set accountantSet = ? where id = 3"_s, {QString::number(rowMode)});
    RecordingPrompt prompt;

    CTemplatePage page;
    page.findChild<QComboBox*>(QString::number(IdPaperKind))->setCurrentIndex(kind);
    QCOMPARE(page.findChild<QLineEdit*>(QString::number(IdMarginY))->text(), u"2.5"_s);
    auto before = PdfFiles(m_outDir);
    page.findChild<QPushButton*>(QString::number(IdCalibrationButton))->click();
    const QString sheetPdf = WaitForJob(m_outDir, before);
    QVERIFY2(!sheetPdf.isEmpty(), "no PDF of the sheet from the spooler");
    // 300 dots per inch: an A4 page at 600 is beyond the image reader's limit.
    constexpr int dpi = 300;
    auto mm = [](int pixels) { return pixels * 25.4 / dpi; };
    const QPoint sheet = FrameCorner(sheetPdf, m_work.path(), dpi);
    QFile::remove(sheetPdf);

    g_paperSize = kind;
    const ReceiptStyle style = PrintJobs::CurrentReceiptStyle();
    QPrinter printer(QPrinter::HighResolution);
    QVERIFY(PrintJobs::ApplyPaperSettings(printer, style));
    printer.setDocName(CalibrationPrint::UniqueJobTitle(u"收款收据"_s));
    before = PdfFiles(m_outDir);
    QVERIFY(PrintJobs::DrawCurrentReceipt(printer, PrintTestForm(rowMode), style));
    const QString receiptPdf = WaitForJob(m_outDir, before);
    QVERIFY2(!receiptPdf.isEmpty(), "no PDF of the receipt from the spooler");
    const QPoint receipt = FrameCorner(receiptPdf, m_work.path(), dpi);
    QFile::remove(receiptPdf);
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));

    qInfo("sheet (%.2f, %.2f) mm, receipt (%.2f, %.2f) mm", mm(sheet.x()), mm(sheet.y()), mm(receipt.x()),
          mm(receipt.y()));
    QVERIFY(sheet.x() >= 0 && receipt.x() >= 0);
    QVERIFY2(qAbs(mm(sheet.x() - receipt.x())) <= 0.1 && qAbs(mm(sheet.y() - receipt.y())) <= 0.1,
             qPrintable(u"sheet (%1, %2), receipt (%3, %4) pixels"_s.arg(sheet.x())
                            .arg(sheet.y())
                            .arg(receipt.x())
                            .arg(receipt.y())));
}

QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
