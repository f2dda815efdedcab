/*
 * Removes control characters and the Unicode line and paragraph separators, all named by
 * IsDropped. HasControlChars scans for one first, so WithoutControlChars and the validator copy
 * the text only when something is dropped.
 */
#include "app/PlainText.h"

#include <algorithm>

namespace {
bool IsDropped(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}
} // namespace

bool HasControlChars(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), IsDropped);
}

QString WithoutControlChars(const QString& text)
{
    if (!HasControlChars(text))
        return text; // the common case: no copy
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!IsDropped(c))
            kept.append(c);
    return kept;
}

CPlainTextValidator::CPlainTextValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State CPlainTextValidator::validate(QString& input, int& pos) const
{
    if (HasControlChars(input)) {
        // The cursor stays behind the same kept character.
        pos -=
            int(std::count_if(input.cbegin(), input.cbegin() + std::clamp<qsizetype>(pos, 0, input.size()), IsDropped));
        input = WithoutControlChars(input);
    }
    // Always Acceptable, since the text has just been cleaned.
    return Acceptable;
}
