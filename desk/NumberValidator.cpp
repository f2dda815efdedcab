/*
 * Accepts only digits with at most one point and at most MaxIntegerDigits digits before it;
 * validate runs Normalized first, then writes the ASCII text back into the input.
 */
#include "desk/NumberValidator.h"

CNumberValidator::CNumberValidator(QObject* parent)
    : QValidator(parent)
{
}

QString CNumberValidator::Normalized(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The full-width digits are consecutive code points, so the offset maps each to its ASCII
        // digit, e.g. '３' to '3'.
        if (u >= u'０' && u <= u'９')
            c = QChar(char16_t(u'0' + (u - u'０')));
        else if (u == u'．' || u == u'。')   // the full-width point; 。 where the point key gives Chinese punctuation
            c = QLatin1Char('.');
    }
    return out;
}

QValidator::State CNumberValidator::validate(QString& input, int& pos) const
{
    // Normalising keeps the length, so the caret stays where it was.
    const QString text = Normalized(input);
    int integerDigits = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (point)
                return Invalid;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Only digits before the point count: "1234567890" fails at its tenth digit,
            // "123456789.5" passes.
            if (!point && ++integerDigits > MaxIntegerDigits)
                return Invalid;
        } else {
            return Invalid;
        }
    }
    input = text;
    Q_UNUSED(pos);
    // Empty text passes too, since the loop never runs.
    return Acceptable;
}
