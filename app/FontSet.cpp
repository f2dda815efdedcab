/*
 * Keeps the four print font descriptions of FontSet.ini and turns them into QFonts. Read decodes
 * the file as UTF-8, or as GB18030 when UTF-8 fails, and starts each of the first four lines from
 * its built-in default before ParseLine overwrites it. Write formats every description with
 * FormatLine and replaces the file in one commit. ToQFont resolves Windows face names to installed
 * faces through kFaceMap, and FromQFont converts back.
 */
#include "app/FontSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace {
const char* const kDefaultLines[4] = {
    "-16,0,0,0,400,0,0,0,134,3,2,1,49,楷体",
    "-24,0,0,0,400,0,0,0,134,3,2,1,49,黑体",
    "-16,0,0,0,400,0,0,0,134,3,2,1,2,宋体",
    "-16,0,0,0,400,0,0,0,134,3,2,1,49,幼圆",
};

// Installed faces that serve the Windows Chinese faces.
const QString kKai = QStringLiteral("AR PL UKai CN");
const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kHei = QStringLiteral("WenQuanYi Zen Hei");

struct FaceMap {
    const char* windows;
    const QString* installed;
};
const FaceMap kFaceMap[] = {
    {"楷体", &kKai},
    {"楷体_GB2312", &kKai},
    {"华文楷体", &kKai},
    {"KaiTi", &kKai},
    {"宋体", &kSong},
    {"新宋体", &kSong},
    {"仿宋", &kSong},
    {"仿宋_GB2312", &kSong},
    {"SimSun", &kSong},
    {"NSimSun", &kSong},
    {"FangSong", &kSong},
    {"黑体", &kHei},
    {"SimHei", &kHei},
    {"微软雅黑", &kHei},
    {"Microsoft YaHei", &kHei},
    // No rounded face is installed: the plain Hei face is the closest.
    {"幼圆", &kHei},
    {"YouYuan", &kHei},
};

// The font database needs a GUI application; without one, ResolveFace skips the installed check
// and goes by the map alone.
bool HaveFontDatabase()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The file is UTF-8; a file brought over from an older installation may be in
// the Chinese ANSI code page (GBK), which is tried when UTF-8 does not fit.
QString DecodeFile(const QByteArray& bytes)
{
    // Stateless: a multi-byte sequence cut off at the end counts as an error here, rather than
    // being held over for a later call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // When this codec is unavailable or also fails, the UTF-8 text is returned, with replacement
    // characters in it.
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) {
        QString t = gbk(bytes);
        if (!gbk.hasError())
            return t;
    }
    return text;
}
} // namespace

namespace FontSet {

QString FileName()
{
    return QStringLiteral("FontSet.ini");
}

QString FormatLine(const LogFont& lf)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14")
        .arg(lf.lfHeight)
        .arg(lf.lfWidth)
        .arg(lf.lfEscapement)
        .arg(lf.lfOrientation)
        .arg(lf.lfWeight)
        .arg(uint(lf.lfItalic))
        .arg(uint(lf.lfUnderline))
        .arg(uint(lf.lfStrikeOut))
        .arg(uint(lf.lfCharSet))
        .arg(uint(lf.lfOutPrecision))
        .arg(uint(lf.lfClipPrecision))
        .arg(uint(lf.lfQuality))
        .arg(uint(lf.lfPitchAndFamily))
        .arg(lf.lfFaceName);
}

