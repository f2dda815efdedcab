#pragma once
// The three lists of ready-made texts the receipt form offers in its combo
// boxes: room addresses, remarks and staff names. Each table has the single
// text column items. Table names come only from the fixed set below; item
// texts are always bound parameters.
#include "common/TextTableModel.h"

#include <QString>
#include <QStringList>

class CDatabase;

namespace ItemLists {
// The entries of one item list: "addr_items", "remark_items" or
// "people_items" (any other name gives an empty list), in database order.
QStringList LoadItems(CDatabase& db, const QString& table);
// True for the three item tables; table names come only from this set.
bool IsItemTable(const QString& table);
// Adds a row with text. Throws DbError.
void Add(CDatabase& db, const QString& table, const QString& text);
// Sets every row whose text equals oldText to newText. Throws DbError.
void Change(CDatabase& db, const QString& table, const QString& oldText, const QString& newText);
// Deletes every row whose text equals text. Throws DbError.
void Remove(CDatabase& db, const QString& table, const QString& text);
}

// The rows of the item list: column 0 the row's number from 1 in the order
// read, column 1 the text; sorted like every sortable list (TextTableModel).
class ItemListModel : public TextTableModel {
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);

    void SetItems(const QStringList& items);
    void SetHeading(const QString& heading) { SetHeader(1, heading); }
    QString Heading() const { return Header(1); }

    using TextTableModel::Text;
    // The text of a row as shown now, empty outside the list.
    QString Text(int row) const { return Text(row, 1); }
    // True when text equals one listed text exactly.
    bool Contains(const QString& text) const;
    // The first row (as shown now) whose text equals text exactly, -1 when none does.
    int RowOf(const QString& text) const;
};
