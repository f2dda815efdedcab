/*
 * Tests a CSV cell's text: whether it must be quoted, whether it is a plain signed decimal, and
 * whether its first character would make a spreadsheet read it as a formula.
 */
#include "common/CsvText.h"

namespace CsvText {

bool NeedsQuotes(QStringView s)
{
    for (QChar c : s)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

bool IsPlainNumber(QStringView s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        // Only ASCII digits count, because isDigit alone also accepts other scripts' digits.
        if (s[i].isDigit() && s[i].unicode() < 128)
            digits = true;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    // A lone sign or point, such as "-" or ".", has no digit and fails.
    return digits;
}

bool StartsFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace CsvText
