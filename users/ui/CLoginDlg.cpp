/*
 * Builds the login window: a painted banner, a user list, a masked password field, a "log in
 * directly next time" box, and a red hint that counts down the wait after wrong passwords. exec
 * runs OnInitDialog, which loads and sorts the user names and selects the remembered user through
 * showForm. ShowWait asks m_throttle how many seconds the chosen name must still wait. While that
 * is above zero, the login button stays disabled and a 250 ms timer keeps calling ShowWait until
 * the wait reaches zero. OnOK passes the entries to Login::Confirm. The window reacts to the
 * MustWait, WrongPassword and Success outcomes, and only Success emits loggedIn and accepts.
 */
#include "users/ui/CLoginDlg.h"

#include "app/AppState.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "users/Login.h"
#include "users/ui/LoginDlgControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace LoginDlgControls;

namespace {
// Light blue set as the window palette colour.
const QColor kBackground(222, 241, 254);

// Banner across the top of the login window.
class LoginBanner : public QWidget {
public:
    explicit LoginBanner(QWidget* parent)
        : QWidget(parent)
    {
        // The banner's width follows the layout; only its height is fixed.
        setFixedHeight(60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally from the top-left corner to the bottom-right one.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0.0, QColor(30, 90, 160));
        g.setColorAt(1.0, QColor(90, 160, 225));
        p.fillRect(rect(), g);
        // A receipt slip as the emblem.
        const QRectF slip(14, 10, 30, 40);
        p.setPen(QPen(QColor(255, 255, 255), 1.5));
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRoundedRect(slip, 3, 3);
        // Four rule lines inside the slip, at y = 19, 26, 33 and 40, and from x = 20 to x = 38.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(slip.left() + 6, slip.top() + 9 + i * 7),
                       QPointF(slip.right() - 6, slip.top() + 9 + i * 7));
        QFont title = font();
        title.setPixelSize(22);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(255, 255, 255));
        // The title starts at x = 56, right of the slip, which ends at x = 44.
        p.drawText(QRect(56, 6, width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brennix"));
        QFont sub = font();
        sub.setPixelSize(13);
        p.setFont(sub);
        p.setPen(QColor(225, 238, 252));
        p.drawText(QRect(57, 34, width() - 60, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("收款收据 · 用户登录"));
    }
};
} // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral(" 登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/brennix.png")));

    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    // Window and static-control background; edits and lists keep the system colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* banner = new LoginBanner(this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* userLabel = new QLabel(QStringLiteral("用户名："), this);
    auto* passwordLabel = new QLabel(QStringLiteral("密   码："), this);
    m_userList = new QComboBox(this);
    m_userList->setObjectName(QString::number(IdUserList));
    m_userList->setEditable(false);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QString::number(IdPassword));
    m_password->setEchoMode(QLineEdit::Password);
    m_loginDirectly = new QCheckBox(QStringLiteral("下次直接登录"), this);
    m_loginDirectly->setObjectName(QString::number(IdLoginDirectly));
    m_btnOk = new CHoverButton(QStringLiteral("登录(&L)"), this);
    m_btnOk->setObjectName(QString::number(IdLoginButton));
    m_btnOk->setDefault(true);
    m_btnCancel = new CHoverButton(QStringLiteral("退出(&X)"), this);
    m_btnCancel->setObjectName(QString::number(IdQuitButton));
    // With autoDefault off, Enter still goes to the login button even while the quit button has
    // focus.
    m_btnCancel->setAutoDefault(false);
    auto* hint = new QLabel(QStringLiteral("[用户名“admin”初始密码为空]"), this);
    hint->setObjectName(QString::number(IdAdminHint));
    m_waitHint = new QLabel(this);
    // Named with a string, unlike the numbered controls.
    m_waitHint->setObjectName(QStringLiteral("waitHint"));
    m_waitHint->setStyleSheet(QStringLiteral("color: rgb(200,0,0);"));
    m_waitHint->setAlignment(Qt::AlignCenter);
    m_waitHint->hide();
    m_waitTimer = new QTimer(this);
    // A quarter-second refresh keeps the shown seconds close to the real remaining wait.
    m_waitTimer->setInterval(250);
    connect(m_waitTimer, &QTimer::timeout, this, &CLoginDlg::ShowWait);
    for (QWidget* w : {static_cast<QWidget*>(m_btnOk), static_cast<QWidget*>(m_btnCancel)})
        w->setFixedSize(86, 28);

    auto* form = new QGridLayout;
    form->setContentsMargins(28, 14, 28, 4);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->addWidget(userLabel, 0, 0);
    form->addWidget(m_userList, 0, 1);
    form->addWidget(passwordLabel, 1, 0);
    form->addWidget(m_password, 1, 1);
    form->addWidget(m_loginDirectly, 2, 1);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(28, 8, 28, 0);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addSpacing(16);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(12, 12, 12, 12);
    hintRow->addStretch();
    hintRow->addWidget(hint);
    hintRow->addStretch();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(banner);
    top->addWidget(line);
    top->addLayout(form);
    top->addLayout(buttons);
    top->addSpacing(6);
    top->addWidget(m_waitHint);
    top->addLayout(hintRow);
    // The window size follows the layout's size hint, so it grows and shrinks as the wait hint is
    // shown and hidden.
    top->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);
    banner->setMinimumWidth(300);

    connect(m_btnOk, &QPushButton::clicked, this, Handler(this, &CLoginDlg::OnOK));
    // The wait is kept per user name, so choosing another name shows that name's wait.
    connect(m_userList, &QComboBox::currentIndexChanged, this, &CLoginDlg::ShowWait);
    connect(m_btnCancel, &QPushButton::clicked, this, &CLoginDlg::OnCancel);
}

