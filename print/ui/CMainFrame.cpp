/*
 * A print preview window. It copies the form and snapshots the current receipt style when it
 * opens, sets up its own high-resolution printer for that style's sheet, and redraws the receipt
 * through ReceiptRenderer on each paint request of the preview widget. OpenPrintPreview hides the
 * opening window. RestoreOwner shows it again exactly once, called from closeEvent or from the
 * destructor, whichever comes first. The print action only refers the user to the main window and
 * closes the preview.
 */
#include "print/ui/CMainFrame.h"

#include "app/Services.h"
#include "print/ReceiptRenderer.h"
#include "print/ui/PrintJobs.h"

#include <QAction>
#include <QCloseEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

CMainFrame::CMainFrame(const ReceiptForm& form, QWidget* owner)
    : QMainWindow(nullptr)
    , m_form(form)
    , m_style(PrintJobs::CurrentReceiptStyle())
    , m_pOwner(owner)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The window deletes itself once closed, so callers must not keep or delete the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("收款收据（打印预览）"));
    if (owner)
        setWindowIcon(owner->windowIcon());

    // The preview shows the sheet the job would get. Without any printer the
    // user is told so, and the preview still shows the forced sheet.
    if (!PrintJobs::ResolvePrinter(nullptr))
        MessageBox(QStringLiteral("GetPrinterDevice called failed\n"));
    // When the paper settings cannot be applied, the printer is switched to PDF output and given
    // the forced sheet, so the preview still has a page of the right size to draw.
    if (!PrintJobs::ApplyPaperSettings(*m_printer, m_style)) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        PrintJobs::ConfigureSheet(*m_printer, m_style);
    }

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    setCentralWidget(m_preview);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CMainFrame::PaintPage);

    auto* bar = addToolBar(QStringLiteral("预览"));
    bar->setMovable(false);
    // Zoom and fit actions act on the preview widget directly. Escape is bound to close, like the
    // close button.
    m_print = bar->addAction(QStringLiteral("打印(&P)..."), this, &CMainFrame::OnPreviewPrint);
    bar->addSeparator();
    m_zoomIn = bar->addAction(QStringLiteral("放大(&I)"), m_preview, [this] { m_preview->zoomIn(); });
    m_zoomOut = bar->addAction(QStringLiteral("缩小(&O)"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QStringLiteral("整页(&F)"), m_preview, [this] { m_preview->fitInView(); });
    bar->addAction(QStringLiteral("适合宽度(&W)"), m_preview, [this] { m_preview->fitToWidth(); });
    bar->addSeparator();
    m_close = bar->addAction(QStringLiteral("关闭(&C)"), this, &CMainFrame::ClosePreview);
    m_zoomIn->setShortcut(QKeySequence::ZoomIn);
    m_zoomOut->setShortcut(QKeySequence::ZoomOut);
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));

    resize(900, 700);
}

CMainFrame::~CMainFrame()
{
    // Also run here, so the owner reappears even if the window is destroyed without a close event.
    // After closeEvent this call does nothing.
    RestoreOwner();
}

void CMainFrame::PaintPage(QPrinter* printer)
{
    // Each paint request draws with the style as it was when the preview opened. Template changes
    // made later do not show here.
    QPainter painter(printer);
    ReceiptRenderer renderer(m_style);
    renderer.RenderReceipt(painter, PrintJobs::SheetPageRect(*printer, m_style), m_form);
}

void CMainFrame::OnPreviewPrint()
{
    MessageBox(QStringLiteral("请使用主窗口上的“打印并保存”按钮进行打印！"), QStringLiteral("提示"),
               Prompt::Information);
    ClosePreview();
}

void CMainFrame::ClosePreview()
{
    close();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    RestoreOwner();
    e->accept();
}

void CMainFrame::RestoreOwner()
{
    if (m_ownerRestored)
        return;
    // The flag is set before show, so a second call, from closeEvent and then the destructor,
    // returns early. A QPointer owner that was deleted meanwhile reads null and is skipped.
    m_ownerRestored = true;
    if (m_pOwner)
        m_pOwner->show();
}

CMainFrame* OpenPrintPreview(const ReceiptForm& form, QWidget* owner)
{
    // Shown maximized and without blocking, so this returns while the preview stays open.
    auto* frame = new CMainFrame(form, owner);
    frame->showMaximized();
    if (owner) {
        // QWidget's own hide: a dialog's hide would also end its modal run.
        owner->QWidget::setVisible(false);
    }
    return frame;
}
