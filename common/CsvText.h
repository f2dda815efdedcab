#pragma once
// The cells of the CSV files the program writes (the record list, the month's
// reports): which texts need quotes, which are plain numbers, and which a
// spreadsheet would take for a formula.
#include <QStringView>

namespace CsvText {

// A comma, a quote or a line break: the cell is written in quotes.
bool NeedsQuotes(QStringView s);
// A plain decimal number, as the number columns hold: "-12.50", "+3", ".5".
bool IsPlainNumber(QStringView s);
// A spreadsheet reads a cell that begins so as a formula (or starts one).
bool StartsFormula(QStringView text);

} // namespace CsvText
