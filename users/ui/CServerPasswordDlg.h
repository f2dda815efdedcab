#pragma once
// Asks at start-up for the password of the server book, when the server wants
// one and none is known. The password is kept for this session only (the
// caller hands it to BookChoice); nothing here stores it.
#include "app/BookLocation.h"

#include <QDialog>
#include <QString>

class CHoverButton;
class QLabel;
class QLineEdit;

class CServerPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CServerPasswordDlg(QWidget* parent = nullptr);

    // The book asked for, and why it is asked again (empty the first time).
    void setServer(const ServerBook& server, const QString& reason);
    QString password() const;

    // "服务器：host:port\n数据库：db\n用户名：user"
    static QString ServerText(const ServerBook& server);

private:
    QLabel* m_server = nullptr;
    QLabel* m_reason = nullptr;
    QLineEdit* m_password = nullptr;
    CHoverButton* m_btnOk = nullptr;
    CHoverButton* m_btnCancel = nullptr;
};
