#pragma once
// Reading numbers out of the texts the forms, the list and the stored settings
// hold. Shared by the desk, printing and the sortable list.
#include <QString>
#include <QStringView>

// The number at the start of a text with the count of decimals it was written with.
struct ParsedNumber {
    double value = 0;
    int decimals = 0;   // digits after the decimal point
    bool found = false; // at least one digit
};
ParsedNumber ParseLeadingNumber(QStringView text);

// The number at the start of a text: blanks skipped, an optional sign, digits
// with at most one decimal point. Anything else (an empty text included) is 0.
double ReadNumber(QStringView text);
inline double ReadNumber(const QString& text)
{
    return ReadNumber(QStringView(text));
}

// The integer at the start of a text (blanks skipped, optional sign), else 0.
qint64 ReadInteger(QStringView text);

// The number at the start of a text as a whole count of 10^-decimals units
// (decimals 0..6), exact: the digits beyond are rounded half away from zero
// ("3.125" at 2 decimals is 313). Integer parts beyond 12 digits are held at
// 10^12, so sums of a few such values never overflow.
qint64 ReadScaled(QStringView text, int decimals);

// value / divisor rounded half away from zero (divisor > 0).
qint64 DivideRounded(qint64 value, qint64 divisor);
