#include "users/ui/CModifyUserDlg.h"

#include "app/ui/Handler.h"
#include "controls/CHoverButton.h"
#include "users/UserAdmin.h"
#include "users/ui/ModifyUserDlgControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace ModifyUserDlgControls;

CModifyUserDlg::CModifyUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("修改用户信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QString::number(IdUser));
    m_user->setReadOnly(true);
    m_oldPassword = new QLineEdit(this);
    m_oldPassword->setObjectName(QString::number(IdOldPassword));
    m_newPassword = new QLineEdit(this);
    m_newPassword->setObjectName(QString::number(IdNewPassword));
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QString::number(IdConfirm));
    for (QLineEdit* e : {m_oldPassword, m_newPassword, m_confirm})
        e->setEchoMode(QLineEdit::Password);
    m_btnOk = new CHoverButton(QStringLiteral("修改(&M)"), this);
    m_btnOk->setObjectName(QString::number(IdModifyButton));
    m_btnOk->setDefault(true);
    m_btnCancel = new CHoverButton(QStringLiteral("取消(&C)"), this);
    m_btnCancel->setObjectName(QString::number(IdCancelButton));
    m_btnCancel->setAutoDefault(false);
    for (QWidget* w : {static_cast<QWidget*>(m_btnOk), static_cast<QWidget*>(m_btnCancel)})
        w->setFixedSize(86, 28);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0, Qt::AlignRight);
    form->addWidget(m_user, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("旧密码："), this), 1, 0, Qt::AlignRight);
    form->addWidget(m_oldPassword, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("新密码："), this), 2, 0, Qt::AlignRight);
    form->addWidget(m_newPassword, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("确认新密码："), this), 3, 0, Qt::AlignRight);
    form->addWidget(m_confirm, 3, 1);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addSpacing(16);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(20, 16, 20, 14);
    top->setSpacing(14);
    top->addLayout(form);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);

    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CModifyUserDlg::OnOK));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CModifyUserDlg::exec()
{
    RunHandler([this] { OnInitDialog(); });
    return QDialog::exec();
}

void CModifyUserDlg::OnInitDialog()
{
    // The stored password is compared when the user confirms and never
    // enters the window.
    showForm();
    m_oldPassword->setFocus();
}

void CModifyUserDlg::showForm()
{
    m_user->setText(m_strUser);
    m_oldPassword->setText(m_strOldPassword);
    m_newPassword->setText(m_strNewPassword);
    m_confirm->setText(m_strConfirm);
}

void CModifyUserDlg::takeControls()
{
    m_strOldPassword = m_oldPassword->text();
    m_strNewPassword = m_newPassword->text();
    m_strConfirm = m_confirm->text();
}

void CModifyUserDlg::OnOK()
{
    takeControls();
    const UserAdmin::ChangeOutcome outcome =
        UserAdmin::ChangePassword(m_strUser, m_strOldPassword, m_strNewPassword, m_strConfirm);
    // The typed passwords are not kept beyond the check.
    m_strOldPassword.clear();
    m_strNewPassword.clear();
    m_strConfirm.clear();
    if (outcome != UserAdmin::ChangeOutcome::Changed)
        return;
    accept();
    UserAdmin::ShowPasswordChanged();
}
