#pragma once
// The meter round's table: one row per unpaid room, the readings of this month
// editable, everything else worked out from them. Columns are found by their
// kind (ColumnKind), so the third meter's columns come and go with the item rows.
#include "desk/MeterRound.h"

#include <QAbstractTableModel>
#include <QList>

class MeterRoundModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnKind {
        Tick, // 生成 (check box)
        Room,
        Tenant,
        Last, // 上月读数 of a meter
        This, // 本月读数 of a meter (editable)
        Used,
        Amount,
        Rent,
        Fees,
        Total,
        Warnings,
    };
    struct Column {
        ColumnKind kind;
        int meter = -1; // for the meter columns
    };

    explicit MeterRoundModel(QObject* parent = nullptr);

    void SetRows(QList<MeterRound::Row> rows);
    QList<MeterRound::Row>& Rows() { return m_rows; }
    const QList<MeterRound::Row>& Rows() const { return m_rows; }
    // The form the rows were prepared from decides the meters shown.
    Column ColumnAt(int column) const { return m_columns.value(column, Column{Warnings}); }
    // The column of a kind (and meter), -1 when not shown.
    int ColumnOf(ColumnKind kind, int meter = -1) const;
    // Every row's readings and totals again (after a generation gave numbers).
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString Header(const Column& c) const;
    QString Text(const MeterRound::Row& row, const Column& c) const;

    QList<MeterRound::Row> m_rows;
    QList<Column> m_columns;
};
