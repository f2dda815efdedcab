#pragma once
// The three lists of ready-made texts the receipt form offers in its combo
// boxes: room addresses, remarks and staff names. Each table has the single
// text column items. Table names come only from the fixed set below; item
// texts are always bound parameters.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

class CDatabase;

namespace ItemLists {
// True for "addr_items", "remark_items" and "people_items".
bool IsItemTable(const QString& table);

// The texts of a table in the order the database returns them. An unknown
// table gives an empty list. Throws DbError.
QStringList Load(CDatabase& db, const QString& table);
// Adds a row with text. Throws DbError.
void Add(CDatabase& db, const QString& table, const QString& text);
// Sets every row whose text equals oldText to newText. Throws DbError.
void Change(CDatabase& db, const QString& table, const QString& oldText, const QString& newText);
// Deletes every row whose text equals text. Throws DbError.
void Remove(CDatabase& db, const QString& table, const QString& text);
}

// The rows of the item list: column 0 the row's number from 1 in the order
// read, column 1 the text. Sorting by a column compares as the record list
// does: the kind is chosen from the column's first text.
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);

    void SetItems(const QStringList& items);
    void SetHeading(const QString& heading);
    QString Heading() const { return m_heading; }

    // The text of a row as shown now, empty outside the list.
    QString Text(int row) const;
    // The row's position in the order read (0 for the first), -1 outside the list.
    int Position(int row) const;
    // True when text equals one listed text exactly.
    bool Contains(const QString& text) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        QString number;
        QString text;
        int position;
    };
    std::vector<Row> m_rows;
    QString m_heading;
};
