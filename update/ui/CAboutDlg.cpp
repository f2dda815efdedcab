/*
 * The About dialog shows the product text, OK, help and online-upgrade buttons, and a status line.
 * Pressing upgrade shows the line, starts a 500 ms timer that cycles its dots, and calls
 * VersionCheck::Start with replies that show notices and ask about unsaved input. The settled
 * callback sets m_checkDone, and the next tick hides the line and stops the timer. Closing or
 * destroying the dialog cancels the check, so its outcome is dropped without a message.
 */
#include "update/ui/CAboutDlg.h"

#include "app/IniSettings.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "update/VersionCheck.h"
#include "update/ui/AboutDlgControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace AboutDlgControls;

namespace {
// Dot interval; also the longest delay between a settled check and the status line hiding.
constexpr int kTickMs = 500;
} // namespace

// unsavedInput may be empty, which mayEnd treats as nothing unsaved.
CAboutDlg::CAboutDlg(QWidget* parent, std::function<bool()> unsavedInput)
    : QDialog(parent)
    , m_unsavedInput(std::move(unsavedInput))
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("关于 Kelvaro"));
    setWindowIcon(QIcon(QStringLiteral(":/brennix.png")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f = font();
    // Tahoma is tried first, with the current family as fallback.
    f.setFamilies({QStringLiteral("Tahoma"), f.family()});
    f.setPointSize(9);
    setFont(f);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/brennix.png")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* product = new QLabel(QStringLiteral("Kelvaro %1 版").arg(QStringLiteral(BRENNIX_VERSION)), this);
    auto* purpose = new QLabel(QStringLiteral("收款收据的开具、打印与保管"), this);
    auto* contact = new QLabel(QStringLiteral("网站：%1").arg(IniSettings::WebSite()), this);
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new CHoverButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QString::number(IdOkButton));
    ok->setDefault(true);
    auto* help = new CHoverButton(QStringLiteral("帮助(&H)..."), this);
    help->setObjectName(QString::number(IdHelpButton));
    // Buttons other than OK do not take Enter when focused, so Enter stays with the default OK
    // button.
    help->setAutoDefault(false);
    auto* upgrade = new CHoverButton(QStringLiteral("在线升级(&U)"), this);
    upgrade->setObjectName(QString::number(IdUpgradeButton));
    upgrade->setAutoDefault(false);
    for (CHoverButton* b : {ok, help, upgrade})
        b->setFixedSize(90, 26);

    // The line gets text before it is hidden, so the layout reserves its size.
    m_status = new QLabel(StatusText(0), this);
    m_status->setObjectName(QString::number(IdStatusLine));
    m_status->setAlignment(Qt::AlignCenter);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(product);
    texts->addWidget(purpose);
    texts->addWidget(contact);
    texts->addStretch();

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    buttons->addWidget(upgrade);
    buttons->addStretch();

    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    body->addWidget(icon);
    body->addLayout(texts, 1);
    body->addLayout(buttons);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(14, 14, 14, 8);
    top->setSpacing(8);
    top->addLayout(body);
    top->addWidget(m_status);
    // The window size follows the layout; with the retained size below, showing the line never
    // resizes it.
    top->setSizeConstraint(QLayout::SetFixedSize);
    // The status line keeps its place while hidden, so the window does not jump.
    QSizePolicy keep = m_status->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keep);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, Handler(this, &CAboutDlg::OnHelp));
    connect(upgrade, &QPushButton::clicked, this, Handler(this, &CAboutDlg::OnUpgrade));
    connect(m_timer, &QTimer::timeout, this, &CAboutDlg::OnTimer);

    // Runs after the layout is built, hiding the status line at start.
    OnInitDialog();
}

// Covers a dialog destroyed without passing through done.
CAboutDlg::~CAboutDlg()
{
    VersionCheck::Cancel();
}

void CAboutDlg::done(int result)
{
    // The check belongs to this window: closing it ends the transfer at once.
    VersionCheck::Cancel();
    m_timer->stop();
    m_status->hide();
    QDialog::done(result);
}

// The double modulo keeps the index in 0..2 even for negative ticks: -1 % 3 is -1, plus 3 gives 2.
// Ticks 1, 2 and 3 give one, two and three dots.
QString CAboutDlg::StatusText(int tick)
{
    static const QString kDots[3] = {
        QStringLiteral("正在连接网络，检测新版本 · · ·"),
        QStringLiteral("正在连接网络，检测新版本 ·"),
        QStringLiteral("正在连接网络，检测新版本 · ·"),
    };
    return kDots[((tick % 3) + 3) % 3];
}

void CAboutDlg::OnInitDialog()
{
    m_status->hide();
    m_checkDone = false;
}

void CAboutDlg::OnHelp()
{
    Services::urls().OpenUrl(IniSettings::WebSite() + QStringLiteral("/explain.html"));
}

void CAboutDlg::OnUpgrade()
{
    m_status->show();
    // Paints at once, before the event loop next runs.
    m_status->repaint();
    m_timer->start();
    m_nTick = 0;
    // A press while a check runs only animates again; the running check's
    // outcome ends the animation.
    m_checkDone = false;
    VersionCheck::Replies replies;
    replies.tell = [](const Notice& notice) { ShowNotice(notice); };
    // Captures a copy of the function, not the dialog, so it stays usable after the dialog is
    // gone. It returns true when nothing is unsaved; otherwise it asks, with No as the default.
    replies.mayEnd = [unsaved = m_unsavedInput] {
        // The same question as Escape on the main window.
        return !(unsaved && unsaved()) || MessageBox(QStringLiteral("当前收据尚未保存，确定退出吗？"), QString(),
                                                     Prompt::Question, Prompt::YesNoDefaultNo) == Prompt::AnswerYes;
    };
    // The QPointer guards against the callback running after the dialog is destroyed. A false
    // return needs no handling: the callback joins the running check's list.
    VersionCheck::Start(std::move(replies), [dlg = QPointer<CAboutDlg>(this)] {
        if (dlg)
            dlg->m_checkDone = true;
    });
}

void CAboutDlg::OnTimer()
{
    ++m_nTick;
    // The line hides on the first tick after the check settles, up to 500 ms later.
    if (m_checkDone) {
        m_status->hide();
        m_timer->stop();
        update();
        return;
    }
    m_status->setText(StatusText(m_nTick));
    m_status->repaint();
}
