#include "common/NumberValidator.h"

CNumberValidator::CNumberValidator(QObject* parent)
    : QValidator(parent)
{
}

CNumberValidator::CNumberValidator(int maxDecimals, QObject* parent)
    : QValidator(parent)
    , m_maxDecimals(maxDecimals < 0 ? AnyDecimals : maxDecimals)
{
}

QString CNumberValidator::Normalized(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(char16_t(u'0' + (u - u'０')));
        else if (u == u'．' || u == u'。') // the full-width point; 。 where the point key gives Chinese punctuation
            c = QLatin1Char('.');
    }
    return out;
}

QValidator::State CNumberValidator::validate(QString& input, int& pos) const
{
    const QString text = Normalized(input);
    QString kept;
    kept.reserve(text.size());
    int caret = pos;
    int integerDigits = 0;
    int decimals = 0;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Blanks anywhere and thousands separators before the point carry no
        // value: they are dropped, and the caret keeps its place among the rest.
        const bool separator = c == QLatin1Char(',') || c == QChar(u'，');
        if (c.isSpace() || (separator && !point)) {
            if (i < pos)
                --caret;
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (point)
                return Invalid;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (!point && ++integerDigits > MaxIntegerDigits)
                return Invalid;
            if (point && m_maxDecimals != AnyDecimals && ++decimals > m_maxDecimals)
                return Invalid;
        } else {
            return Invalid; // letters, signs, a separator after the point
        }
        kept += c;
    }
    input = kept;
    pos = caret;
    return Acceptable;
}
