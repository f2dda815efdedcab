#include "desk/RecordListModel.h"

#include "app/Numbers.h"
#include "app/SqliteReader.h"
#include "desk/RecordListFill.h"
#include "receipt/Fees.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

using RecordRows::Batch;
using RecordRows::Cell;
using RecordRows::Totals;

namespace {

// The longest the event loop gives to taking arrived rows in one go.
constexpr qint64 kSliceMs = 5;
// How often rows that came are handed to the view while the list fills:
// every insertion makes the view lay itself out again, which costs more
// than taking a batch.
constexpr int kShowMs = 150;

} // namespace

bool RecordListModel::IsMoneyColumn(int column)
{
    return column >= 0 && column < ColumnCount && Columns()[size_t(column)].money;
}

SortKind RecordListModel::ColumnSortKind(int column)
{
    return column >= 0 && column < ColumnCount ? Columns()[size_t(column)].sort : SortText;
}

RecordListModel::RecordListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_slice(kSliceMs * 1000000)
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &RecordListModel::ShowArrived);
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

RecordListModel::~RecordListModel()
{
    StopFill();
}

void RecordListModel::StopFill()
{
    m_fill.reset(); // stops the worker and waits for it
    DropSpare();
    m_listingRows = 0;
    m_pending.clear();
    m_showTimer.stop();
    m_arrived.clear();
    m_arrivedTotals = Totals();
    m_held.clear();
    m_heldTotals = Totals();
    m_fillSorts.clear();
    m_aggregate.reset();
    m_tail = 0;
}

void RecordListModel::ResetRows()
{
    StopFill();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_walk = Walk();
    m_blocks.clear();
    m_totals = Totals();
    m_fillListed = Totals();
    m_listed = 0;
    m_slots = 0;
    m_slotIds.clear();
    m_slotIds.shrink_to_fit();
    // Changes announced before a new listing are in it.
    m_queued = ReceiptChanges();
    m_listDb = nullptr;
}

void RecordListModel::RememberListing(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                                      const QDate& today)
{
    m_listDb = &db;
    m_listSql = sql;
    m_listParams = params;
    m_listPeriodOn = periodOn;
    m_listToday = today;
}

void RecordListModel::Load(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                           const QDate& today)
{
    beginResetModel();
    ResetRows();
    struct EndReset {
        RecordListModel* m;
        ~EndReset()
        {
            m->UpdateSums();
            m->endResetModel();
            emit m->summaryChanged();
        }
    } endReset{this};

    RememberListing(db, sql, params, periodOn, today);
    SqliteReader r(db, sql, params);
    RecordRows::BatchReader reader(r, periodOn, today);
    bool end = false;
    while (!end)
        AddBatch(reader.Read(RecordListFill::kBatchRows * 4, &end), false);
}

void RecordListModel::StartFill(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                                const QDate& today, int firstRows)
{
    beginResetModel();
    ResetRows();
    RememberListing(db, sql, params, periodOn, today);
    std::unique_ptr<Batch> first;
    try {
        m_fill = std::make_unique<RecordListFill>(db, sql, params, periodOn, today, firstRows, &first);
    } catch (...) {
        m_fill.reset();
        UpdateSums();
        endResetModel();
        emit summaryChanged();
        throw;
    }
    const bool last = first->last;
    AddBatch(std::move(first), false);
    if (last)
        m_fill.reset();
    UpdateSums();
    endResetModel();
    emit summaryChanged();
    if (!m_fill) {
        emit fillFinished();
        return;
    }
    m_wakePosted = false;
    m_shownClock.start();
    m_fill->Start([this] {
        // On the worker: one call on its way at a time is enough.
        if (!m_wakePosted.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { TakeBatches(false); }, Qt::QueuedConnection);
    });
}

void RecordListModel::SetSliceClock(SliceBudget::Clock clock)
{
    m_slice = SliceBudget(kSliceMs * 1000000, std::move(clock));
}

void RecordListModel::WaitForFill()
{
    if (!m_fill || m_taking)
        return;
    m_fill->Wait();
    TakeBatches(true);
}

