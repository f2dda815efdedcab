/*
 * Shows the login users in a sortable three-column table of number, name and rights, with a column
 * of action buttons beside it. The constructor builds the widgets and connects every signal
 * through `Handler`. `OnInitDialog` sizes the list, loads it and, for a normal user, disables the
 * rights, add and delete buttons. A click on a row decides the power the rights button will write
 * and relabels it; `OnSetRight` uses that value. Add and delete reload the list afterwards, while
 * modify and cancel-direct-login leave it as it is.
 */
#include "users/ui/CUserPage.h"

#include "app/AppState.h"
#include "common/TextTableModel.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "users/UserAdmin.h"
#include "users/ui/CAddUserDlg.h"
#include "users/ui/CDeleteUserDlg.h"
#include "users/ui/CModifyUserDlg.h"
#include "users/ui/UserPageControls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

using namespace UserPageControls;

namespace {
// Column order matches both the headers and the order of each row built in `LoadUserList`.
enum Column { ColNumber, ColName, ColRight };
// Applied to the list's vertical header as both minimum and default row height.
const int kRowHeight = 18;
}

CUserPage::CUserPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(IdPage));

    // Sorted by a header click like every list of the program.
    m_model = new TextTableModel(3, this);
    m_model->SetHeader(ColNumber, QStringLiteral("序号"));
    m_model->SetHeader(ColName, QStringLiteral("用户名"));
    m_model->SetHeader(ColRight, QStringLiteral("权限"));

    m_list = new CSortListCtrl(this);
    m_list->setObjectName(QString::number(IdUserList));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    m_btnRight = new CHoverButton(QStringLiteral("设为管理员"), this);
    m_btnRight->setObjectName(QString::number(IdRightButton));
    m_btnAdd = new CHoverButton(QStringLiteral("添加(&A)..."), this);
    m_btnAdd->setObjectName(QString::number(IdAddButton));
    m_btnAdd->setDefault(true);
    m_btnModify = new CHoverButton(QStringLiteral("修改(&M)..."), this);
    m_btnModify->setObjectName(QString::number(IdModifyButton));
    m_btnDelete = new CHoverButton(QStringLiteral("删除(&D)"), this);
    m_btnDelete->setObjectName(QString::number(IdDeleteButton));
    m_btnCancelDirect = new CHoverButton(QStringLiteral("取消直接登录"), this);
    m_btnCancelDirect->setObjectName(QString::number(IdCancelDirectLogin));
    // A fixed size keeps the five buttons the same width in their column.
    for (CHoverButton* b : {m_btnRight, m_btnAdd, m_btnModify, m_btnDelete, m_btnCancelDirect})
        b->setFixedSize(100, 28);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/brennix.png")).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(icon);
    buttons->addSpacing(6);
    for (CHoverButton* b : {m_btnRight, m_btnAdd, m_btnModify, m_btnDelete, m_btnCancelDirect})
        buttons->addWidget(b);
    // The stretch keeps the icon and buttons packed at the top.
    buttons->addStretch();

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(12);
    // Stretch factor 1 gives the list all extra width.
    top->addWidget(m_list, 1);
    top->addLayout(buttons);

    connect(m_list, &QAbstractItemView::clicked, this, Handler(this, &CUserPage::OnClickList));
    connect(m_list, &QAbstractItemView::doubleClicked, this, Handler(this, &CUserPage::OnModify));
    connect(m_btnRight, &QPushButton::clicked, this, Handler(this, &CUserPage::OnSetRight));
    connect(m_btnAdd, &QPushButton::clicked, this, Handler(this, &CUserPage::OnAdd));
    connect(m_btnModify, &QPushButton::clicked, this, Handler(this, &CUserPage::OnModify));
    connect(m_btnDelete, &QPushButton::clicked, this, Handler(this, &CUserPage::OnDelete));
    connect(m_btnCancelDirect, &QPushButton::clicked, this, Handler(this, &CUserPage::OnCancelDirectLogin));

    RunHandler([this] { OnInitDialog(); });
}