int CLoginDlg::exec()
{
    RunHandler([this] { OnInitDialog(); });
    return QDialog::exec();
}

void CLoginDlg::FillUserList()
{
    m_userList->clear();
    Login::UserList list = Login::LoadUsers();
    ShowNotices(list.notices);
    // When loading created the admin user, that name becomes the one to select.
    if (list.createdAdmin)
        m_strUser = QStringLiteral("admin");
    QStringList names = list.names;
    Login::SortNames(names);
    m_userList->addItems(names);
    // No row is chosen yet; showForm or OnInitDialog picks one afterwards.
    m_userList->setCurrentIndex(-1);
}

void CLoginDlg::OnInitDialog()
{
    FillUserList();
    // Without a remembered user, the first name is chosen. The index change also triggers ShowWait
    // for that name.
    if (m_strUser.isEmpty() && m_userList->count() > 0)
        m_userList->setCurrentIndex(0);
    m_strPassword.clear();
    // The check box always starts unchecked, whatever was chosen in an earlier run.
    m_bLoginDirectly = 0;
    showForm();
    m_password->setFocus();
}

void CLoginDlg::showForm()
{
    QStringList names;
    for (int i = 0; i < m_userList->count(); ++i)
        names << m_userList->itemText(i);
    // A negative result leaves the list's current choice as it is.
    const int idx = Login::FindRemembered(names, m_strUser);
    if (idx >= 0)
        m_userList->setCurrentIndex(idx);
    m_password->setText(m_strPassword);
    m_loginDirectly->setChecked(m_bLoginDirectly != 0);
}

void CLoginDlg::takeControls()
{
    // With no row chosen, the user is empty rather than stale text.
    m_strUser = m_userList->currentIndex() >= 0 ? m_userList->currentText() : QString();
    m_strPassword = m_password->text();
    m_bLoginDirectly = m_loginDirectly->isChecked() ? 1 : 0;
}

void CLoginDlg::ShowWait()
{
    // With no name chosen there is nothing to wait for: 0 seconds, so the hint is hidden and the
    // button enabled.
    const int seconds = m_userList->currentIndex() >= 0 ? m_throttle.SecondsToWait(m_userList->currentText()) : 0;
    m_waitHint->setVisible(seconds > 0);
    m_btnOk->setEnabled(seconds == 0);
    if (seconds > 0) {
        m_waitHint->setText(Login::WaitText(seconds));
        // start restarts a running timer, and each tick recomputes the seconds. The timer stops on
        // the first tick that finds 0.
        m_waitTimer->start();
    } else {
        m_waitTimer->stop();
    }
}

void CLoginDlg::OnOK()
{
    takeControls();
    const Login::Result r = Login::Confirm(m_strUser, m_strPassword, m_bLoginDirectly != 0, m_throttle);
    // The typed password is not kept in the member after the check.
    m_strPassword.clear();
    ShowNotices(r.notices);
    if (r.outcome == Login::Outcome::MustWait) {
        ShowWait();
        return;
    }
    if (r.outcome == Login::Outcome::WrongPassword) {
        // Clears the wrong password and runs ShowWait again, because this failure may have started
        // a wait for the name.
        m_password->clear();
        m_password->setFocus();
        ShowWait();
        return;
    }
    // Any outcome other than these three leaves the window open with the entries as typed.
    if (r.outcome != Login::Outcome::Success)
        return;
    m_password->clear();
    // The user and the rights are set; whoever runs the window opens what
    // follows (loggedIn comes while the window is still on the screen).
    emit loggedIn();
    accept();
}

void CLoginDlg::OnCancel()
{
    reject();
}
