#include "desk/RecordListModel.h"

#include "app/SqliteReader.h"
#include "desk/Fees.h"

#include <QStringEncoder>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

namespace {

constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;

// Column -> field of "select * from RECEIPT" for the columns copied as they are.
constexpr int kFieldOf[RecordListModel::ColumnCount] = {
    -1,  // 序号
    1,   // NO
    3,   // district
    -1,  // Rdate, date part
    -1,  // period
    4, 5, 6, 7, 8, 9,   // water and electricity
    22, 23, 24,         // third item
    12, 13, 11, 14, 15, // TVfee, netfee, cleanfee, managefee, otherfee
    10, 16,             // housefee, total_money
    18, 19, 17,         // accountant, payee, Remark
    26,                 // standby5
};

// The texts of one row while it is read; keeps its room from row to row.
class Buffer {
public:
    qsizetype size() const { return m_size; }
    const char16_t* constData() const { return m_data.get(); }
    void clear() { m_size = 0; }
    void cut(qsizetype size) { m_size = std::min(m_size, size); }
    // Room for n more units at the end; added() then counts those written.
    char16_t* room(qsizetype n)
    {
        if (m_capacity - m_size < n)
            grow(m_size + n);
        return m_data.get() + m_size;
    }
    void added(qsizetype n) { m_size += n; }
    void append(char16_t c) { *room(1) = c; ++m_size; }

private:
    void grow(qsizetype need)
    {
        const qsizetype capacity = std::max<qsizetype>(need, std::max<qsizetype>(1024, m_capacity * 2));
        auto data = std::make_unique_for_overwrite<char16_t[]>(size_t(capacity));
        std::copy(m_data.get(), m_data.get() + m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// UTF-8 straight into the row buffer.
void AppendUtf8(Buffer& b, QByteArrayView t)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    b.added(Utf8ToUtf16(t.data(), t.size(), b.room(t.size())));
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The number of decimal digits of u.
int DigitCount(unsigned long long u)
{
    static constexpr unsigned long long kPowers[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL,
        1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
        1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
        10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
    const int t = (std::bit_width(u | 1) * 1233) >> 12;   // floor(log10) or one more
    return t + 1 - (u < kPowers[t] ? 1 : 0);
}

// The decimal digits of v, at least width of them (width at most 20).
void AppendDigits(Buffer& b, long long v, int width)
{
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    const int n = std::max(DigitCount(u), width);
    char16_t* out = b.room(n + 1);
    if (negative)
        *out++ = u'-';
    char16_t* p = out + n;
    while (u >= 100) {
        const unsigned pair = 2 * unsigned(u % 100);
        u /= 100;
        *--p = char16_t(kDigitPairs[pair + 1]);
        *--p = char16_t(kDigitPairs[pair]);
    }
    if (u >= 10) {
        *--p = char16_t(kDigitPairs[2 * u + 1]);
        *--p = char16_t(kDigitPairs[2 * u]);
    } else {
        *--p = char16_t(u'0' + u);
    }
    while (p > out)
        *--p = u'0';
    b.added(n + (negative ? 1 : 0));
}

// The database's own text of a REAL value: SQLite writes "%!.15g". For the
// values of this list (amounts with at most two decimals) that is the decimal
// itself with ".0" for whole numbers; those are written here directly, every
// other value is left to SQLite.
bool AppendCents(Buffer& b, double v, bool money)
{
    if (!(std::fabs(v) < 1e12))
        return false;
    const double scaled = std::nearbyint(v * 100.0);
    if (scaled / 100.0 != v || (v == 0 && std::signbit(v)))
        return false;
    const long long k = static_cast<long long>(scaled);
    const unsigned long long u = static_cast<unsigned long long>(k < 0 ? -k : k);
    const int frac = int(u % 100);
    if (k < 0)
        b.append(u'-');
    AppendDigits(b, static_cast<long long>(u / 100), 1);
    char16_t* out = b.room(3);
    out[0] = u'.';
    out[1] = char16_t(u'0' + frac / 10);
    const bool second = money || frac % 10 != 0;
    out[2] = char16_t(u'0' + frac % 10);
    b.added(second ? 3 : 2);
    return true;
}

// Appends a field as the database's text. When that text is the exact
// writing of the stored number (so that reading it back gives the same
// double), the number is put into *number and true is returned.
bool AppendField(Buffer& b, const SqliteReader& r, int field, bool textOnly, bool money, double* number)
{
    if (!textOnly) {
        switch (r.ColumnType(field)) {
        case SqliteReader::Null:
            return false;
        case SqliteReader::Float: {
            const double v = r.Double(field);
            if (AppendCents(b, v, money)) {
                *number = v;
                return true;
            }
            break;
        }
        case SqliteReader::Integer: {
            const qint64 v = r.Int64(field);
            AppendDigits(b, v, 1);
            if (money) {
                b.append(u'.');
                b.append(u'0');
                b.append(u'0');
            }
            *number = double(v);
            return v > -(1LL << 53) && v < (1LL << 53);
        }
        default:
            break;
        }
    }
    AppendUtf8(b, r.Utf8(field));
    return false;
}

// "%.4d-%.2d-%.2d"
void AppendDate(Buffer& b, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    AppendDigits(b, year, 4);
    b.append(u'-');
    AppendDigits(b, month, 2);
    b.append(u'-');
    AppendDigits(b, day, 2);
}

int DigitsAt(const char* s, int n, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count && i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            break;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "start至end" of the charge period stored as its end (Tdate) and its length.
void AppendPeriod(Buffer& b, const SqliteReader& r, const QDate& today)
{
    const QByteArrayView endText = r.Utf8(27);
    const char* t = endText.data();
    const int n = int(endText.size());
    QDate end;
    int endLength = 0;
    if (t && n >= 4 && DigitsAt(t, n, 0, 4) > 1998) {
        end = QDate(DigitsAt(t, n, 0, 4), DigitsAt(t, n, 5, 2), DigitsAt(t, n, 8, 2));
        endLength = n;
        for (int i = 0; i < n; ++i)
            if (t[i] == ' ') {
                endLength = i;
                break;
            }
    }
    const bool haveEnd = end.isValid();
    if (!haveEnd)
        end = today;
    const QByteArrayView daysText = r.Utf8(28);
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
        for (; i < dn && days[i] >= '0' && days[i] <= '9' && d < 100000000; ++i)
            d = d * 10 + (days[i] - '0');
        if (negative)
            d = -d;
    }
    AppendDate(b, end.addDays(-d));
    b.append(u'至');
    if (haveEnd)
        AppendUtf8(b, endText.first(endLength));
    else
        AppendDate(b, today);
}

} // namespace

const std::array<RecordListModel::ColumnInfo, RecordListModel::ColumnCount>& RecordListModel::Columns()
{
    static const std::array<ColumnInfo, ColumnCount> columns{{
        {u"序号", 40, L},
        {u"单号", 65, C},
        {u"房间地址", 100, C},
        {u"开票日期", 80, C},
        {u"收费时段", 156, C},
        {u"上月水", 0, C},
        {u"本月水", 0, C},
        {u"水费", 60, R},
        {u"上月电", 0, C},
        {u"本月电", 0, C},
        {u"电费", 60, R},
        {u"上月热水费(吨)", 0, C},
        {u"本月热水费(吨)", 0, C},
        {u"热水费(吨)", 0, C},
        {u"押金", 0, C},
        {u"网费", 0, C},
        {u"卫生费", 0, C},
        {u"管理费", 0, C},
        {u"其他", 0, C},
        {u"房租", 60, R},
        {u"总金额", 70, R},
        {u"开票人", 56, L},
        {u"收款人", 56, L},
        {u"备注", 80, L},
        {u"是否三行项目", 0, L},
    }};
    return columns;
}

bool RecordListModel::IsMoneyColumn(int column)
{
    switch (column) {
    case ColWaterFee: case ColElecFee: case ColThirdFee: case ColDeposit: case ColNet:
    case ColClean: case ColManage: case ColOther: case ColRent: case ColTotal:
        return true;
    default:
        return false;
    }
}

SortKind RecordListModel::ColumnSortKind(int column)
{
    if (IsMoneyColumn(column))
        return SortDecimal;
    switch (column) {
    case ColSeq: case ColNo: case ColThreeRows:
        return SortInteger;
    case ColWaterLast: case ColWaterThis: case ColElecLast: case ColElecThis: case ColThirdLast: case ColThirdThis:
        return SortDecimal;
    default:
        // Dates are kept as yyyy-mm-dd, whose text order is the calendar's.
        return SortText;
    }
}

RecordListModel::RecordListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    for (int c = 0; c < ColumnCount; ++c)
        m_headers[c] = QString::fromUtf16(Columns()[c].header);
}

void RecordListModel::SetCaptions(const ReceiptForm& f)
{
    m_headers[ColAddress] = f.addrLabel;
    m_headers[ColThirdLast] = QStringLiteral("上月") + f.thirdCaption;
    m_headers[ColThirdThis] = QStringLiteral("本月") + f.thirdCaption;
    m_headers[ColThirdFee] = f.thirdCaption;
    m_headers[ColDeposit] = f.depositCaption;
    m_headers[ColNet] = f.netCaption;
    m_headers[ColClean] = f.cleanCaption;
    m_headers[ColManage] = f.manageCaption;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void RecordListModel::SetHeaderText(int column, const QString& text)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString RecordListModel::HeaderText(int column) const
{
    return column >= 0 && column < ColumnCount ? m_headers[column] : QString();
}

void RecordListModel::Load(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                           const QDate& today)
{
    beginResetModel();
    m_rows.clear();
    // The chunks are written anew from the first; those left over are freed at the end.
    m_chunk = 0;
    m_chunkUsed = 0;
    m_sums = Sums();
    struct EndReset {
        RecordListModel* m;
        ~EndReset()
        {
            const size_t keep = m->m_rows.empty() ? 0 : m->m_chunk + 1;
            if (m->m_chunks.size() > keep)
                m->m_chunks.resize(keep);
            if (keep == 0)
                m->m_chunkUsed = 0;
            m->endResetModel();
        }
    } endReset{this};

    SqliteReader r(db, sql, params);
    if (r.ColumnCount() < 29)
        throw DbError(QStringLiteral("记录列表需要 RECEIPT 的全部列"));

    // Columns declared as text hold only texts, so their type is not asked.
    std::array<bool, ColumnCount> textOnly{};
    for (int c = 0; c < ColumnCount; ++c)
        textOnly[c] = kFieldOf[c] >= 0 && r.HasTextAffinity(kFieldOf[c]);

    Buffer b;
    int k = 0;
    while (r.Next()) {
        b.clear();
        Row row;
        // The numbers read for the summed columns, where their texts were written from them.
        std::array<double, ColumnCount> number;
        std::array<bool, ColumnCount> haveNumber{};
        for (int c = 0; c < ColumnCount; ++c) {
            row.start[c] = quint16(b.size());
            switch (c) {
            case ColSeq:
                AppendDigits(b, k + 1, 1);
                break;
            case ColDate: {
                const QByteArrayView t = r.Utf8(2);
                const qsizetype blank = t.indexOf(' ');
                AppendUtf8(b, blank >= 0 ? t.first(blank) : t);
                break;
            }
            case ColPeriod:
                if (periodOn)
                    AppendPeriod(b, r, today);
                break;
            default:
                haveNumber[c] = AppendField(b, r, kFieldOf[c], textOnly[c], IsMoneyColumn(c), &number[c]);
            }
            if (b.size() > 0xFFFF) {   // a runaway text: cut the row's texts here
                b.cut(row.start[c]);
                haveNumber[c] = false;
            }
        }
        row.start[ColumnCount] = quint16(b.size());
        StoreText(row, b.constData(), b.size());
        auto value = [&](int c) { return haveNumber[c] ? number[c] : ReadNumber(ViewOf(row, c)); };
        m_sums.water += value(ColWaterFee);
        m_sums.elec += value(ColElecFee);
        m_sums.third += value(ColThirdFee);
        m_sums.rent += value(ColRent);
        m_sums.total += value(ColTotal);
        m_rows.push_back(std::move(row));
        ++k;
    }
}

namespace {
constexpr qsizetype kChunkSize = 1 << 20;   // UTF-16 units per chunk (2 MB)
} // namespace

void RecordListModel::StoreText(Row& row, const char16_t* text, qsizetype length)
{
    if (m_chunks.empty() || m_chunkUsed + length > kChunkSize) {
        if (!m_chunks.empty() && m_chunkUsed > 0)
            ++m_chunk;
        if (m_chunk >= m_chunks.size())
            m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(kChunkSize));
        m_chunkUsed = 0;
    }
    row.chunk = quint32(m_chunk);
    row.offset = quint32(m_chunkUsed);
    std::copy(text, text + length, m_chunks[m_chunk].get() + m_chunkUsed);
    m_chunkUsed += length;
}

QStringView RecordListModel::ViewOf(const Row& r, int column) const
{
    return QStringView(m_chunks[r.chunk].get() + r.offset + r.start[column],
                       r.start[column + 1] - r.start[column]);
}

void RecordListModel::AddToSums(const Row& r)
{
    m_sums.water += ReadNumber(ViewOf(r, ColWaterFee));
    m_sums.elec += ReadNumber(ViewOf(r, ColElecFee));
    m_sums.third += ReadNumber(ViewOf(r, ColThirdFee));
    m_sums.rent += ReadNumber(ViewOf(r, ColRent));
    m_sums.total += ReadNumber(ViewOf(r, ColTotal));
}

RecordListModel::Row RecordListModel::MakeRow(const std::array<QString, ColumnCount>& texts)
{
    QVarLengthArray<char16_t, 1024> b;
    Row r;
    for (int c = 0; c < ColumnCount; ++c) {
        r.start[c] = quint16(b.size());
        const QStringView t = QStringView(texts[c]).left(0xFFFF / ColumnCount);
        b.append(reinterpret_cast<const char16_t*>(t.data()), t.size());
    }
    r.start[ColumnCount] = quint16(b.size());
    StoreText(r, b.constData(), b.size());
    return r;
}

void RecordListModel::FillFromForm(std::array<QString, ColumnCount>& t, const ReceiptForm& f) const
{
    const QDate issue = f.issueDate.date();
    const QDate s = f.periodStart.date(), e = f.periodEnd.date();
    t[ColNo] = f.number;
    t[ColAddress] = f.address;
    t[ColDate] = QString::asprintf("%d-%.2d-%.2d", issue.year(), issue.month(), issue.day());
    t[ColPeriod] = QString::asprintf("%d-%.2d-%.2d", s.year(), s.month(), s.day()) + QStringLiteral("至") +
                   QString::asprintf("%d-%.2d-%.2d", e.year(), e.month(), e.day());
    t[ColWaterLast] = f.waterLast;
    t[ColWaterThis] = f.waterThis;
    t[ColWaterFee] = f.waterAmount;
    t[ColElecLast] = f.elecLast;
    t[ColElecThis] = f.elecThis;
    t[ColElecFee] = f.elecAmount;
    t[ColThirdLast] = f.thirdLast;
    t[ColThirdThis] = f.thirdThis;
    t[ColThirdFee] = f.thirdAmount;
    t[ColDeposit] = f.depositFee;
    t[ColNet] = f.netFee;
    t[ColClean] = f.cleanFee;
    t[ColManage] = f.manageFee;
    t[ColOther] = f.otherFee;
    t[ColRent] = f.rent;
    t[ColTotal] = f.total;
    t[ColIssuer] = f.issuer;
    t[ColPayee] = f.payee;
    t[ColRemark] = f.remark;
    t[ColThreeRows] = f.itemRowMode == 0 ? QStringLiteral("0") : QStringLiteral("1");
    // As a listing shows them: two decimals, whatever was typed.
    for (int c = 0; c < ColumnCount; ++c)
        if (IsMoneyColumn(c))
            t[c] = FormatCents(ReadScaled(t[c], 2));
}

int RecordListModel::AppendRow(const ReceiptForm& form)
{
    const int n = int(m_rows.size());
    std::array<QString, ColumnCount> t;
    t[ColSeq] = QString::number(n + 1);
    FillFromForm(t, form);
    beginInsertRows(QModelIndex(), n, n);
    m_rows.push_back(MakeRow(t));
    endInsertRows();
    return n;
}

int RecordListModel::FindReceipt(const QString& receiptNo) const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (ViewOf(m_rows[r], ColNo) == receiptNo)
            return int(r);
    return -1;
}

int RecordListModel::RefreshRow(const QString& receiptNo, const ReceiptForm& form, int hintRow)
{
    int row = -1;
    if (hintRow >= 0 && hintRow < rowCount() && textView(hintRow, ColNo) == receiptNo)
        row = hintRow;
    else
        row = FindReceipt(receiptNo);
    if (row < 0)
        return -1;
    std::array<QString, ColumnCount> t;
    t[ColSeq] = text(row, ColSeq);
    FillFromForm(t, form);
    m_rows[row] = MakeRow(t);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return row;
}

void RecordListModel::RemoveRowsAt(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Contiguous blocks from the bottom up, so the rows above keep their places.
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        const int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1)
            first = rows[--i];
        --i;
        if (first < 0 || last >= rowCount())
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
}

void RecordListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_chunks.clear();
    m_chunk = 0;
    m_chunkUsed = 0;
    m_sums = Sums();
    endResetModel();
}

