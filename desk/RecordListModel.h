#pragma once
// The record list: the 25 columns of every listed receipt, the totals behind
// the summary line, and sorting by a column as the column's kind (money,
// number, text). The main window shows it in its sortable list
// (CSortListCtrl), which paints the row bands and turns header clicks into
// sort().
//
// Rows are kept compactly (RecordRows): numbers as numbers, texts as UTF-8.
// A listing either reads every row at once (Load) or fills in the background
// (StartFill): the top of the list is there when StartFill returns, the rest
// arrives in batches from a worker thread with its own connection, taken in
// short slices of the event loop. While it fills, the summary shows the
// database's own sums of the listing; the totals are then kept exactly
// (millionths) as rows come, go and change, so they always equal a fresh
// pass over the list. WaitForFill() finishes a running fill at once.
#include "app/Database.h"
#include "app/ReceiptChanges.h"
#include "common/SortCompare.h"
#include "common/SortToggle.h"
#include "desk/RecordRows.h"
#include "desk/SliceBudget.h"
#include "receipt/ReceiptColumns.h"
#include "receipt/ReceiptForm.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class RecordListFill;

class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The list's columns and their facts come from the receipt's map.
    using Column = ReceiptColumns::ListColumn;
    using enum ReceiptColumns::ListColumn;
    using ColumnInfo = ReceiptColumns::ListColumnInfo;
    static constexpr const std::array<ColumnInfo, ColumnCount>& Columns() { return ReceiptColumns::kListColumns; }
    // The money columns, shown with two decimals in every row.
    static bool IsMoneyColumn(int column);
    // How a column compares when sorted: money and readings as decimals, the
    // sequence, receipt number and row flag as integers, the rest as texts.
    static SortKind ColumnSortKind(int column);

    struct Sums {
        double rent = 0, water = 0, elec = 0, third = 0, total = 0;
    };

    explicit RecordListModel(QObject* parent = nullptr);
    ~RecordListModel() override;

    // Takes the headers of columns 2 and 11-17 from the form's captions.
    void SetCaptions(const ReceiptForm& form);
    void SetHeaderText(int column, const QString& text);
    QString HeaderText(int column) const;

    // Replaces the rows with the result of a select of all RECEIPT columns
    // (params bound to '?'), accumulating the sums in the same pass. The
    // period column is filled only while periodOn; an empty end date counts
    // as today. Throws DbError.
    void Load(CDatabase& db, const QString& sql, const QVariantList& params = {}, bool periodOn = false,
              const QDate& today = QDate::currentDate());
    // The same listing, filled in the background: reads the first firstRows
    // rows (the screenful at the top) before it returns, the rest on a
    // worker thread with a read-only connection of its own to db's file.
    // Statement errors throw DbError here; an error later on stops the fill
    // where it is and is reported by fillFailed().
    void StartFill(CDatabase& db, const QString& sql, const QVariantList& params = {}, bool periodOn = false,
                   const QDate& today = QDate::currentDate(), int firstRows = 64);
    // The clock by which the slices of a fill are timed (the steady clock
    // unless a test gives its own).
    void SetSliceClock(SliceBudget::Clock clock);
    // True while a fill still has rows to come.
    bool IsFilling() const { return m_fill != nullptr; }
    // Blocks until the fill has listed every row (at once when none runs).
    // Printing, exporting and saving use it so they never see half a list.
    void WaitForFill();

    // Appends a row for a receipt just saved; returns its row. While the list
    // fills it does not wait: the row stays below every row of the listing
    // (those still to come are shown above it) and gets its 序号 when the
    // listing ends.
    int AppendRow(const ReceiptForm& form);
    // Rewrites columns 1-24 of the row listing receiptNo (hintRow first when
    // it lists that number); returns the row, or -1 when it is not listed.
    int RefreshRow(const QString& receiptNo, const ReceiptForm& form, int hintRow = -1);
    // Removes the given rows (any order); the others keep their 序号.
    void RemoveRowsAt(QList<int> rows);
    // Empties the list (stopping a fill).
    void Clear();

    // Receipts changed elsewhere (another desk on a shared book). The list
    // then keeps each row's receipt id beside it, from the next listing on
    // (8 bytes a row, so a list that never follows changes does not keep them).
    void KeepReceiptIds(bool on) { m_keepIds = on; }
    bool KeepsReceiptIds() const { return m_keepIds; }
    // The receipt id of a row; 0 when not known (ids not kept, or a row
    // appended by AppendRow until the book announces it).
    qint64 ReceiptId(int row) const;
    // Applies the inserted, updated and deleted receipts of changes (not its
    // reload: reading the list again is the caller's): reads those receipts
    // through the listing's own statement, on the listing's connection, and
    // puts each in its place: a listed one is rewritten where it is (moved
    // when the list is sorted and its place changed), a new one inserted
    // where the last sort puts it (unsorted: by id, so at the end), one the
    // listing no longer gives is removed. A receipt appended by AppendRow
    // is recognised by its number. Rows move through row insertions,
    // removals, moves and changes, never a reset, so the selection and the
    // scroll position stay; the sums change by exactly the rows changed.
    // While a fill runs the changes wait for its end (signal changesFailed
    // if they fail then). Throws DbError, and keeps the changes to be applied
    // with the next call.
    void ApplyChanges(const ReceiptChanges& changes);
    // True while changes wait (for a fill to end, or after a failure).
    bool HasQueuedChanges() const { return !m_queued.IsEmpty(); }
    // The statement of the current listing (empty after Clear()).
    const QString& ListingSql() const { return m_listSql; }
    const QVariantList& ListingParams() const { return m_listParams; }

    // The five sums shown: kept up to date by every change, so there is
    // nothing to recompute; RecomputeSummary() makes the full pass over the
    // list anyway (its result is the same).
    void RecomputeSummary();
    const Sums& sums() const { return m_sums; }
    // The exact totals behind sums(), and those of a fresh pass over the rows.
    RecordRows::Totals ShownTotals() const;
    RecordRows::Totals RecountedTotals() const;
    // "汇总:房租: %.2f元  水费: %.2f元  电费: %.2f元  %s: %.2f元  总额: %.2f元"
    QString SummaryText(const QString& thirdCaption) const;

    // The texts of one row, columns 0-24 (printing and export read them).
    QStringList rowTexts(int row) const;
    QString text(int row, int column) const;
    // The same text, written into a buffer of the model: valid until the
    // next textView() or text() call (for reading many cells without a copy each).
    QStringView textView(int row, int column) const;
    // The first row listing a receipt number, or -1.
    int FindReceipt(const QString& receiptNo) const;

    // A click on a column header, as the list control turns it into sort():
    // the same column again reverses the order, another column sorts ascending.
    void HeaderClicked(int column);
    int sortColumn() const { return m_sort.column(); }
    bool sortAscending() const { return m_sort.ascending(); }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts by the column, compared as its ColumnSortKind, keeping the order
    // of rows that compare equal. While the list fills, the rows there are
    // sorted at once and those still to come wait; once the last has come,
    // the whole list is put in the order the same clicks give on a full list.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The summary figures changed (rows came, went or changed).
    void summaryChanged();
    // A fill has listed its last row (or stopped on an error).
    void fillFinished();
    // A fill stopped on a database error; the rows read before it stay.
    void fillFailed(const QString& error);
    // Changes that waited for a fill could not be applied when it ended;
    // they are kept for the next ApplyChanges.
    void changesFailed(const QString& error);

