/*
 * A dialog for the pen widths of the table's outer and inner lines. It opens on g_outerLine and
 * g_innerLine, keeps the typed text in m_strOuter and m_strInner, and on save hands both, as
 * typed, to TemplateSettings::StoreLineWidths. That call writes USER_SET row 3 and then the
 * application state. An event filter on both edits drops typed characters that are not digits. No
 * range is checked here.
 */
#include "print/ui/CLineWidthDlg.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/SmallDialog.h"
#include "print/TemplateSettings.h"
#include "print/ui/LineWidthDlgControls.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace LineWidthDlgControls;

CLineWidthDlg::CLineWidthDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("设置表格线的粗细"));

    m_outer = new QLineEdit(this);
    m_outer->setObjectName(QString::number(IdOuter));
    m_inner = new QLineEdit(this);
    m_inner->setObjectName(QString::number(IdInner));
    for (QLineEdit* e : {m_outer, m_inner}) {
        // Composed input would bypass the key filter; these take digits only.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        // The dialog itself filters key presses of both edits; see eventFilter.
        e->installEventFilter(this);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("外框线参数："), this), 0, 0);
    grid->addWidget(m_outer, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("内框线参数："), this), 1, 0);
    grid->addWidget(m_inner, 1, 1);

    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    auto* save = SmallDialog::Button(this, IdSaveButton, QStringLiteral("保存(&S)"), true);
    auto* quit = SmallDialog::Button(this, IdExitButton, QStringLiteral("退出(&X)"), false);
    SmallDialog::Finish(this, grid, save, quit, 16, 0);

    connect(save, &QPushButton::clicked, this, Handler(this, &CLineWidthDlg::OnSave));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    OnInitDialog();
}

void CLineWidthDlg::OnInitDialog()
{
    // The edits open on the widths the application state holds now.
    m_strOuter = g_outerLine;
    m_strInner = g_innerLine;
    showForm();
}

void CLineWidthDlg::takeControls()
{
    m_strOuter = m_outer->text();
    m_strInner = m_inner->text();
}

void CLineWidthDlg::showForm()
{
    m_outer->setText(m_strOuter);
    m_inner->setText(m_strInner);
}

void CLineWidthDlg::OnSave()
{
    takeControls();
    // takeControls must run first, or the stored values would be the ones the dialog opened with.
    // A false result is shown as the database not opening.
    if (!TemplateSettings::StoreLineWidths(m_strOuter, m_strInner)) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    MessageBox(QStringLiteral("保存成功!"), QStringLiteral("保存成功"), Prompt::Information);
}

bool CLineWidthDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Example: typing "a" gives text "a" (0x61), which is printable and not a digit, so the key is
    // consumed. Backspace gives 0x08, which is below 0x20 and passes. An arrow key has empty text
    // and passes. A key whose text holds several characters is dropped if any one of them is
    // printable and not a digit.
    if (event->type() == QEvent::KeyPress && (watched == m_outer || watched == m_inner)) {
        // Typed characters other than the digits are dropped; keys without a
        // character and control characters (backspace, Enter, shortcuts) pass.
        for (const QChar c : static_cast<QKeyEvent*>(event)->text())
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !(c >= u'0' && c <= u'9'))
                return true;
    }
    // Other events, and events of other objects, take the base handling.
    return QDialog::eventFilter(watched, event);
}
