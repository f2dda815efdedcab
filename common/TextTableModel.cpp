/*
 * Holds rows of texts for a list view, each row tagged with its index at filling time, which stays
 * with it through every sort. SetRows replaces everything and resets positions to 0..n-1. Sorting
 * first picks one comparison kind that fits all non-empty texts of the column, then reorders the
 * rows stably, and moves persistent indexes (selections) from each row's old place to its new one
 * by way of those positions.
 */
#include "common/TextTableModel.h"

#include "common/SortCompare.h"

#include <algorithm>

TextTableModel::TextTableModel(int columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
{
    // One header per column from the start, so m_headers[column] is valid for every checked
    // column.
    for (int c = 0; c < columns; ++c)
        m_headers << QString();
}

void TextTableModel::SetHeader(int column, const QString& text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TextTableModel::Header(int column) const
{
    return column >= 0 && column < m_columns ? m_headers[column] : QString();
}

void TextTableModel::SetRows(const QList<QStringList>& rows)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(size_t(rows.size()));
    // The position is the row's index in rows, which sort relies on as a dense 0..n-1 range.
    for (int i = 0; i < rows.size(); ++i)
        m_rows.push_back({rows[i], i});
    endResetModel();
}

QString TextTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return QString();
    // value() yields an empty text when the row has fewer texts than columns.
    return m_rows[size_t(row)].texts.value(column);
}

int TextTableModel::Position(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].position : -1;
}

int TextTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return r.texts.value(index.column());
    // UserRole gives the fill-order position, which survives sorting.
    case Qt::UserRole: return r.position;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void TextTableModel::sort(int column, Qt::SortOrder order)
{
    // Zero or one row needs no reordering.
    if (column < 0 || column >= m_columns || m_rows.size() < 2)
        return;
    auto field = [column](const Row& r) { return r.texts.value(column); };
    // The kind that fits every text of the column (empty ones aside), so that
    // the order does not depend on which row happens to come first: whole
    // numbers with decimals compare as decimals, any other mix as texts.
    bool first = true;
    SortKind kind = SortText;
    for (const Row& r : m_rows) {
        const QString t = field(r);
        if (t.isEmpty())
            continue;
        // Example: "12" then "3.5" gives SortDecimal; "12" then "abc" gives SortText, and once
        // SortText nothing later can leave it.
        const SortKind k = ChooseSortKind(t);
        if (first) {
            kind = k;
            first = false;
        } else if (k != kind) {
            const bool numbers = (k == SortInteger || k == SortDecimal) && (kind == SortInteger || kind == SortDecimal);
            kind = numbers ? SortDecimal : SortText;
        }
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are saved by their row's position, since row numbers change in the sort.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positionsBefore;
    for (const QModelIndex& i : before)
        positionsBefore.push_back(m_rows[size_t(i.row())].position);
    // Stable, so rows that compare equal keep their current relative order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        const int c = CompareByKind(kind, field(a), field(b));
        // Descending tests c > 0 rather than reversing, so equal rows still keep their order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Maps each position to the row it now occupies; valid because positions are exactly 0..n-1.
    std::vector<int> rowOf(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r)
        rowOf[size_t(m_rows[r].position)] = int(r);
    QModelIndexList after;
    // Each saved index keeps its column and moves to its row's new place.
    for (int k = 0; k < before.size(); ++k)
        after << index(rowOf[size_t(positionsBefore[size_t(k)])], before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
