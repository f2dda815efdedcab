/*
 * Asks for the password of the user named by setUser and ends with Accepted only when
 * UserAdmin::VerifyPassword reports a match. exec runs OnInitDialog first: it shows the notices
 * from the user-existence check, puts the name in the title and empties the field. Every press of
 * OK checks against the same m_throttle, so wrong attempts add up for as long as this dialog
 * object lives.
 */
#include "users/ui/CDeleteUserDlg.h"

#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "controls/SmallDialog.h"
#include "users/UserAdmin.h"
#include "users/ui/DeleteUserDlgControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace DeleteUserDlgControls;

CDeleteUserDlg::CDeleteUserDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("删除用户"));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_btnOk = SmallDialog::Button(this, IdOkButton, QStringLiteral("确定(&O)"), true);
    m_btnCancel = SmallDialog::Button(this, IdCancelButton, QStringLiteral("取消(&C)"), false);

    auto* body = new QVBoxLayout;
    body->setSpacing(10);
    body->addWidget(new QLabel(QStringLiteral("请输入该用户的密码："), this));
    body->addWidget(m_password);
    SmallDialog::Finish(this, body, m_btnOk, m_btnCancel, 14, 280);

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
    ShowNotices(UserAdmin::CheckUserExists(m_strUser).notices);
    // The title uses m_strUser, so setUser must be called before exec for the name to appear.
    setWindowTitle(QStringLiteral("对用户：%1进行验证").arg(m_strUser));
    showForm();
    m_password->setFocus();
}

void CDeleteUserDlg::showForm()
{
    // Because m_strPassword is cleared after each check, a later run of exec opens with an empty
    // field.
    m_password->setText(m_strPassword);
}

void CDeleteUserDlg::takeControls()
{
    m_strPassword = m_password->text();
}

void CDeleteUserDlg::OnOK()
{
    takeControls();
    // m_throttle belongs to the dialog, so repeated wrong passwords within one instance are all
    // counted by the same throttle.
    const UserAdmin::PasswordResult verified = UserAdmin::VerifyPassword(m_strUser, m_strPassword, m_throttle);
    // Only the member is cleared; the field keeps the typed text so it can be corrected before the
    // next try.
    m_strPassword.clear();
    ShowNotices(verified.notices);
    if (verified.outcome == UserAdmin::PasswordOutcome::Match)
        accept();
}
