#pragma once
// The login window (107): pick a user, type the password, optionally log in
// directly next time; on success it closes itself and runs the main window.
#include <QDialog>
#include <QString>

class CHoverButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CLoginDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    QString m_strUser;          // user name (1002); set by the caller before the window runs
    QString m_strPassword;      // password (1007)
    int m_bLoginDirectly = 0;   // "下次直接登录" (1039)

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

    int exec() override;

protected:
    void OnInitDialog();
    void OnOK();
    void OnCancel();

private:
    void FillUserList();

    QComboBox* m_userList = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_loginDirectly = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
};
