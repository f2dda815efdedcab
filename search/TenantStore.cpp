/*
 * Moves tenants between the client table and the list the register window shows. Values builds the
 * ten bound values in the column order that both the insert in Add and the update in Change name,
 * so those two statements and Values must change together. Search binds one LIKE pattern per
 * criteria field and reads each row by column position into a Tenant. TenantListModel holds the
 * tenants in the order given and produces every cell's text through the static Text, which formats
 * rent and dates with the same helpers the statements use. Each column's header, width and
 * alignment come from kColumns, indexed by the Column enum.
 */
#include "search/TenantStore.h"

#include "app/Numbers.h"
#include "app/PlainText.h"

#include <QStringView>

namespace {

// Empty texts are written as empty texts, never as NULL; control characters
// typed or pasted into a field are dropped.
QString NotNull(const QString& text)
{
    // Only a null text becomes the literal empty text; an empty but non-null text still goes
    // through WithoutControlChars.
    return text.isNull() ? QStringLiteral("") : WithoutControlChars(text);
}

// A field of the search as a pattern: what the stored fields can hold.
QString Contains(const QString& text)
{
    // The pattern is matched with escape '\\' in Search, so the escaping LikeContainsPattern
    // produces must use that character.
    return LikeContainsPattern(WithoutControlChars(text));
}

// The order here is the column list of the insert and the set list of the update; Change appends
// the id after these ten for its where clause.
QVariantList Values(const Tenant& t)
{
    return {NotNull(t.name),
            NotNull(t.card),
            NotNull(t.tel),
            NotNull(t.address),
            NotNull(t.qq),
            NotNull(t.company),
            TenantStore::MoneyText(t.deposit),
            TenantStore::RentText(t.rent).toDouble(),
            TenantStore::LeaseDateText(t.dateFrom),
            TenantStore::LeaseDateText(t.dateTo)};
}

struct ColumnInfo {
    const char16_t* header;
    int width;
    Qt::Alignment align;
};

// Indexed by TenantListModel::Column, so the rows must follow the enum's order. The widths are
// base pixels that the dialog scales.
const ColumnInfo kColumns[TenantListModel::ColumnCount] = {
    {u"序", 27, Qt::AlignLeft | Qt::AlignVCenter},
    {u"姓名", 60, Qt::AlignCenter},
    {u"身份证号", 140, Qt::AlignCenter},
    {u"电话", 90, Qt::AlignCenter},
    {u"房间地址", 125, Qt::AlignCenter},
    {u"QQ/微信", 80, Qt::AlignCenter},
    {u"工作单位", 70, Qt::AlignCenter},
    {u"押金", 70, Qt::AlignCenter},
    {u"租金", 70, Qt::AlignCenter},
    {u"起租", 90, Qt::AlignCenter},
    {u"止租", 90, Qt::AlignCenter},
};

// Guards every lookup in kColumns; the static accessors return an empty or default value for an
// out-of-range column.
bool ValidColumn(int column)
{
    return column >= 0 && column < TenantListModel::ColumnCount;
}

} // namespace

namespace TenantStore {

QString MoneyText(const QString& typed)
{
    // Adding 0.0 turns a negative zero ("-", "-0") into 0.
    return QString::asprintf("%.2f", ReadNumber(typed) + 0.0);
}

QString RentText(double rent)
{
    return QString::asprintf("%.2f", rent + 0.0);
}

QString LeaseDateText(const QDate& date)
{
    // The %.2d pads month and day to two digits, so month 3 is written "03", and the time part is
    // always midnight.
    return QString::asprintf("%d-%.2d-%.2d %.2d:%.2d:%.2d", date.year(), date.month(), date.day(), 0, 0, 0);
}

QString ShownDate(const QDate& date)
{
    return date.isValid() ? QString::asprintf("%d-%.2d-%.2d", date.year(), date.month(), date.day()) : QString();
}

QDate ReadDate(const QString& stored)
{
    const QStringView text(stored);
    // The day starts at index 8, so a shorter text cannot hold all three parts. Both the stored
    // "yyyy-MM-dd 00:00:00" and the shown "yyyy-MM-dd" pass, and the empty text ShownDate gives
    // for an invalid date yields an invalid QDate.
    if (text.size() < 9)
        return QDate();
    return QDate(int(ReadInteger(text.mid(0))), int(ReadInteger(text.mid(5))), int(ReadInteger(text.mid(8))));
}

QList<Tenant> Search(CDatabase& db, const TenantCriteria& c)
{
    // A column that holds NULL counts as empty, so that an empty field matches it.
    CRecordset rs(db);
    // The select list's positions are the indexes read in the loop below; adding or moving a
    // column here means changing those reads.
    rs.Open(QStringLiteral("select id, name, card, tel, address, qq, company, row1, zuMoney, dateFrom, dateTo"
                           " from client"
                           " where ifnull(name, '') like ? escape '\\'"
                           " and ifnull(card, '') like ? escape '\\'"
                           " and ifnull(tel, '') like ? escape '\\'"
                           " and ifnull(address, '') like ? escape '\\'"
                           " and ifnull(QQ, '') like ? escape '\\'"
                           " and ifnull(company, '') like ? escape '\\'"
                           " order by id"),
            {Contains(c.name), Contains(c.card), Contains(c.tel), Contains(c.address), Contains(c.qq),
             Contains(c.company)});
    QList<Tenant> tenants;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Tenant t;
        t.id = rs.GetFieldValue(0).toLongLong();
        t.name = rs.GetFieldValue(1);
        t.card = rs.GetFieldValue(2);
        t.tel = rs.GetFieldValue(3);
        t.address = rs.GetFieldValue(4);
        t.qq = rs.GetFieldValue(5);
        t.company = rs.GetFieldValue(6);
        // The deposit is kept exactly as stored, while rent goes through ReadNumber, since the
        // list shows it again through RentText.
        t.deposit = rs.GetFieldValue(7);
        t.rent = ReadNumber(rs.GetFieldValue(8));
        t.dateFrom = ReadDate(rs.GetFieldValue(9));
        t.dateTo = ReadDate(rs.GetFieldValue(10));
        tenants << t;
    }
    return tenants;
}

