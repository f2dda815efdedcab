/*
 * Keeps the three ready-made text lists in the database and shows them in a two-column model.
 * Every ItemLists call checks the table name against the fixed set before building SQL, so an
 * unknown name reads or writes nothing; texts are bound parameters, stripped of control characters
 * when written.
 */
#include "receipt/ItemLists.h"

#include "app/Database.h"
#include "app/PlainText.h"

namespace ItemLists {

bool IsItemTable(const QString& table)
{
    return table == QLatin1String("addr_items") || table == QLatin1String("remark_items") ||
           table == QLatin1String("people_items");
}

QStringList LoadItems(CDatabase& db, const QString& table)
{
    QStringList items;
    if (!IsItemTable(table))
        return items;
    CRecordset rs(db);
    // In the order the items were added (a server keeps no such order by itself).
    rs.Open(QStringLiteral("select items from ") + table + QStringLiteral(" order by rowid"));
    for (; !rs.IsEOF(); rs.MoveNext())
        items << rs.GetFieldValue(0);
    return items;
}

void Add(CDatabase& db, const QString& table, const QString& text)
{
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (items) values (?)"),
                      {WithoutControlChars(text)});
}

void Change(CDatabase& db, const QString& table, const QString& oldText, const QString& newText)
{
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("update ") + table + QStringLiteral(" set items = ? where items = ?"),
                      {WithoutControlChars(newText), oldText});
}

void Remove(CDatabase& db, const QString& table, const QString& text)
{
    if (IsItemTable(table))
        db.ExecuteSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where items = ?"), {text});
}

} // namespace ItemLists

ItemListModel::ItemListModel(QObject* parent)
    : TextTableModel(2, parent)
{
    // Column 1's heading comes later from SetHeading.
    SetHeader(0, QStringLiteral("序号"));
}

void ItemListModel::SetItems(const QStringList& items)
{
    QList<QStringList> rows;
    rows.reserve(items.size());
    // Numbered from 1 in the order given: {"a","b"} become rows {"1","a"} and {"2","b"}.
    for (int i = 0; i < items.size(); ++i)
        rows.append({QString::number(i + 1), items[i]});
    SetRows(rows);
}

bool ItemListModel::Contains(const QString& text) const
{
    return RowOf(text) >= 0;
}

int ItemListModel::RowOf(const QString& text) const
{
    // A linear scan comparing column 1 exactly; the first hit wins.
    for (int r = 0; r < rowCount(); ++r)
        if (Text(r) == text)
            return r;
    return -1;
}