void CUserPage::OnInitDialog()
{
    QHeaderView* v = m_list->verticalHeader();
    v->setMinimumSectionSize(kRowHeight);
    v->setDefaultSectionSize(kRowHeight);
    m_list->SetColumnWidth(ColNumber, 40);
    m_list->SetColumnWidth(ColName, 100);
    m_list->SetColumnWidth(ColRight, 60);
    LoadUserList();
    if (IsNormalUser()) {
        // A normal user may still change passwords and cancel the direct login.
        m_btnRight->setEnabled(false);
        m_btnAdd->setEnabled(false);
        m_btnDelete->setEnabled(false);
    }
}

void CUserPage::LoadUserList()
{
    const UserAdmin::UserList list = UserAdmin::LoadUsers();
    ShowNotices(list.notices);
    // When the database could not be opened, the list keeps its previous rows; the notices already
    // explain why.
    if (!list.opened)
        return;
    // The current index is cleared before and after the refill, so no row stays marked whatever
    // `SetRows` does to it.
    m_list->setCurrentIndex(QModelIndex());
    QList<QStringList> rows;
    int n = 0;
    for (const UserAdmin::User& u : list.users)
        rows.append({QString::number(++n), u.name, RightName(u.power)});
    m_model->SetRows(rows);
    m_list->setCurrentIndex(QModelIndex());
}

int CUserPage::MarkedRow() const
{
    const QModelIndex current = m_list->currentIndex();
    // The view's model is `m_model` itself, so this row addresses `m_model` directly.
    return current.isValid() ? current.row() : -1;
}

std::optional<QString> CUserPage::MarkedUser() const
{
    const int row = MarkedRow();
    if (row < 0)
        return std::nullopt;
    return m_model->Text(row, ColName);
}

void CUserPage::OnClickList()
{
    const int row = MarkedRow();
    if (row < 0)
        return;
    // Reads the marked row's rights text. A row showing the name of power "0" is treated as
    // normal; any other row is treated as power "1". `m_strNewRight` keeps this value until the
    // next click, even after a reload.
    const bool normal = m_model->Text(row, ColRight) == RightName(QStringLiteral("0"));
    m_strNewRight = UserAdmin::NewRightFor(normal ? QStringLiteral("0") : QStringLiteral("1"));
    m_btnRight->setText(UserAdmin::RightButtonText(m_strNewRight));
    update();
}

void CUserPage::OnSetRight()
{
    // `MarkedUser` may be empty here, as after a reload; `SetRight` receives that as it is.
    const UserAdmin::Step step = UserAdmin::SetRight(MarkedUser(), m_strNewRight);
    ShowNotices(step.notices);
    if (step.ok)
        LoadUserList();
}

void CUserPage::OnAdd()
{
    {
        CAddUserDlg dlg;
        dlg.exec();
    }
    LoadUserList();
}

void CUserPage::OnModify()
{
    const std::optional<QString> user = MarkedUser();
    if (!user) {
        MessageBox(QStringLiteral("请选择您要修改的行!"), QStringLiteral("注意"), Prompt::Warning);
        return;
    }
    // No reload follows: the list shows no passwords, so a change leaves it as it was.
    CModifyUserDlg dlg(this);
    dlg.setUser(*user);
    dlg.exec();
}

void CUserPage::OnDelete()
{
    const std::optional<QString> user = MarkedUser();
    const UserAdmin::DeleteCheck check = UserAdmin::CheckDelete(user, m_model->rowCount());
    ShowNotices(check.notices);
    // Deletion needs three steps in order: the check allows asking, the user answers yes, and the
    // password dialog is accepted.
    if (check.mayAsk && ShowNotice(check.question, Prompt::YesNo) == Prompt::AnswerYes) {
        CDeleteUserDlg dlg(this);
        dlg.setUser(*user);
        if (dlg.exec() == QDialog::Accepted) {
            const UserAdmin::Step step = UserAdmin::DeleteUser(*user);
            ShowNotices(step.notices);
            if (step.ok)
                LoadUserList();
        }
    }
    // Focus returns to the list on every path, including refusals.
    m_list->setFocus();
}

void CUserPage::OnCancelDirectLogin()
{
    // Only notices result, so the list is not reloaded.
    ShowNotices(UserAdmin::CancelDirectLogin().notices);
}
