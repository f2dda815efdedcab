#include "print/TemplateSettings.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Numbers.h"

#include <QStringEncoder>
#include <algorithm>
#include <limits>

namespace TemplateSettings {

int IntValue(QStringView text)
{
    const qint64 v = ReadInteger(text);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int CodePageLength(QStringView text)
{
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
    switch (which) {
    case OffsetX: return t.offsetX;
    case OffsetY: return t.offsetY;
    case MarginX: return t.marginX;
    case MarginY:
    case LengthCount: break;
    }
    return t.marginY;
}

Length FirstLengthOutOfRange(const Template& t)
{
    for (int i = 0; i < LengthCount; ++i) {
        const auto which = Length(i);
        // Compared before narrowing, so a very long number is still too large.
        const qint64 v = ReadInteger(LengthText(t, which));
        if (v > kMaxLengthMm || v < -kMaxLengthMm)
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
    case MarginX:
        return QStringLiteral("纸张边距左右的参数设置过大（不可超过60毫米），请重新设置！");
    case MarginY:
        return QStringLiteral("纸张边距上下的参数设置过大（不可超过60毫米），请重新设置！");
    case LengthCount: break;
    }
    return QString();
}

int StoredLength(const QString& mm)
{
    return IntValue(mm) * 4;
}

QString ShownLength(int quarterMm)
{
    return QString::number(quarterMm / 4);   // integer division, towards zero
}

bool LoadTemplate(Template& t)
{
    CDatabase db;
    if (!db.Open())
        return false;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from USER_SET where id = 1"));
    if (!rs.IsEOF()) {
        t.title = rs.GetFieldValue(5);        // set4
        t.bottomNote = rs.GetFieldValue(6);   // set5
        t.paperKind = IntValue(rs.GetFieldValue(7));   // set6
        t.rightNote = rs.GetFieldValue(11);   // set10
    }
    rs.Close();
    db.Close();
    t.offsetX = ShownLength(g_offsetX);
    t.offsetY = ShownLength(g_offsetY);
    t.marginX = ShownLength(g_marginX);
    t.marginY = ShownLength(g_marginY);
    t.orientation = g_orientation != QLatin1String("0") ? 1 : 0;
    return true;
}

bool StoreTemplate(Template& t)
{
    for (QString* s : {&t.offsetX, &t.offsetY, &t.marginX, &t.marginY})
        if (s->isEmpty())
            *s = QStringLiteral("0");
    const int offsetX = StoredLength(t.offsetX);
    const int offsetY = StoredLength(t.offsetY);
    const int marginX = StoredLength(t.marginX);
    const int marginY = StoredLength(t.marginY);
    g_orientation = t.orientation != 0 ? QStringLiteral("1") : QStringLiteral("0");

    CDatabase db;
    if (!db.Open())
        return false;
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set4] = ?, [set5] = ?, [set6] = ?, [set10] = ? where id = 1"),
                  {t.title, t.bottomNote, t.paperKind, t.rightNote});
    db.ExecuteSQL(QStringLiteral("update table2 set [row3] = ?, [row4] = ?, [row6] = ?, [row7] = ? where row1 = '1'"),
                  {QString::number(offsetX), QString::number(offsetY), QString::number(marginX),
                   QString::number(marginY)});
    db.Close();

    g_paperSize = t.paperKind;
    g_offsetX = offsetX;
    g_offsetY = offsetY;
    g_marginX = marginX;
    g_marginY = marginY;
    g_bottomNote = t.bottomNote;
    g_receiptTitle = t.title;
    g_rightNote = t.rightNote;
    return true;
}

bool StorePaperSize(const QString& width, const QString& height)
{
    CDatabase db;
    if (!db.Open())
        return false;
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set6] = ?, [set7] = ? where id = 2"), {width, height});
    db.Close();
    g_customPaperWidth = IntValue(width);
    g_customPaperHeight = IntValue(height);
    return true;
}

bool StoreLineWidths(const QString& outer, const QString& inner)
{
    CDatabase db;
    if (!db.Open())
        return false;
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set4] = ?, [set5] = ? where id = 3"), {outer, inner});
    db.Close();
    g_outerLine = outer;
    g_innerLine = inner;
    return true;
}

}  // namespace TemplateSettings
