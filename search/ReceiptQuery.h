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
    QDate from, to; // issue dates, both days included; an invalid date leaves that end open
};

struct SqlStatement {
    QString sql;
    QVariantList params; // bound to '?' in order
};

namespace ReceiptQuery {

// " 选择全部" (leading blank): the no-restriction entry of every box.
QString SelectAllText();

// The statement over RECEIPT selecting the columns the record list reads (the
// same select list as the main window's listing), with the criteria as bound
// parameters. A text holding "选择全部" anywhere, or an empty one, sets no
// condition; any other text matches every value that contains it, with %, _
// and \ taken literally. Rows come in the order they were saved (id).
//
// How the rows are read depends on the issue days: a listing shows its first
// rows before the rest is read, so the statement should hand them out in id
// order as it walks the table, not sort the whole result first.
struct Plan {
    enum Kind {
        ById,      // the table in id order, each row's day compared
        IdSpan,    // the ids from firstId to lastId in order, each row's day compared
        DateIndex, // the issue-day index, its few rows then put in id order
    };
    Kind kind = ById;
    qint64 firstId = 0, lastId = 0; // IdSpan: the ids of the days' receipts lie within
};
// Days with at most this many receipts are read by IdSpan when their ids lie
// close together (at least one in kSpanSparseness of their span), else by
// DateIndex. Days with more are read by ById, or by IdSpan when more than
// this many receipts of other days might be passed over before the first of
// theirs and the first this many receipts by id hold few of theirs (less than
// one in kSpanSparseness).
constexpr int kIndexedRows = 4096;
constexpr int kSpanSparseness = 4;
// Asks the issue-day index how many receipts the criteria's days hold and
// where their ids lie. Throws DbError.
Plan ChoosePlan(CDatabase& db, const ReceiptQueryCriteria& c, int indexedRows = kIndexedRows);
SqlStatement Build(const ReceiptQueryCriteria& c, const Plan& plan = Plan());
// The statement for the plan chosen on db.
SqlStatement Build(CDatabase& db, const ReceiptQueryCriteria& c);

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
QStringList Addresses(CDatabase& db); // addr_items
QStringList Remarks(CDatabase& db);   // remark_items
QStringList Staff(CDatabase& db);     // people_items: issuers and payees alike

} // namespace ReceiptQuery
