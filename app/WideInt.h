#pragma once
// A signed whole number of 128 bits in standard C++, for sums of many 64-bit
// amounts that must stay exact: two 64-bit words in two's complement. Adding,
// subtracting and multiplying wrap modulo 2^128 as unsigned arithmetic does,
// so no step is ever undefined; the callers keep their figures far below that
// (the record list holds each cell to 10^30 millionths, and 2^127 is about
// 1.7 x 10^38).
#include <QString>
#include <QtGlobal>
#include <compare>

class WideInt {
public:
    constexpr WideInt() = default;
    constexpr WideInt(qint64 v)
        : m_lo(quint64(v))
        , m_hi(v < 0 ? ~quint64(0) : 0)
    {
    }

    // a x b, exact.
    static constexpr WideInt Product(qint64 a, qint64 b)
    {
        const bool negative = (a < 0) != (b < 0);
        const WideInt m = UnsignedProduct(Magnitude(a), Magnitude(b));
        return negative ? -m : m;
    }
    // The whole part of value, as a cast would take it; values beyond +-10^38
    // are held there, and a NaN is 0.
    static WideInt Truncated(double value);

    constexpr WideInt& operator+=(const WideInt& o)
    {
        const quint64 lo = m_lo + o.m_lo;
        m_hi += o.m_hi + (lo < m_lo ? 1 : 0);
        m_lo = lo;
        return *this;
    }
    constexpr WideInt& operator-=(const WideInt& o)
    {
        const quint64 lo = m_lo - o.m_lo;
        m_hi -= o.m_hi + (m_lo < o.m_lo ? 1 : 0);
        m_lo = lo;
        return *this;
    }
    constexpr WideInt operator-() const { return WideInt() - *this; }
    friend constexpr WideInt operator+(WideInt a, const WideInt& b) { return a += b; }
    friend constexpr WideInt operator-(WideInt a, const WideInt& b) { return a -= b; }

    // This times a small factor.
    constexpr WideInt Times(quint32 factor) const
    {
        WideInt r = UnsignedProduct(m_lo, factor);
        r.m_hi += m_hi * factor;
        return r;
    }

    constexpr bool IsNegative() const { return (m_hi >> 63) != 0; }
    // True when the value fits a qint64 (then ToInt64 gives it).
    constexpr bool FitsInt64() const { return m_hi == (IsNegativeWord(m_lo) ? ~quint64(0) : 0); }
    constexpr qint64 ToInt64() const { return qint64(m_lo); }
    // The nearest double for values within 64 bits; beyond, within a unit in
    // the last place.
    double ToDouble() const;
    // The value in decimal digits, with a leading '-' when negative.
    QString ToString() const;

    friend constexpr bool operator==(const WideInt&, const WideInt&) = default;
    friend constexpr std::strong_ordering operator<=>(const WideInt& a, const WideInt& b)
    {
        if (a.m_hi != b.m_hi)
            return qint64(a.m_hi) <=> qint64(b.m_hi);
        return a.m_lo <=> b.m_lo;
    }

private:
    static constexpr bool IsNegativeWord(quint64 w) { return (w >> 63) != 0; }
    static constexpr quint64 Magnitude(qint64 v) { return v < 0 ? quint64(0) - quint64(v) : quint64(v); }
    // a x b of two unsigned words, in four 32-bit partial products.
    static constexpr WideInt UnsignedProduct(quint64 a, quint64 b)
    {
        const quint64 mask = 0xffffffffu;
        const quint64 a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
        const quint64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const quint64 middle = (p00 >> 32) + (p01 & mask) + (p10 & mask); // at most 3 x (2^32 - 1)
        WideInt r;
        r.m_lo = (middle << 32) | (p00 & mask);
        r.m_hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
        return r;
    }

    quint64 m_lo = 0;
    quint64 m_hi = 0;
};
