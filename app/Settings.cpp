/*
 * Moves the stored settings between the database rows or FontSet.ini and the g_* state. Load
 * starts from a Values copy of the current state, overlays each row it finds, and writes every
 * global at once through Apply. Each Store function runs its SQL before touching memory, so a
 * throwing statement leaves the globals unchanged. StoreTemplate groups its two updates in one
 * CTransaction. The font descriptions live in a function-local static beside the four QFont
 * globals that UseFonts derives from them.
 */
#include "app/Settings.h"

#include "app/AppState.h"
#include "app/Numbers.h"
#include "app/Transaction.h"

#include <algorithm>
#include <limits>

namespace Settings {

namespace {

QString OrDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

// A number cell as an int, held within int.
int IntOf(const QString& t)
{
    // ReadInteger yields a qint64 that is clamped to int's range. A reading above int's maximum
    // therefore becomes 2147483647 rather than wrapping.
    return int(std::clamp<qint64>(ReadInteger(t), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString Flag(bool on)
{
    // This is the "1"/"0" form stored in set10 and set3 and held in g_orientation.
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The descriptions behind the four print fonts.
FontSet::Fonts& FontDescriptions()
{
    // The static is initialised on first use, so PrintFonts called before LoadFonts returns the
    // defaults.
    static FontSet::Fonts fonts = FontSet::Defaults();
    return fonts;
}

void Apply(const Values& v)
{
    // This writes back every field that Current reads, so Apply(Current()) changes nothing. Load
    // relies on that to keep orientation, which it never reads.
    g_addrLabel = v.addrLabel;
    g_receiptTitle = v.receiptTitle;
    g_bottomNote = v.bottomNote;
    g_paperSize = v.paperSize;
    g_rightNote = v.rightNote;
    g_printerName = v.printerName;
    g_offsetX = v.offsetX;
    g_offsetY = v.offsetY;
    g_marginX = v.marginX;
    g_marginY = v.marginY;
    g_customPaperWidth = v.customPaperWidth;
    g_customPaperHeight = v.customPaperHeight;
    g_outerLine = v.outerLine;
    g_innerLine = v.innerLine;
    g_periodOn = v.periodOn;
    g_orientation = v.orientation;
}

} // namespace

Values Current()
{
    Values v;
    v.addrLabel = g_addrLabel;
    v.receiptTitle = g_receiptTitle;
    v.bottomNote = g_bottomNote;
    v.paperSize = g_paperSize;
    v.rightNote = g_rightNote;
    v.printerName = g_printerName;
    v.offsetX = g_offsetX;
    v.offsetY = g_offsetY;
    v.marginX = g_marginX;
    v.marginY = g_marginY;
    v.customPaperWidth = g_customPaperWidth;
    v.customPaperHeight = g_customPaperHeight;
    v.outerLine = g_outerLine;
    v.innerLine = g_innerLine;
    v.periodOn = g_periodOn;
    v.orientation = g_orientation;
    return v;
}

void Load(CDatabase& db, const std::function<QString()>& defaultPrinter)
{
    // Starting from Current lets a missing row keep its in-memory values. Nothing reaches the
    // globals until Apply at the end, so a throwing read leaves the state as it was.
    Values v = Current();
    CRecordset rs(db);
    rs.Open(QStringLiteral("select accountantSet, set4, set5, set6, set10 from USER_SET where id = 1"));
    if (!rs.IsEOF()) {
        // Only the address label falls back, to "房间地址". The other texts keep an empty cell as
        // empty.
        v.addrLabel = OrDefault(rs.GetFieldValue(0), QStringLiteral("房间地址"));
        v.receiptTitle = rs.GetFieldValue(1);
        v.bottomNote = rs.GetFieldValue(2);
        v.paperSize = IntOf(rs.GetFieldValue(3));
        v.rightNote = rs.GetFieldValue(4);
    }

    // The stored "1" stands for the system default printer and is resolved through the callback on
    // every load. With no callback the printer name is empty.
    auto printerFor = [&](const QString& row2) {
        if (row2 == QLatin1String("1"))
            return defaultPrinter ? defaultPrinter() : QString();
        return row2;
    };
    rs.Open(QStringLiteral("select row2, row3, row4, row6, row7 from table2 where row1 = '1'"));
    if (!rs.IsEOF()) {
        v.printerName = printerFor(rs.GetFieldValue(0));
        v.offsetX = IntOf(rs.GetFieldValue(1));
        v.offsetY = IntOf(rs.GetFieldValue(2));
        v.marginX = IntOf(rs.GetFieldValue(3));
        v.marginY = IntOf(rs.GetFieldValue(4));
    } else {
        // The recordset is closed before the insert, so its statement is not left open while the
        // table is written.
        rs.Close();
        // A read-only database is read as it is; the defaults hold in memory.
        if (!db.IsReadOnly())
            db.ExecuteSQL(QStringLiteral("insert into [table2] ([row1],[row2],[row3],[row4],[row5],[row6],[row7]) "
                                         "values(?,?,?,?,?,?,?)"),
                          {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("10")});
        // These values mirror the inserted row: printer "1", offsets 0 and margins 10. row5 is
        // written but is never read here.
        v.printerName = printerFor(QStringLiteral("1"));
        v.offsetX = v.offsetY = 0;
        v.marginX = v.marginY = 10;
    }

    rs.Open(QStringLiteral("select set6, set7 from USER_SET where id = 2"));
    if (!rs.IsEOF()) {
        const QString w = rs.GetFieldValue(0), h = rs.GetFieldValue(1);
        // Only an empty cell gives 2410 or 933. A non-empty cell goes through IntOf whatever it
        // holds.
        v.customPaperWidth = w.isEmpty() ? 2410 : IntOf(w);
        v.customPaperHeight = h.isEmpty() ? 933 : IntOf(h);
    }

    rs.Open(QStringLiteral("select set4, set5, set10 from USER_SET where id = 3"));
    if (!rs.IsEOF()) {
        v.outerLine = OrDefault(rs.GetFieldValue(0), QStringLiteral("3"));
        v.innerLine = OrDefault(rs.GetFieldValue(1), QStringLiteral("2"));
        // Anything other than exactly "0" counts as on, so an empty set10 turns the period on.
        v.periodOn = rs.GetFieldValue(2) != QLatin1String("0");
    }
    rs.Close();
    Apply(v);
}

void StoreAddrLabel(CDatabase& db, const QString& text)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [accountantSet] = ? where id = 1"), {text});
    // The update runs first; if it throws, the label in memory stays unchanged. If row 1 is
    // missing, the update changes no row but memory still takes the text.
    g_addrLabel = text;
}

void StorePeriod(CDatabase& db, bool on)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set10]=? where id=3"), {Flag(on)});
    g_periodOn = on;
}

void StorePrinter(CDatabase& db, const QString& name)
{
    db.ExecuteSQL(QStringLiteral("update table2 set [row2] = ? where row1 = '1'"), {name});
    g_printerName = name;
}

void StoreTemplate(CDatabase& db, const Template& t)
{
    {
        // Both updates run inside one transaction, which is committed only after both have
        // succeeded. The globals below are set only after this block, so a throw from either
        // update leaves memory untouched.
        CTransaction tx(db);
        db.ExecuteSQL(QStringLiteral(
                          "update USER_SET set [set4] = ?, [set5] = ?, [set6] = ?, [set10] = ? where id = 1"),
                      {t.title, t.bottomNote, t.paperKind, t.rightNote});
        db.ExecuteSQL(QStringLiteral(
                          "update table2 set [row3] = ?, [row4] = ?, [row6] = ?, [row7] = ? where row1 = '1'"),
                      {QString::number(t.offsetX), QString::number(t.offsetY), QString::number(t.marginX),
                       QString::number(t.marginY)});
        tx.Commit();
    }
    // Orientation goes into no statement; it is kept for this session only.
    g_orientation = Flag(t.landscape);
    g_paperSize = t.paperKind;
    g_offsetX = t.offsetX;
    g_offsetY = t.offsetY;
    g_marginX = t.marginX;
    g_marginY = t.marginY;
    g_bottomNote = t.bottomNote;
    g_receiptTitle = t.title;
    g_rightNote = t.rightNote;
}

void ReadTemplate(CDatabase& db, Template& t)
{
    CRecordset rs(db);
    rs.Open(QStringLiteral("select set4, set5, set6, set10 from USER_SET where id = 1"));
    if (!rs.IsEOF()) {
        t.title = rs.GetFieldValue(0);
        t.bottomNote = rs.GetFieldValue(1);
        t.paperKind = IntOf(rs.GetFieldValue(2));
        t.rightNote = rs.GetFieldValue(3);
    }
    rs.Close();
    // Offsets and margins come from memory rather than table2, so t shows the lengths in use.
    t.offsetX = g_offsetX;
    t.offsetY = g_offsetY;
    t.marginX = g_marginX;
    t.marginY = g_marginY;
    t.landscape = g_orientation != QLatin1String("0");
}

void StorePaperSize(CDatabase& db, const QString& width, const QString& height)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set6] = ?, [set7] = ? where id = 2"), {width, height});
    // The database keeps the text as typed, while memory holds its IntOf reading.
    g_customPaperWidth = IntOf(width);
    g_customPaperHeight = IntOf(height);
}

