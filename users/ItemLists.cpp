/*
 * Stores short text lists (addresses, remarks, people) in three fixed database tables and shows
 * one of them in a two-column table model. The ItemLists functions read and change the table, and
 * the model holds a snapshot made by SetItems. Each row keeps its index in the loaded list, so
 * that views can find the stored item after the rows are sorted. The model does not write back;
 * callers change the table and then reload it.
 */
#include "users/ItemLists.h"

#include "app/Database.h"
#include "search/SortCompare.h"

#include <algorithm>

namespace ItemLists {

bool IsItemTable(const QString& table)
{
    // Table names are joined into the SQL text, so any name outside these three makes each
    // function do nothing or return an empty list.
    return table == QLatin1String("addr_items") || table == QLatin1String("remark_items")
        || table == QLatin1String("people_items");
}

QStringList Load(CDatabase& db, const QString& table)
{
    QStringList items;
    if (!IsItemTable(table))
        return items;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from ") + table);
    for (; !rs.IsEOF(); rs.MoveNext())
        items << rs.GetFieldValue(0);
    rs.Close();
    return items;
}

void Add(CDatabase& db, const QString& table, const QString& text)
{
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (items) values (?)"), {text});
}

void Change(CDatabase& db, const QString& table, const QString& oldText, const QString& newText)
{
    // Every row with the old text changes, so duplicates change together; the texts are bound as
    // parameters.
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("update ") + table + QStringLiteral(" set items = ? where items = ?"),
                      {newText, oldText});
}

void Remove(CDatabase& db, const QString& table, const QString& text)
{
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where items = ?"), {text});
}

} // namespace ItemLists

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ItemListModel::SetItems(const QStringList& items)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
        m_rows.push_back({QString::number(i + 1), items[i], i});
    endResetModel();
}

void ItemListModel::SetHeading(const QString& heading)
{
    m_heading = heading;
    // Only the heading of column 1 changes; column 0's heading is fixed.
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

QString ItemListModel::Text(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].text : QString();
}

int ItemListModel::Position(int row) const
{
    // -1 for a row out of range.
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].position : -1;
}

bool ItemListModel::Contains(const QString& text) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.text == text; });
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? r.number : r.text;
    // Qt::UserRole gives the loaded index, which does not change when the rows are sorted.
    if (role == Qt::UserRole)
        return r.position;
    return {};
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("序号");
    if (section == 1)
        return m_heading;
    return {};
}

void ItemListModel::sort(int column, Qt::SortOrder order)
{
    // Fewer than two rows, or an unknown column, leave the order as it is.
    if (column < 0 || column > 1 || m_rows.size() < 2)
        return;
    auto field = [column](const Row& r) -> const QString& { return column == 0 ? r.number : r.text; };
    // The comparison kind is chosen once, from the first row's field, so all rows compare the same
    // way.
    const SortKind kind = ChooseSortKind(field(m_rows.front()));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positionsBefore;
    for (const QModelIndex& i : before)
        positionsBefore.push_back(m_rows[size_t(i.row())].position);
    // The sort is stable, so equal items keep their order from before.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        const int c = CompareByKind(kind, field(a), field(b));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<int> rowOf(m_rows.size());
    // rowOf maps a loaded index to its new row. With texts "b","a","c" at indexes 0,1,2, an
    // ascending sort gives rowOf = {1,0,2}, so a persistent index on "b" moves from row 0 to row
    // 1.
    for (size_t r = 0; r < m_rows.size(); ++r)
        rowOf[size_t(m_rows[r].position)] = int(r);
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k)
        after << index(rowOf[size_t(positionsBefore[size_t(k)])], before[k].column());
    // The persistent indexes are moved before layoutChanged, so selections stay on the same items.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
