#pragma once
// The login window: pick a user, type the password, optionally log in
// directly next time. On success g_userName and g_userRight hold the user, and
// the window closes itself with Accepted; the caller opens the main window.
#include "users/Login.h"
#include "users/PasswordThrottle.h"

#include <QDialog>
#include <QString>

class CHoverButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

class CLoginDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    // The user chosen in the list; the caller sets the remembered user before the window runs.
    const QString& user() const { return m_strUser; }
    void setUser(const QString& user) { m_strUser = user; }

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

    int exec() override;

    // The clock of the wait after wrong passwords (tests set their own).
    void setClock(PasswordThrottle::Clock clock) { m_throttle.SetClock(std::move(clock)); }

signals:
    // A login has succeeded; the window is still shown and closes right after.
    void loggedIn();

protected:
    void OnInitDialog();
    void OnOK();
    void OnCancel();

private:
    void FillUserList();
    // Shows how long the chosen name must wait, with the login button
    // disabled meanwhile; hides the hint once it may be tried.
    void ShowWait();

    QComboBox* m_userList = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_loginDirectly = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
    QString m_strUser;        // user name (the user list)
    QString m_strPassword;    // password (the password field)
    int m_bLoginDirectly = 0; // "下次直接登录" (the check box)
    QLabel* m_waitHint = nullptr;
    QTimer* m_waitTimer = nullptr;
    // The wait after wrong passwords, kept in the database per user name; a
    // read-only book keeps it here for as long as the window lives.
    PasswordThrottle m_throttle;
};