void RecordListModel::TakeBatches(bool all)
{
    if (!m_fill || m_taking)
        return;
    m_taking = true;
    m_slice.Start();
    for (auto& b : m_fill->Take())
        m_pending.push_back(std::move(b));
    if (auto sums = m_fill->TakeAggregate(&m_listingRows)) {
        m_aggregate = sums;
        UpdateSums();
        emit summaryChanged();
    }
    bool summed = false;
    while (!m_pending.empty()) {
        // Each batch is a piece of the slice: taken while the time its rows
        // are expected to take still fits.
        const qint64 rows = qint64(m_pending.front()->offsets.size());
        if (!all && !m_slice.Fits(rows))
            break;
        std::unique_ptr<Batch> b = std::move(m_pending.front());
        m_pending.pop_front();
        const bool last = b->last;
        const QString error = b->error;
        AddBatch(std::move(b), true);
        summed = true;
        if (last) {
            ShowArrived();
            m_taking = false;
            m_wakePosted = false;
            FinishFill(error);
            return;
        }
        m_slice.Done(rows);
        if (!all && m_slice.Spent())
            break;
    }
    m_taking = false;
    if (!m_arrived.empty() && !m_showTimer.isActive()) {
        // The rows are handed to the view in an event of their own, not at
        // the end of this slice.
        const int since = m_shownClock.isValid() ? int(std::min<qint64>(m_shownClock.elapsed(), kShowMs)) : 0;
        m_showTimer.start(kShowMs - since);
    }
    if (summed) {
        // Once the database's sums are there, rows coming do not change the
        // figures: the line is left alone then.
        const Sums before = m_sums;
        UpdateSums();
        if (std::memcmp(&before, &m_sums, sizeof(Sums)) != 0)
            emit summaryChanged();
    }
    if (!m_pending.empty()) {
        // The rest after a pause, in which the event loop sees to its
        // timers and input as well as to what was posted.
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { TakeBatches(false); });
        return;
    }
    m_wakePosted = false;
    // A batch pushed while the flag was still set posted no call of its own.
    if (m_fill && m_fill->HasNews() && !m_wakePosted.exchange(true))
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { TakeBatches(false); });
}

void RecordListModel::AddBatch(std::unique_ptr<Batch> b, bool signal)
{
    const size_t count = b->offsets.size();
    if (count == 0)
        return;
    const unsigned char* block = b->block.get();
    m_blocks.push_back(std::move(b->block));
    m_fillListed += b->totals;
    // Rows that come after a sort asked for while filling wait for the last;
    // the others wait for the next time rows are shown (ShowArrived).
    const bool hold = !m_fillSorts.empty();
    std::vector<Row>& into = hold ? m_held : signal ? m_arrived : m_rows;
    if (into.capacity() < into.size() + count)
        into.reserve(std::max(into.size() + count, 2 * into.capacity())); // grows by doubling
    for (quint32 offset : b->offsets)
        into.push_back(Row{block + offset, ++m_listed, m_slots++});
    if (m_keepIds) {
        if (m_listingRows > 0 && m_slotIds.capacity() < size_t(m_listingRows))
            m_slotIds.reserve(size_t(m_listingRows) + 256);
        m_slotIds.resize(m_slots - count);
        if (b->ids.size() == count)
            m_slotIds.insert(m_slotIds.end(), b->ids.begin(), b->ids.end());
        m_slotIds.resize(m_slots);
    }
    if (hold)
        m_heldTotals += b->totals;
    else if (signal)
        m_arrivedTotals += b->totals;
    else
        m_totals += b->totals;
}

void RecordListModel::ShowArrived()
{
    m_showTimer.stop();
    m_shownClock.start();
    if (m_arrived.empty())
        return;
    // Above the rows saved meanwhile, which stay last.
    const int first = int(m_rows.size()) - m_tail;
    beginInsertRows(QModelIndex(), first, first + int(m_arrived.size()) - 1);
    if (m_rows.capacity() < m_rows.size() + m_arrived.size())
        GrowRows(m_rows.size() + m_arrived.size());
    m_rows.insert(m_rows.begin() + first, m_arrived.begin(), m_arrived.end());
    m_totals += m_arrivedTotals;
    m_arrived.clear();
    m_arrivedTotals = Totals();
    endInsertRows();
    // The larger place the list will move to is made ready on another thread
    // once three quarters of this one are used: the window's thread then only copies
    // the rows, without first touching every page of fresh memory (at a
    // million rows that took it 10-25 ms on a busy machine).
    const size_t size = RoomWanted();
    if (m_fill && !m_spare.valid() && size > m_rows.capacity() && m_rows.size() > m_rows.capacity() / 4 * 3) {
        m_spareSize = size;
        // Taken from the heap here, so that it goes back to where the list's
        // memory comes from; only its pages are written on the other thread.
        std::vector<Row> room;
        room.reserve(size);
        m_spare = std::async(std::launch::async, [room = std::move(room), size]() mutable {
            room.resize(size);
            return std::move(room);
        });
    }
}

size_t RecordListModel::RoomWanted() const
{
    // The whole listing once its size is known (and a few saves beside it),
    // else half as much again as there is: on a busy machine the size may
    // come late, and room made ready for rows that never come is memory
    // held for nothing until the listing ends.
    if (m_listingRows > 0)
        return size_t(m_listingRows) + size_t(m_tail) + 256;
    return std::max<size_t>(m_rows.capacity() + m_rows.capacity() / 2, 4096);
}

void RecordListModel::GrowRows(size_t need)
{
    std::vector<Row> room;
    if (m_spare.valid() && m_spareSize >= need) {
        room = m_spare.get();
        room.resize(m_rows.size()); // keeps its capacity
        std::copy(m_rows.begin(), m_rows.end(), room.begin());
    } else {
        DropSpare();
        room.reserve(std::max(need, RoomWanted()));
        room.assign(m_rows.begin(), m_rows.end());
    }
    m_rows.swap(room);
}

