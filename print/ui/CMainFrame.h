#pragma once
// The print preview: a top-level window "收款收据（打印预览）" that shows the
// receipt on the forced sheet of the chosen printer and paper kind, with zoom.
// The window that opened it is hidden while it is open and shown again however
// it closes. Printing from here is refused: receipts print from the main window.
#include "print/ReceiptStyle.h"
#include "receipt/ReceiptForm.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QAction;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(const ReceiptForm& form, QWidget* owner);
    ~CMainFrame() override;

    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    QPrinter* printer() const { return m_printer.get(); }
    QAction* printAction() const { return m_print; }
    QAction* closeAction() const { return m_close; }
    QAction* zoomInAction() const { return m_zoomIn; }
    QAction* zoomOutAction() const { return m_zoomOut; }

public slots:
    void OnPreviewPrint();
    void ClosePreview();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void PaintPage(QPrinter* printer);
    void RestoreOwner();

    ReceiptForm m_form;
    ReceiptStyle m_style; // the template settings as the preview opened
    QPointer<QWidget> m_pOwner;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QAction* m_print = nullptr;
    QAction* m_close = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
    bool m_ownerRestored = false;
};

// Opens the preview of form without blocking; the window deletes itself when
// closed. owner may be null.
CMainFrame* OpenPrintPreview(const ReceiptForm& form, QWidget* owner);
