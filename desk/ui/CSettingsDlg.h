#pragma once
// The settings window: the item lists, the receipt template, the users and,
// for administrators, the data source, one page each under a tab control. Run modally by the main window and closed
// with its close box; every page writes its changes at once.
#include <QDialog>

class CItemsPage;
class CSettingsTab;

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // The data-source page is there for administrators only.
    enum PageIndex { ItemsPageIndex = 0, TemplatePageIndex = 1, UserPageIndex = 2, DataSourcePageIndex = 3 };

    explicit CSettingsDlg(QWidget* parent = nullptr);

    // Puts page in the place of the page at index (PageIndex); the settings
    // window owns it from then on and the page it replaces is deleted.
    void SetPage(int index, QWidget* page);

    CSettingsTab* tab() const { return m_tab; }
    CItemsPage* itemsPage() const { return m_itemsPage; }
    QWidget* templatePage() const { return m_templatePage; }
    QWidget* userPage() const { return m_userPage; }
    // Null for a normal user.
    QWidget* dataSourcePage() const { return m_dataSourcePage; }

protected:
    void OnInitDialog();

private:
    CSettingsTab* m_tab = nullptr;
    CItemsPage* m_itemsPage = nullptr;
    QWidget* m_templatePage = nullptr;
    QWidget* m_userPage = nullptr;
    QWidget* m_dataSourcePage = nullptr;
};