void RecordListModel::DropSpare()
{
    if (m_spare.valid())
        m_spare.get();
    m_spareSize = 0;
}

void RecordListModel::FinishFill(const QString& error)
{
    m_fill.reset();
    DropSpare();
    m_listingRows = 0;
    // Rows saved while filling are numbered after the listing's, in the order
    // they were saved (their slots).
    std::vector<size_t> saved;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].seq == 0)
            saved.push_back(i);
    std::sort(saved.begin(), saved.end(), [&](size_t a, size_t b) { return m_rows[a].slot < m_rows[b].slot; });
    for (size_t k = 0; k < saved.size(); ++k)
        m_rows[saved[k]].seq = m_listed + quint32(k) + 1;
    const quint32 numbered = m_listed + quint32(saved.size());
    m_tail = 0;
    if (!m_fillSorts.empty()) {
        // The rows that waited join the list, and the whole list is put in
        // the order the sorts give on a full list: each sort in turn again.
        // As each keeps the order of rows that compare equal, and the rows
        // there were sorted before all come before those that waited, this
        // is the order of the same sorts on the full listing.
        if (!m_held.empty()) {
            const int first = int(m_rows.size());
            beginInsertRows(QModelIndex(), first, first + int(m_held.size()) - 1);
            m_rows.insert(m_rows.end(), m_held.begin(), m_held.end());
            m_totals += m_heldTotals;
            endInsertRows();
        }
        std::vector<Row> rows = m_rows;
        for (const auto& [column, order] : m_fillSorts) {
            const std::vector<quint32> perm = SortedOrder(rows, column, order);
            std::vector<Row> next(rows.size());
            for (size_t i = 0; i < perm.size(); ++i)
                next[i] = rows[perm[i]];
            rows.swap(next);
        }
        // Every row carries a distinct 序号 by now.
        std::vector<int> posOfSeq(numbered + 1, -1);
        for (size_t i = 0; i < rows.size(); ++i)
            posOfSeq[rows[i].seq] = int(i);
        std::vector<int> newPos(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            newPos[i] = posOfSeq[m_rows[i].seq];
        Reorder(std::move(rows), newPos);
    }
    if (!saved.empty())
        emit dataChanged(index(0, ColSeq), index(rowCount() - 1, ColSeq));
    m_held.clear();
    m_held.shrink_to_fit();
    m_heldTotals = Totals();
    m_fillSorts.clear();
    m_aggregate.reset();
    UpdateSums();
    emit summaryChanged();
    if (!error.isEmpty())
        emit fillFailed(error);
    emit fillFinished();
    if (!m_queued.IsEmpty())
        QTimer::singleShot(0, this, [this] {
            try {
                if (!m_fill)
                    ApplyQueued();
            } catch (const DbError& e) {
                emit changesFailed(e.text());
            }
        });
}

Totals RecordListModel::ShownTotals() const
{
    // While filling: the database's sums of the listing, corrected by what
    // changed in the list since (rows deleted, rewritten).
    if (m_fill && m_aggregate)
        return *m_aggregate + (m_totals + m_arrivedTotals + m_heldTotals - m_fillListed);
    return m_totals;
}

Totals RecordListModel::RecountedTotals() const
{
    Totals t;
    for (const Row& r : m_rows)
        t += RecordRows::RowTotals(r.cells);
    return t;
}

void RecordListModel::UpdateSums()
{
    const Totals t = ShownTotals();
    m_sums.water = t.Value(RecordRows::SumWater);
    m_sums.elec = t.Value(RecordRows::SumElec);
    m_sums.third = t.Value(RecordRows::SumThird);
    m_sums.rent = t.Value(RecordRows::SumRent);
    m_sums.total = t.Value(RecordRows::SumTotal);
}

void RecordListModel::RecomputeSummary()
{
    m_totals = RecountedTotals();
    UpdateSums();
    emit summaryChanged();
}

RecordListModel::Row RecordListModel::MakeRow(const std::array<QString, ColumnCount>& texts)
{
    RecordRows::RowWriter w;
    for (int c = 1; c < ColumnCount; ++c)
        w.Text(texts[size_t(c)]);
    m_blocks.push_back(w.TakeBlock());
    if (m_keepIds)
        m_slotIds.resize(m_slots + 1); // its id is not known yet
    return Row{m_blocks.back().get(), 0, m_slots++};
}

