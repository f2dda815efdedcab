#pragma once
// "选择打印机设备": the system's printers in a list; "保存(&S)"
// makes the chosen one the receipt printer and stores it in table2.row2.
#include <QDialog>

class QComboBox;

class CPrinterDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPrinterDlg(QWidget* parent = nullptr);
    QComboBox* printerList() const { return m_list; }

public slots:
    void OnSave();

private:
    QComboBox* m_list;
};
