/*
 * Lets a user change their own password: the constructor builds a read-only name field, three
 * masked password fields and two buttons. `exec` fills the fields from the members before the
 * modal loop. `OnOK` pulls the typed text back, passes it with the throttle to
 * `UserAdmin::ChangePassword` and accepts only on a `Changed` outcome. `setUser` must come before
 * `exec`, since the name reaches its field only at that point.
 */
#include "users/ui/CModifyUserDlg.h"

#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "controls/SmallDialog.h"
#include "users/UserAdmin.h"
#include "users/ui/ModifyUserDlgControls.h"

#include <QLineEdit>

using namespace ModifyUserDlgControls;

CModifyUserDlg::CModifyUserDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("修改用户信息"));

    m_user = new QLineEdit(this);
    m_user->setObjectName(QString::number(IdUser));
    // The name is never typed here; it comes only from `setUser`.
    m_user->setReadOnly(true);
    m_oldPassword = new QLineEdit(this);
    m_oldPassword->setObjectName(QString::number(IdOldPassword));
    m_newPassword = new QLineEdit(this);
    m_newPassword->setObjectName(QString::number(IdNewPassword));
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QString::number(IdConfirm));
    for (QLineEdit* e : {m_oldPassword, m_newPassword, m_confirm})
        e->setEchoMode(QLineEdit::Password);
    m_btnOk = SmallDialog::Button(this, IdModifyButton, QStringLiteral("修改(&M)"), true);
    m_btnCancel = SmallDialog::Button(this, IdCancelButton, QStringLiteral("取消(&C)"), false);

    QLayout* form = SmallDialog::LabelledFields(this, {{QStringLiteral("用户名："), m_user},
                                                       {QStringLiteral("旧密码："), m_oldPassword},
                                                       {QStringLiteral("新密码："), m_newPassword},
                                                       {QStringLiteral("确认新密码："), m_confirm}});
    SmallDialog::Finish(this, form, m_btnOk, m_btnCancel, 14, 300);

    // Only OK goes through `Handler`; cancel closes the dialog directly.
    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CModifyUserDlg::OnOK));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CModifyUserDlg::exec()
{
    // Filling happens here rather than in the constructor, so a name set after construction still
    // shows.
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
    // The password members are empty unless `takeControls` ran without a later `OnOK`, so these
    // fields normally open blank.
    m_oldPassword->setText(m_strOldPassword);
    m_newPassword->setText(m_strNewPassword);
    m_confirm->setText(m_strConfirm);
}

void CModifyUserDlg::takeControls()
{
    // The name field is not read back; it is read-only and `m_strUser` stays as the caller set it.
    m_strOldPassword = m_oldPassword->text();
    m_strNewPassword = m_newPassword->text();
    m_strConfirm = m_confirm->text();
}

void CModifyUserDlg::OnOK()
{
    takeControls();
    // `m_throttle` is a member, so the same object is used on every OK click of this dialog.
    const UserAdmin::ChangeResult changed =
        UserAdmin::ChangePassword(m_strUser, m_strOldPassword, m_strNewPassword, m_strConfirm, m_throttle);
    // The typed passwords are not kept beyond the check.
    m_strOldPassword.clear();
    m_strNewPassword.clear();
    m_strConfirm.clear();
    ShowNotices(changed.notices);
    // On any other outcome the dialog stays open; the members were cleared, but the fields still
    // hold what was typed.
    if (changed.outcome != UserAdmin::ChangeOutcome::Changed)
        return;
    // The dialog closes first, and the success notice appears after it.
    accept();
    ShowNotice(UserAdmin::PasswordChangedNotice());
}