void RecordListModel::FillFromForm(std::array<QString, ColumnCount>& t, const ReceiptForm& f) const
{
    const QDate issue = f.issueDate.date();
    const QDate s = f.periodStart.date(), e = f.periodEnd.date();
    t[ColDate] = QString::asprintf("%d-%.2d-%.2d", issue.year(), issue.month(), issue.day());
    t[ColPeriod] = QString::asprintf("%d-%.2d-%.2d", s.year(), s.month(), s.day()) + QStringLiteral("至") +
                   QString::asprintf("%d-%.2d-%.2d", e.year(), e.month(), e.day());
    for (const ReceiptColumns::Column& col : ReceiptColumns::kColumns)
        if (col.member && col.listColumn != ReceiptColumns::kNoListColumn)
            t[size_t(col.listColumn)] = f.*col.member;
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
    FillFromForm(t, form);
    Row row = MakeRow(t);
    // While filling, the 序号 follows when the listing's count is known.
    row.seq = m_fill ? 0 : quint32(n + 1);
    if (m_fill)
        ++m_tail;
    beginInsertRows(QModelIndex(), n, n);
    m_rows.push_back(row);
    m_totals += RecordRows::RowTotals(row.cells);
    endInsertRows();
    UpdateSums();
    emit summaryChanged();
    return n;
}

int RecordListModel::FindReceipt(const QString& receiptNo) const
{
    const QByteArray wanted = receiptNo.toUtf8();
    const std::string_view want(wanted.constData(), size_t(wanted.size()));
    std::string rendered;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Cell c = CellOf(m_rows[r], ColNo);
        if (c.tag == RecordRows::TagText) {
            if (std::string_view(c.text, size_t(c.size)) == want)
                return int(r);
            continue;
        }
        rendered.clear();
        RecordRows::AppendCellUtf8(rendered, c);
        if (rendered == want)
            return int(r);
    }
    return -1;
}

int RecordListModel::RefreshRow(const QString& receiptNo, const ReceiptForm& form, int hintRow)
{
    WaitForFill();
    int row = -1;
    if (hintRow >= 0 && hintRow < rowCount() && text(hintRow, ColNo) == receiptNo)
        row = hintRow;
    else
        row = FindReceipt(receiptNo);
    if (row < 0)
        return -1;
    std::array<QString, ColumnCount> t;
    FillFromForm(t, form);
    Row fresh = MakeRow(t);
    fresh.seq = m_rows[size_t(row)].seq;
    if (m_keepIds)
        m_slotIds[fresh.slot] = IdOf(m_rows[size_t(row)]);
    m_totals -= RecordRows::RowTotals(m_rows[size_t(row)].cells);
    m_totals += RecordRows::RowTotals(fresh.cells);
    m_rows[size_t(row)] = fresh;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    UpdateSums();
    emit summaryChanged();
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
        const int tailStart = rowCount() - m_tail;
        m_tail -= std::max(0, last + 1 - std::max(first, tailStart));
        beginRemoveRows(QModelIndex(), first, last);
        for (int r = first; r <= last; ++r)
            m_totals -= RecordRows::RowTotals(m_rows[size_t(r)].cells);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    UpdateSums();
    emit summaryChanged();
}

void RecordListModel::Clear()
{
    beginResetModel();
    ResetRows();
    m_listSql.clear();
    m_listParams.clear();
    UpdateSums();
    endResetModel();
    emit summaryChanged();
}

QString RecordListModel::SummaryText(const QString& thirdCaption) const
{
    return QStringLiteral("汇总:房租: %1元  水费: %2元  电费: %3元  %4: %5元  总额: %6元")
        .arg(FormatMoney(m_sums.rent), FormatMoney(m_sums.water), FormatMoney(m_sums.elec), thirdCaption,
             FormatMoney(m_sums.third), FormatMoney(m_sums.total));
}

RecordRows::Cell RecordListModel::CellOf(const Row& row, int column) const
{
    return RecordRows::CellAt(row.cells, column);
}

QStringView RecordListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    const Row& r = m_rows[size_t(row)];
    const char* utf8 = nullptr;
    qsizetype size = 0;
    m_written.clear();
    if (column == ColSeq) {
        if (r.seq) // a row saved while filling is numbered when the listing ends
            m_written = std::to_string(r.seq);
    } else {
        const unsigned char* p = r.cells;
        int k = 1;
        if (m_walk.row == r.cells && column > m_walk.column) {
            p = m_walk.next;
            k = m_walk.column + 1;
        }
        Cell c;
        for (; k <= column; ++k)
            c = RecordRows::NextCell(p);
        m_walk = Walk{r.cells, column, p};
        if (c.tag == RecordRows::TagText) {
            utf8 = c.text;
            size = c.size;
        } else {
            RecordRows::AppendCellUtf8(m_written, c);
        }
    }
    if (!utf8) {
        utf8 = m_written.data();
        size = qsizetype(m_written.size());
    }
    if (m_textBuffer.size() < size_t(size) + 1)
        m_textBuffer.resize(size_t(size) + 64);
    const qsizetype units = Utf8ToUtf16(utf8, size, m_textBuffer.data());
    return QStringView(m_textBuffer.data(), units);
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
    case Qt::ToolTipRole: return text(index.row(), index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Columns()[size_t(index.column())].align | Qt::AlignVCenter);
    default: return QVariant();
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

