/*
 * Packs rows of the receipt list into byte blocks and reads cells back out of them. Each row is a
 * run of cells, each a tag byte followed by zigzag varints or length-prefixed UTF-8 bytes, and a
 * text seen lately in the same block becomes a step back to its earlier copy. BatchReader pulls
 * rows from a SqliteReader and turns each RECEIPT field into the smallest cell that writes back
 * the same text. It hands out a Batch holding one block, the row offsets, the ids and the running
 * totals of the summed columns in millionths. Readers find a column by skipping cells from the
 * row's first stored column, then convert it to text, double, integer or millionths; the block's
 * zero padding lets skipping load 8 bytes past any cell.
 */
#include "desk/RecordRows.h"

#include "app/Database.h"
#include "app/Numbers.h"
#include "app/SqliteReader.h"
#include "receipt/ReceiptColumns.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace RecordRows {

namespace {

namespace RC = ReceiptColumns;

// Column -> field of a select of every RECEIPT column (in the table's order)
// for the columns copied as they are; -1 for the list's own.
constexpr std::array<int, kColumns> kFieldOf = [] {
    std::array<int, kColumns> f{};
    for (int c = 0; c < kColumns; ++c)
        f[size_t(c)] = RC::FieldOfListColumn(c);
    return f;
}();
static_assert(kFieldOf[RC::ColSeq] < 0 && kFieldOf[RC::ColDate] < 0 && kFieldOf[RC::ColPeriod] < 0,
              "序号, the date and the period are the list's own");
static_assert(RC::ColNo == 1 && RC::ColAddress == 2 && RC::ColDate == 3 && RC::ColPeriod == 4,
              "a row starts with the number, the address, the date and the period");
static_assert(kFieldOf[RC::ColNo] == RC::FieldNo && kFieldOf[RC::ColAddress] >= 0,
              "the number and the address are copied as they are");
static_assert(std::ranges::all_of(kFieldOf.begin() + 5, kFieldOf.end(), [](int f) { return f >= 0; }),
              "every column from the readings on is a RECEIPT column");

// Copy of ReceiptColumns' summed columns, indexed by summed position. RowTotals and Read walk it
// in step with the columns, comparing each column only with the next entry, so the entries must be
// ascending.
constexpr std::array<int, SummedCount> kSummedColumns = [] {
    std::array<int, SummedCount> s{};
    static_assert(RC::kSummedColumns.size() == SummedCount);
    for (int i = 0; i < SummedCount; ++i)
        s[size_t(i)] = RC::kSummedColumns[size_t(i)];
    return s;
}();
static_assert(kSummedColumns[0] >= 5, "the reader finds the summed cells among the columns from 5 on");

// Per list column, whether it holds money; Field writes whole numbers and floats of these columns
// with two decimals.
constexpr std::array<bool, kColumns> kMoney = [] {
    std::array<bool, kColumns> m{};
    for (int c = 0; c < kColumns; ++c)
        m[size_t(c)] = RC::kListColumns[size_t(c)].money;
    return m;
}();

constexpr bool IsMoney(int column)
{
    return kMoney[size_t(column)];
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text that is exactly the writing of a number the list writes: digits
// without leading zeros, optionally one or two decimals, optionally negative
// (but not a negative zero).
bool CanonicalNumber(const char* s, qsizetype n, Tag& tag, qint64& value)
{
    qsizetype i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    const qsizetype intBegin = i;
    while (i < n && IsDigit(s[i]))
        ++i;
    const qsizetype intDigits = i - intBegin;
    // Rejects an empty integer part ("", "-", ".5") and leading zeros ("007"), because those would
    // not be written back the same way.
    if (intDigits == 0 || (intDigits > 1 && s[intBegin] == '0'))
        return false;
    int decimals = 0;
    if (i < n) {
        if (s[i] != '.')
            return false;
        const qsizetype fracBegin = ++i;
        while (i < n && IsDigit(s[i]))
            ++i;
        decimals = int(i - fracBegin);
        // A point must be followed by one or two digits and nothing else, so "12." and "1.234"
        // stay texts.
        if (i != n || decimals < 1 || decimals > 2)
            return false;
    }
    // At most 18 integer digits, or 15 when there are decimals, keep the value below 10^18, inside
    // qint64.
    if (intDigits > (decimals ? 15 : 18))
        return false;
    qint64 v = 0;
    for (qsizetype k = intBegin; k < n; ++k)
        if (s[k] != '.')
            v = v * 10 + (s[k] - '0');
    // The value is held in cents whenever there are decimals: "12.5" reads 125 and becomes 1250
    // with TagCents1, while "12.50" reads 1250 with TagCents2, so AppendCents writes each one back
    // as it came.
    if (decimals == 1)
        v *= 10;
    // "-0" and "-0.00" would come back without their sign, so they stay texts.
    if (negative && v == 0)
        return false;
    value = negative ? -v : v;
    tag = decimals == 0 ? TagInt : (decimals == 1 ? TagCents1 : TagCents2);
    return true;
}

// yyyy-mm-dd of a real date.
bool CanonicalDate(const char* s, qsizetype n, qint64& julian)
{
    // Only the fixed form yyyy-mm-dd qualifies. AppendDate writes a four-digit year and a
    // two-digit month and day, so a date cell writes back the same ten characters.
    if (n != 10 || s[4] != '-' || s[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!IsDigit(s[i]))
            return false;
    const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    const int m = (s[5] - '0') * 10 + (s[6] - '0');
    const int d = (s[8] - '0') * 10 + (s[9] - '0');
    const QDate date(y, m, d);
    // Year 0000, month 13 or a day past the month's end leaves the text as it is.
    if (y < 1 || !date.isValid())
        return false;
    julian = date.toJulianDay();
    return true;
}

void AppendInt(std::string& out, qint64 v, int width = 1)
{
    char digits[24];
    // The negation goes through quint64 so that the lowest qint64 also has a magnitude to print;
    // width pads with zeros after the sign, e.g. (7, 2) gives "07".
    const bool negative = v < 0;
    const quint64 u = negative ? 0 - quint64(v) : quint64(v);
    const auto r = std::to_chars(digits, digits + sizeof digits, u);
    const int n = int(r.ptr - digits);
    if (negative)
        out.push_back('-');
    for (int k = n; k < width; ++k)
        out.push_back('0');
    out.append(digits, size_t(n));
}

// Writes |cents|/100, a point, the tens digit of the remainder and, when two is set, the units:
// 1250 gives "12.5" or "12.50", and -5 with two gives "-0.05".
void AppendCents(std::string& out, qint64 cents, bool two)
{
    const quint64 u = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    if (cents < 0)
        out.push_back('-');
    AppendInt(out, qint64(u / 100));
    out.push_back('.');
    out.push_back(char('0' + (u % 100) / 10));
    if (two)
        out.push_back(char('0' + u % 10));
}

void AppendDate(std::string& out, const QDate& d)
{
    AppendInt(out, d.year(), 4);
    out.push_back('-');
    AppendInt(out, d.month(), 2);
    out.push_back('-');
    AppendInt(out, d.day(), 2);
}

constexpr char kTo[] = "\xE8\x87\xB3"; // 至

// Reads up to count digits starting at from, stopping at the end or at the first non-digit. With
// no digits it gives 0, which makes the QDate built from it invalid.
int DigitsAt(const char* s, qsizetype n, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count && i < n; ++i) {
        if (!IsDigit(s[i]))
            break;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Low 7 bits first, with the high bit set on every byte but the last; p is advanced past the
// varint. Example: 0xAC 0x02 gives 0x2C + (2 << 7) = 300.
quint64 ReadVarint(const unsigned char*& p)
{
    quint64 v = 0;
    int shift = 0;
    while (true) {
        const unsigned char b = *p++;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// Undoes zigzag coding: an even z gives z/2 and an odd z gives -(z+1)/2, so 3 reads -2 and 4 reads
// 2.
qint64 ReadSigned(const unsigned char*& p)
{
    const quint64 z = ReadVarint(p);
    return qint64(z >> 1) ^ -qint64(z & 1);
}

// Decodes the cell at p and advances p past it. A repeat cell holds the distance from its own tag
// back to an earlier text cell in the block; that text is decoded in its place, while p moves only
// past the repeat. Text cells point into the block and are valid only while the block lives.
Cell ReadCell(const unsigned char*& p)
{
    Cell c;
    const unsigned char* const start = p;
    c.tag = static_cast<Tag>(*p++);
    switch (c.tag) {
    case TagRepeat: {
        const unsigned char* text = start - ReadVarint(p);
        return ReadCell(text);
    }
    case TagEmpty: break;
    case TagText:
        c.size = qsizetype(ReadVarint(p));
        c.text = reinterpret_cast<const char*>(p);
        p += c.size;
        break;
    case TagInt:
    case TagCents1:
    case TagCents2:
    case TagDate: c.a = ReadSigned(p); break;
    case TagPeriod:
        c.a = ReadSigned(p);
        c.b = ReadSigned(p);
        break;
    }
    return c;
}

// a x factor, exactly; the plain product while it stays within 64 bits.
inline Wide Scaled(qint64 a, qint64 factor)
{
    // limit is the largest magnitude whose product still fits: with a factor of 10^6 it is about
    // 9.2*10^12, and larger values go through Wide::Product.
    const qint64 limit = std::numeric_limits<qint64>::max() / factor;
    if (a <= limit && a >= -limit)
        return Wide(a * factor);
    return Wide::Product(a, factor);
}

template <typename Ch>
Wide Millionths(const Ch* s, qsizetype n)
{
    // Whole parts beyond 10^24 are held there. Up to 17 digits they are read
    // in 64 bits, the rare longer ones in 128.
    constexpr qint64 kNarrowWhole = 100000000000000000LL;                       // 10^17
    constexpr Wide kMaxWhole = Wide::Product(1000000000000LL, 1000000000000LL); // 10^24
    constexpr Wide kMaxWholeTenth = Wide::Product(1000000000000LL, 100000000000LL);
    // Skips leading whitespace and one sign, then reads digits with at most one point. The first
    // other character ends the number, so "12.3 kg" reads as 12.3 and an empty text reads as 0.
    qsizetype i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    qint64 narrow = 0;
    Wide whole;
    bool wide = false;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    bool roundUp = false;
    for (; i < n; ++i) {
        const Ch c = s[i];
        if (c >= '0' && c <= '9') {
            const int d = int(c - '0');
            if (!point) {
                // While narrow is below 10^17, one more digit still fits in 64 bits; after that
                // the digits carry on in Wide.
                if (!wide && narrow < kNarrowWhole) {
                    narrow = narrow * 10 + d;
                } else {
                    if (!wide)
                        whole = narrow;
                    wide = true;
                    // From 10^23 on, any further digit would reach 10^24, so the whole part stops
                    // at kMaxWhole.
                    whole = whole >= kMaxWholeTenth ? kMaxWhole : whole.Times(10) + Wide(d);
                }
            } else if (fractionDigits < kSumDecimals) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            } else if (fractionDigits == kSumDecimals) {
                roundUp = d >= 5;
                ++fractionDigits;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Pads the fraction to kSumDecimals digits, so ".5" and ".500" give the same value.
    for (int k = std::min(fractionDigits, kSumDecimals); k < kSumDecimals; ++k)
        fraction *= 10;
    // The round-up is added to the magnitude before the sign is applied, so halves round away from
    // zero.
    const Wide v = (wide ? whole.Times(1000000) : Scaled(narrow, 1000000)) + Wide(fraction + (roundUp ? 1 : 0));
    return negative ? -v : v;
}

} // namespace

int SummedColumn(int summed)
{
    // summed must lie in [0, SummedCount).
    return kSummedColumns[summed];
}

Wide ReadMillionths(QStringView text)
{
    // The UTF-16 units are read directly, with the same rules as the UTF-8 overload.
    return Millionths(text.utf16(), text.size());
}

Wide ReadMillionthsUtf8(const char* text, qsizetype size)
{
    return Millionths(text, size);
}

Wide MillionthsOf(double value)
{
    // NaN and infinities give 0. Other values are clamped to ±10^24, the same cap the text reader
    // keeps, then scaled and rounded to the nearest millionth.
    if (!std::isfinite(value))
        return 0;
    value = std::clamp(value, -1e24, 1e24);
    return Wide::Truncated(std::nearbyint(value * 1e6));
}

Cell NextCell(const unsigned char*& p)
{
    // Decodes the cell at p, following a repeat, and leaves p at the next cell.
    return ReadCell(p);
}

// Blocks end in this many zero bytes, so a varint's length can be found with
// one 8-byte load wherever it lies.
constexpr size_t kBlockPadding = 8;

inline size_t VarintLength(const unsigned char* p)
{
    // A varint ends at its first byte without the high bit. A little-endian load puts byte k at
    // bits 8k to 8k+7, so the lowest set bit of ends marks the last byte: 0x85 0x01 sets bit 15,
    // and 15 / 8 + 1 = 2. Varints longer than 8 bytes fall back to ReadVarint.
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    w = qFromLittleEndian(w);
    const quint64 ends = ~w & 0x8080808080808080ull; // bytes without the "more" bit
    if (ends == 0) {
        const unsigned char* q = p;
        ReadVarint(q);
        return size_t(q - p);
    }
    return size_t(std::countr_zero(ends)) / 8 + 1;
}

// Moves p past one cell without reading it. Skipping is the inner loop of
// every cell lookup (a sort reads one column of every row): the number cells
// are stepped over without being decoded.
inline void SkipCell(const unsigned char*& p)
{
    const unsigned char tag = *p++;
    if (tag == TagText) {
        p += ReadVarint(p);
    } else if (tag != TagEmpty) {
        p += VarintLength(p);
        if (tag == TagPeriod)
            p += VarintLength(p);
    }
}

Cell CellAt(const unsigned char* row, int column)
{
    // Columns count from ColNo, the first stored cell, so CellAt(row, 1) reads it. The cost is one
    // skip for each earlier column.
    const unsigned char* p = row;
    for (int k = 1; k < column; ++k)
        SkipCell(p);
    return ReadCell(p);
}

void AppendCellUtf8(std::string& out, const Cell& c)
{
    // Writes the cell as the list shows it: texts as stored, numbers and dates in the forms the
    // writer recognised, and a period as start, kTo, end. Empty and repeat cells append nothing.
    switch (c.tag) {
    case TagEmpty:
    case TagRepeat: break;
    case TagText: out.append(c.text, size_t(c.size)); break;
    case TagInt: AppendInt(out, c.a); break;
    case TagCents1:
    case TagCents2: AppendCents(out, c.a, c.tag == TagCents2); break;
    case TagDate: AppendDate(out, QDate::fromJulianDay(c.a)); break;
    case TagPeriod:
        AppendDate(out, QDate::fromJulianDay(c.a));
        out.append(kTo);
        AppendDate(out, QDate::fromJulianDay(c.b));
        break;
    }
}

QString CellText(const Cell& c)
{
    switch (c.tag) {
    case TagText: return QString::fromUtf8(c.text, c.size);
    case TagEmpty:
    case TagRepeat: return QString();
    default: break;
    }
    // Numbers and dates are short: written in the string's own room.
    std::string s;
    AppendCellUtf8(s, c);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

double CellNumber(const Cell& c)
{
    switch (c.tag) {
    case TagEmpty:
    case TagRepeat: return 0;
    case TagInt:
        // Integers below 2^53 in magnitude convert to double exactly; larger ones are parsed from
        // their text by ReadNumber.
        if (c.a > -(1LL << 53) && c.a < (1LL << 53))
            return double(c.a);
        break;
    case TagCents1:
    case TagCents2:
        // The same quotient ReadNumber takes of the written digits.
        return double(c.a) / 100.0;
    case TagDate:
    // Dates and periods count as the year of their (start) date.
    case TagPeriod: return QDate::fromJulianDay(c.a).year();
    case TagText: break;
    }
    return ReadNumber(CellText(c));
}

qint64 CellInteger(const Cell& c)
{
    switch (c.tag) {
    case TagEmpty:
    case TagRepeat: return 0;
    case TagInt:
        // Integers below 10^17 in magnitude are returned as they are; larger ones go through
        // ReadInteger on their text.
        if (c.a > -100000000000000000LL && c.a < 100000000000000000LL)
            return c.a;
        break;
    case TagCents1:
    // Division truncates toward zero: 1250 (12.50) gives 12, and -150 gives -1.
    case TagCents2: return c.a / 100;
    case TagDate:
    case TagPeriod: return QDate::fromJulianDay(c.a).year();
    case TagText: break;
    }
    return ReadInteger(CellText(c));
}

Wide CellMillionths(const Cell& c)
{
    switch (c.tag) {
    case TagEmpty:
    case TagRepeat: return 0;
    case TagInt: return Scaled(c.a, 1000000);
    case TagCents1:
    // Cents times 10^4 are millionths: 1250 cents (12.50) gives 12500000.
    case TagCents2: return Scaled(c.a, 10000);
    case TagDate:
    case TagPeriod: return Wide(qint64(QDate::fromJulianDay(c.a).year()) * 1000000);
    case TagText: break;
    }
    return Millionths(c.text, c.size);
}

Totals RowTotals(const unsigned char* row)
{
    // Walks the row once, decoding only the summed columns and skipping the rest, and stops after
    // the last summed column.
    Totals t;
    const unsigned char* p = row;
    int next = 0;
    for (int column = 1; column < kColumns && next < SummedCount; ++column) {
        if (column == kSummedColumns[next])
            t.v[size_t(next++)] = CellMillionths(ReadCell(p));
        else
            SkipCell(p);
    }
    return t;
}

// ---------------------------------------------------------------- RowWriter

namespace {
// Writes v as a varint (7 bits a byte, low first) at out; returns its length.
int EncodeVarint(quint64 v, unsigned char* out)
{
    // A 64-bit value takes at most 10 bytes, which is the size of the buffers passed in.
    int n = 0;
    while (v >= 0x80) {
        out[n++] = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    out[n++] = static_cast<unsigned char>(v);
    return n;
}
} // namespace

void RowWriter::Varint(quint64 v)
{
    unsigned char bytes[10];
    m_buf.insert(m_buf.end(), bytes, bytes + EncodeVarint(v, bytes));
}

void RowWriter::TagSigned(Tag tag, qint64 v)
{
    // The tag and its number in one insert: this is most of a row's cells.
    unsigned char bytes[11];
    bytes[0] = tag;
    // bytes holds the tag plus up to 10 varint bytes.
    const int n = 1 + EncodeVarint(ZigZag(v), bytes + 1);
    m_buf.insert(m_buf.end(), bytes, bytes + n);
}

void RowWriter::clear()
{
    m_buf.clear();
    // The table of recent texts is emptied along with the buffer, because its slots hold offsets
    // into the buffer that would be stale once it restarts.
    m_seen.fill(0);
}

void RowWriter::Text(const char* s, qsizetype n)
{
    // A null or empty text becomes an empty cell.
    if (n <= 0 || !s) {
        Empty();
        return;
    }
    Tag tag;
    qint64 value;
    // The longest number or date the canonical forms accept has 19 characters (a sign, 15 digits,
    // a point and two decimals). Longer texts, and texts not starting with a digit or '-', skip
    // the checks.
    if (n <= 20 && (IsDigit(s[0]) || s[0] == '-')) {
        if (CanonicalNumber(s, n, tag, value)) {
            TagSigned(tag, value);
            return;
        }
        if (CanonicalDate(s, n, value)) {
            TagSigned(TagDate, value);
            return;
        }
    }
    // at is where this cell's tag will go.
    const quint32 at = quint32(m_buf.size());
    // Only texts of 4 bytes or more are looked up and remembered.
    if (n >= 4) {
        // A text seen lately in this block is written as a step back to it.
        quint32 h = 2166136261u;
        // This is FNV-1a over the bytes. The folded hash, masked by m_seen.size() - 1, picks one
        // slot, and a later text landing on the same slot replaces the earlier one.
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
        quint32& slot = m_seen[(h ^ (h >> 12)) & (m_seen.size() - 1)];
        if (slot) {
            const unsigned char* p = m_buf.data() + slot; // past the tag: slots hold texts only
            const quint64 size = ReadVarint(p);
            // Only an exact match of length and bytes is repeated; a hash collision falls through,
            // and the slot is taken by this text.
            if (size == quint64(n) && std::memcmp(p, s, size_t(n)) == 0) {
                m_buf.push_back(TagRepeat);
                // The distance runs from this repeat's tag back to the earlier text's tag, because
                // ReadCell subtracts it from its own start.
                Varint(at - (slot - 1));
                return;
            }
        }
        // Slots store the tag's offset plus one, so that 0 means unused and the slot points at the
        // text's length varint.
        slot = at + 1;
    }
    m_buf.push_back(TagText);
    Varint(quint64(n));
    m_buf.insert(m_buf.end(), reinterpret_cast<const unsigned char*>(s), reinterpret_cast<const unsigned char*>(s) + n);
}

void RowWriter::Text(QStringView text)
{
    // The text is converted to UTF-8 first, so number and date recognition and repeats work on the
    // same bytes as in the other overload.
    const QByteArray utf8 = text.toUtf8();
    Text(utf8.constData(), utf8.size());
}

void RowWriter::Int(qint64 v)
{
    TagSigned(TagInt, v);
}

void RowWriter::Cents(qint64 cents, bool twoDecimals)
{
    TagSigned(twoDecimals ? TagCents2 : TagCents1, cents);
}

void RowWriter::Period(qint64 startJulian, qint64 endJulian)
{
    // A period cell holds its start and end Julian days, each as a signed varint after a single
    // tag.
    TagSigned(TagPeriod, startJulian);
    Signed(endJulian);
}

std::unique_ptr<unsigned char[]> RowWriter::TakeBlock()
{
    // Returns the bytes written since the last clear plus kBlockPadding zero bytes, which
    // VarintLength may load past the last cell. The buffer is left empty for the next batch.
    auto block = std::make_unique_for_overwrite<unsigned char[]>(m_buf.size() + kBlockPadding);
    if (!m_buf.empty()) // an empty batch has no bytes to copy (and data() may be null)
        std::memcpy(block.get(), m_buf.data(), m_buf.size());
    std::memset(block.get() + m_buf.size(), 0, kBlockPadding);
    m_buf.clear();
    return block;
}

// ---------------------------------------------------------------- BatchReader

BatchReader::BatchReader(SqliteReader& reader, bool periodOn, const QDate& today)
    : m_r(reader)
    , m_periodOn(periodOn)
    , m_today(today)
{
    // Fields are read by RECEIPT index, so a result with fewer columns than the table is refused
    // with a DbError.
    if (m_r.ColumnCount() < RC::kCount)
        throw DbError(QStringLiteral("记录列表需要 RECEIPT 的全部列"));
    // Columns declared as text hold only texts, so their type is not asked.
    for (int c = 0; c < kColumns; ++c)
        m_textOnly[size_t(c)] = kFieldOf[c] >= 0 && m_r.HasTextAffinity(kFieldOf[c]);
}

void BatchReader::Field(int field, bool textOnly, bool money)
{
    // Text-only columns, text values and any type not handled below go through Text as UTF-8,
    // which may still turn them into number or date cells.
    if (!textOnly) {
        switch (m_r.ColumnType(field)) {
        case SqliteReader::Null: m_w.Empty(); return;
        case SqliteReader::Float: {
            // Whole cents are written as the database writes them ("%!.15g"),
            // money always with two decimals.
            const double v = m_r.Double(field);
            // Below 10^12 the cents stay well inside the range where doubles hold integers
            // exactly.
            if (std::fabs(v) < 1e12) {
                const double scaled = std::nearbyint(v * 100.0);
                // The value is kept as cents only when the double is exactly a whole number of
                // cents and is not negative zero. For example, 12.5 gives 1250, written as "12.5",
                // or as "12.50" for money. Anything else falls through to the database's own text.
                if (scaled / 100.0 == v && !(v == 0 && std::signbit(v))) {
                    const qint64 cents = static_cast<qint64>(scaled);
                    m_w.Cents(cents, money || cents % 10 != 0);
                    return;
                }
            }
            break;
        }
        case SqliteReader::Integer: {
            const qint64 v = m_r.Int64(field);
            if (!money) {
                m_w.Int(v);
            } else if (v > -90000000000000000LL && v < 90000000000000000LL) {
                m_w.Cents(v * 100, true);
            } else {
                std::string t;
                AppendInt(t, v);
                t += ".00";
                m_w.Text(t.data(), qsizetype(t.size()));
            }
            return;
        }
        default: break;
        }
    }
    const QByteArrayView t = m_r.Utf8(field);
    m_w.Text(t.data(), t.size());
}

// "start至end" of the charge period stored as its end (Tdate) and its length.
void BatchReader::PeriodCell()
{
    const QByteArrayView endText = m_r.Utf8(RC::FieldPeriodEnd);
    const char* t = endText.data();
    const qsizetype n = endText.size();
    QDate end;
    qsizetype endLength = 0;
    // The end counts only when it starts with a year above 1998 and the digits at 5 and 8 make a
    // real date. The period's text then keeps the end up to its first space, dropping any time.
    if (t && n >= 4 && DigitsAt(t, n, 0, 4) > 1998) {
        end = QDate(DigitsAt(t, n, 0, 4), DigitsAt(t, n, 5, 2), DigitsAt(t, n, 8, 2));
        endLength = n;
        for (qsizetype i = 0; i < n; ++i)
            if (t[i] == ' ') {
                endLength = i;
                break;
            }
    }
    const bool haveEnd = end.isValid();
    // Without a usable end, the period ends today.
    if (!haveEnd)
        end = m_today;
    const QByteArrayView daysText = m_r.Utf8(RC::FieldPeriodDays);
    const char* days = daysText.data();
    qint64 d = 0;
    if (days) {
        // A whole number of days, as "%d" wrote it.
        const qsizetype dn = daysText.size();
        qsizetype i = 0;
        while (i < dn && days[i] == ' ')
            ++i;
        const bool negative = i < dn && days[i] == '-';
        if (i < dn && (days[i] == '-' || days[i] == '+'))
            ++i;
        // Leading spaces and one sign are allowed. Digits stop at the first other character, and
        // reading stops once d reaches 10^8, so d stays below 10^9.
        for (; i < dn && IsDigit(days[i]) && d < 100000000; ++i)
            d = d * 10 + (days[i] - '0');
        if (negative)
            d = -d;
    }
    // A negative day count puts the start after the end.
    const QDate start = end.addDays(-d);
    qint64 endJulian = 0;
    // A period cell can replace the text only when the end's own text, up to its space, is the
    // canonical yyyy-mm-dd of the same day; otherwise writing the cell back would change the text.
    const bool plainEnd = !haveEnd || (CanonicalDate(t, endLength, endJulian) && endJulian == end.toJulianDay());
    // Years 1 to 9999, by their Julian days (asking a date its year costs a calendar computation).
    static const qint64 firstDay = QDate(1, 1, 1).toJulianDay(), lastDay = QDate(9999, 12, 31).toJulianDay();
    const qint64 startJulian = start.toJulianDay();
    // Years outside 1 to 9999 could not be written back as four-digit years.
    if (plainEnd && start.isValid() && startJulian >= firstDay && startJulian <= lastDay &&
        end.toJulianDay() >= firstDay && end.toJulianDay() <= lastDay) {
        m_w.Period(startJulian, end.toJulianDay());
        return;
    }
    // Otherwise the text is rebuilt from the computed start, the separator, and then the end
    // exactly as stored, or today's date.
    std::string s;
    AppendDate(s, start);
    s += kTo;
    if (haveEnd)
        s.append(t, size_t(endLength));
    else
        AppendDate(s, m_today);
    m_w.Text(s.data(), qsizetype(s.size()));
}

std::unique_ptr<Batch> BatchReader::Read(int maxRows, bool* end, const std::atomic<bool>* cancel)
{
    // *end becomes true only when the query has no more rows. A cancel stops the batch early with
    // *end false, and the rows read so far are kept.
    auto batch = std::make_unique<Batch>();
    batch->offsets.reserve(size_t(std::max(0, maxRows)));
    batch->ids.reserve(size_t(std::max(0, maxRows)));
    m_w.clear();
    *end = false;
    for (int k = 0; k < maxRows; ++k) {
        // The flag is checked before each row, so a cancel stops at a row boundary.
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        if (!m_r.Next()) {
            *end = true;
            break;
        }
        // at is the row's offset in the block; it is stored in offsets once the whole row is
        // written.
        const quint32 at = m_w.StartRow();
        batch->ids.push_back(m_r.Int64(RC::FieldId));
        Field(kFieldOf[RC::ColNo], m_textOnly[RC::ColNo], false);
        Field(kFieldOf[RC::ColAddress], m_textOnly[RC::ColAddress], false);
        {
            // The issue date keeps only what comes before its first space. A NULL gives a null
            // view, which Text writes as an empty cell.
            const QByteArrayView t = m_r.Utf8(RC::FieldIssueDate);
            const qsizetype blank = t.indexOf(' ');
            m_w.Text(t.data(), blank >= 0 ? blank : t.size());
        }
        if (m_periodOn)
            PeriodCell();
        else
            m_w.Empty();
        // Where the summed cells start, so the row's sums are read from them
        // without walking the row again.
        std::array<size_t, SummedCount> summedAt{};
        int next = 0;
        for (int c = 5; c < kColumns; ++c) {
            if (next < SummedCount && c == kSummedColumns[next])
                summedAt[size_t(next++)] = m_w.size();
            Field(kFieldOf[c], m_textOnly[size_t(c)], IsMoney(c));
        }
        batch->offsets.push_back(at);
        for (int s = 0; s < SummedCount; ++s) {
            // The summed cells are read back through offsets only after the whole row is written,
            // because writing may move the buffer.
            const unsigned char* p = m_w.data() + summedAt[size_t(s)];
            // Totals add up over all rows of the batch, in millionths.
            batch->totals.v[size_t(s)] += CellMillionths(ReadCell(p));
        }
    }
    // A batch with no rows still gets a block of kBlockPadding zero bytes.
    batch->block = m_w.TakeBlock();
    return batch;
}

} // namespace RecordRows
