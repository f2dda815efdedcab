#pragma once
// Fee arithmetic of the receipt form: consumption, amounts, the total in
// figures and in Chinese capital numerals, and the mouse-wheel stepping of the
// number fields. Everything works on the texts of a ReceiptForm; the main
// window takes its controls into the form, calls these and shows the form.
#include "app/Numbers.h"
#include "receipt/ReceiptForm.h"

#include <QString>
#include <QStringView>
#include <initializer_list>

// The decimals each kind of number field keeps, and so takes: amounts are
// stored in cents, unit prices with up to four decimals, readings (stored
// like amounts) with two.
constexpr int kMoneyDecimals = 2;
constexpr int kUnitPriceDecimals = 4;
constexpr int kReadingDecimals = 2;

// An amount with two decimals, halves of a cent rounded away from zero
// (3.125 -> "3.13"); "-0.00" is written "0.00".
QString FormatMoney(double value);

// Whole cents as an amount with two decimals ("-0.05" for -5).
QString FormatCents(qint64 cents);

// A unit price as it is kept: the decimals typed, at least two and at most four
// ("3.2" -> "3.20", "0.5283" -> "0.5283", "0.52834" -> "0.5283"; empty -> "0.00").
QString FormatUnitPrice(const QString& typed);

// The amount in Chinese capital numerals (壹仟零壹元整, 元伍角). Negative amounts
// are written with a leading 负; amounts of a trillion yuan or more, beyond the
// twelve places of the unit table, give an empty text.
QString AmountInWords(double value);
QString AmountInWordsOfCents(qint64 cents);

// The sum of amount texts in whole cents, read and added exactly and rounded
// once, half away from zero, as the total is: what a row of digit boxes shows.
qint64 CentsOfSum(std::initializer_list<const QString*> texts);

// The receipt prints each amount in eight digit boxes (十万 … 分), so no
// amount it shows may reach a million yuan; a negative amount needs one box
// for its sign, so it may not reach minus a hundred thousand.
constexpr qint64 kMaxPrintableCents = 99999999;
constexpr qint64 kMinPrintableCents = -9999999;
// The name of the first amount of the form that the receipt cannot show (an
// item, or a sum the receipt prints in one row, beyond the boxes), or "合计"
// when the total has no words; empty when everything fits.
QString UnprintableAmountField(const ReceiptForm& form);
// What saving and printing say about that field.
QString UnprintableAmountMessage(const QString& field);

enum class MeteredItem { Water, Elec, Third };

// A reading of the item changed: both readings trimmed; when both are given,
// used = this - last with two decimals; then, when the unit price is given,
// OnPriceChanged. A cleared reading leaves used and amount as they were.
void OnReadingChanged(ReceiptForm& form, MeteredItem item);
// The unit price (or used) of the item changed: amount = used x price with two
// decimals, then RecomputeTotal.
void OnPriceChanged(ReceiptForm& form, MeteredItem item);
// The total of every charge and amount; whole yuan ("%d" of sum + 0.5) when
// rounding is on, two decimals otherwise; then the capital numerals.
void RecomputeTotal(ReceiptForm& form);
// Everything the program wrote into the form worked through as typing would
// be: each metered item's consumption and amount (OnReadingChanged), then the
// total.
void RecomputeForm(ReceiptForm& form);
// The rounding check box was clicked (form.round already holds its new state):
// ticked rounds the total shown and rewrites the words; cleared recomputes.
void ApplyRoundingClicked(ReceiptForm& form);
// Two-row mode (itemRowMode 0) zeroes the third item's readings and amount
// ("0.0"). The window enables or disables 1018, 1035 and 1037 and, when the
// user switched the mode, recomputes the total.
void ApplyItemRowMode(ReceiptForm& form);

// The wheel stepping of a number field: up adds exactly 1, down subtracts 1
// only when the value is greater than 1. The value keeps the decimals it had;
// a value with at most one decimal is written "%.1f". An empty text steps up
// to "1.0" and stays empty on a downward turn.
QString StepWheelValue(const QString& text, bool up);

// The form field texts of one metered item.
struct MeteredFields {
    QString* last;
    QString* thisReading;
    QString* used;
    QString* price;
    QString* amount;
};
MeteredFields FieldsOf(ReceiptForm& form, MeteredItem item);