namespace {

// A double as an unsigned number of the same order (zeros of either sign alike).
quint64 OrderedBits(double d)
{
    if (d == 0)
        d = 0;
    const quint64 bits = std::bit_cast<quint64>(d);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

quint64 OrderedBits(qint64 v)
{
    return quint64(v) ^ (quint64(1) << 63);
}

} // namespace

namespace {

// Positions 0..n-1 ordered by their keys; equal keys keep their order (a
// least-significant-digit radix sort, a byte at a time, skipping the bytes
// all keys share).
// Radix passes over the bytes of 64-bit items from byte first on, skipping
// bytes in which no two items differ; items comes back sorted (stably).
template <typename Item, typename KeyOf>
void RadixPasses(std::vector<Item>& items, int first, quint64 differ,
                 const std::array<std::array<size_t, 256>, 8>& counts, KeyOf keyOf)
{
    std::vector<Item> next(items.size());
    for (int d = first; d < 8; ++d) {
        if (((differ >> (8 * d)) & 0xFF) == 0)
            continue;
        std::array<size_t, 256> start = counts[size_t(d)];
        size_t at = 0;
        for (size_t& c : start)
            at += std::exchange(c, at);
        const int shift = 8 * d;
        for (const Item& it : items)
            next[start[(keyOf(it) >> shift) & 0xFF]++] = it;
        items.swap(next);
    }
}

// The positions of keys in the stable ascending order of the keys, which it
// takes (their memory goes before the order is made).
std::vector<quint32> StableOrder(std::vector<quint64> keys)
{
    const size_t n = keys.size();
    if (n == 0)
        return {};
    quint64 differ = 0;
    for (quint64 k : keys)
        differ |= k ^ keys[0];
    const int keyBits = int(std::bit_width(differ));
    const int posBits = std::max(1, int(std::bit_width(quint64(n))));
    auto counts = std::make_unique<std::array<std::array<size_t, 256>, 8>>();
    if (keyBits + posBits <= 64) {
        // The keys differ in few bits (ranks of texts, dates, whole numbers):
        // each item is the key's bits above its position, eight bytes, and
        // sorting the items sorts by key and then by position.
        const quint64 keyMask = (quint64(1) << keyBits) - 1;
        std::vector<quint64> items(n);
        quint64 itemsDiffer = 0;
        for (size_t i = 0; i < n; ++i) {
            items[i] = ((keys[i] & keyMask) << posBits) | i;
            itemsDiffer |= items[i] ^ items[0];
            for (int d = 0; d < 8; ++d)
                ++(*counts)[size_t(d)][(items[i] >> (8 * d)) & 0xFF];
        }
        keys = {};
        // The items are in the order of their positions already: the bytes
        // that hold nothing but position bits need no pass.
        RadixPasses(items, posBits / 8, itemsDiffer, *counts, [](quint64 it) { return it; });
        std::vector<quint32> order(n);
        const quint64 posMask = (quint64(1) << posBits) - 1;
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(items[i] & posMask);
        return order;
    }
    // Keys of many bits (decimals): the positions are sorted, each pass
    // reading the key of each position (twice less memory than items that
    // carry their keys).
    for (size_t i = 0; i < n; ++i)
        for (int d = 0; d < 8; ++d)
            ++(*counts)[size_t(d)][(keys[i] >> (8 * d)) & 0xFF];
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0u);
    RadixPasses(order, 0, differ, *counts, [&keys](quint32 pos) { return keys[pos]; });
    return order;
}

struct CellKeyHash {
    size_t operator()(const std::pair<qint64, qint64>& k) const
    {
        return std::hash<qint64>()(k.first * 1000003 ^ k.second);
    }
};

} // namespace

std::vector<quint32> RecordListModel::SortedOrder(const std::vector<Row>& rows, int column, Qt::SortOrder order)
{
    // Each row's key is built once, as one number that orders like the
    // column's comparison; rows with equal keys keep their order.
    const size_t n = rows.size();
    std::vector<quint64> keys;
    if (column == ColSeq) {
        keys.resize(n);
        for (size_t r = 0; r < n; ++r)
            keys[r] = OrderedBits(qint64(rows[r].seq));
    } else {
        // The keys are built by slot, the order the cells were made in, which
        // is their order in memory: after another sort the rows lie
        // scattered, and reading their cells in list order would wait on
        // memory for nearly every row.
        quint32 slotCount = 0;
        for (const Row& r : rows)
            slotCount = std::max(slotCount, r.slot + 1);
        std::vector<quint64> keyOfSlot(slotCount);
        {
            std::vector<const unsigned char*> cellsOf(slotCount, nullptr);
            for (const Row& r : rows)
                cellsOf[r.slot] = r.cells;
            KeysBySlot(cellsOf, column, keyOfSlot);
        }
        keys.resize(n);
        for (size_t r = 0; r < n; ++r)
            keys[r] = keyOfSlot[rows[r].slot];
    }
    if (order == Qt::DescendingOrder)
        for (quint64& k : keys)
            k = ~k;
    return StableOrder(std::move(keys));
}

