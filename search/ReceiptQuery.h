#pragma once
// The search over the saved receipts: the criteria of the query window turned
// into one statement over RECEIPT, and the entries of its five boxes. The
// statement selects the columns in the order the record list reads them, so
// the main window lists its result like any display range.
#include "app/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct ReceiptQueryCriteria {
    QString number, address, issuer, payee, remark;
    QDate from, to;   // issue dates, both days included; an invalid date leaves that end open
};

struct SqlStatement {
    QString sql;
    QVariantList params;   // bound to '?' in order
};

namespace ReceiptQuery {

// " 选择全部" (leading blank): the no-restriction entry of every box.
QString SelectAllText();

// The statement over RECEIPT selecting the columns the record list reads (the
// same select list as the main window's listing), with the criteria as bound
// parameters. A text holding "选择全部" anywhere, or an empty one, sets no
// condition; any other text matches every value that contains it, with %, _
// and \ taken literally. Rows come in the order they were saved (id).
SqlStatement Build(const ReceiptQueryCriteria& c);

// How many receipt numbers the number box lists at a time. A book holds too
// many numbers to list them all: the box reads those beginning with what has
// been typed as the user types.
constexpr int kNumberEntries = 200;

// The first limit receipt numbers that begin with prefix (letter case ignored;
// %, _ and \ match themselves), sorted as the boxes sort (letter case ignored).
QStringList Numbers(CDatabase& db, const QString& prefix, int limit);
// The statements Numbers runs: each reads one range of the index on NO in its
// order, at most limit rows; one range unless prefix holds a letter, then one
// for each case of its first letter.
QList<SqlStatement> NumberLookups(const QString& prefix, int limit);

// The entries of the other four boxes, in database order, duplicates kept.
QStringList Addresses(CDatabase& db);  // addr_items
QStringList Remarks(CDatabase& db);    // remark_items
QStringList Staff(CDatabase& db);      // people_items: issuers and payees alike

} // namespace ReceiptQuery
