#include "users/ui/CDeleteUserDlg.h"

#include "app/ui/Handler.h"
#include "controls/CHoverButton.h"
#include "users/UserAdmin.h"
#include "users/ui/DeleteUserDlgControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace DeleteUserDlgControls;

CDeleteUserDlg::CDeleteUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("删除用户"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_btnOk = new CHoverButton(QStringLiteral("确定(&O)"), this);
    m_btnOk->setObjectName(QString::number(IdOkButton));
    m_btnOk->setDefault(true);
    m_btnCancel = new CHoverButton(QStringLiteral("取消(&C)"), this);
    m_btnCancel->setObjectName(QString::number(IdCancelButton));
    m_btnCancel->setAutoDefault(false);
    for (QWidget* w : {static_cast<QWidget*>(m_btnOk), static_cast<QWidget*>(m_btnCancel)})
        w->setFixedSize(86, 28);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addSpacing(16);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(20, 16, 20, 14);
    top->setSpacing(10);
    top->addWidget(new QLabel(QStringLiteral("请输入该用户的密码："), this));
    top->addWidget(m_password);
    top->addSpacing(4);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(280);

    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CDeleteUserDlg::OnOK));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CDeleteUserDlg::exec()
{
    RunHandler([this] { OnInitDialog(); });
    return QDialog::exec();
}

void CDeleteUserDlg::OnInitDialog()
{
    // Only whether the user exists is read here; the stored password is
    // compared when the user confirms and never enters the window.
    UserAdmin::CheckUserExists(m_strUser);
    setWindowTitle(QStringLiteral("对用户：%1进行验证").arg(m_strUser));
    showForm();
    m_password->setFocus();
}

void CDeleteUserDlg::showForm()
{
    m_password->setText(m_strPassword);
}

void CDeleteUserDlg::takeControls()
{
    m_strPassword = m_password->text();
}

void CDeleteUserDlg::OnOK()
{
    takeControls();
    const UserAdmin::PasswordOutcome outcome = UserAdmin::VerifyPassword(m_strUser, m_strPassword);
    m_strPassword.clear();
    if (outcome == UserAdmin::PasswordOutcome::Match)
        accept();
}
