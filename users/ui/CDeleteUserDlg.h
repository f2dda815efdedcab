#pragma once
// Confirms a named user's password: ends with Accepted only when the password
// typed matches that user's stored one. The users page asks it before a user
// is deleted; the restart of bookkeeping asks it for the current user.
#include "users/PasswordThrottle.h"

#include <QDialog>
#include <QString>

class CHoverButton;
class QLineEdit;

class CDeleteUserDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDeleteUserDlg(QWidget* parent = nullptr);

    // The user whose password is asked; the caller sets it before the dialog runs.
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
    QLineEdit* m_password = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
    PasswordThrottle m_throttle; // the wait after wrong passwords
    QString m_strUser;           // the user to confirm
    QString m_strPassword;       // password typed (1048)
};
