#pragma once
// What clicks on the column headers of a sortable list ask for: the first
// click on a column sorts it ascending, each further click on the same column
// reverses the order. Before any click no column is sorted.
#include <Qt>

class SortToggle {
public:
    // A click on the header of column; returns the order it asks for.
    Qt::SortOrder Click(int column)
    {
        m_ascending = column == m_column ? !m_ascending : true;
        m_column = column;
        return order();
    }
    // Records a sort made some other way, so that the next click continues from it.
    void Set(int column, Qt::SortOrder order)
    {
        m_column = column;
        m_ascending = order == Qt::AscendingOrder;
    }

    int column() const { return m_column; } // -1 before the first sort
    bool ascending() const { return m_ascending; }
    Qt::SortOrder order() const { return m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder; }

private:
    int m_column = -1;
    bool m_ascending = false;
};
