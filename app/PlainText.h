#pragma once
// Texts the user types or pastes into single-line fields, as they are stored
// and searched: without control characters. A NUL ends a text for SQLite's
// LIKE and for most readers of the file, so "ab\0cd" would be searched as "ab"
// and could be read back cut short; a tab or a line break has no place in a
// name, an address or a remark line. Shared by every subsystem that stores or
// searches what was typed.
#include <QString>
#include <QValidator>

// The text without its control characters (U+0000-U+001F, U+007F-U+009F: NUL,
// tab, line feed, carriage return, DEL ...) and without the Unicode line and
// paragraph separators; every other character stays as it is.
QString WithoutControlChars(const QString& text);

// True when WithoutControlChars would change the text.
bool HasControlChars(const QString& text);

// Keeps a single-line field free of control characters as the user types or
// pastes, so the field shows what will be stored and searched: every text is
// acceptable, the dropped characters simply never appear. Set it on a line
// edit or an editable combo box (setValidator).
class CPlainTextValidator : public QValidator {
    Q_OBJECT
public:
    explicit CPlainTextValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};
