#pragma once
// The record list's rows in compact form. A row is a run of bytes holding
// columns 1-24 one after another (序号 is kept beside the row as a number),
// each as a tag byte and its payload:
//   empty                  nothing
//   text                   length (varint) and the UTF-8 bytes
//   whole number           zigzag varint; written as its digits
//   cents, one decimal     zigzag varint of the cents; written "12.5", "12.0"
//   cents, two decimals    zigzag varint of the cents; written "12.50"
//   date                   zigzag varint of the Julian day; written yyyy-mm-dd
//   charge period          two Julian days; written yyyy-mm-dd至yyyy-mm-dd
//   the same text again    distance (varint) back to the text cell it repeats
//                          in the same block (addresses, staff, remarks)
// A cell keeps the exact text it was given: a text is stored as a number or a
// date only when writing that number or date gives the same text back. Rows
// are read from a listing in batches (BatchReader), each batch one block of
// bytes that never moves, with the summed amounts of its rows.
#include "app/WideInt.h"
#include "receipt/ReceiptColumns.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class SqliteReader;

namespace RecordRows {

constexpr int kColumns = ReceiptColumns::ColumnCount; // columns of the list, 序号 included

// Sums are kept exactly, in millionths, so that adding and taking away rows
// in any order gives the same figure as a fresh pass over the list. A cell
// holds at most 10^24 yuan, beyond 64 bits, so sums are 128 bits wide.
using Wide = WideInt;
constexpr int kSumDecimals = 6;

// The five summed columns, in the order of Totals.
enum Summed { SumWater, SumElec, SumThird, SumRent, SumTotal, SummedCount };
int SummedColumn(int summed); // the list column of a sum

struct Totals {
    std::array<Wide, SummedCount> v{};
    Totals& operator+=(const Totals& o)
    {
        for (int i = 0; i < SummedCount; ++i)
            v[size_t(i)] += o.v[size_t(i)];
        return *this;
    }
    Totals& operator-=(const Totals& o)
    {
        for (int i = 0; i < SummedCount; ++i)
            v[size_t(i)] -= o.v[size_t(i)];
        return *this;
    }
    friend Totals operator+(Totals a, const Totals& b) { return a += b; }
    friend Totals operator-(Totals a, const Totals& b) { return a -= b; }
    friend bool operator==(const Totals& a, const Totals& b) { return a.v == b.v; }
    double Value(int summed) const { return v[size_t(summed)].ToDouble() / 1e6; }
};

// A number read the way the list reads amounts (ReadNumber: blanks, a sign,
// digits with at most one decimal point; anything else is 0), in millionths,
// rounded half away from zero. Whole parts beyond 24 digits are held there.
Wide ReadMillionths(QStringView text);
Wide ReadMillionthsUtf8(const char* text, qsizetype size);
// Millionths from a double (a database aggregate), rounded.
Wide MillionthsOf(double value);

enum Tag : unsigned char { TagEmpty, TagText, TagInt, TagCents1, TagCents2, TagDate, TagPeriod, TagRepeat };

// One cell of a stored row, as it lies in the row's bytes.
struct Cell {
    Tag tag = TagEmpty;
    const char* text = nullptr; // TagText: UTF-8, size bytes
    qsizetype size = 0;
    qint64 a = 0; // the number, the cents or the (first) Julian day
    qint64 b = 0; // TagPeriod: the last Julian day
};

// Cell of column (1-24) in the row starting at row.
Cell CellAt(const unsigned char* row, int column);
// The cell at p (a repeated text comes back as the text it repeats); p moves
// on to the next cell.
Cell NextCell(const unsigned char*& p);
// The cell's text as shown.
QString CellText(const Cell& cell);
// The cell's text in UTF-8, appended to out.
void AppendCellUtf8(std::string& out, const Cell& cell);
// The cell read as ReadNumber / ReadInteger would read its text.
double CellNumber(const Cell& cell);
qint64 CellInteger(const Cell& cell);
Wide CellMillionths(const Cell& cell);

// Writes rows into a growing buffer.
class RowWriter {
public:
    // Starts a row at the end of the buffer; returns its offset.
    quint32 StartRow() { return quint32(m_buf.size()); }
    void Empty() { m_buf.push_back(TagEmpty); }
    // A text, stored as a number or a date where that gives the same text.
    void Text(const char* utf8, qsizetype size);
    void Text(QStringView text);
    void Int(qint64 v);
    void Cents(qint64 cents, bool twoDecimals);
    void Period(qint64 startJulian, qint64 endJulian);

    size_t size() const { return m_buf.size(); }
    const unsigned char* data() const { return m_buf.data(); }
    void clear();
    // The bytes written, copied into a block of their own size.
    std::unique_ptr<unsigned char[]> TakeBlock();

private:
    void Varint(quint64 v);
    static quint64 ZigZag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); } // small magnitudes, few bytes
    void Signed(qint64 v) { Varint(ZigZag(v)); }
    void TagSigned(Tag tag, qint64 v);
    std::vector<unsigned char> m_buf;
    // Texts written lately, by a hash of their bytes: where their cell starts, plus one.
    std::array<quint32, 4096> m_seen{};
};

// The row sums of the stored row.
Totals RowTotals(const unsigned char* row);

// Rows read from a listing: one block of bytes and where each row starts.
struct Batch {
    std::unique_ptr<unsigned char[]> block;
    std::vector<quint32> offsets;
    std::vector<qint64> ids; // each row's receipt id (RECEIPT.id)
    Totals totals;
    bool last = false; // the listing ends with this batch
    QString error;     // the listing stopped on this database error
};

// Turns the rows of a select of all RECEIPT columns into batches. The period
// column is filled only while periodOn; an empty end date counts as today.
class BatchReader {
public:
    // Throws DbError when the statement does not give every RECEIPT column.
    BatchReader(SqliteReader& reader, bool periodOn, const QDate& today);
    // Reads up to maxRows rows (stopping early once cancel is set); sets
    // *end when the statement has no rows left. Throws DbError.
    std::unique_ptr<Batch> Read(int maxRows, bool* end, const std::atomic<bool>* cancel = nullptr);

private:
    void Field(int field, bool textOnly, bool money);
    void PeriodCell();

    SqliteReader& m_r;
    bool m_periodOn;
    QDate m_today;
    std::array<bool, kColumns> m_textOnly{};
    RowWriter m_w;
};

} // namespace RecordRows
