#pragma once
// The meter round: one walk through the building reads every unpaid room's
// meters; each room's row is a receipt form prepared as the main window would
// prepare it for that address, and the typed readings are worked through the
// same fee arithmetic. Generating saves the ticked rows as receipts in one
// transaction, numbered in room order, all or none.
#include "month/MonthStore.h"
#include "receipt/Fees.h"
#include "receipt/ReceiptForm.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class CDatabase;

namespace MeterRound {

constexpr int kMeters = 3; // water, electricity, the third item
MeteredItem ItemOf(int meter);

struct Row {
    bool ticked = true;
    QString tenant;
    ReceiptForm form; // the room's receipt as it will be saved
    // The median consumption of the room's last six receipts per meter, in
    // hundredths; -1 when none of them read that meter.
    std::array<qint64, kMeters> medianUse{-1, -1, -1};
    QStringList warnings; // what looks wrong in the typed readings; never refused

    QString Address() const { return form.address; }
};

// The unpaid rooms of the month in address order. Each form starts from base
// (the main window's form: unit prices, item rows, rounding, captions, issuer
// and payee), takes the room's newest receipt's last readings and fees
// (DeskStore::LoadLastReadings), the register's rent where a tenant has one,
// no reading for this month, and the month as its charge period. Throws DbError.
QList<Row> Prepare(CDatabase& db, const ReceiptForm& base, const Month::YearMonth& month, const QDate& today);

// A reading was typed (or cleared): consumption, amount and total worked
// through; a cleared reading charges nothing for that meter. Warnings renewed.
void SetReading(Row& row, int meter, const QString& text);
// One meter's texts of a form.
struct MeterTexts {
    QString last, reading, used, amount;
};
MeterTexts TextsOf(const ReceiptForm& form, int meter);
// The meters the rows show: water and electricity, and the third item when
// the form uses three item rows.
int MeterCount(const ReceiptForm& form);
// The sum of the room's fixed fees (cleaning, deposit, network, management,
// other) with two decimals.
QString FeesText(const ReceiptForm& form);
// What the form would say before saving the row: the amount that does not
// fit the receipt, a zero or negative total; empty when it may be saved.
QString RowProblem(const Row& row);

struct Outcome {
    QStringList numbers; // the numbers given, in room order
    int failedRow = -1;  // the row that stopped the generation (-1: none, or the commit failed)
    QString message;     // empty on success
};
// Checks every ticked row as the form checks a receipt, then saves them with
// issued as their issue date in one write transaction, numbers in room order.
// A refused row or a failing statement saves nothing and leaves the rows'
// numbers as they were.
Outcome Generate(CDatabase& db, QList<Row>& rows, const QDateTime& issued);

// A column of numbers pasted from a spreadsheet: one text per line (the first
// cell of each line; blank lines kept as empty), trailing empty line dropped.
QStringList PastedColumn(const QString& clipboard);

} // namespace MeterRound
