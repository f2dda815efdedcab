#pragma once
// "设置表格线的粗细": the pen widths of the receipt table's outer frame and
// inner rules, in design units.
#include <QDialog>

class QLineEdit;

class CLineWidthDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLineWidthDlg(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void OnInitDialog();
    void OnSave();
    void takeControls();
    void showForm();

    QString m_strOuter;
    QString m_strInner;

private:
    QLineEdit* m_outer;
    QLineEdit* m_inner;
};
