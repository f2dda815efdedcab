#pragma once
// "自定义纸张大小": the sheet size of the custom paper kind in 0.1 mm.
#include <QDialog>

class QLineEdit;

class CPaperSizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPaperSizeDlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog();
    void OnSave();
    void takeControls();
    void showForm();

    QString m_strWidth;
    QString m_strHeight;

private:
    QLineEdit* m_width;
    QLineEdit* m_height;
};
