#pragma once
// The tab control of the settings window: up to 16 pages, each a child widget
// placed under the row of tabs; choosing a tab hides the page shown and shows
// the chosen one.
#include <QString>
#include <QWidget>
#include <array>

class QTabBar;

class CSettingsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxPages = 16;

    explicit CSettingsTab(QWidget* parent = nullptr);

    // Registers a page with its tab title and resource number; false, and
    // nothing registered, when 16 pages are registered already.
    bool AddPage(const QString& title, QWidget* page, int id);
    // Makes the registered pages children of the tab control, adds their tabs,
    // shows page 0 and hides the others.
    void InitPages();
    // Puts every page under the tab row, filling the rest of the control.
    void PlacePages();
    // Puts page in the place of the page at index (same title and tab); the
    // page it replaces is deleted. False for an index not registered.
    bool ReplacePage(int index, QWidget* page);

    int PageCount() const { return m_nPages; }
    int Current() const { return m_nCurrent; }
    QWidget* Page(int index) const;
    QString Title(int index) const;
    int PageId(int index) const;
    QTabBar* tabBar() const { return m_tabBar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tab with the focus has changed: switch the page shown.
    void OnSelChange(int index);

    std::array<QString, MaxPages> m_pszTitles;
    std::array<int, MaxPages> m_nIds{};
    std::array<QWidget*, MaxPages> m_pPages{};
    int m_nPages = 0;
    int m_nCurrent = 0;
    bool m_bCreated = false;
    QTabBar* m_tabBar = nullptr;
};
