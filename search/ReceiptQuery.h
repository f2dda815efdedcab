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

// The entries of the five boxes, in database order, duplicates kept.
QStringList Numbers(CDatabase& db);    // NO of every receipt
QStringList Addresses(CDatabase& db);  // addr_items
QStringList Remarks(CDatabase& db);    // remark_items
QStringList Staff(CDatabase& db);      // people_items: issuers and payees alike

} // namespace ReceiptQuery