void StoreLineWidths(CDatabase& db, const QString& outer, const QString& inner)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set4] = ?, [set5] = ? where id = 3"), {outer, inner});
    g_outerLine = outer;
    g_innerLine = inner;
}

LastLogin ReadLastLogin(CDatabase& db)
{
    LastLogin last;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [set2], [set3] from [USER_SET] where [id]=1"));
    if (!rs.IsEOF()) {
        last.user = rs.GetFieldValue(0);
        last.autoLogin = rs.GetFieldValue(1);
    }
    rs.Close();
    return last;
}

void StoreLastLogin(CDatabase& db, const QString& user, bool loginDirectly)
{
    // set3 takes "1" or "0", the same form Flag produces.
    db.ExecuteSQL(QStringLiteral("update [USER_SET] set [set2] = ?, [set3] = ? where id = 1"),
                  {user, QString::number(loginDirectly ? 1 : 0)});
}

void StoreLoginDirectly(CDatabase& db, bool loginDirectly)
{
    db.ExecuteSQL(QStringLiteral("update [USER_SET] set [set3] = ? where id = 1"), {Flag(loginDirectly)});
}

void UsePeriod(bool on)
{
    g_periodOn = on;
}

void UsePrinter(const QString& name)
{
    g_printerName = name;
}

