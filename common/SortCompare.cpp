/*
 * Chooses how a column compares from one sample text, and compares two texts by that kind.
 * Integers and decimals compare by their read values, dates by year, month and day, and everything
 * else by a byte key in the GB18030 code page. When many texts are sorted, AppendTextSortKey with
 * one kept encoder avoids making a new encoder per text.
 */
#include "common/SortCompare.h"

#include "app/Numbers.h"

#include <QStringEncoder>

SortKind ChooseSortKind(QStringView sample)
{
    // The point is tested first, so "2024.9.30" sorts as a decimal even though it is date-like.
    if (sample.contains(u'.'))
        return SortDecimal;
    if (sample.contains(u'年') && sample.contains(u'月') && sample.contains(u'日'))
        return SortChineseDate;
    if (sample.isEmpty())
        return SortText;
    for (QChar c : sample)
        if (c < u'0' || c > u'9')
            return SortText;
    return SortInteger;
}

namespace {
template <typename T>
int Sign(T a, T b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

void DateParts(QStringView t, qint64& y, qint64& m, qint64& d)
{
    y = ReadInteger(t);
    const qsizetype yi = t.indexOf(u'年');
    // The month is read after 年 and the day after 月; a missing mark gives 0.
    m = yi >= 0 ? ReadInteger(t.mid(yi + 1)) : 0;
    const qsizetype mi = t.indexOf(u'月');
    d = mi >= 0 ? ReadInteger(t.mid(mi + 1)) : 0;
}
} // namespace

int CompareChineseDates(QStringView t1, QStringView t2)
{
    qint64 y1, m1, d1, y2, m2, d2;
    DateParts(t1, y1, m1, d1);
    DateParts(t2, y2, m2, d2);
    if (y1 != y2)
        return Sign(y1, y2);
    if (m1 != m2)
        return Sign(m1, m2);
    return Sign(d1, d2);
}

qint64 ChineseDateKey(QStringView text)
{
    qint64 y, m, d;
    DateParts(text, y, m, d);
    // Months and days beyond two digits are clamped; real dates never have them.
    m = std::clamp<qint64>(m, -99, 99);
    d = std::clamp<qint64>(d, -99, 99);
    y = std::clamp<qint64>(y, -9999999999LL, 9999999999LL);
    // Each part shifted by 100 fits below 1000, so the digits never overlap: 2024年9月30日 gives
    // (2024*1000+109)*1000+130 = 2024109130.
    return (y * 1000 + (m + 100)) * 1000 + (d + 100);
}

void AppendTextSortKey(QStringEncoder& encoder, QStringView text, std::string& out)
{
    // ASCII texts are their own key in the code page.
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII bytes are the same in GB18030, so the characters are copied without encoding.
    if (ascii) {
        for (QChar c : text)
            out.push_back(char(c.unicode()));
        return;
    }
    // Without a usable encoder the key falls back to UTF-8 bytes.
    const QByteArray k = encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toUtf8();
    out.append(k.constData(), size_t(k.size()));
}

QByteArray TextSortKey(QStringView text)
{
    // A fresh encoder per call; for sorting many texts AppendTextSortKey with a kept encoder is
    // cheaper.
    QStringEncoder encoder("GB18030");
    std::string key;
    AppendTextSortKey(encoder, text, key);
    return QByteArray(key.data(), qsizetype(key.size()));
}

int CompareByKind(SortKind kind, QStringView t1, QStringView t2)
{
    switch (kind) {
    case SortInteger: return Sign(ReadInteger(t1), ReadInteger(t2));
    case SortDecimal: return Sign(ReadNumber(t1), ReadNumber(t2));
    case SortChineseDate: return CompareChineseDates(t1, t2);
    case SortText: break;
    }
    const QByteArray k1 = TextSortKey(t1), k2 = TextSortKey(t2);
    return k1 > k2 ? 1 : (k1 < k2 ? -1 : 0);
}
