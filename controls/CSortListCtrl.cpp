/*
 * A table view for report-style lists over a model; it draws row bands, sorts from header clicks
 * and skips layout work for rows appended out of sight. A header click reaches OnColumnClick,
 * which takes the order from m_sort, has the model sort itself, repaints and emits sorted.
 * setModel watches the model's row and column changes and sets m_needFullLayout; rowsInserted sets
 * m_appendedOutOfSight instead when the new rows lie below the filled viewport. doItemsLayout
 * reads both flags and clears them. An event filter on the header's viewport lets the user drag
 * open trailing columns of width 0.
 */
#include "controls/CSortListCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {
// Paints the row bands by the position on screen, so they stay right after a
// sort; a background the model gives itself wins.
class BandDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The delegate paints a band only when the model supplies no BackgroundRole for the cell;
        // a model brush is kept. Row 4 gets the even colour and row 5 white.
        if (!index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = QBrush(CSortListCtrl::RowColor(index.row()));
    }
};
}

CSortListCtrl::CSortListCtrl(QWidget* parent)
    : QTableView(parent)
{
    // The view is the delegate's parent, so the delegate is destroyed with the view.
    setItemDelegate(new BandDelegate(this));
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAlternatingRowColors(false);
    // With Qt's sorting on, the view would also sort on each header click; here only OnColumnClick
    // reacts.
    setSortingEnabled(false); // header clicks are handled below

    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    // A minimum of 0 lets SetColumnWidth shrink a column to nothing; a larger minimum would clamp
    // the width to that minimum.
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignCenter);
    connect(h, &QHeaderView::sectionClicked, this, &CSortListCtrl::OnColumnClick);
    // Tracking delivers MouseMove with no button held, which eventFilter needs to switch the
    // cursor over the grab zone.
    h->viewport()->setMouseTracking(true);
    h->viewport()->installEventFilter(this);

    QHeaderView* v = verticalHeader();
    v->setVisible(false);
    // The minimum matches the default, so the 17-pixel height is not clamped; Fixed stops the user
    // from resizing rows.
    v->setMinimumSectionSize(17);
    v->setDefaultSectionSize(17);
    v->setSectionResizeMode(QHeaderView::Fixed);
}

void CSortListCtrl::setModel(QAbstractItemModel* newModel)
{
    // The previous model's connections go first, so its signals can no longer set m_needFullLayout
    // on this view.
    for (const QMetaObject::Connection& c : m_modelWatch)
        disconnect(c);
    m_modelWatch.clear();
    QTableView::setModel(newModel);
    m_appendedOutOfSight = false;
    // A new model always gets a full first layout, whatever the old flags held.
    m_needFullLayout = true;
    if (!newModel)
        return;
    // Anything else that changes the rows needs the full layout and repaint.
    auto full = [this] { m_needFullLayout = true; };
    // rowsInserted is not in this list; it arrives through the override below, which can choose
    // the cheaper path.
    m_modelWatch = {
        connect(newModel, &QAbstractItemModel::modelReset, this, full),
        connect(newModel, &QAbstractItemModel::layoutChanged, this, full),
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, full),
        connect(newModel, &QAbstractItemModel::rowsMoved, this, full),
        connect(newModel, &QAbstractItemModel::columnsInserted, this, full),
        connect(newModel, &QAbstractItemModel::columnsRemoved, this, full),
    };
}

void CSortListCtrl::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base runs first, so the view handles the new rows before the check below.
    QTableView::rowsInserted(parent, start, end);
    // Out of sight: the rows on screen already fill the viewport and the
    // new rows start after the last of them.
    const int lastShown = rowAt(viewport()->height() - 1);
    // Example: with rows 17 pixels high, a 170-pixel viewport and row 0 at the top, lastShown is
    // 9. Appending 10 rows to 50 (start 50, rowCount 60, 60 - 10 = 50) counts as out of sight.
    // Inserting at row 5, or into the middle below row 9, does not.
    const bool outOfSight = !parent.isValid() && isVisible() && lastShown >= 0 && start > lastShown &&
                            start == model()->rowCount() - (end - start + 1);
    if (outOfSight)
        m_appendedOutOfSight = true;
    else
        m_needFullLayout = true;
}

