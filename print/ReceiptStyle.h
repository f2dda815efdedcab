#pragma once
// The look of a printed receipt as one value: the template settings and the
// four print fonts the renderer draws with and the print jobs size the sheet by.
// Lengths are design units (1/96 inch; offsets and margins are stored as four
// units per millimetre typed). A default value holds the settings a fresh
// program starts with.
#include "print/PaperKind.h"

#include <QFont>
#include <QSize>
#include <QString>

// Offsets and margins are stored as quarter millimetres (what the template page
// shows times 4); the layout works in design units of 1/96 inch.
inline double QuarterMmToDesignUnits(int quarterMm)
{
    return quarterMm * 96.0 / (25.4 * 4.0);
}

struct ReceiptStyle {
    int paperKind = Paper241Third;       // a PaperKind
    QSize customPaperTenthMm{2410, 933}; // sheet of PaperCustom (width, length), 0.1 mm
    int receiptsPerPage = 2;             // receipts on one A4 or B5 sheet
    int offsetX = 0, offsetY = 0;        // moves the whole receipt (positive right, down)
    int marginX = 0, marginY = 0;        // shrinks the table from both sides (negative enlarges)
    int outerLine = 0;                   // pen width of the outer frame
    int innerLine = 0;                   // pen width of the inner rules
    QString title = QStringLiteral("收款收据");
    QString rightNote = QStringLiteral("未盖章无效"); // vertical note right of the table
    QString bottomNote;                               // free note under the table
    QString addrLabel;                                // caption of the address line
    bool periodOn = false;                            // the charge period is printed
    QFont fontBody;                                   // cell texts, totals, names
    QFont fontTitle;                                  // the title
    QFont fontHeading;                                // date, number, address line, column headings
    QFont fontNote;                                   // the bottom note
};
