#pragma once
// The receipt template settings: loading them for the template page, the
// checks a save passes first, and storing them in the settings rows and the
// application state, where the print jobs take them at their next drawing.
// Lengths are typed in millimetres and stored as four units per millimetre.
#include "print/ReceiptStyle.h"

#include <QSize>
#include <QString>
#include <QStringView>

namespace TemplateSettings {

// What the template page edits.
struct Template {
    QString title;                         // USER_SET row 1 set4
    QString bottomNote;                    // USER_SET row 1 set5
    QString rightNote;                     // USER_SET row 1 set10
    int paperKind = 1;                     // USER_SET row 1 set6, a PaperKind
    QString offsetX = QStringLiteral("0"); // millimetres as typed
    QString offsetY = QStringLiteral("0");
    QString marginX = QStringLiteral("0");
    QString marginY = QStringLiteral("0");
    int orientation = 0; // 0 portrait, 1 landscape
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
inline bool TitleTooLong(const QString& title)
{
    return CodePageLength(title) > kMaxTitleBytes;
}
QString TitleTooLongText(); // "收据的标题不可多于25个字！"

// A length of the template by its index.
const QString& LengthText(const Template& t, Length which);
// The first length whose value lies beyond ±60 mm, or LengthCount.
Length FirstLengthOutOfRange(const Template& t);
// The message of that length.
QString LengthOutOfRangeText(Length which);

// A length as stored: its millimetres times four, to the nearest quarter
// millimetre (empty or not a number counts 0).
int StoredLength(const QString& mm);
// A stored length as shown on the page: the millimetres exactly ("2.5", "-0.75").
QString ShownLength(int quarterMm);

// The custom paper a printer takes, either side, in 0.1 mm: 50 to 500 mm.
constexpr int kMinCustomTenthMm = 500;
constexpr int kMaxCustomTenthMm = 5000;

// Where the table's frame of a style stands on the style's sheet (the whole
// sheet, from its corner): across when it lies wholly on the sheet from left to
// right with at least 1 mm for each of its 40 column units, down when it does
// from top to bottom with at least 1 mm for each row slot; in both item-row
// layouts. A sheet without a size holds neither.
struct FrameFit {
    bool across = true;
    bool down = true;
    bool Fits() const { return across && down; }
};
FrameFit FrameOnSheet(const ReceiptStyle& style);

// The field a refusal names.
enum Field {
    FieldOffsetX = OffsetX,
    FieldOffsetY = OffsetY,
    FieldMarginX = MarginX,
    FieldMarginY = MarginY,
    FieldPaperKind,   // the paper kind: its custom size cannot print
    FieldPaperWidth,  // the custom paper's width
    FieldPaperHeight, // the custom paper's height
    FieldNone
};

// Why values cannot be stored or printed: the message and the field it names.
struct Refusal {
    QString text; // empty: nothing refused
    Field field = FieldNone;
    bool IsRefused() const { return !text.isEmpty(); }
};

// The checks of the page's save, in order: for each length in turn that it is
// a number (empty counts 0), within ±60 mm and a whole quarter millimetre;
// then, with the custom kind, that its size (customTenthMm) is one a printer
// takes; then that the lengths keep the table's frame on the chosen sheet
// (FrameOnSheet), naming the offset when the frame stands on the sheet without
// it, else the margin. receiptsPerPage as the state holds it.
Refusal CheckTemplate(const Template& t, QSize customTenthMm, int receiptsPerPage);

// The checks of the custom size dialog: each side a whole number of 0.1 mm
// from kMinCustomTenthMm to kMaxCustomTenthMm; and, when inUse is the custom
// kind, that the table's frame stands on the new sheet with inUse's offsets and margins.
Refusal CheckPaperSize(const QString& width, const QString& height, const ReceiptStyle& inUse);

// Why a stored style cannot print (its custom size or its lengths, as the
// checks above say), or an empty text: the print jobs refuse such a style
// before a receipt is numbered, saved or drawn.
QString UnprintableStyleText(const ReceiptStyle& style);

// The item-row mode the form was last switched to (USER_SET row 3
// accountantSet: "0" two rows, else three): 0 or 1. 1 when it cannot be read.
int StoredItemRowMode();

// The template from USER_SET row 1 and the lengths and orientation from the
// application state. False when the database cannot be opened; t is then left
// as it was. A failing statement throws DbError.
bool LoadTemplate(Template& t);

// Stores the template in USER_SET row 1 and table2 and then puts it, with the
// orientation, into the application state (Settings::StoreTemplate). Empty
// lengths become "0" in t. False when the database cannot be opened; a failing
// statement throws DbError; the state is unchanged in both cases. Assumes the
// checks above passed.
bool StoreTemplate(Template& t);

// Custom paper size in 0.1 mm into USER_SET row 2 and then the state; assumes
// CheckPaperSize passed. False when the database cannot be opened.
bool StorePaperSize(const QString& width, const QString& height);

// Table line widths (design units) into USER_SET row 3 and then the state, as typed.
bool StoreLineWidths(const QString& outer, const QString& inner);

} // namespace TemplateSettings
