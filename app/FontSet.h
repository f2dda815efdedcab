#pragma once
// FontSet.ini: the four print fonts, one font description (LOGFONT) a line,
// fourteen comma-separated fields, CR LF after every line, the face name the
// rest of the line. Read from and written to the working directory (the
// program folder). Also turns a description into the QFont the renderer uses.
#include <QFont>
#include <QString>
#include <array>

struct LogFont {
    qint32 lfHeight = 0; // negative: character height in logical units (pixels)
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 400; // 400 normal, 700 bold
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 134; // GB2312
    quint8 lfOutPrecision = 3;
    quint8 lfClipPrecision = 2;
    quint8 lfQuality = 1;
    quint8 lfPitchAndFamily = 49;
    QString lfFaceName; // at most 31 characters

    bool operator==(const LogFont&) const = default;
};

namespace FontSet {
enum Line { Body = 0, Title = 1, Heading = 2, Note = 3 };
using Fonts = std::array<LogFont, 4>;

QString FileName(); // "FontSet.ini" (relative: the working directory)

// "%ld,%ld,%ld,%ld,%ld,%u,%u,%u,%u,%u,%u,%u,%u,%s"
QString FormatLine(const LogFont& lf);
// False for a line with fewer than fourteen fields or a field 1..13 that is no
// whole number; lf is then left alone.
bool ParseLine(const QString& line, LogFont& lf);

QString DefaultLine(int line); // the four default lines
LogFont DefaultFont(int line);
Fonts Defaults();

// Reads the file; a missing or unreadable line gives that line's default.
// False when the file cannot be opened.
bool Read(const QString& path, Fonts& fonts);
// Writes the four lines (CR LF) into a new file; false when it cannot be written.
// The previous file stays whole when writing fails.
bool Write(const QString& path, const Fonts& fonts);

// The installed face that serves a face name of the file: 楷体, 宋体, 黑体 and
// 幼圆 (and a few other Windows faces) map to the installed Kai, Song/Ming and
// Hei faces when the name itself is not installed.
QString ResolveFace(const QString& face);
// The screen and print font of a description: pixel size from the height (in
// design units, 1/96 inch; the renderer scales to the printer's resolution),
// weight, italic, underline, strike-out and the resolved face.
QFont ToQFont(const LogFont& lf);
// The description of a font chosen in the font dialog; base gives the fields a
// QFont does not hold (character set, precisions, quality, pitch) and keeps the
// Windows face name when the chosen face is the one it resolves to.
LogFont FromQFont(const QFont& font, const LogFont& base);
}
