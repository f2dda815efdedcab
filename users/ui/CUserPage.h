#pragma once
// The users page of the settings window: the login users with their rights,
// and the buttons to make or remove an administrator, add a user, change a
// password, delete a user and cancel the direct login of the next start. A
// normal user finds the rights, add and delete buttons disabled.
#include <QString>
#include <QWidget>

#include <optional>

class CHoverButton;
class CSortListCtrl;
class TextTableModel;

class CUserPage : public QWidget {
    Q_OBJECT
public:
    explicit CUserPage(QWidget* parent = nullptr);

    // Refills the user list from the database; afterwards no row is marked.
    void LoadUserList();

    // The power that the rights button writes next ("1", "0", or empty before
    // any click on a row).
    const QString& newRight() const { return m_strNewRight; }

protected:
    void OnInitDialog();
    void OnClickList();
    void OnSetRight();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnCancelDirectLogin();

private:
    // The row last clicked or reached with the keyboard, or -1.
    int MarkedRow() const;
    // The user name of the marked row; none when no row is marked.
    std::optional<QString> MarkedUser() const;

    CSortListCtrl* m_list = nullptr;
    TextTableModel* m_model = nullptr;
    CHoverButton* m_btnRight = nullptr;
    CHoverButton* m_btnAdd = nullptr;
    CHoverButton* m_btnModify = nullptr;
    CHoverButton* m_btnDelete = nullptr;
    CHoverButton* m_btnCancelDirect = nullptr;
    QString m_strNewRight; // power that the rights button writes
};
