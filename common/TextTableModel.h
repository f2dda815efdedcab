#pragma once
// A small list of texts for the sortable list control: rows of column texts,
// each remembering its place in the order it was filled. A header click
// sorts with the comparisons of the sortable lists (number, decimal, Chinese
// date, text), the kind chosen to fit every text of the column. Selections
// follow their rows through a sort.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextTableModel(int columns, QObject* parent = nullptr);

    void SetHeader(int column, const QString& text);
    QString Header(int column) const;
    // Replaces the rows; a row's place is its index in rows.
    void SetRows(const QList<QStringList>& rows);

    // The text of a cell as shown now; empty outside the list.
    QString Text(int row, int column) const;
    // The row's place in the order filled (0 for the first), -1 outside the list.
    int Position(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        QStringList texts;
        int position = 0;
    };
    int m_columns;
    QStringList m_headers;
    std::vector<Row> m_rows;
};
