/*
 * Asks at start-up for the password of a server book: a plain-text label names the server, a red
 * label says why it is asked again, and a masked field takes the password. The caller calls
 * `setServer`, runs the dialog and reads `password()`. OK and Cancel map straight to accept and
 * reject, with no check here.
 */
#include "users/ui/CServerPasswordDlg.h"

#include "app/Startup.h"
#include "controls/CHoverButton.h"
#include "controls/SmallDialog.h"
#include "users/ui/ServerPasswordDlgControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace ServerPasswordDlgControls;

CServerPasswordDlg::CServerPasswordDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, Startup::ServerBookCaption());

    m_server = new QLabel(this);
    m_server->setObjectName(QString::number(IdServerLabel));
    // Plain text, so a host, database or user name is shown literally, never read as rich text.
    m_server->setTextFormat(Qt::PlainText);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QString::number(IdReason));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Stays hidden until `setServer` gets a non-empty reason.
    m_reason->hide();
    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_btnOk = SmallDialog::Button(this, IdOkButton, QStringLiteral("确定"), true);
    m_btnCancel = SmallDialog::Button(this, IdCancelButton, QStringLiteral("取消"), false);

    auto* body = new QVBoxLayout;
    body->setSpacing(10);
    body->addWidget(m_server);
    body->addWidget(m_reason);
    body->addLayout(SmallDialog::LabelledFields(this, {{QStringLiteral("密码："), m_password}}));
    SmallDialog::Finish(this, body, m_btnOk, m_btnCancel, 14, 300);

    // An empty password is accepted like any other.
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_password->setFocus();
}

QString CServerPasswordDlg::ServerText(const ServerBook& server)
{
    // For host "db", port 5432, database "books" and user "u", the three lines read "服务器：db:5432",
    // "数据库：books" and "用户名：u". All four placeholders are replaced in one pass, so a "%" inside a
    // name is not substituted again.
    return QStringLiteral("服务器：%1:%2\n数据库：%3\n用户名：%4")
        .arg(server.host, QString::number(server.port), server.database, server.user);
}

void CServerPasswordDlg::setServer(const ServerBook& server, const QString& reason)
{
    m_server->setText(QStringLiteral("请输入服务器账本的密码。\n") + ServerText(server));
    m_reason->setText(reason);
    // A first request, with an empty reason, shows no empty red line.
    m_reason->setVisible(!reason.isEmpty());
}

QString CServerPasswordDlg::password() const
{
    return m_password->text();
}
