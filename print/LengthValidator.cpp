/*
 * Strips a leading minus, passes the rest to the base number filter, limits the decimals and
 * restores the minus as ASCII '-'; Read validates the trimmed text and scales it to whole units.
 */
#include "print/LengthValidator.h"

#include "app/Numbers.h"

namespace {

bool IsMinus(QChar c)
{
    return c == u'-' || c == u'－' || c == u'−'; // ASCII, full-width, the minus sign
}

} // namespace

CLengthValidator::CLengthValidator(bool signedLength, int decimals, QObject* parent)
    : CNumberValidator(parent)
    , m_signed(signedLength)
    , m_decimals(decimals)
{
}

QValidator::State CLengthValidator::validate(QString& input, int& pos) const
{
    const bool minus = m_signed && !input.isEmpty() && IsMinus(input.front());
    QString digits = minus ? input.mid(1) : input;
    if (CNumberValidator::validate(digits, pos) == Invalid)
        return Invalid;
    const qsizetype point = digits.indexOf(u'.');
    // With 1 decimal '2.35' is Invalid; with 0 decimals any point is.
    if (point >= 0 && (m_decimals == 0 || digits.size() - point - 1 > m_decimals))
        return Invalid;
    input = minus ? QLatin1Char('-') + digits : digits;
    // A sign or a point alone is on its way to a number.
    const bool hasDigit = digits.size() > (point >= 0 ? 1 : 0);
    // Of what the base passes, '-' and '.' stay Intermediate, '-.5' is Acceptable, and an empty
    // field counts as Acceptable.
    return hasDigit || input.isEmpty() ? Acceptable : Intermediate;
}

bool CLengthValidator::Read(const QString& text, qint64* value) const
{
    QString t = text.trimmed();
    int pos = 0;
    if (validate(t, pos) != Acceptable)
        return false;
    if (value)
        *value = t.isEmpty() ? 0 : ReadScaled(t, m_decimals);
    return true;
}
