/*
 * Checks and converts the receipt template settings the template page edits. Lengths typed as
 * millimetre text are checked as numbers, against a range and against a quarter-millimetre step,
 * then turned into stored quarter millimetres and back. A style built from them is laid out at
 * 1200 dpi to test whether the table frame lands on the chosen sheet. The check functions return a
 * Refusal that pairs a message with the field to correct, or an empty one when all is accepted.
 * The load and store functions move values between the text form of Template and
 * Settings::Template through a freshly opened CDatabase, returning false when it cannot be opened.
 */
#include "print/TemplateSettings.h"

#include "app/Database.h"
#include "app/Numbers.h"
#include "app/Settings.h"
#include "print/LengthValidator.h"
#include "print/PaperKind.h"
#include "print/ReceiptRenderer.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace TemplateSettings {

int IntValue(QStringView text)
{
    // ReadInteger gives a 64-bit value; clamping before narrowing makes a value above the int
    // range become INT_MAX instead of wrapping to an unrelated number.
    const qint64 v = ReadInteger(text);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int CodePageLength(QStringView text)
{
    // The GB18030 byte count: ASCII characters count one byte each, most Chinese characters two.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(text);
    return int(bytes.size());
}

QString TitleTooLongText()
{
    return QStringLiteral("收据的标题不可多于25个字！");
}

const QString& LengthText(const Template& t, Length which)
{
    // MarginY and LengthCount share the final return, so every enum value yields a reference into
    // t.
    switch (which) {
    case OffsetX: return t.offsetX;
    case OffsetY: return t.offsetY;
    case MarginX: return t.marginX;
    case MarginY:
    case LengthCount: break;
    }
    return t.marginY;
}

namespace {

// Lengths are typed in millimetres with at most two decimals (a quarter
// millimetre is the finest stored step).
const CLengthValidator& MillimetreReader()
{
    static const CLengthValidator reader(true, 2);
    return reader;
}

// A length in hundredths of a millimetre; empty and not a number count 0.
qint64 Hundredths(const QString& text)
{
    qint64 v = 0;
    // For example, "2.5" gives 250 and "-1.25" gives -125.
    return MillimetreReader().Read(text, &v) ? v : 0;
}

QString FieldName(Length which)
{
    switch (which) {
    case OffsetX: return QStringLiteral("打印偏差左右");
    case OffsetY: return QStringLiteral("打印偏差上下");
    case MarginX: return QStringLiteral("纸张边距左右");
    case MarginY:
    case LengthCount: break;
    }
    return QStringLiteral("纸张边距上下");
}

// "190mm三等分：190×93.3毫米" for a kind and its sheet.
QString SheetName(int kind, QSize tenthMm)
{
    // Shows one decimal only when needed: 933 tenths gives "93.3", 2410 gives "241".
    auto mm = [](int tenth) { return QString::number(tenth / 10.0, 'f', tenth % 10 == 0 ? 0 : 1); };
    return QStringLiteral("%1：%2×%3毫米").arg(PaperKindName(kind), mm(tenthMm.width()), mm(tenthMm.height()));
}

QString FrameOffSheetText(Length which, const ReceiptStyle& style, const QString& after)
{
    // The message names the sheet by its actual dimensions, so for PaperCustom it shows the custom
    // size held in the style.
    const QSize sheet = SheetSizeTenthMm(style.paperKind, style.customPaperTenthMm);
    return QStringLiteral("按%1的参数，收据的表格不能完整地印在所选的纸张（%2）上，%3")
        .arg(FieldName(which), SheetName(style.paperKind, sheet), after);
}

// The length to name when the frame does not fit: in the direction that
// fails, the offset when the frame fits without it, else the margin.
Length LengthLeavingSheet(const ReceiptStyle& style)
{
    const FrameFit fit = FrameOnSheet(style);
    // LengthCount here means there is nothing to name.
    if (fit.Fits())
        return LengthCount;
    // The frame is tested again with both offsets zeroed. If the failing direction then fits, the
    // offset is what pushes the frame off the sheet; for example, a 40 mm offsetX that fails while
    // 0 fits names OffsetX.
    ReceiptStyle unmoved = style;
    unmoved.offsetX = unmoved.offsetY = 0;
    const FrameFit still = FrameOnSheet(unmoved);
    if (!fit.across && still.across)
        return OffsetX;
    if (!fit.down && still.down)
        return OffsetY;
    // Otherwise the margin of the first failing direction is named, checking across before down.
    return !fit.across ? MarginX : MarginY;
}

bool CustomSizeInRange(int tenthMm)
{
    return tenthMm >= kMinCustomTenthMm && tenthMm <= kMaxCustomTenthMm;
}

QString CustomSizeText(QSize tenthMm, const QString& after)
{
    return QStringLiteral("自定义纸张的大小（宽%1、高%2，单位0.1毫米）不在打印机可用的范围内（50至500毫米），%3")
        .arg(tenthMm.width())
        .arg(tenthMm.height())
        .arg(after);
}

} // namespace

Length FirstLengthOutOfRange(const Template& t)
{
    // Walks the four lengths in enum order and returns the first one out of range, or LengthCount
    // when all are within range.
    for (int i = 0; i < LengthCount; ++i) {
        const auto which = Length(i);
        // Compared before narrowing, so a very long number is still too large.
        const qint64 v = Hundredths(LengthText(t, which));
        if (v > kMaxLengthMm * 100 || v < -kMaxLengthMm * 100)
            return which;
    }
    return LengthCount;
}

QString LengthOutOfRangeText(Length which)
{
    switch (which) {
    case OffsetX:
        return QStringLiteral("打印偏差左右的参数设置过大（不可超过60毫米），会超出打印机打印范围，请重新设置！");
    case OffsetY:
        return QStringLiteral("打印偏差上下的参数设置过大（不可超过60毫米），会超出打印机打印范围，请重新设置！");
    case MarginX: return QStringLiteral("纸张边距左右的参数设置过大（不可超过60毫米），请重新设置！");
    case MarginY: return QStringLiteral("纸张边距上下的参数设置过大（不可超过60毫米），请重新设置！");
    case LengthCount: break;
    }
    return QString();
}

int StoredLength(const QString& mm)
{
    // Hundredths to quarter millimetres, rounded by DivideRounded: "2.5" gives 250, which gives
    // 10.
    const qint64 quarter = DivideRounded(Hundredths(mm), 25);
    return int(std::clamp<qint64>(quarter, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString ShownLength(int quarterMm)
{
    // Works on the absolute value and adds the sign once at the end. For example, -9 quarters
    // gives -225 hundredths, which is shown as "-2.25".
    const qint64 hundredths = qint64(quarterMm) * 25;
    const qint64 whole = std::llabs(hundredths) / 100;
    const qint64 part = std::llabs(hundredths) % 100;
    QString text = QString::number(whole);
    if (part != 0) {
        text += QString::asprintf(".%02lld", part);
        // The fraction is always 25, 50 or 75, so chopping a single zero is enough: 10 quarters
        // gives "2.50", which becomes "2.5".
        if (text.endsWith(u'0'))
            text.chop(1);
    }
    return hundredths < 0 ? QLatin1Char('-') + text : text;
}

FrameFit FrameOnSheet(const ReceiptStyle& style)
{
    const QSize sheet = SheetSizeTenthMm(style.paperKind, style.customPaperTenthMm);
    // A sheet without a positive size fails in both directions.
    if (sheet.width() <= 0 || sheet.height() <= 0)
        return FrameFit{false, false};
    // The layout on a fine device of 1200 dots per inch, the sheet from its corner.
    constexpr double dpi = 1200.0;
    // For example, 10 mm gives 10 / 25.4 × 1200 = 472.4, which rounds to 472 dots.
    auto dots = [&](double mm) { return int(std::lround(mm / 25.4 * dpi)); };
    ReceiptRenderer r(style);
    // 1200 / 96 = 12.5 device dots per design unit.
    r.SetScale(dpi / ReceiptRenderer::DesignDpi, dpi / ReceiptRenderer::DesignDpi);
    const RcRect page(0, 0, dots(sheet.width() / 10.0), dots(sheet.height() / 10.0));
    FrameFit fit;
    // Each direction's result is and-ed over the two-row and three-row layouts, so it holds only
    // if both layouts keep the frame on the page.
    for (const bool threeRows : {false, true}) {
        const RcRect F = r.TableFrame(page, threeRows);
        const int rowSlots = threeRows ? 8 : 7;
        // Beyond staying on the sheet, the frame must be at least 40 mm wide and at least one
        // millimetre tall per row slot (7 or 8 slots).
        fit.across = fit.across && F.left >= page.left && F.right <= page.right && F.width() >= dots(40);
        fit.down = fit.down && F.top >= page.top && F.bottom <= page.bottom && F.height() >= dots(rowSlots);
    }
    return fit;
}

Refusal CheckTemplate(const Template& t, QSize customTenthMm, int receiptsPerPage)
{
    const QString again = QStringLiteral("请重新设置！");
    // For each length in turn, the text must parse, lie within range and be on the quarter step.
    // The first field that fails stops the check.
    for (int i = 0; i < LengthCount; ++i) {
        const auto which = Length(i);
        qint64 hundredths = 0;
        if (!MillimetreReader().Read(LengthText(t, which), &hundredths))
            return {FieldName(which) + QStringLiteral("的参数不是有效的数字，") + again, Field(which)};
        if (hundredths > kMaxLengthMm * 100 || hundredths < -kMaxLengthMm * 100)
            return {LengthOutOfRangeText(which), Field(which)};
        // For example, "2.3" gives 230, and 230 % 25 = 5, so it is refused; "2.25" gives 225 and
        // passes.
        if (hundredths % 25 != 0)
            return {FieldName(which) + QStringLiteral("的参数只能精确到0.25毫米（如2.25、2.5），") + again,
                    Field(which)};
    }
    // Only the sheet, receipts per page and the four lengths are set; the rest of the style keeps
    // its defaults for the frame test.
    ReceiptStyle style;
    style.paperKind = t.paperKind;
    style.customPaperTenthMm = customTenthMm;
    style.receiptsPerPage = receiptsPerPage;
    // The custom sheet size is checked before the frame test, since the frame test depends on it.
    if (style.paperKind == PaperCustom &&
        !(CustomSizeInRange(customTenthMm.width()) && CustomSizeInRange(customTenthMm.height())))
        return {CustomSizeText(customTenthMm, QStringLiteral("请点击“自定义”重新设置！")), FieldPaperKind};
    style.offsetX = StoredLength(t.offsetX);
    style.offsetY = StoredLength(t.offsetY);
    style.marginX = StoredLength(t.marginX);
    style.marginY = StoredLength(t.marginY);
    const Length off = LengthLeavingSheet(style);
    if (off != LengthCount)
        return {FrameOffSheetText(off, style, again), Field(off)};
    return {};
}

Refusal CheckPaperSize(const QString& width, const QString& height, const ReceiptStyle& inUse)
{
    static const CLengthValidator tenths(false, 0);
    const QString names[2] = {QStringLiteral("宽度"), QStringLiteral("高度")};
    const QString* texts[2] = {&width, &height};
    const Field fields[2] = {FieldPaperWidth, FieldPaperHeight};
    QSize size;
    for (int i = 0; i < 2; ++i) {
        qint64 v = 0;
        // Blank text is refused even when Read accepts it.
        if (!tenths.Read(*texts[i], &v) || texts[i]->trimmed().isEmpty())
            return {QStringLiteral("自定义纸张的%1不是有效的数字，请重新设置！").arg(names[i]), fields[i]};
        // Clamping before narrowing means a huge value becomes kMaxCustomTenthMm + 1 and a
        // negative one becomes 0, instead of wrapping into the accepted range.
        if (!CustomSizeInRange(int(std::clamp<qint64>(v, 0, kMaxCustomTenthMm + 1))))
            return {QStringLiteral("自定义纸张的%1须在500至5000之间（单位0.1毫米，即50至500毫米），请重新设置！")
                        .arg(names[i]),
                    fields[i]};
        (i == 0 ? size.rwidth() : size.rheight()) = int(v);
    }
    // The new size is tested against the offsets and margins in use only while the custom kind is
    // selected.
    if (inUse.paperKind == PaperCustom) {
        ReceiptStyle style = inUse;
        style.customPaperTenthMm = size;
        const FrameFit fit = FrameOnSheet(style);
        if (!fit.Fits()) {
            // Names the width when the across direction fails, else the height.
            const int i = fit.across ? 1 : 0;
            return {QStringLiteral(
                        "按现在的打印偏差和纸张边距，收据的表格不能完整地印在宽%1、高%2（单位0.1毫米）的纸张上，"
                        "请重新设置自定义纸张的%3！")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(names[i]),
                    fields[i]};
        }
    }
    return {};
}

QString UnprintableStyleText(const ReceiptStyle& style)
{
    const QString where = QStringLiteral("请在“设置模版”中重新设置！");
    const QSize custom = style.customPaperTenthMm;
    // Returns empty when the style can be printed; otherwise it returns the custom size message or
    // the frame message.
    if (style.paperKind == PaperCustom && !(CustomSizeInRange(custom.width()) && CustomSizeInRange(custom.height())))
        return CustomSizeText(custom, where);
    const Length off = LengthLeavingSheet(style);
    return off == LengthCount ? QString() : FrameOffSheetText(off, style, where);
}

int StoredItemRowMode()
{
    CDatabase db;
    if (!db.Open())
        return 1;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select accountantSet from USER_SET where id = 3"));
    // The mode is 0 only when the row exists and the field reads exactly "0". A missing row or any
    // other value gives 1, as does a database that fails to open.
    const int mode = !rs.IsEOF() && rs.GetFieldValue(0) == QLatin1String("0") ? 0 : 1;
    rs.Close();
    db.Close();
    return mode;
}

bool LoadTemplate(Template& t)
{
    CDatabase db;
    if (!db.Open())
        return false;
    // The texts and paper kind are seeded from t before reading; the lengths and orientation reach
    // t only from what ReadTemplate leaves in stored.
    Settings::Template stored;
    stored.title = t.title;
    stored.bottomNote = t.bottomNote;
    stored.rightNote = t.rightNote;
    stored.paperKind = t.paperKind;
    Settings::ReadTemplate(db, stored);
    db.Close();
    t.title = stored.title;
    t.bottomNote = stored.bottomNote;
    t.rightNote = stored.rightNote;
    t.paperKind = stored.paperKind;
    // Stored quarter millimetres become the text the template page shows.
    t.offsetX = ShownLength(stored.offsetX);
    t.offsetY = ShownLength(stored.offsetY);
    t.marginX = ShownLength(stored.marginX);
    t.marginY = ShownLength(stored.marginY);
    t.orientation = stored.landscape ? 1 : 0;
    return true;
}

bool StoreTemplate(Template& t)
{
    // Empty length boxes are replaced with "0" in t itself, before the database is opened, so t
    // changes even when storing then fails.
    for (QString* s : {&t.offsetX, &t.offsetY, &t.marginX, &t.marginY})
        if (s->isEmpty())
            *s = QStringLiteral("0");
    Settings::Template stored;
    stored.title = t.title;
    stored.bottomNote = t.bottomNote;
    stored.rightNote = t.rightNote;
    stored.paperKind = t.paperKind;
    stored.offsetX = StoredLength(t.offsetX);
    stored.offsetY = StoredLength(t.offsetY);
    stored.marginX = StoredLength(t.marginX);
    stored.marginY = StoredLength(t.marginY);
    stored.landscape = t.orientation != 0;

    CDatabase db;
    if (!db.Open())
        return false;
    // The texts and paper kind are stored as given; this function does not check them.
    Settings::StoreTemplate(db, stored);
    return true;
}

bool StorePaperSize(const QString& width, const QString& height)
{
    CDatabase db;
    if (!db.Open())
        return false;
    // The width and height texts go to Settings unchecked here. CheckPaperSize is the function
    // that checks them.
    Settings::StorePaperSize(db, width, height);
    return true;
}

bool StoreLineWidths(const QString& outer, const QString& inner)
{
    CDatabase db;
    if (!db.Open())
        return false;
    // The line widths are passed through as text, with no check here.
    Settings::StoreLineWidths(db, outer, inner);
    return true;
}

} // namespace TemplateSettings
