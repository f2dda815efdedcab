#pragma once
// Reading a saved receipt back by its number, column by column of the
// receipt's map (ReceiptColumns): for opening it in the form, and for
// printing it again as the record list shows it. Throws DbError.
#include "app/Database.h"
#include "receipt/ReceiptColumns.h"
#include "receipt/ReceiptForm.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace ReceiptStore {

// One stored field: its storage class and the database's text of it (a
// number in SQLite's own writing, NULL as an empty text).
struct StoredValue {
    enum Type { Null, Integer, Float, Text } type = Null;
    QString text;
    qint64 integer = 0; // Integer
    double real = 0;    // Float
};
using StoredRow = std::array<StoredValue, ReceiptColumns::kCount>;

// Adds the map's columns that a book made by an older version lacks, each at
// the end of RECEIPT with the type its kind is declared with (new columns are
// added at the end of the map and of the schema, so positions stay as the map
// says). Returns how many were added.
int AddMissingColumns(CDatabase& db);

// The first receipt (by id) whose NO is number, field by field in the map's
// order; nothing when no receipt carries the number.
std::optional<StoredRow> ReadByNumber(CDatabase& db, const QString& number);
// The newest receipt (by issue date, then id) of the address.
std::optional<StoredRow> ReadNewestOfAddress(CDatabase& db, const QString& address);

// A stored field as the record list shows it: money with two decimals, whole
// cents of other numbers with one or two, texts as they are.
QString ShownText(const StoredValue& value, bool money);

// The list's 开票日期 of a stored issue date: its date part.
QString ShownIssueDate(const StoredRow& row);
// The list's 收费时段 of a stored receipt: "start至end" from the end of the
// charge period and its length in days (an empty or pre-1999 end counts as today).
QString ShownPeriod(const StoredRow& row, const QDate& today);

// A saved receipt as it is printed again: the stored values as the record
// list shows them put into base (whose captions and the rest stay), the used
// amounts and the amount in words made from them, the receipt's own unit prices.
struct Reprint {
    ReceiptForm form;
    QString rowItemMode; // as stored: "0" two item rows, else three
    QString periodText;  // the charge period as the list shows it (empty when periods are off)
};
Reprint ReprintOf(const StoredRow& row, const ReceiptForm& base, bool periodOn, const QDate& today);

} // namespace ReceiptStore
