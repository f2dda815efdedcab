#pragma once
// Application-wide state shared by the windows; the print jobs turn the
// template part of it into a ReceiptStyle for the renderer. Only the settings
// unit (app/Settings.h) writes it; everything else reads it.
#include <QFont>
#include <QString>

extern const QString g_dsnName; // "Brennix": data-source name and base name of the database file
extern QString g_workDir;       // program folder; "null" until start-up takes it
extern QString g_userName;      // current user
extern QString g_userRight;     // power of the current user: "0" normal user, anything else administrator

extern QFont g_fontBody;    // receipt body text
extern QFont g_fontTitle;   // receipt title
extern QFont g_fontHeading; // headings of the table's items
extern QFont g_fontNote;    // notes under the table

extern QString g_printerName;    // device name of the printer receipts go to
extern QString g_orientation;    // "0" portrait, "1" landscape
extern int g_paperSize;          // PaperKind index 0..6
extern int g_customPaperWidth;   // 0.1 mm
extern int g_customPaperHeight;  // 0.1 mm
extern int g_receiptsPerPage;    // receipts on one A4 or B5 sheet
extern int g_offsetX, g_offsetY; // print offsets, quarter millimetres
extern int g_marginX, g_marginY; // paper margins, quarter millimetres
extern QString g_outerLine;      // outer frame line width, decimal text
extern QString g_innerLine;      // inner line width, decimal text
extern QString g_receiptTitle;
extern QString g_rightNote;
extern QString g_bottomNote;
extern QString g_addrLabel; // caption of the address field and column
extern bool g_periodOn;     // charge period in use

// Puts every item back to its initial value (start of the program; tests).
void ResetAppState();

// True when g_userRight names a normal user.
inline bool IsNormalUser()
{
    return g_userRight == QLatin1String("0");
}

// The rights as the window caption shows them.
QString RightName(const QString& power);
