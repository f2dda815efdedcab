#pragma once
// The paper kinds a receipt is printed on and the sheet each forces on the printer.
#include <QPageSize>
#include <QSize>
#include <QString>

enum PaperKind {
    Paper241Half = 0,  // "241mm二等分"
    Paper241Third = 1, // "241mm三等分"
    Paper190Half = 2,  // "190mm二等分"
    Paper190Third = 3, // "190mm三等分"
    PaperA4 = 4,       // "A4"
    PaperB5 = 5,       // "B5"
    PaperCustom = 6,   // "自定义尺寸"
    PaperKindCount = 7
};

// The combo text of a paper kind; empty outside 0..6.
QString PaperKindName(int kind);

// True for the kinds that carry several receipts per sheet in batch jobs.
inline bool IsMultiReceiptPaper(int kind)
{
    return kind == PaperA4 || kind == PaperB5;
}

// Sheet size of a kind in 0.1 mm (width, length); the custom kind takes
// custom, the size the user set for it. Invalid (empty) outside 0..6.
QSize SheetSizeTenthMm(int kind, QSize custom);

// The sheet as a page size in millimetres, matched exactly (a standard size only
// when the sheet is exactly one). Invalid outside 0..6 or for a zero custom size.
QPageSize ForcedPageSize(int kind, QSize custom);
