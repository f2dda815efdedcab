#include "print/ui/PrintJobs.h"

// Placeholder bodies until printing is built.
namespace PrintJobs {
bool PrintCurrentReceipt(const ReceiptForm&, QWidget*) { return false; }
bool PrintSelectedRecords(const QList<QStringList>&, const ReceiptForm&, QWidget*) { return false; }
void ShowPrintPreview(const ReceiptForm&, QWidget*) {}
void ChoosePrinter(QWidget*) {}
}
