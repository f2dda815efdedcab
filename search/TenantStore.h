#pragma once
// The tenant register: the statements on the client table and the list of
// tenants the register window shows. Every text the user typed goes into its
// statement as a bound parameter; a failing statement throws DbError.
#include "app/Database.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

// One tenant as the register keeps it.
struct Tenant {
    qint64 id = 0; // the row's key, shown in "序"
    QString name;
    QString card; // identity card number
    QString tel;
    QString address; // room address
    QString qq;      // QQ or WeChat account
    QString company; // employer
    QString deposit; // "%.2f" text, stored as text
    double rent = 0; // monthly rent, stored as a number with two decimals
    QDate dateFrom;  // start of the lease
    QDate dateTo;    // end of the lease
};

// What a search asks for: each field is a part that the tenant's column must
// contain (an empty field matches every tenant).
struct TenantCriteria {
    QString name;
    QString card;
    QString tel;
    QString address;
    QString qq;
    QString company;
};

namespace TenantStore {

// A typed amount as the register writes it: "%.2f" of its leading number;
// an empty or non-numeric text gives "0.00".
QString MoneyText(const QString& typed);
// The rent as the list shows it ("%.2f").
QString RentText(double rent);
// A lease date as stored: "yyyy-MM-dd 00:00:00".
QString LeaseDateText(const QDate& date);
// A date as the list shows it: the date alone ("yyyy-MM-dd"); empty when invalid.
QString ShownDate(const QDate& date);
// A stored date text read back: year, month and day taken as the integers that
// start at characters 0, 5 and 8 (invalid when they make no date).
QDate ReadDate(const QString& stored);

// The tenants matching every field of the criteria, in the database's order.
QList<Tenant> Search(CDatabase& db, const TenantCriteria& criteria);
// Inserts the tenant (its id is ignored) and returns the new row's id, the
// row id SQLite gave this insert on this connection.
qint64 Add(CDatabase& db, const Tenant& tenant);
// Writes the tenant's fields into the row with its id; returns the rows changed.
int Change(CDatabase& db, const Tenant& tenant);
// Deletes the tenant with the id; returns the rows deleted.
int Remove(CDatabase& db, qint64 id);

} // namespace TenantStore

// The register's list: one row per tenant, eleven columns "序" to "止租",
// in the order the rows were given. No sorting.
class TenantListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColId,
        ColName,
        ColCard,
        ColTel,
        ColAddress,
        ColQQ,
        ColCompany,
        ColDeposit,
        ColRent,
        ColFrom,
        ColTo,
        ColumnCount
    };

    explicit TenantListModel(QObject* parent = nullptr);

    // Header text, width in pixels and alignment of a column.
    static QString Header(int column);
    static int Width(int column);
    static Qt::Alignment Alignment(int column);
    // The text of a tenant in one column, as the list shows it.
    static QString Text(const Tenant& tenant, int column);

    void SetTenants(const QList<Tenant>& tenants);
    // Appends a row and returns its index.
    int Append(const Tenant& tenant);
    void Replace(int row, const Tenant& tenant);
    void Remove(int row);
    const Tenant& At(int row) const { return m_tenants.at(row); }
    // The row of the tenant with this id, -1 when it is not listed.
    int RowOfId(qint64 id) const;
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Tenant> m_tenants;
};
