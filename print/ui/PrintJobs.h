#pragma once
// Print jobs on the system spooler, the printer choice and the print preview.
#include "desk/ReceiptForm.h"

#include <QList>
#include <QStringList>

class QWidget;

namespace PrintJobs {
// Prints the form's receipt: one job, one page, on the chosen printer with the
// sheet forced to the paper kind. False when nothing was printed (the user has
// been told why).
bool PrintCurrentReceipt(const ReceiptForm& form, QWidget* parent);

// Prints saved receipts given as record-list rows (the 25 column texts each), in
// the order given; form supplies what the list does not hold (captions, unit
// prices as fallback). False when nothing was printed.
bool PrintSelectedRecords(const QList<QStringList>& rows, const ReceiptForm& form, QWidget* parent);

// Opens the print preview of the form's receipt; mainWindow is hidden while it
// is open and shown again however the preview closes.
void ShowPrintPreview(const ReceiptForm& form, QWidget* mainWindow);

// The printer dialog (command 32779): lists the system's printers and stores the choice.
void ChoosePrinter(QWidget* parent);
}
