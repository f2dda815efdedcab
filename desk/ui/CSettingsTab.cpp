/*
 * Runs a tab control that keeps up to MaxPages pages in three parallel fixed arrays (title, id,
 * widget) and places the page widgets itself beneath a QTabBar. Pages are first only registered
 * with AddPage. InitPages then builds the tabs once, reparents the pages and sets m_bCreated.
 * Until that flag is set, PlacePages does nothing but size the bar. Resizes call PlacePages again,
 * and the bar's currentChanged signal drives OnSelChange, which shows one page at a time. sizeHint
 * comes from the largest page, so a fixed-size parent layout fits every page.
 */
#include "desk/ui/CSettingsTab.h"

#include "desk/ui/SettingsDlgControls.h"

#include <QTabBar>

CSettingsTab::CSettingsTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(SettingsDlgControls::IdTab));
    m_tabBar = new QTabBar(this);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    connect(m_tabBar, &QTabBar::currentChanged, this, &CSettingsTab::OnSelChange);
}

bool CSettingsTab::AddPage(const QString& title, QWidget* page, int id)
{
    // Only stores the page; no tab is made here.
    if (m_nPages >= MaxPages)
        return false;
    m_pszTitles[size_t(m_nPages)] = title;
    m_pPages[size_t(m_nPages)] = page;
    m_nIds[size_t(m_nPages)] = id;
    ++m_nPages;
    return true;
}

void CSettingsTab::InitPages()
{
    // Tabs of equal width, as wide as the widest title needs.
    int tabWidth = 0;
    for (int i = 0; i < m_nPages; ++i)
        tabWidth = std::max(tabWidth, fontMetrics().horizontalAdvance(m_pszTitles[size_t(i)]) + 24);
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(tabWidth));

    // Blocks currentChanged while the tabs are inserted and selected, so OnSelChange does not run;
    // m_nCurrent is set directly instead.
    const QSignalBlocker block(m_tabBar);
    for (int i = 0; i < m_nPages; ++i) {
        if (QWidget* page = m_pPages[size_t(i)])
            page->setParent(this);
        m_tabBar->insertTab(i, m_pszTitles[size_t(i)]);
    }
    m_nCurrent = 0;
    m_tabBar->setCurrentIndex(0);
    // Set before PlacePages, which lays out pages only once this flag is true.
    m_bCreated = true;
    PlacePages();
    // The pages are now children, so the size hint changes; this tells the parent layout.
    updateGeometry();
}

void CSettingsTab::PlacePages()
{
    m_tabBar->setGeometry(0, 0, width(), m_tabBar->sizeHint().height());
    if (!m_bCreated)
        return;
    const QRect client = rect();
    // Tab 0's rectangle in this widget's coordinates: the pages start at its left edge, one pixel
    // below its bottom.
    const QRect header = m_tabBar->tabRect(0).translated(m_tabBar->pos());
    const int top = header.bottom() + 1;
    // Windows-style right and bottom edges, one past the last pixel.
    const int right = client.right() + 1;
    const int bottom = client.bottom() + 1;
    for (int i = 0; i < m_nPages; ++i) {
        QWidget* page = m_pPages[size_t(i)];
        if (!page)
            continue;
        page->raise();
        // Leaves a 2 px margin at right and bottom, e.g. a width of 400 with header.left() 0 gives
        // a page 398 wide. Sizes are clamped at 0 when the control is very small.
        page->setGeometry(header.left(), top, std::max(0, right - header.left() - 2), std::max(0, bottom - top - 2));
        // All pages share one area, so only the current one is shown.
        page->setVisible(i == m_nCurrent);
    }
}

bool CSettingsTab::ReplacePage(int index, QWidget* page)
{
    if (index < 0 || index >= m_nPages || !page)
        return false;
    QWidget* old = m_pPages[size_t(index)];
    // Replacing a page with itself must not delete it.
    if (old == page)
        return true;
    m_pPages[size_t(index)] = page;
    // Before InitPages the page is only stored; InitPages will reparent and place it.
    if (m_bCreated) {
        page->setParent(this);
        PlacePages();
        updateGeometry();
    }
    // Deleted only after the new page is in its slot and placed; old may be null.
    delete old;
    return true;
}

QWidget* CSettingsTab::Page(int index) const
{
    // Out-of-range indexes give null here, an empty string from Title and 0 from PageId.
    return index >= 0 && index < m_nPages ? m_pPages[size_t(index)] : nullptr;
}

QString CSettingsTab::Title(int index) const
{
    return index >= 0 && index < m_nPages ? m_pszTitles[size_t(index)] : QString();
}

int CSettingsTab::PageId(int index) const
{
    return index >= 0 && index < m_nPages ? m_nIds[size_t(index)] : 0;
}

QSize CSettingsTab::sizeHint() const
{
    QSize pages(0, 0);
    for (int i = 0; i < m_nPages; ++i)
        if (QWidget* page = m_pPages[size_t(i)])
            pages = pages.expandedTo(page->sizeHint());
    const int barHeight = m_tabBar->sizeHint().height();
    // The 2 px match PlacePages' margins, e.g. pages at most 380×300 and a bar 30 high and 200
    // wide give 382×332.
    return QSize(std::max(pages.width() + 2, m_tabBar->sizeHint().width()), barHeight + pages.height() + 2);
}

QSize CSettingsTab::minimumSizeHint() const
{
    // The minimum equals the preferred size, so the layout never shrinks the pages.
    return sizeHint();
}

void CSettingsTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlacePages();
}

void CSettingsTab::OnSelChange(int index)
{
    // Ignores -1, which the bar emits when it has no tabs, and a repeat of the current index.
    if (index < 0 || index >= m_nPages || index == m_nCurrent)
        return;
    if (QWidget* shown = m_pPages[size_t(m_nCurrent)])
        shown->hide();
    m_nCurrent = index;
    if (QWidget* page = m_pPages[size_t(m_nCurrent)])
        page->show();
}
