// Receipts through the real spooler: the CUPS queue "ReceiptPDF" (cups-pdf)
// turns every job into a PDF file; its page count and page size are what a
// printer would have been given. scripts/setup-test-printer.sh makes the queue.
#include "PrintTestData.h"
#include "print/PaperKind.h"
#include "print/ui/PrintJobs.h"
#include "tests/print/CupsPdfOutput.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Evaluated once during static initialisation, before any test runs.
const QString Queue = CupsPdfQueue();

struct PdfInfo {
    int pages = 0;
    QList<QSizeF> sizes; // points, one per page
};

// Asks pdfinfo for pages 1 to 99 so that it prints one size line per page. On a nonzero exit this
// returns zero pages and no sizes, which the callers' comparisons then reject.
PdfInfo ReadPdfInfo(const QString& pdf)
{
    PdfInfo info;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf});
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        return info;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Static, so each pattern is compiled once. MultilineOption makes ^ match at the start of
    // every output line.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    // With no "Pages:" line the capture is empty and toInt gives 0.
    info.pages = pages.match(text).captured(1).toInt();
    for (auto it = size.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        info.sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

// Tenths of a millimetre to points: dividing by 254 gives inches, and 72 points make an inch. For
// example, 2410 x 933 becomes about 683.1 x 264.5 pt.
QSizeF Points(int tenthMmW, int tenthMmH)
{
    return QSizeF(tenthMmW / 254.0 * 72.0, tenthMmH / 254.0 * 72.0);
}

bool SameSize(const QSizeF& a, const QSizeF& b)
{
    // Sizes within 2 pt (about 0.7 mm) count as equal, absorbing rounding in the driver's page
    // size.
    return qAbs(a.width() - b.width()) < 2.0 && qAbs(a.height() - b.height()) < 2.0;
}

// A record-list row (25 column texts) of a saved receipt.
QStringList ListRow(const QString& number, const QString& rowMode, const QString& rent)
{
    // Index 19 is the rent and index 24, the last, is the item-row mode. The address ends in the
    // number's last three digits.
    QStringList c;
    c << u"1"_s << number << u"幸福小区3栋"_s + number.right(3) << u"2026-11-28"_s << u"2026-11-01至2026-11-30"_s
      << u"120"_s << u"135.5"_s << u"49.60"_s << u"1000"_s << u"1100"_s << u"60.00"_s << u"10"_s << u"12"_s
      << u"50.00"_s << u""_s << u"50"_s << u"10"_s << u"20"_s << u""_s << rent << u"1000.00"_s << u"张三"_s << u"李四"_s
      << u"备注"_s << rowMode;
    return c;
}

} // namespace

class TestSpooler : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void singleReceiptOn241Third();
    void selectedRecords_data();
    void selectedRecords();
    void missingPrinterFallsBackToDefault();
    void refusedJobIsSaid();

private:
    QString m_outDir;
};

void TestSpooler::initTestCase()
{
    // On the build server the test command sets the queue up, so a missing queue
    // there is a fault of the set-up and must not pass as a skip.
    const bool mustRun = !qEnvironmentVariableIsEmpty("CI");
    if (QPrinterInfo::printerInfo(Queue).isNull()) {
        if (mustRun)
            QFAIL("No CUPS queue \"ReceiptPDF\" is reachable although CI is set");
        QSKIP("No CUPS queue \"ReceiptPDF\" is reachable (scripts/setup-test-printer.sh sets it up as root)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        if (mustRun)
            QFAIL("pdfinfo (poppler-utils) is missing although CI is set");
        QSKIP("pdfinfo (poppler-utils) is not installed");
    }
    m_outDir = CupsPdfOutDir();
    // Creates the output directory if absent, so PdfFiles can list it before the first job.
    QDir().mkpath(m_outDir);
}

void TestSpooler::init()
{
    SetPrintTestState();
    // Every test prints to the test queue unless it sets another printer itself.
    g_printerName = Queue;
}

void TestSpooler::singleReceiptOn241Third()
{
    RecordingPrompt prompt;
    g_paperSize = Paper241Third;
    // The PDFs present now are remembered, so that WaitForJob can pick out the file this job adds.
    const auto before = PdfFiles(m_outDir);
    QVERIFY(PrintJobs::PrintCurrentReceipt(PrintTestForm(1), nullptr));
    // Any prompt means the print was refused or warned about. Its last text becomes the failure
    // message.
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));

    const QString pdf = WaitForJob(m_outDir, before);
    QVERIFY2(!pdf.isEmpty(), qPrintable(u"no PDF from the spooler in "_s + m_outDir));
    const PdfInfo info = ReadPdfInfo(pdf);
    QCOMPARE(info.pages, 1);
    // 2410 x 933 tenths of a millimetre is the 241 mm third-sheet page.
    QVERIFY2(SameSize(info.sizes.value(0), Points(2410, 933)),
             qPrintable(u"page %1 x %2 pt"_s.arg(info.sizes.value(0).width()).arg(info.sizes.value(0).height())));
}

