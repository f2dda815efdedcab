#include "desk/RecordListModel.h"

#include "desk/Fees.h"

#include <QStringEncoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <sqlite3.h>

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

using Buffer = QVarLengthArray<char16_t, 1024>;

void AppendAscii(Buffer& b, const char* s, int n)
{
    const qsizetype at = b.size();
    b.resize(at + n);
    char16_t* out = b.data() + at;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(s[i]);
}

// UTF-8 straight into the row buffer; a malformed sequence is left to Qt's
// decoder, which replaces it as everywhere else.
void AppendUtf8(Buffer& b, const char* s, int n)
{
    const qsizetype at = b.size();
    b.resize(at + n);   // UTF-16 never needs more units than UTF-8 has bytes
    char16_t* out = b.data() + at;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char* end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
        } else if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80 && c >= 0xC2) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const unsigned u = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                goto slow;
            *out++ = char16_t(u);
            p += 3;
        } else {
            goto slow;
        }
    }
    b.resize(out - b.data());
    return;
slow:
    b.resize(at);
    const QString t = QString::fromUtf8(s, n);
    b.append(reinterpret_cast<const char16_t*>(t.constData()), t.size());
}

void AppendDigits(Buffer& b, long long v, int width)
{
    char16_t tmp[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        tmp[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    while (n < width)
        tmp[n++] = u'0';
    if (negative)
        b.append(u'-');
    while (n)
        b.append(tmp[--n]);
}

// The database's own text of a REAL value: SQLite writes "%!.15g". For the
// values of this list (amounts with at most two decimals) that is the decimal
// itself with ".0" for whole numbers; those are written here directly, every
// other value is left to SQLite.
bool AppendCents(Buffer& b, double v)
{
    if (!(std::fabs(v) < 1e12))
        return false;
    const double scaled = std::nearbyint(v * 100.0);
    if (scaled / 100.0 != v || (v == 0 && std::signbit(v)))
        return false;
    long long k = static_cast<long long>(scaled);
    char tmp[32];
    int n = 0;
    if (k < 0) {
        tmp[n++] = '-';
        k = -k;
    }
    char digits[24];
    int nd = 0;
    long long whole = k / 100;
    do {
        digits[nd++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (nd)
        tmp[n++] = digits[--nd];
    tmp[n++] = '.';
    const int frac = int(k % 100);
    tmp[n++] = char('0' + frac / 10);
    if (frac % 10)
        tmp[n++] = char('0' + frac % 10);
    AppendAscii(b, tmp, n);
    return true;
}

void AppendField(Buffer& b, sqlite3_stmt* st, int field)
{
    switch (sqlite3_column_type(st, field)) {
    case SQLITE_NULL:
        return;
    case SQLITE_FLOAT:
        if (AppendCents(b, sqlite3_column_double(st, field)))
            return;
        break;
    case SQLITE_INTEGER:
        AppendDigits(b, sqlite3_column_int64(st, field), 1);
        return;
    default:
        break;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, field));
    const int n = sqlite3_column_bytes(st, field);
    if (s)
        AppendUtf8(b, s, n);
}

// "%.4d-%.2d-%.2d"
void AppendDate(Buffer& b, const QDate& d)
{
    AppendDigits(b, d.year(), 4);
    b.append(u'-');
    AppendDigits(b, d.month(), 2);
    b.append(u'-');
    AppendDigits(b, d.day(), 2);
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
void AppendPeriod(Buffer& b, sqlite3_stmt* st, const QDate& today)
{
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 27));
    const int n = t ? sqlite3_column_bytes(st, 27) : 0;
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
    const char* days = reinterpret_cast<const char*>(sqlite3_column_text(st, 28));
    qint64 d = 0;
    if (days) {
        // A whole number of days, as "%d" wrote it.
        const int dn = sqlite3_column_bytes(st, 28);
        int i = 0;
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
        AppendUtf8(b, t, endLength);
    else
        AppendDate(b, today);
}

struct StatementGuard {
    sqlite3_stmt* st = nullptr;
    ~StatementGuard() { sqlite3_finalize(st); }
};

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
    m_chunks.clear();
    m_chunkUsed = 0;
    m_sums = Sums();
    struct EndReset {
        RecordListModel* m;
        ~EndReset() { m->endResetModel(); }
    } endReset{this};

    sqlite3* h = db.SqliteHandle();
    if (!h)
        throw DbError(CannotOpenDatabaseText());
    StatementGuard g;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &g.st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(g.st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(g.st, i + 1, v.toDouble());
            break;
        default:
            if (v.isNull()) {
                rc = sqlite3_bind_null(g.st, i + 1);
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(g.st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    if (sqlite3_column_count(g.st) < 29)
        throw DbError(QStringLiteral("记录列表需要 RECEIPT 的全部列"));

    Buffer b;
    int k = 0;
    for (;;) {
        const int rc = sqlite3_step(g.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
        b.clear();
        Row row;
        for (int c = 0; c < ColumnCount; ++c) {
            row.start[c] = quint16(b.size());
            switch (c) {
            case ColSeq:
                AppendDigits(b, k + 1, 1);
                break;
            case ColDate: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(g.st, 2));
                if (t) {
                    int n = sqlite3_column_bytes(g.st, 2);
                    for (int i = 0; i < n; ++i)
                        if (t[i] == ' ') {
                            n = i;
                            break;
                        }
                    AppendUtf8(b, t, n);
                }
                break;
            }
            case ColPeriod:
                if (periodOn)
                    AppendPeriod(b, g.st, today);
                break;
            default:
                AppendField(b, g.st, kFieldOf[c]);
            }
            if (b.size() > 0xFFFF)   // a runaway text: cut the row's texts here
                b.resize(row.start[c]);
        }
        row.start[ColumnCount] = quint16(b.size());
        StoreText(row, b.constData(), b.size());
        AddToSums(row);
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
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(kChunkSize));
        m_chunkUsed = 0;
    }
    row.chunk = quint32(m_chunks.size() - 1);
    row.offset = quint32(m_chunkUsed);
    std::copy(text, text + length, m_chunks.back().get() + m_chunkUsed);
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
    case Qt::BackgroundRole:
        return index.row() % 2 == 0 ? EvenRowColor() : OddRowColor();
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
    const bool ascending = column == m_sortColumn ? !m_ascending : true;
    sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void RecordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_ascending = order == Qt::AscendingOrder;
    const int n = rowCount();
    if (n < 2)
        return;

    // Each row's value is taken once; the comparisons then work on the values.
    const SortKind kind = ChooseSortKind(textView(1, column));
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    auto sortBy = [&](const auto& keys) {
        if (m_ascending)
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