qint64 Add(CDatabase& db, const Tenant& tenant)
{
    db.ExecuteSQL(QStringLiteral("insert into client (name, card, tel, address, qq, company, row1, zuMoney,"
                                 " dateFrom, dateTo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  Values(tenant));
    // The id of this insert on this connection: not the highest id, which a
    // row written meanwhile through another connection would change.
    CRecordset rs(db);
    // Read right after the insert on the same db, before any other statement on it.
    rs.Open(QStringLiteral("select last_insert_rowid()"));
    // 0 when no row comes back; 0 is also what the dialog uses for "no tenant shown".
    return rs.IsEOF() ? 0 : rs.GetFieldValue(0).toLongLong();
}

int Change(CDatabase& db, const Tenant& tenant)
{
    QVariantList params = Values(tenant);
    // The id binds to the final "?", the one in "where id = ?".
    params << tenant.id;
    db.ExecuteSQL(QStringLiteral("update client set name = ?, card = ?, tel = ?, address = ?, QQ = ?,"
                                 " company = ?, row1 = ?, zuMoney = ?, dateFrom = ?, dateTo = ? where id = ?"),
                  params);
    // 0 when no row has that id.
    return db.RowsAffected();
}

int Remove(CDatabase& db, qint64 id)
{
    db.ExecuteSQL(QStringLiteral("delete from client where id = ?"), {id});
    return db.RowsAffected();
}

} // namespace TenantStore

// ---------------------------------------------------------------- the list

TenantListModel::TenantListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QString TenantListModel::Header(int column)
{
    return ValidColumn(column) ? QString::fromUtf16(kColumns[column].header) : QString();
}

int TenantListModel::Width(int column)
{
    return ValidColumn(column) ? kColumns[column].width : 0;
}

Qt::Alignment TenantListModel::Alignment(int column)
{
    return ValidColumn(column) ? kColumns[column].align : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Rent and dates are formatted here rather than stored as text, so an invalid date shows as an
// empty cell.
QString TenantListModel::Text(const Tenant& t, int column)
{
    switch (column) {
    case ColId: return QString::number(t.id);
    case ColName: return t.name;
    case ColCard: return t.card;
    case ColTel: return t.tel;
    case ColAddress: return t.address;
    case ColQQ: return t.qq;
    case ColCompany: return t.company;
    case ColDeposit: return t.deposit;
    case ColRent: return TenantStore::RentText(t.rent);
    case ColFrom: return TenantStore::ShownDate(t.dateFrom);
    case ColTo: return TenantStore::ShownDate(t.dateTo);
    default: return QString();
    }
}

void TenantListModel::SetTenants(const QList<Tenant>& tenants)
{
    // A full reset, so views drop their selection and current index along with the old rows.
    beginResetModel();
    m_tenants = tenants;
    endResetModel();
}

int TenantListModel::RowOfId(qint64 id) const
{
    // A linear scan; the first row with the id wins.
    for (int row = 0; row < m_tenants.size(); ++row)
        if (m_tenants.at(row).id == id)
            return row;
    return -1;
}

int TenantListModel::Append(const Tenant& tenant)
{
    // The new row always goes at the end, whatever the list's current order.
    const int row = int(m_tenants.size());
    beginInsertRows(QModelIndex(), row, row);
    m_tenants << tenant;
    endInsertRows();
    return row;
}

void TenantListModel::Replace(int row, const Tenant& tenant)
{
    // Out-of-range rows are ignored rather than asserted.
    if (row < 0 || row >= m_tenants.size())
        return;
    m_tenants[row] = tenant;
    // Tells views the whole row changed, from the first column through the last.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TenantListModel::Remove(int row)
{
    if (row < 0 || row >= m_tenants.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_tenants.removeAt(row);
    endRemoveRows();
}

QString TenantListModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_tenants.size())
        return QString();
    return Text(m_tenants.at(row), column);
}

int TenantListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : int(m_tenants.size());
}

int TenantListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TenantListModel::data(const QModelIndex& index, int role) const
{
    // index.row() is checked against the current list, since a stale index can outlive a reset.
    if (!index.isValid() || index.row() >= m_tenants.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Alignment(index.column()).toInt());
    return QVariant();
}

QVariant TenantListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get no text or alignment.
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return Header(section);
    if (role == Qt::TextAlignmentRole)
        return int(Alignment(section).toInt());
    return QVariant();
}
