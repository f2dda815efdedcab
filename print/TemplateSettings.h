#pragma once
// The receipt template settings: loading them for the template page, the
// checks a save passes first, and storing them in the settings rows and the
// application state, where the print jobs take them at their next drawing.
// Lengths are typed in millimetres and stored as four units per millimetre.
#include <QString>
#include <QStringView>

namespace TemplateSettings {

// What the template page edits.
struct Template {
    QString title;                          // USER_SET row 1 set4
    QString bottomNote;                     // USER_SET row 1 set5
    QString rightNote;                      // USER_SET row 1 set10
    int paperKind = 1;                      // USER_SET row 1 set6, a PaperKind
    QString offsetX = QStringLiteral("0");  // millimetres as typed
    QString offsetY = QStringLiteral("0");
    QString marginX = QStringLiteral("0");
    QString marginY = QStringLiteral("0");
    int orientation = 0;                    // 0 portrait, 1 landscape
};

// The four lengths in the order they are checked.
enum Length { OffsetX = 0, OffsetY = 1, MarginX = 2, MarginY = 3, LengthCount = 4 };

// The most millimetres an offset or a margin may be, either way.
constexpr int kMaxLengthMm = 60;
// The longest title in bytes of the Chinese code page: 25 Chinese or 50 ASCII characters.
constexpr int kMaxTitleBytes = 50;

// The integer at the start of a text (not a number: 0), held within int.
int IntValue(QStringView text);

// Length of a text in bytes of the Chinese code page (GB18030): two for a
// Chinese character, one for an ASCII character.
int CodePageLength(QStringView text);
inline bool TitleTooLong(const QString& title) { return CodePageLength(title) > kMaxTitleBytes; }
QString TitleTooLongText();   // "收据的标题不可多于25个字！"

// A length of the template by its index.
const QString& LengthText(const Template& t, Length which);
// The first length whose integer value lies beyond ±60 mm, or LengthCount.
Length FirstLengthOutOfRange(const Template& t);
// The message of that length.
QString LengthOutOfRangeText(Length which);

// A length as stored: its integer millimetres times four (empty counts 0).
int StoredLength(const QString& mm);
// A stored length as shown on the page: quarter millimetres divided by four.
QString ShownLength(int quarterMm);

// The template from USER_SET row 1 and the lengths and orientation from the
// application state. False when the database cannot be opened; t is then left
// as it was. A failing statement throws DbError.
bool LoadTemplate(Template& t);

// Stores the template in USER_SET row 1 and table2 and puts it into the
// application state. Empty lengths become "0" in t. False when the database
// cannot be opened: only the orientation has reached the state then. Assumes
// the checks above passed. A failing statement throws DbError.
bool StoreTemplate(Template& t);

// Custom paper size in 0.1 mm into USER_SET row 2 and the state; no range check.
bool StorePaperSize(const QString& width, const QString& height);

// Table line widths (design units) into USER_SET row 3 and the state, as typed.
bool StoreLineWidths(const QString& outer, const QString& inner);

}  // namespace TemplateSettings
