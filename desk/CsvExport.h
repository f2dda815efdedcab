#pragma once
// The record list as a comma-separated file for spreadsheets: a header line
// of the columns' current header texts, then one line per row in the order
// shown, columns 0-23 in the order they were created ("是否三行项目" is not
// written). Every field is followed by a comma and every line ends with CR LF.
// The receipt number gets a leading apostrophe, so spreadsheets keep its
// leading zeros, and so does every text cell that a spreadsheet would take for
// a formula (beginning with =, +, -, @, a tab or a carriage return; a plain
// number in a money or number column stays a number); line breaks inside a
// text become blanks; a field holding a
// comma, a double quote or a line break is quoted the CSV way. The file is
// UTF-8 with a byte-order mark and is written whole or not at all.
#include "receipt/ReceiptColumns.h"

#include <QString>
#include <QStringView>
#include <functional>

class QAbstractItemModel;

namespace CsvExport {

// Columns written: 0 up to, not including, this one.
constexpr int ExportedColumns = ReceiptColumns::ExportedListColumns();
// The receipt-number column, written with a leading apostrophe.
constexpr int ReceiptNumberColumn = ReceiptColumns::ColNo;

// Called every few thousand rows with the rows written and the rows in all;
// returning false stops the export and leaves no file.
using Progress = std::function<bool(int done, int total)>;

struct Result {
    bool ok = false;
    bool cancelled = false;
    QString error; // why the file could not be written
};

// What a column holds, for the way its fields are written.
enum class FieldKind {
    Text,          // a text that begins with =, +, -, @, a tab or a carriage return gets the apostrophe
    Number,        // a plain number stays as it is; anything else is written as a text
    ReceiptNumber, // always with the apostrophe, which keeps its leading zeros
};
// The kind of an exported column of the record list.
FieldKind KindOfColumn(int column);

// One field as written, without its trailing comma.
QString Field(QStringView text, FieldKind kind);

// Writes the model's rows (in the model's row order) to path.
Result Write(const QAbstractItemModel& model, const QString& path, const Progress& progress = {});

// "%s已经成功保存！" and its caption.
QString SavedText(const QString& path);
QString SavedCaption();
}
