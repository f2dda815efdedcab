/*
 * Builds the settings dialog as a fixed-size window holding one CSettingsTab, and creates the page
 * widgets in its constructor. OnInitDialog, run through RunHandler, registers the pages with the
 * tab and lets the tab lay them out. SetPage swaps a page inside the tab and then updates the
 * matching cached pointer, so the accessors follow the tab's contents. The data-source page is
 * created only when IsNormalUser() is false.
 */
#include "desk/ui/CSettingsDlg.h"

#include "app/AppState.h"
#include "controls/Handler.h"
#include "desk/ui/CDataSourcePage.h"
#include "desk/ui/CSettingsTab.h"
#include "desk/ui/SettingsDlgControls.h"
#include "print/ui/CTemplatePage.h"
#include "users/ui/CItemsPage.h"
#include "users/ui/CUserPage.h"

#include <QApplication>
#include <QIcon>
#include <QVBoxLayout>

using namespace SettingsDlgControls;

CSettingsDlg::CSettingsDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    if (!qApp->windowIcon().isNull())
        setWindowIcon(qApp->windowIcon());
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    m_tab = new CSettingsTab(this);
    // The pages get no parent here; CSettingsTab::InitPages reparents them when the tab is built.
    m_itemsPage = new CItemsPage;
    m_templatePage = new CTemplatePage;
    m_userPage = new CUserPage;
    // Which book the program folder works on is an administrator's choice.
    if (!IsNormalUser())
        m_dataSourcePage = new CDataSourcePage;

    auto* top = new QVBoxLayout(this);
    // SetFixedSize sizes the dialog to the layout's size hint, which CSettingsTab works out from
    // its largest page.
    top->setSizeConstraint(QLayout::SetFixedSize);
    top->addWidget(m_tab);

    RunHandler([this] { OnInitDialog(); });
}

void CSettingsDlg::OnInitDialog()
{
    m_tab->AddPage(QStringLiteral("设置名目"), m_itemsPage, IdItemsPage);
    m_tab->AddPage(QStringLiteral("设置模版"), m_templatePage, IdTemplatePage);
    m_tab->AddPage(QStringLiteral("设置用户"), m_userPage, IdUserPage);
    // For a normal user only three pages are registered, so ReplacePage refuses
    // DataSourcePageIndex and SetPage changes nothing.
    if (m_dataSourcePage)
        m_tab->AddPage(QStringLiteral("数据源"), m_dataSourcePage, IdDataSourcePage);
    // InitPages must follow every AddPage, because it sizes the tabs and creates them only from
    // the pages registered so far.
    m_tab->InitPages();
}

void CSettingsDlg::SetPage(int index, QWidget* page)
{
    // The tab replaces the page first, and it deletes the old one. When it refuses, for a null
    // page or an unregistered index, the cached pointers stay as they were.
    if (!page || !m_tab->ReplacePage(index, page))
        return;
    switch (index) {
    // qobject_cast gives null for a widget that is not a CItemsPage, so itemsPage() can be null
    // while the tab still shows the new page.
    case ItemsPageIndex: m_itemsPage = qobject_cast<CItemsPage*>(page); break;
    case TemplatePageIndex: m_templatePage = page; break;
    case UserPageIndex: m_userPage = page; break;
    case DataSourcePageIndex: m_dataSourcePage = page; break;
    default: break;
    }
}
