#pragma once
// Adds a login user: name, password twice and the rights. Ends with Accepted
// once the new row has been inserted (its password stored as a hash).
#include <QDialog>
#include <QString>

class CHoverButton;
class QComboBox;
class QLineEdit;

class CAddUserDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddUserDlg(QWidget* parent = nullptr);

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

    int exec() override;

protected:
    void OnInitDialog();
    void OnOK();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QComboBox* m_right = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
    QString m_strName;     // user name (1048)
    QString m_strPassword; // password (1050)
    QString m_strConfirm;  // password again (1051)
    int m_nRight = 1;      // 0 normal user, 1 administrator (1002)
};
