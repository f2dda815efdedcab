#pragma once
// Report-style list over a table model: grid lines, full-row and extended
// selection, columns that can be reordered by dragging their headers, rows 17
// pixels high painted in alternating bands (light green on even rows, white on
// odd ones, by position on screen). Clicking a column header asks the model to
// sort by that column: the first click on a column sorts ascending, each
// further click on the same column reverses the order. A column given the
// width 0 is out of sight but stays in the header, where the user can widen it
// by dragging.
#include "common/SortToggle.h"

#include <QColor>
#include <QList>
#include <QTableView>

class CSortListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CSortListCtrl(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    void doItemsLayout() override;

    // The background of the row at a position on screen: light green on even
    // rows, white on odd ones.
    static QColor RowColor(int row);

    int sortColumn() const { return m_sort.column(); }
    bool ascending() const { return m_sort.ascending(); }

    // What a click on a column header does.
    void OnColumnClick(int column);

    // Sets the width of a column; 0 puts it out of sight without hiding it.
    void SetColumnWidth(int column, int width);

    // The selected rows, in ascending order.
    QList<int> SelectedRows() const;
    // Makes row the only selected row, the current one, and scrolls it into view.
    void SelectOnlyRow(int row);
    // Selects row as current and scrolls it into view (others keep their state
    // when keepOthers is set).
    void SelectRow(int row, bool keepOthers);

signals:
    void sorted(int column, bool ascending);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Rows appended below the rows on screen (a list filling in the
    // background) leave the picture as it is: only the scroll bar follows,
    // the view is not repainted for them.
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    // Rows were appended out of sight since the last layout; something else
    // changed that needs the full layout and repaint.
    bool m_appendedOutOfSight = false;
    bool m_needFullLayout = false;
    QList<QMetaObject::Connection> m_modelWatch; // the model's changes watched for that
    // Trailing columns of width 0 lie beyond the header's end, where the
    // header's own resizing does not reach; they are widened here.
    int TrailingZeroSectionAt(int x) const;
    int m_dragSection = -1;
    int m_dragStartX = 0;

    SortToggle m_sort; // column and direction of the last sort
};
