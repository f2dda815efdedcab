/*
 * Collects a new login user's name, password, password confirmation and rights, and adds that user
 * when the add button is pressed. The m_str* members and m_nRight mirror the four controls:
 * takeControls copies the controls into the members and showForm copies them back. exec refills
 * the form and focuses the name before the modal loop starts. OnOK passes the members to
 * UserAdmin::AddUser and shows its notices. The dialog closes with Accepted only on the Added
 * outcome; on any other outcome it stays open so the user can correct the entries.
 */
#include "users/ui/CAddUserDlg.h"

#include "app/PlainText.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "controls/SmallDialog.h"
#include "users/UserAdmin.h"
#include "users/ui/AddUserDlgControls.h"

#include <QComboBox>
#include <QLineEdit>

using namespace AddUserDlgControls;

CAddUserDlg::CAddUserDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("添加新用户"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QString::number(IdName));
    m_name->setValidator(new CPlainTextValidator(m_name));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QString::number(IdConfirm));
    m_confirm->setEchoMode(QLineEdit::Password);
    m_right = new QComboBox(this);
    m_right->setObjectName(QString::number(IdRight));
    m_right->setEditable(false);
    m_right->addItems({QStringLiteral("普通用户"), QStringLiteral("管理员")});
    m_btnOk = SmallDialog::Button(this, IdAddButton, QStringLiteral("添加(&A)"), true);
    m_btnCancel = SmallDialog::Button(this, IdCancelButton, QStringLiteral("取消(&C)"), false);

    QLayout* form = SmallDialog::LabelledFields(this, {{QStringLiteral("用户名："), m_name},
                                                       {QStringLiteral("   密码："), m_password},
                                                       {QStringLiteral("   确认密码："), m_confirm},
                                                       {QStringLiteral("   用户权限："), m_right}});
    SmallDialog::Finish(this, form, m_btnOk, m_btnCancel, 14, 300);

    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CAddUserDlg::OnOK));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Pushes the starting members into the controls: empty texts, and m_nRight = 1, so the rights
    // list starts on its second entry, "管理员".
    showForm();
}

int CAddUserDlg::exec()
{
    // OnInitDialog runs each time the dialog is shown, before the modal loop, so the form is
    // refilled from the members on every run.
    RunHandler([this] { OnInitDialog(); });
    return QDialog::exec();
}

void CAddUserDlg::OnInitDialog()
{
    // The password members are cleared after every attempt. A second run of exec therefore keeps
    // the last name and rights but shows both password fields empty.
    showForm();
    m_name->setFocus();
}

void CAddUserDlg::showForm()
{
    m_name->setText(m_strName);
    m_password->setText(m_strPassword);
    m_confirm->setText(m_strConfirm);
    // m_nRight is used directly as the combo row: 0 selects "普通用户" and 1 selects "管理员".
    m_right->setCurrentIndex(m_nRight);
}

void CAddUserDlg::takeControls()
{
    m_strName = m_name->text();
    m_strPassword = m_password->text();
    m_strConfirm = m_confirm->text();
    m_nRight = m_right->currentIndex();
}

void CAddUserDlg::OnOK()
{
    // The members must hold what was typed before they are handed to AddUser.
    takeControls();
    const UserAdmin::AddResult added = UserAdmin::AddUser(m_strName, m_strPassword, m_strConfirm, m_nRight);
    // The typed passwords are not kept beyond the check; the fields keep them
    // for the next try.
    m_strPassword.clear();
    m_strConfirm.clear();
    // The notices are shown whatever the outcome, so the user also learns why an add was refused.
    ShowNotices(added.notices);
    if (added.outcome == UserAdmin::AddOutcome::Added)
        accept();
}