void TestSpooler::selectedRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("A4: two per sheet") << int(PaperA4) << 2 << Points(2100, 2970);
    // Three receipts at two per A4 sheet make 2 pages; at one per sheet they make 3.
    QTest::newRow("241mm三等分: one per sheet") << int(Paper241Third) << 3 << Points(2410, 933);
}

void TestSpooler::selectedRecords()
{
    QFETCH(int, kind);
    QFETCH(int, pages);
    QFETCH(QSizeF, size);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    SetPrintTestState();
    g_printerName = Queue;
    g_paperSize = kind;
    RecordingPrompt prompt;

    // Rows as the list gives them, last selected first; one saved with two item rows.
    const QList<QStringList> rows = {ListRow(u"0000003"_s, u"1"_s, u"800"_s), ListRow(u"0000002"_s, u"0"_s, u"700"_s),
                                     ListRow(u"0000001"_s, u"1"_s, u"600"_s)};
    const auto before = PdfFiles(m_outDir);
    QVERIFY(PrintJobs::PrintSelectedRecords(rows, PrintTestForm(1), nullptr));
    QVERIFY2(prompt.records.isEmpty(), qPrintable(prompt.lastText()));

    const QString pdf = WaitForJob(m_outDir, before);
    QVERIFY2(!pdf.isEmpty(), qPrintable(u"no PDF from the spooler in "_s + m_outDir));
    const PdfInfo info = ReadPdfInfo(pdf);
    QCOMPARE(info.pages, pages);
    // One size per page is required, and every page must have the expected size, not only the
    // first.
    QCOMPARE(info.sizes.size(), pages);
    for (const QSizeF& s : info.sizes)
        QVERIFY2(SameSize(s, size), qPrintable(u"page %1 x %2 pt"_s.arg(s.width()).arg(s.height())));
}

void TestSpooler::missingPrinterFallsBackToDefault()
{
    const QString def = QPrinterInfo::defaultPrinterName();
    g_printerName = QStringLiteral("NoSuchReceiptPrinter");
    QPrinterInfo info;
    // An unknown printer name still resolves, to a printer that really exists.
    QVERIFY(PrintJobs::ResolvePrinter(&info));
    QVERIFY(!info.isNull());
    // A machine may have no default printer. Then the test only checks that some printer was
    // found.
    if (!def.isEmpty())
        QCOMPARE(info.printerName(), def);
    // ResolvePrinter writes the name it settled on back into g_printerName.
    QCOMPARE(g_printerName, info.printerName()); // in memory: the printer actually used
}

// A queue that does not accept jobs: nothing is printed and the user is told.
void TestSpooler::refusedJobIsSaid()
{
    const QString queue = QStringLiteral("BrennixRejecting");
    // Returns true only if the program finishes within 30 s, exits normally and returns 0.
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // Creates an enabled queue on the cups-pdf device. Failure is taken to mean missing rights, so
    // the test is skipped.
    if (!run(u"lpadmin"_s, {u"-p"_s, queue, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s,
                            u"/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"_s}))
        QSKIP("Cannot add a print queue here (lpadmin needs administrator rights)");
    // The destructor deletes the queue however the test ends, including when a failed QVERIFY or
    // QCOMPARE returns early.
    struct Remove {
        std::function<void()> f;
        ~Remove() { f(); }
    } remove{[&] { run(u"lpadmin"_s, {u"-x"_s, queue}); }};
    // The queue still exists but now refuses new jobs.
    QVERIFY(run(QStringLiteral("cupsreject"), {queue}));

    RecordingPrompt prompt;
    g_printerName = queue;
    g_paperSize = Paper241Third;
    const auto before = PdfFiles(m_outDir);
    QVERIFY(!PrintJobs::PrintCurrentReceipt(PrintTestForm(1), nullptr));
    // Exactly one prompt, saying the job was not printed on this queue.
    QCOMPARE(prompt.texts(), QStringList{PrintJobs::NotPrintedText(queue)});
    QVERIFY(!PrintJobs::PrintSelectedRecords({ListRow(u"0000001"_s, u"1"_s, u"600"_s)}, PrintTestForm(1), nullptr));
    // The second refused print adds one more prompt, making two.
    QCOMPARE(prompt.records.size(), 2);
    QCOMPARE(prompt.records.last().text, PrintJobs::NotPrintedText(queue));
    // Waits so that a job accepted despite the refusal would have time to produce a PDF before the
    // list is compared.
    QTest::qWait(1000);
    QCOMPARE(PdfFiles(m_outDir), before);
}

QTEST_MAIN(TestSpooler)
#include "tst_spooler.moc"
