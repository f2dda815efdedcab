/*
 * Shows the meter round's rows as an editable table. SetRows lays out the columns once from the
 * first row's meter count: tick, room and tenant, then four per meter (last, this, used, amount),
 * then rent, fees, total and warnings. That gives 15 columns with two meters and 19 with three.
 * Only the tick column is checkable and only each meter's this-month reading is editable. An
 * edited reading goes through MeterRound::SetReading, and the whole row is reported as changed,
 * since consumption, amount, total and warnings all move.
 */
#include "desk/MeterRoundModel.h"

#include <QBrush>
#include <QColor>

MeterRoundModel::MeterRoundModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void MeterRoundModel::SetRows(QList<MeterRound::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_columns = {{Tick}, {Room}, {Tenant}};
    // An empty list still gets the water and electricity columns.
    const int meters = m_rows.isEmpty() ? 2 : MeterRound::MeterCount(m_rows.first().form);
    for (int m = 0; m < meters; ++m) {
        for (ColumnKind kind : {Last, This, Used, Amount})
            m_columns << Column{kind, m};
    }
    m_columns << Column{Rent} << Column{Fees} << Column{Total} << Column{Warnings};
    endResetModel();
}

int MeterRoundModel::ColumnOf(ColumnKind kind, int meter) const
{
    // Linear search; returns -1 when the column is absent, such as the third meter with two item
    // rows.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].kind == kind && m_columns[i].meter == meter)
            return i;
    }
    return -1;
}

void MeterRoundModel::Refresh()
{
    // Skipped on an empty list, where the last index would be invalid.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int MeterRoundModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MeterRoundModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString MeterRoundModel::Header(const Column& c) const
{
    // The third meter's header uses the first row's caption, or 热水 when there are no rows.
    const QString meter = c.meter == 0       ? QStringLiteral("水")
                          : c.meter == 1     ? QStringLiteral("电")
                          : m_rows.isEmpty() ? QStringLiteral("热水")
                                             : m_rows.first().form.thirdCaption;
    switch (c.kind) {
    case Tick: return QStringLiteral("生成");
    case Room: return QStringLiteral("房间");
    case Tenant: return QStringLiteral("租户");
    case Last: return QStringLiteral("上月") + meter;
    case This: return QStringLiteral("本月") + meter;
    case Used: return meter + QStringLiteral("用量");
    case Amount: return meter + QStringLiteral("金额");
    case Rent: return QStringLiteral("房租");
    case Fees: return QStringLiteral("其他费用");
    case Total: return QStringLiteral("合计");
    case Warnings: break;
    }
    return QStringLiteral("提示");
}

QString MeterRoundModel::Text(const MeterRound::Row& row, const Column& c) const
{
    // Meter columns carry a meter index of 0 or more and read that meter's texts; the others read
    // the row directly.
    if (c.meter >= 0) {
        const MeterRound::MeterTexts t = MeterRound::TextsOf(row.form, c.meter);
        switch (c.kind) {
        case Last: return t.last;
        case This: return t.reading;
        case Used: return t.used;
        case Amount: return t.amount;
        default: return {};
        }
    }
    switch (c.kind) {
    case Room: return row.Address();
    case Tenant: return row.tenant;
    case Rent: return row.form.rent;
    case Fees: return MeterRound::FeesText(row.form);
    case Total: return row.form.total;
    case Warnings: return row.warnings.join(QStringLiteral("；"));
    default: break;
    }
    return {};
}

QVariant MeterRoundModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MeterRound::Row& row = m_rows[index.row()];
    const Column c = ColumnAt(index.column());
    // The tick column answers only the check-state role.
    if (c.kind == Tick)
        return role == Qt::CheckStateRole ? QVariant(row.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    // The tooltip repeats the text so a long warning list can be read in full.
    case Qt::ToolTipRole: return Text(row, c);
    case Qt::TextAlignmentRole:
        return c.kind == Room || c.kind == Tenant || c.kind == Warnings ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                        : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The warnings cell, and the reading cells of a row that has warnings, get a warning
        // colour. Reading cells also get their own background, which marks them as editable.
        if (c.kind == Warnings || (!row.warnings.isEmpty() && c.kind == This))
            return QBrush(QColor(0xb0, 0x00, 0x00));
        return {};
    case Qt::BackgroundRole:
        if (c.kind == This)
            return QBrush(QColor(0xff, 0xfb, 0xe6));
        return {};
    default: break;
    }
    return {};
}

bool MeterRoundModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    MeterRound::Row& row = m_rows[index.row()];
    const Column c = ColumnAt(index.column());
    if (c.kind == Tick && role == Qt::CheckStateRole) {
        row.ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        return true;
    }
    // Only edits to this month's readings are accepted; other columns refuse them.
    if (c.kind != This || role != Qt::EditRole)
        return false;
    MeterRound::SetReading(row, c.meter, value.toString());
    // The whole row is reported, since one reading changes use, amount, total and warnings.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags MeterRoundModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const Column c = ColumnAt(index.column());
    if (c.kind == Tick)
        f |= Qt::ItemIsUserCheckable;
    if (c.kind == This)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MeterRoundModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return Header(m_columns[section]);
}
