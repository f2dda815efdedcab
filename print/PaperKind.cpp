/*
 * Maps each PaperKind to its combo text and its sheet size in tenths of a millimetre; kinds
 * outside the enum give an empty string or size.
 */
#include "print/PaperKind.h"

QString PaperKindName(int kind)
{
    switch (kind) {
    case Paper241Half: return QStringLiteral("241mm二等分");
    case Paper241Third: return QStringLiteral("241mm三等分");
    case Paper190Half: return QStringLiteral("190mm二等分");
    case Paper190Third: return QStringLiteral("190mm三等分");
    case PaperA4: return QStringLiteral("A4");
    case PaperB5: return QStringLiteral("B5");
    case PaperCustom: return QStringLiteral("自定义尺寸");
    default: return QString();
    }
}

QSize SheetSizeTenthMm(int kind, QSize custom)
{
    switch (kind) {
    case Paper241Half: return QSize(2410, 1400);
    case Paper241Third: return QSize(2410, 933);
    case Paper190Half: return QSize(1900, 1400);
    case Paper190Third: return QSize(1900, 933);
    case PaperA4: return QSize(2100, 2970);
    case PaperB5: return QSize(1820, 2570);
    case PaperCustom: return custom;
    default: return QSize();
    }
}

QPageSize ForcedPageSize(int kind, QSize custom)
{
    const QSize s = SheetSizeTenthMm(kind, custom);
    // A custom size with a zero or negative side, like an unknown kind, yields a default, invalid
    // QPageSize.
    if (s.width() <= 0 || s.height() <= 0)
        return QPageSize();
    // ExactMatch keeps the given size instead of snapping to a nearby standard one: PaperA4's 2100
    // × 2970 becomes 210 × 297 mm.
    return QPageSize(QSizeF(s.width() / 10.0, s.height() / 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}
