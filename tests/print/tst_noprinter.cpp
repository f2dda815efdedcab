// Printing on a machine without any printer. The spooler is pointed at a socket
// that does not exist before the application starts, so the system lists no
// printer at all, whatever the machine running the tests has installed.
#include "PrintTestData.h"
#include "print/PaperKind.h"
#include "print/ui/CMainFrame.h"
#include "print/ui/PrintJobs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtTest>

namespace {
const QString NoPrinter = QStringLiteral("获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！");
}

class TestNoPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { SetPrintTestState(); }
    void jobsAreNotStarted();
    void previewSaysSoAndStillShowsTheSheet();
};

void TestNoPrinter::initTestCase()
{
    QVERIFY2(QPrinterInfo::availablePrinterNames().isEmpty(), "the spooler still lists printers");
}

void TestNoPrinter::jobsAreNotStarted()
{
    RecordingPrompt prompt;
    g_printerName = QStringLiteral("ReceiptPDF");
    QStringList row(25);
    row[1] = QStringLiteral("0000042");
    row[24] = QStringLiteral("1");
    QVERIFY(!PrintJobs::PrintCurrentReceipt(PrintTestForm(1), nullptr));
    QVERIFY(!PrintJobs::PrintSelectedRecords({row}, PrintTestForm(1), nullptr));
    QCOMPARE(prompt.texts(), QStringList({NoPrinter, NoPrinter}));
    for (const PromptRecord& r : prompt.records) {
        QCOMPARE(r.caption, QString()); // the program's name
        QCOMPARE(r.buttons, Prompt::Ok);
    }
}

void TestNoPrinter::previewSaysSoAndStillShowsTheSheet()
{
    RecordingPrompt prompt;
    QWidget owner;
    owner.show();
    g_paperSize = Paper190Third;
    QPointer<CMainFrame> frame = OpenPrintPreview(PrintTestForm(0), &owner);
    QVERIFY(frame);
    // First the printer look-up, then the paper settings say it.
    QCOMPARE(prompt.texts(), QStringList({QStringLiteral("GetPrinterDevice called failed\n"), NoPrinter}));
    QCOMPARE(prompt.records[0].caption, QString());
    QVERIFY(frame->isVisible());
    QVERIFY(!owner.isVisible());
    const QRectF paper = frame->printer()->pageLayout().fullRect(QPageLayout::Millimeter);
    QVERIFY(qAbs(paper.width() - 190) < 0.2 && qAbs(paper.height() - 93.3) < 0.2);
    frame->previewWidget()->updatePreview();
    QCOMPARE(frame->previewWidget()->pageCount(), 1);
    frame->close();
    QTRY_VERIFY(frame.isNull());
    QVERIFY(owner.isVisible());
}

int main(int argc, char** argv)
{
    // Before the print support asks the spooler for the first time.
    qputenv("CUPS_SERVER", "/nonexistent/brennix-no-spooler.sock");
    QApplication app(argc, argv);
    TestNoPrinter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_noprinter.moc"
