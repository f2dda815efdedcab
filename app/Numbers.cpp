/*
 * Reads the number at the start of a text in three forms: a double with its count of decimals, a
 * plain integer, or an exact fixed-point count. All three skip blanks and one sign through
 * SkipBlanksAndSign. Each then stops at the first character that is neither a digit nor the first
 * point, so exponents, grouping commas and units end the number.
 */
#include "app/Numbers.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>

namespace {

// Skips leading blanks and one sign; returns the index of the first digit.
qsizetype SkipBlanksAndSign(QStringView t, bool& negative)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n'))
        ++i;
    negative = false;
    // Only one sign is taken: in "--5" the second minus stops the scan before any digit, so the
    // value is 0.
    if (i < n && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    return i;
}

} // namespace

ParsedNumber ParseLeadingNumber(QStringView t)
{
    ParsedNumber r;
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(t, negative);
    const qsizetype n = t.size();
    quint64 mantissa = 0;
    int digits = 0;  // significant digits collected in mantissa
    int dropped = 0; // integer digits beyond the mantissa's reach
    bool point = false;
    int decimals = 0;
    const qsizetype begin = i;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            r.found = true;
            // Past 18 significant digits, an integer digit is only counted in dropped, and a
            // fraction digit only in r.decimals.
            if (digits < 18) {
                mantissa = mantissa * 10 + (c - u'0');
                // Leading zeros leave the mantissa at 0 and are not counted, so "0.005" keeps
                // mantissa 5 with three decimals.
                if (mantissa)
                    ++digits;
                if (point)
                    ++decimals;
            } else if (!point) {
                ++dropped;
            }
            if (point)
                ++r.decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!r.found)
        return r;
    double v;
    // Below 2^53 the mantissa is an exact double, and powers of ten up to 1e22 are exact too, so
    // one division is correctly rounded: "12.5" is 125 / 10.
    if (mantissa < (quint64(1) << 53) && dropped == 0 && decimals <= 22) {
        static const double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        v = double(mantissa) / pow10[decimals]; // exact operands: correctly rounded
    } else {
        // Other cases hand strtod the scanned digits and point, which Latin-1 holds unchanged; the
        // sign is applied afterwards.
        const QByteArray latin = t.mid(begin, i - begin).toLatin1();
        v = std::strtod(latin.constData(), nullptr);
    }
    r.value = negative ? -v : v;
    return r;
}

double ReadNumber(QStringView text)
{
    return ParseLeadingNumber(text).value;
}

qint64 ReadInteger(QStringView t)
{
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(t, negative);
    const qsizetype n = t.size();
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        // Digits stop counting once v reaches 922337203685477580, which keeps v within qint64:
        // twenty nines read as eighteen.
        if (v < 922337203685477580LL)
            v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}

qint64 ReadScaled(QStringView t, int decimals)
{
    // One beyond the twelve places the capital numerals have, so a held value
    // never passes for a real amount.
    constexpr qint64 kMaxWhole = 1000000000000LL;
    decimals = qBound(0, decimals, 6);
    bool negative = false;
    qsizetype i = SkipBlanksAndSign(t, negative);
    const qsizetype n = t.size();
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    bool roundUp = false;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            const int d = c - u'0';
            if (!point) {
                whole = whole > (kMaxWhole - d) / 10 ? kMaxWhole : whole * 10 + d;
            } else if (fractionDigits < decimals) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            } else if (fractionDigits == decimals) {
                // Only the first dropped digit decides: "3.1249" at 2 decimals is 312.
                roundUp = d >= 5; // the first digit dropped decides
                ++fractionDigits;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    qint64 scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    // A short fraction is padded: "3.5" at 2 decimals has fraction 5, which becomes 50, giving
    // 350.
    for (int k = std::min(fractionDigits, decimals); k < decimals; ++k)
        fraction *= 10;
    // Rounding is added to the magnitude before the sign is applied, so "-3.125" gives -313.
    const qint64 v = whole * scale + fraction + (roundUp ? 1 : 0);
    return negative ? -v : v;
}

qint64 DivideRounded(qint64 value, qint64 divisor)
{
    const qint64 q = value / divisor;
    const qint64 r = value % divisor;
    // Division truncates toward zero, and the remainder takes value's sign: -7 / 2 gives q -3 and
    // r -1, and 2 ≥ 2 makes the result -4.
    if (2 * (r < 0 ? -r : r) >= divisor)
        return value < 0 ? q - 1 : q + 1;
    return q;
}
