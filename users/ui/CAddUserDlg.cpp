#include "users/ui/CAddUserDlg.h"

#include "app/ui/Handler.h"
#include "controls/CHoverButton.h"
#include "users/UserAdmin.h"
#include "users/ui/AddUserDlgControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace AddUserDlgControls;

CAddUserDlg::CAddUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("添加新用户"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QString::number(IdName));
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
    m_btnOk = new CHoverButton(QStringLiteral("添加(&A)"), this);
    m_btnOk->setObjectName(QString::number(IdAddButton));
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
    form->addWidget(m_name, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("   密码："), this), 1, 0, Qt::AlignRight);
    form->addWidget(m_password, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("   确认密码："), this), 2, 0, Qt::AlignRight);
    form->addWidget(m_confirm, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("   用户权限："), this), 3, 0, Qt::AlignRight);
    form->addWidget(m_right, 3, 1);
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

    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CAddUserDlg::OnOK));
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    showForm();
}

int CAddUserDlg::exec()
{
    RunHandler([this] { OnInitDialog(); });
    return QDialog::exec();
}

void CAddUserDlg::OnInitDialog()
{
    showForm();
    m_name->setFocus();
}

void CAddUserDlg::showForm()
{
    m_name->setText(m_strName);
    m_password->setText(m_strPassword);
    m_confirm->setText(m_strConfirm);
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
    takeControls();
    const UserAdmin::AddOutcome outcome = UserAdmin::AddUser(m_strName, m_strPassword, m_strConfirm, m_nRight);
    // The typed passwords are not kept beyond the check; the fields keep them
    // for the next try.
    m_strPassword.clear();
    m_strConfirm.clear();
    if (outcome == UserAdmin::AddOutcome::Added)
        accept();
}