void RecordListModel::KeysBySlot(const std::vector<const unsigned char*>& cellsOf, int column,
                                 std::vector<quint64>& keys)
{
    const size_t slotCount = cellsOf.size();
    switch (ColumnSortKind(column)) {
    case SortInteger:
        for (size_t s = 0; s < slotCount; ++s)
            if (cellsOf[s])
                keys[s] = OrderedBits(RecordRows::CellInteger(RecordRows::CellAt(cellsOf[s], column)));
        break;
    case SortDecimal:
        for (size_t s = 0; s < slotCount; ++s)
            if (cellsOf[s])
                keys[s] = OrderedBits(RecordRows::CellNumber(RecordRows::CellAt(cellsOf[s], column)));
        break;
    case SortChineseDate:
        for (size_t s = 0; s < slotCount; ++s)
            if (cellsOf[s])
                keys[s] = OrderedBits(ChineseDateKey(RecordRows::CellText(RecordRows::CellAt(cellsOf[s], column))));
        break;
    case SortText: {
        // Each distinct text is written out and keyed once (by its bytes in
        // the Chinese code page); the rows then sort by the rank of their text.
        std::unordered_map<std::string_view, quint32> textIds;
        std::unordered_map<std::pair<qint64, qint64>, quint32, CellKeyHash> valueIds[8];
        std::vector<std::string> written; // texts of the cells stored as numbers or dates
        std::vector<std::string_view> distinct;
        // A text repeated in a batch is read at its first writing, so most
        // cells share the address of their bytes with many others: a table
        // by that address (or by the value, for numbers and dates) finds
        // their text's id without hashing the bytes again.
        struct Seen {
            quint64 a = 0, b = 0; // the bytes' address and size, or the value
            quint32 id = 0;
            int tag = -1;
        };
        constexpr size_t kSeenBits = 16;
        std::vector<Seen> seen(size_t(1) << kSeenBits);
        auto slotOf = [](quint64 a, quint64 b) {
            return size_t(((a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull) >> (64 - kSeenBits));
        };
        for (size_t s = 0; s < slotCount; ++s) {
            if (!cellsOf[s])
                continue;
            const Cell c = RecordRows::CellAt(cellsOf[s], column);
            const bool isText = c.tag == RecordRows::TagText || c.tag == RecordRows::TagEmpty;
            const quint64 a = isText ? quint64(reinterpret_cast<quintptr>(c.text)) : quint64(c.a);
            const quint64 b = isText ? quint64(c.size) : quint64(c.b);
            Seen& slot = seen[slotOf(a, b)];
            if (slot.tag == int(c.tag) && slot.a == a && slot.b == b) {
                keys[s] = slot.id;
                continue;
            }
            quint32 id = 0;
            if (isText) {
                const std::string_view t(c.text ? c.text : "", size_t(c.size));
                auto [it, added] = textIds.try_emplace(t, quint32(distinct.size()));
                if (added)
                    distinct.push_back(t);
                id = it->second;
            } else {
                auto [it, added] = valueIds[c.tag].try_emplace({c.a, c.b}, quint32(distinct.size()));
                if (added) {
                    written.emplace_back();
                    RecordRows::AppendCellUtf8(written.back(), c);
                    distinct.push_back({}); // set below, once written stops moving
                }
                id = it->second;
            }
            keys[s] = id;
            slot = Seen{a, b, id, int(c.tag)};
        }
        // The written texts, in the order they were met among the distinct ones.
        for (size_t d = 0, w = 0; d < distinct.size(); ++d)
            if (distinct[d].data() == nullptr)
                distinct[d] = written[w++];
        QStringEncoder encoder("GB18030");
        std::string keyBytes;
        std::vector<std::pair<size_t, size_t>> keySpan(distinct.size());
        for (size_t d = 0; d < distinct.size(); ++d) {
            const size_t at = keyBytes.size();
            const std::string_view t = distinct[d];
            if (std::all_of(t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
                keyBytes.append(t);
            else
                AppendTextSortKey(encoder, QString::fromUtf8(t.data(), qsizetype(t.size())), keyBytes);
            keySpan[d] = {at, keyBytes.size() - at};
        }
        auto key = [&](quint32 d) { return std::string_view(keyBytes.data() + keySpan[d].first, keySpan[d].second); };
        std::vector<quint32> byKey(distinct.size());
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(), [&](quint32 a, quint32 b) { return key(a) < key(b); });
        std::vector<quint32> rank(distinct.size());
        quint32 current = 0;
        for (size_t i = 0; i < byKey.size(); ++i) {
            if (i > 0 && key(byKey[i - 1]) != key(byKey[i]))
                ++current;
            rank[byKey[i]] = current;
        }
        for (size_t s = 0; s < slotCount; ++s)
            if (cellsOf[s])
                keys[s] = rank[size_t(keys[s])];
        break;
    }
    }
}

void RecordListModel::Reorder(std::vector<Row> rows, const std::vector<int>& newPosOfOld)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newPosOfOld[size_t(i.row())], i.column());
    m_rows.swap(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sort.Set(column, order);
    if (m_fill) {
        ShowArrived(); // the rows that came so far are sorted now
        m_fillSorts.push_back({column, order});
        m_tail = 0; // rows saved meanwhile are sorted in with them
    }
    const size_t n = m_rows.size();
    if (n < 2)
        return;
    std::vector<quint32> perm = SortedOrder(m_rows, column, order);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The rows are moved within the list, along the cycles of the new order:
    // row i takes the row at perm[i]. No second list of the rows is made (at
    // a million rows it held 16 MB more at the peak of a sort).
    constexpr quint32 kMoved = quint32(1) << 31; // rows are counted in int
    for (size_t i = 0; i < n; ++i) {
        if (perm[i] & kMoved)
            continue;
        const Row first = m_rows[i];
        size_t j = i;
        for (;;) {
            const size_t from = perm[j];
            perm[j] |= kMoved;
            if (from == i) {
                m_rows[j] = first;
                break;
            }
            m_rows[j] = m_rows[from];
            j = from;
        }
    }
    // Where the rows behind persistent indexes (the selection, the current
    // row) went: one pass over the order, looking only at those rows.
    std::vector<bool> watched(n);
    for (const QModelIndex& i : before)
        watched[size_t(i.row())] = true;
    std::unordered_map<int, int> newPos;
    for (size_t i = 0; i < n && newPos.size() < size_t(before.size()); ++i) {
        const quint32 from = perm[i] & ~kMoved;
        if (watched[from])
            newPos[int(from)] = int(i);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newPos[i.row()], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- changes made elsewhere

namespace {

template <typename T>
int Compare3(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The bytes a text cell sorts by, as KeysBySlot ranks them.
std::string TextSortBytes(const Cell& c)
{
    std::string utf8;
    if (c.tag == RecordRows::TagText || c.tag == RecordRows::TagEmpty)
        utf8.assign(c.text ? c.text : "", size_t(c.size));
    else
        RecordRows::AppendCellUtf8(utf8, c);
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        return utf8;
    QStringEncoder encoder("GB18030");
    std::string key;
    AppendTextSortKey(encoder, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), key);
    return key;
}

// Ids bound to one statement: well below SQLite's least limit of parameters.
constexpr size_t kIdsPerStatement = 500;

} // namespace

qint64 RecordListModel::ReceiptId(int row) const
{
    return row >= 0 && row < rowCount() ? IdOf(m_rows[size_t(row)]) : 0;
}

int RecordListModel::CompareForSort(const Row& a, const Row& b) const
{
    const int column = m_sort.column();
    if (column < 0 || column >= ColumnCount) {
        // Listings come in id order; a row whose id is not known yet was
        // saved here after the listing, so after every listed one.
        auto key = [this](const Row& r) {
            const qint64 id = IdOf(r);
            return id > 0 ? id : std::numeric_limits<qint64>::max();
        };
        return Compare3(key(a), key(b));
    }
    int c = 0;
    if (column == ColSeq) {
        c = Compare3(a.seq, b.seq);
    } else {
        const Cell x = CellOf(a, column), y = CellOf(b, column);
        switch (ColumnSortKind(column)) {
        case SortInteger: c = Compare3(RecordRows::CellInteger(x), RecordRows::CellInteger(y)); break;
        case SortDecimal:
            c = Compare3(OrderedBits(RecordRows::CellNumber(x)), OrderedBits(RecordRows::CellNumber(y)));
            break;
        case SortChineseDate:
            c = Compare3(ChineseDateKey(RecordRows::CellText(x)), ChineseDateKey(RecordRows::CellText(y)));
            break;
        case SortText: c = Compare3(TextSortBytes(x), TextSortBytes(y)); break;
        }
    }
    return m_sort.ascending() ? c : -c;
}

int RecordListModel::SortedPlace(const Row& row) const
{
    // The first row that the new one goes before; equal rows keep it after them.
    size_t lo = 0, hi = m_rows.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (CompareForSort(row, m_rows[mid]) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return int(lo);
}

void RecordListModel::ApplyChanges(const ReceiptChanges& changes)
{
    ReceiptChanges c = changes;
    c.reload = false;
    m_queued.Merge(c);
    if (!m_keepIds || !m_listDb || m_listSql.isEmpty()) {
        m_queued = ReceiptChanges(); // no listing that could follow them
        return;
    }
    if (m_fill)
        return; // applied when the fill ends
    ApplyQueued();
}

void RecordListModel::ApplyQueued()
{
    if (m_queued.IsEmpty() || !m_listDb || m_listSql.isEmpty())
        return;
    const QSet<qint64> idSet = m_queued.Ids();
    std::vector<qint64> ids(idSet.begin(), idSet.end());
    std::sort(ids.begin(), ids.end());

    // The receipts as the listing gives them now: those it no longer gives
    // are gone from the list. A failure throws here, before the list changes,
    // and the changes stay queued.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::unordered_map<qint64, const unsigned char*> fresh;
    for (size_t at = 0; at < ids.size(); at += kIdsPerStatement) {
        const size_t n = std::min(kIdsPerStatement, ids.size() - at);
        QString marks;
        QVariantList params = m_listParams;
        for (size_t k = 0; k < n; ++k) {
            marks += k ? QStringLiteral(",?") : QStringLiteral("?");
            params << QVariant::fromValue(ids[at + k]);
        }
        const QString sql = QStringLiteral("select ") + ReceiptColumns::SelectList() + QStringLiteral(" from (") +
                            m_listSql + QStringLiteral(") as live_list where id in (") + marks + u')';
        SqliteReader r(*m_listDb, sql, params);
        RecordRows::BatchReader reader(r, m_listPeriodOn, m_listToday);
        bool end = false;
        while (!end) {
            std::unique_ptr<Batch> b = reader.Read(int(kIdsPerStatement), &end);
            for (size_t k = 0; k < b->offsets.size(); ++k)
                fresh[b->ids[k]] = b->block.get() + b->offsets[k];
            if (!b->offsets.empty())
                blocks.push_back(std::move(b->block));
        }
    }
    m_queued = ReceiptChanges();
    for (auto& b : blocks)
        m_blocks.push_back(std::move(b));

    // Where the changed receipts are listed, in one pass; rows saved here
    // since the listing carry no id yet and are matched by their number.
    std::unordered_map<qint64, int> listedAt;
    std::vector<int> unknown;
    quint32 topSeq = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        topSeq = std::max(topSeq, r.seq);
        const qint64 id = IdOf(r);
        if (id == 0)
            unknown.push_back(int(i));
        else if (std::binary_search(ids.begin(), ids.end(), id))
            listedAt[id] = int(i);
    }
    auto numberOf = [](const unsigned char* cells) {
        std::string t;
        RecordRows::AppendCellUtf8(t, RecordRows::CellAt(cells, ColNo));
        return t;
    };
    for (const auto& [id, cells] : fresh) {
        if (listedAt.count(id) || unknown.empty())
            continue;
        const std::string no = numberOf(cells);
        for (auto u = unknown.begin(); u != unknown.end(); ++u) {
            if (numberOf(m_rows[size_t(*u)].cells) == no) {
                listedAt[id] = *u;
                unknown.erase(u);
                break;
            }
        }
    }

    // Rewritten where they are.
    std::vector<int> rewritten;
    for (const auto& [id, at] : listedAt) {
        const auto f = fresh.find(id);
        if (f == fresh.end())
            continue;
        Row& row = m_rows[size_t(at)];
        m_totals -= RecordRows::RowTotals(row.cells);
        m_totals += RecordRows::RowTotals(f->second);
        row.cells = f->second;
        row.slot = m_slots++;
        m_slotIds.resize(m_slots);
        m_slotIds[row.slot] = id;
        rewritten.push_back(at);
        emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }

    // Gone from the listing: removed, from the bottom up.
    std::vector<int> gone;
    for (const auto& [id, at] : listedAt)
        if (!fresh.count(id))
            gone.push_back(at);
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (size_t i = 0; i < gone.size();) {
        const int last = gone[i];
        int first = last;
        while (++i < gone.size() && gone[i] == first - 1)
            first = gone[i];
        beginRemoveRows(QModelIndex(), first, last);
        for (int r = first; r <= last; ++r)
            m_totals -= RecordRows::RowTotals(m_rows[size_t(r)].cells);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    for (int& at : rewritten)
        at -= int(std::count_if(gone.begin(), gone.end(), [at](int g) { return g < at; }));

    // A rewritten row whose place in the sorted list changed moves there.
    for (size_t k = 0; k < rewritten.size(); ++k) {
        const int from = rewritten[k];
        const Row row = m_rows[size_t(from)];
        const bool inOrder = (from == 0 || CompareForSort(m_rows[size_t(from) - 1], row) <= 0) &&
                             (from + 1 >= rowCount() || CompareForSort(row, m_rows[size_t(from) + 1]) <= 0);
        if (inOrder)
            continue;
        m_rows.erase(m_rows.begin() + from);
        const int to = SortedPlace(row);
        m_rows.insert(m_rows.begin() + from, row);
        if (to == from)
            continue;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        if (to > from)
            std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
        else
            std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
        endMoveRows();
        for (size_t j = k + 1; j < rewritten.size(); ++j) {
            int& at = rewritten[j];
            if (to > from && at > from && at <= to)
                --at;
            else if (to < from && at >= to && at < from)
                ++at;
        }
    }

    // New to the listing: inserted in their places, in id order, numbered on.
    std::vector<qint64> added;
    for (const auto& [id, cells] : fresh)
        if (!listedAt.count(id))
            added.push_back(id);
    std::sort(added.begin(), added.end());
    for (qint64 id : added) {
        Row row{fresh[id], ++topSeq, m_slots++};
        m_slotIds.resize(m_slots);
        m_slotIds[row.slot] = id;
        const int at = SortedPlace(row);
        beginInsertRows(QModelIndex(), at, at);
        m_rows.insert(m_rows.begin() + at, row);
        m_totals += RecordRows::RowTotals(row.cells);
        endInsertRows();
    }
    UpdateSums();
    emit summaryChanged();
}
