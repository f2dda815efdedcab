#pragma once
// The main window: the receipt form, the command buttons and the record list.
// (Placeholder until the receipt desk is built; the login runs it.)
#include <QDialog>

class CReceiptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReceiptDlg(QWidget* parent = nullptr);
};
