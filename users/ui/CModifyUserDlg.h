#pragma once
// Changes a user's password: the old one, the new one twice. Ends with
// Accepted once the new password's hash has been stored, then tells so.
#include <QDialog>
#include <QString>

class CHoverButton;
class QLineEdit;

class CModifyUserDlg : public QDialog {
    Q_OBJECT
public:
    explicit CModifyUserDlg(QWidget* parent = nullptr);

    // The user concerned; the caller sets it before the dialog runs.
    const QString& user() const { return m_strUser; }
    void setUser(const QString& user) { m_strUser = user; }

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

    int exec() override;

protected:
    void OnInitDialog();
    void OnOK();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirm = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
    QString m_strUser;          // the user concerned (1048, read-only)
    QString m_strOldPassword;   // old password (1049)
    QString m_strNewPassword;   // new password (1050)
    QString m_strConfirm;       // new password again (1051)
};