bool ParseLine(const QString& line, LogFont& lf)
{
    // Split at the first thirteen commas; the face name is everything after.
    qint64 fields[13];
    int pos = 0;
    // Each of the thirteen fields is trimmed, so blanks around commas pass: "-16, 0,…" reads -16,
    // then 0.
    for (int i = 0; i < 13; ++i) {
        const int comma = line.indexOf(QLatin1Char(','), pos);
        if (comma < 0)
            return false;
        bool ok = false;
        fields[i] = line.mid(pos, comma - pos).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        pos = comma + 1;
    }
    LogFont out;
    out.lfHeight = qint32(fields[0]);
    out.lfWidth = qint32(fields[1]);
    out.lfEscapement = qint32(fields[2]);
    out.lfOrientation = qint32(fields[3]);
    out.lfWeight = qint32(fields[4]);
    out.lfItalic = quint8(fields[5]);
    out.lfUnderline = quint8(fields[6]);
    out.lfStrikeOut = quint8(fields[7]);
    out.lfCharSet = quint8(fields[8]);
    out.lfOutPrecision = quint8(fields[9]);
    out.lfClipPrecision = quint8(fields[10]);
    out.lfQuality = quint8(fields[11]);
    out.lfPitchAndFamily = quint8(fields[12]);
    // The face name keeps any commas and blanks after the thirteenth comma and may be empty; it is
    // cut to 31 characters.
    out.lfFaceName = line.mid(pos).left(31);
    // lf is written only after every field has parsed, so a rejected line leaves the caller's
    // value; Read relies on this to keep defaults.
    lf = out;
    return true;
}

QString DefaultLine(int line)
{
    return QString::fromUtf8(kDefaultLines[qBound(0, line, 3)]);
}

LogFont DefaultFont(int line)
{
    LogFont lf;
    ParseLine(DefaultLine(line), lf);
    return lf;
}

Fonts Defaults()
{
    return {DefaultFont(0), DefaultFont(1), DefaultFont(2), DefaultFont(3)};
}

bool Read(const QString& path, Fonts& fonts)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = DecodeFile(f.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < 4; ++i) {
        // A missing line, or one that ParseLine rejects, keeps this default; lines after the
        // fourth are ignored.
        LogFont lf = DefaultFont(i);
        if (i < lines.size()) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            ParseLine(line, lf);
        }
        fonts[i] = lf;
    }
    return true;
}

bool Write(const QString& path, const Fonts& fonts)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const LogFont& lf : fonts)
        bytes += FormatLine(lf).toUtf8() + "\r\n";
    // Returning before commit drops the temporary file and leaves the previous one in place.
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

QString ResolveFace(const QString& face)
{
    const bool db = HaveFontDatabase();
    // An installed name is used as it is; the map is consulted only when it is not, and an unknown
    // name comes back unchanged.
    if (db && !face.isEmpty() && QFontDatabase::families().contains(face))
        return face;
    for (const FaceMap& m : kFaceMap)
        if (face == QString::fromUtf8(m.windows))
            return *m.installed;
    return face;
}

QFont ToQFont(const LogFont& lf)
{
    QFont f;
    const QString face = ResolveFace(lf.lfFaceName);
    // Chinese text never falls back to boxes: the Hei face follows the chosen one.
    QStringList families;
    if (!face.isEmpty())
        families << face;
    // For example, 宋体 gives the list [AR PL UMing CN, WenQuanYi Zen Hei]; the Hei face is never
    // listed twice.
    if (face != kHei)
        families << kHei;
    f.setFamilies(families);
    // A height of 0 asks for the default size.
    const int px = lf.lfHeight == 0 ? 16 : qAbs(lf.lfHeight);
    f.setPixelSize(qMax(1, px));
    // Qt's weight scale uses the same numbers (400 normal, 700 bold), so the value passes
    // unchanged once out-of-range values are replaced.
    const int weight = lf.lfWeight <= 0 ? 400 : qBound(1, int(lf.lfWeight), 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

LogFont FromQFont(const QFont& font, const LogFont& base)
{
    LogFont lf = base;
    int px = font.pixelSize();
    // A font sized in points has no pixel size: 12 pt gives 12 × 96 / 72 = 16 pixels.
    if (px <= 0)
        px = qRound(font.pointSizeF() * 96.0 / 72.0); // design unit: 1/96 inch
    lf.lfHeight = -qMax(1, px);
    lf.lfWidth = 0;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QString family = font.families().isEmpty() ? font.family() : font.families().first();
    // If AR PL UKai CN is chosen over a base of 楷体, the file keeps 楷体; any other family replaces
    // the name.
    if (family != ResolveFace(base.lfFaceName))
        lf.lfFaceName = family.left(31);
    return lf;
}

} // namespace FontSet