private:
    // One row: its cells (RecordRows) in a block that never moves, its 序号,
    // and the order in which its cells were made (ascending slots lie mostly
    // at ascending addresses, so a pass by slot reads memory in order).
    struct Row {
        const unsigned char* cells = nullptr;
        quint32 seq = 0;
        quint32 slot = 0;
    };
    void ResetRows();
    void StopFill();
    // Takes the fill's batches, for about a frame's time unless all.
    void TakeBatches(bool all);
    void AddBatch(std::unique_ptr<RecordRows::Batch> batch, bool signal);
    // Hands the rows that came since the last time to the view.
    void ShowArrived();
    // Moves the rows to a place with room for need rows (the spare when ready).
    void GrowRows(size_t need);
    // The room the rows of the running fill are moved to next.
    size_t RoomWanted() const;
    void DropSpare();
    void FinishFill(const QString& error);
    Row MakeRow(const std::array<QString, ColumnCount>& texts);
    void FillFromForm(std::array<QString, ColumnCount>& texts, const ReceiptForm& form) const;
    RecordRows::Cell CellOf(const Row& row, int column) const;
    // The rows' order by a column: positions in rows, best first.
    static std::vector<quint32> SortedOrder(const std::vector<Row>& rows, int column, Qt::SortOrder order);
    // The sort keys of a column for the cells of each slot (null: no row).
    static void KeysBySlot(const std::vector<const unsigned char*>& cellsOf, int column, std::vector<quint64>& keys);
    // Puts the rows in a new order, taking the persistent indexes along.
    void Reorder(std::vector<Row> rows, const std::vector<int>& newPosOfOld);
    void UpdateSums();
    // The listing is remembered for ApplyChanges.
    void RememberListing(CDatabase& db, const QString& sql, const QVariantList& params, bool periodOn,
                         const QDate& today);
    void ApplyQueued();
    qint64 IdOf(const Row& row) const { return row.slot < m_slotIds.size() ? m_slotIds[row.slot] : 0; }
    // -1, 0 or 1: a before, alike or after b in the order of the last sort
    // (by id before any sort).
    int CompareForSort(const Row& a, const Row& b) const;
    // Where row goes in the list by the last sort: after the rows that
    // compare equal (a sort keeps their order).
    int SortedPlace(const Row& row) const;

    std::vector<Row> m_rows;
    // The rows' cells: one block per batch of a listing, one per row added
    // after it. Cells of rows removed or rewritten stay until the next listing.
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    std::array<QString, ColumnCount> m_headers;
    RecordRows::Totals m_totals; // the rows in the list
    Sums m_sums;                 // the figures shown
    SortToggle m_sort;           // the last sort

    // The running fill.
    std::unique_ptr<RecordListFill> m_fill;
    std::deque<std::unique_ptr<RecordRows::Batch>> m_pending; // taken, not yet listed
    std::atomic<bool> m_wakePosted{false};                    // a call to TakeBatches is on its way
    quint32 m_listed = 0;                                     // rows the listing gave so far
    quint32 m_slots = 0;                                      // rows made since the listing began
    RecordRows::Totals m_fillListed;                          // their totals, as they came
    std::optional<RecordRows::Totals> m_aggregate;            // the database's sums of the listing
    // Sorts asked for while filling; rows that came after the first wait in m_held.
    std::vector<std::pair<int, Qt::SortOrder>> m_fillSorts;
    std::vector<Row> m_held;
    // Rows saved while filling, at the end of m_rows until a sort (their 序号
    // is 0 until the listing ends).
    int m_tail = 0;
    RecordRows::Totals m_heldTotals;
    bool m_taking = false;
    SliceBudget m_slice; // the time of one slice of rows taken
    // Room for the rows of a filling list, made ready off the window's thread.
    std::future<std::vector<Row>> m_spare;
    size_t m_spareSize = 0;
    qint64 m_listingRows = 0; // the rows of the running listing, once the database told
    // Rows taken while filling but not yet shown, and when rows were last shown.
    std::vector<Row> m_arrived;
    RecordRows::Totals m_arrivedTotals;
    QElapsedTimer m_shownClock;
    QTimer m_showTimer;
    // Where the last text() stopped in its row, so a row read column after
    // column (painting, printing, export) is walked once.
    struct Walk {
        const unsigned char* row = nullptr;
        int column = 0;
        const unsigned char* next = nullptr;
    };
    mutable Walk m_walk;
    mutable std::vector<char16_t> m_textBuffer; // textView()'s text
    mutable std::string m_written;              // a number or date written out

    // Following changes made elsewhere.
    bool m_keepIds = false;
    std::vector<qint64> m_slotIds; // the receipt id of the cells of each slot (0: not known)
    CDatabase* m_listDb = nullptr; // the listing: its connection and statement
    QString m_listSql;
    QVariantList m_listParams;
    bool m_listPeriodOn = false;
    QDate m_listToday;
    ReceiptChanges m_queued; // waiting for a fill to end, or after a failure
};