void LoadFonts()
{
    FontSet::Fonts fonts = FontSet::Defaults();
    if (!FontSet::Read(FontSet::FileName(), fonts)) {
        // Missing: created with the default lines; nothing is reported, even when
        // the folder cannot be written.
        fonts = FontSet::Defaults();
        FontSet::Write(FontSet::FileName(), fonts);
    }
    UseFonts(fonts);
}

const FontSet::Fonts& PrintFonts()
{
    return FontDescriptions();
}

bool StoreFonts(const FontSet::Fonts& fonts)
{
    // The file is written first; on failure neither the descriptions nor the QFont globals change.
    if (!FontSet::Write(FontSet::FileName(), fonts))
        return false;
    UseFonts(fonts);
    return true;
}

void UseFonts(const FontSet::Fonts& fonts)
{
    // The descriptions are stored before the four QFonts are derived from them, so PrintFonts
    // always matches the fonts in use.
    FontDescriptions() = fonts;
    g_fontBody = FontSet::ToQFont(fonts[FontSet::Body]);
    g_fontTitle = FontSet::ToQFont(fonts[FontSet::Title]);
    g_fontHeading = FontSet::ToQFont(fonts[FontSet::Heading]);
    g_fontNote = FontSet::ToQFont(fonts[FontSet::Note]);
}

void SetProgramFolder(const QString& dir)
{
    g_workDir = dir;
}

void SetCurrentUser(const QString& name, const QString& power)
{
    g_userName = name;
    g_userRight = power;
}

void ClearCurrentUser()
{
    g_userName.clear();
    g_userRight.clear();
}

} // namespace Settings