void RecordListModel::RecomputeSummary()
{
    m_sums = Sums();
    for (const Row& r : m_rows)
        AddToSums(r);
}

QString RecordListModel::SummaryText(const QString& thirdCaption) const
{
    return QStringLiteral("汇总:房租: %1元  水费: %2元  电费: %3元  %4: %5元  总额: %6元")
        .arg(FormatMoney(m_sums.rent), FormatMoney(m_sums.water), FormatMoney(m_sums.elec), thirdCaption,
             FormatMoney(m_sums.third), FormatMoney(m_sums.total));
}

QStringView RecordListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return ViewOf(m_rows[row], column);
}

QString RecordListModel::text(int row, int column) const
{
    return textView(row, column).toString();
}

QStringList RecordListModel::rowTexts(int row) const
{
    QStringList l;
    if (row < 0 || row >= rowCount())
        return l;
    l.reserve(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        l << text(row, c);
    return l;
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Columns()[index.column()].align | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Columns()[section].align | Qt::AlignVCenter);
    return QVariant();
}

void RecordListModel::HeaderClicked(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    sort(column, m_sort.Click(column));
}

void RecordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sort.Set(column, order);
    const int n = rowCount();
    if (n < 2)
        return;

    // Each row's value is taken once; the comparisons then work on the values.
    const SortKind kind = ColumnSortKind(column);
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    auto sortBy = [&](const auto& keys) {
        if (m_sort.ascending())
            std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        else
            std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys[b] < keys[a]; });
    };
    switch (kind) {
    case SortInteger: {
        std::vector<qint64> keys(n);
        for (int r = 0; r < n; ++r)
            keys[r] = ReadInteger(textView(r, column));
        sortBy(keys);
        break;
    }
    case SortDecimal: {
        std::vector<double> keys(n);
        for (int r = 0; r < n; ++r)
            keys[r] = ReadNumber(textView(r, column));
        sortBy(keys);
        break;
    }
    case SortChineseDate: {
        std::vector<qint64> keys(n);
        for (int r = 0; r < n; ++r)
            keys[r] = ChineseDateKey(textView(r, column));
        sortBy(keys);
        break;
    }
    case SortText: {
        // The texts' keys in the Chinese code page's bytes, all in one buffer.
        QStringEncoder encoder("GB18030");
        std::string bytes;
        std::vector<std::pair<quint32, quint32>> spans(n);
        for (int r = 0; r < n; ++r) {
            const size_t at = bytes.size();
            AppendTextSortKey(encoder, textView(r, column), bytes);
            spans[r] = {quint32(at), quint32(bytes.size() - at)};
        }
        std::vector<std::string_view> keys(n);   // compares as unsigned bytes
        for (int r = 0; r < n; ++r)
            keys[r] = std::string_view(bytes.data() + spans[r].first, spans[r].second);
        sortBy(keys);
        break;
    }
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPos(n);
    for (int i = 0; i < n; ++i)
        newPos[perm[i]] = i;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newPos[i.row()], i.column());
    std::vector<Row> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i)
        sorted.push_back(std::move(m_rows[perm[i]]));
    m_rows.swap(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
