#pragma once
// Changes a user's password: the old one, the new one twice. Ends with
// Accepted once the new password's hash has been stored, then tells so.
#include "users/PasswordThrottle.h"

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

    // The clock of the wait after wrong passwords (tests set their own).
    void setClock(PasswordThrottle::Clock clock) { m_throttle.SetClock(std::move(clock)); }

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
    PasswordThrottle m_throttle; // the wait after wrong passwords
    QString m_strUser;           // the user concerned (1048, read-only)
    QString m_strOldPassword;    // old password (1049)
    QString m_strNewPassword;    // new password (1050)
    QString m_strConfirm;        // new password again (1051)
};
