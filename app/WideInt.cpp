/*
 * Converts a 128-bit integer, held as two 64-bit halves, to and from double and to decimal text.
 * Values that fit in 64 bits take the plain qint64 path. Larger ones work on the magnitude and put
 * the sign back at the end.
 */
#include "app/WideInt.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwo64 = 18446744073709551616.0; // 2^64
}

WideInt WideInt::Truncated(double value)
{
    if (std::isnan(value))
        return WideInt();
    // The clamp to 1e38 keeps the high half well below 2^64, since 1e38 / 2^64 is about 5.4e18.
    const double m = std::min(std::fabs(std::trunc(value)), 1e38);
    WideInt r;
    // Both parts are exact: m is a whole number, so is m / 2^64 floored.
    r.m_hi = quint64(std::floor(m / kTwo64));
    r.m_lo = quint64(m - double(r.m_hi) * kTwo64);
    return value < 0 ? -r : r;
}

double WideInt::ToDouble() const
{
    if (FitsInt64())
        return double(qint64(m_lo));
    const WideInt m = IsNegative() ? -*this : *this;
    const double d = double(m.m_hi) * kTwo64 + double(m.m_lo);
    return IsNegative() ? -d : d;
}

QString WideInt::ToString() const
{
    if (FitsInt64())
        return QString::number(qint64(m_lo));
    // The magnitude in 32-bit pieces, divided by 10^9 again and again.
    const WideInt m = IsNegative() ? -*this : *this;
    quint32 words[4] = {quint32(m.m_hi >> 32), quint32(m.m_hi), quint32(m.m_lo >> 32), quint32(m.m_lo)};
    QString digits;
    for (;;) {
        quint64 rest = 0;
        bool zero = true;
        for (quint32& w : words) {
            // rest is below 10^9, so rest shifted left by 32 plus one word stays below 2^62 and
            // cannot overflow.
            const quint64 cur = (rest << 32) | w;
            w = quint32(cur / 1000000000u);
            rest = cur % 1000000000u;
            zero = zero && w == 0;
        }
        if (zero) {
            digits.prepend(QString::number(rest));
            break;
        }
        // Every chunk but the leading one is padded to nine digits, so a remainder of 42 becomes
        // 000000042.
        digits.prepend(QString::number(rest).rightJustified(9, u'0'));
    }
    return IsNegative() ? QLatin1Char('-') + digits : digits;
}