void CSortListCtrl::doItemsLayout()
{
    // The cheap path is taken only when every change since the last layout was an out-of-sight
    // append. An append followed by rowsRemoved still gets the full layout.
    const bool onlyAppended = m_appendedOutOfSight && !m_needFullLayout;
    // Both flags are cleared on every call, so the next layout sees only the changes made after
    // this one.
    m_appendedOutOfSight = false;
    m_needFullLayout = false;
    if (onlyAppended) {
        // This updates only the scroll bars and header geometry; the rows on screen are not laid
        // out again.
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
}

QColor CSortListCtrl::RowColor(int row)
{
    // The colour depends on parity alone; a negative row gives -1 % 2 == -1 and is painted white.
    return row % 2 == 0 ? QColor(210, 231, 180) : QColor(Qt::white);
}

void CSortListCtrl::OnColumnClick(int column)
{
    // With no model, a click does nothing and no sorted signal is emitted.
    if (!model())
        return;
    // m_sort.Click records the column and returns the order; sorted then reports
    // m_sort.ascending().
    model()->sort(column, m_sort.Click(column));
    // The bands follow the row number, so the whole viewport is repainted after the rows move.
    viewport()->update();
    emit sorted(column, m_sort.ascending());
}

void CSortListCtrl::SetColumnWidth(int column, int width)
{
    horizontalHeader()->resizeSection(column, width);
}

QList<int> CSortListCtrl::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // selectedRows() lists rows whose cells are all selected; row selection makes that every
    // selected row. Order follows the selection model, hence the sort.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CSortListCtrl::SelectOnlyRow(int row)
{
    SelectRow(row, false);
}

void CSortListCtrl::SelectRow(int row, bool keepOthers)
{
    // A missing model or an out-of-range row is ignored without any change to the selection.
    if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    // Rows spreads the selection to the whole row; Clear, added when others are not kept, drops
    // the rest first.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!keepOthers)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

int CSortListCtrl::TrailingZeroSectionAt(int x) const
{
    const QHeaderView* h = horizontalHeader();
    // An x over any section belongs to the header's own handling.
    if (h->count() == 0 || h->logicalIndexAt(x) != -1)
        return -1;
    // This is the right edge of the last section in viewport coordinates: the header's length
    // minus its scroll offset.
    const int end = h->length() - h->offset();
    // The grab zone is 7 pixels wide. For sections of 100, 80 and 0 with offset 0, end is 180: x =
    // 183 qualifies, x = 187 does not.
    if (x < end || x > end + 6)
        return -1;
    // Visual positions are walked from the right, skipping hidden sections; the first shown
    // section decides, and a non-zero width returns -1.
    for (int v = h->count() - 1; v >= 0; --v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical))
            continue;
        return h->sectionSize(logical) == 0 ? logical : -1;
    }
    return -1;
}

bool CSortListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* h = horizontalHeader();
    // Only the header's viewport is handled here; events of any other watched object go to the
    // base.
    if (watched != h->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int x = me->position().toPoint().x();
        // Only the left button can start a drag, and only inside the grab zone.
        const int section = me->button() == Qt::LeftButton ? TrailingZeroSectionAt(x) : -1;
        if (section >= 0) {
            m_dragSection = section;
            m_dragStartX = x;
            // The press is consumed, so the header does not start its own click or move on it.
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int x = me->position().toPoint().x();
        if (m_dragSection >= 0) {
            // The width is the distance moved, floored at 0. A press at 183 followed by a move to
            // 243 sets 60.
            h->resizeSection(m_dragSection, std::max(0, x - m_dragStartX));
            return true;
        }
        // The cursor changes only while hovering. It is reset only outside every section, so the
        // header's own cursors over sections and their edges stay.
        if (me->buttons() == Qt::NoButton) {
            if (TrailingZeroSectionAt(x) >= 0)
                h->viewport()->setCursor(Qt::SplitHCursor);
            else if (h->logicalIndexAt(x) == -1)
                h->viewport()->unsetCursor();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragSection >= 0) {
            // Releasing ends the drag and is consumed, matching the consumed press.
            m_dragSection = -1;
            return true;
        }
        break;
    default: break;
    }
    return QTableView::eventFilter(watched, event);
}
