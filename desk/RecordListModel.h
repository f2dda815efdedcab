#pragma once
// The record list: the 25 columns of every listed receipt, the running totals
// behind the summary line, and sorting by a column as the column's kind
// (money, number, text). The main window shows it in its sortable
// list (CSortListCtrl), which paints the row bands and turns header clicks
// into sort().
#include "app/Database.h"
#include "desk/ReceiptForm.h"
#include "search/SortCompare.h"
#include "search/SortToggle.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <memory>
#include <vector>

class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColSeq = 0,          // 序号
        ColNo,               // 单号
        ColAddress,          // address caption
        ColDate,             // 开票日期
        ColPeriod,           // 收费时段
        ColWaterLast,        // 上月水
        ColWaterThis,        // 本月水
        ColWaterFee,         // 水费
        ColElecLast,         // 上月电
        ColElecThis,         // 本月电
        ColElecFee,          // 电费
        ColThirdLast,        // "上月" + third caption
        ColThirdThis,        // "本月" + third caption
        ColThirdFee,         // third caption
        ColDeposit,          // caption of 1001 (TVfee)
        ColNet,              // caption of 1006 (netfee)
        ColClean,            // caption of 1002 (cleanfee)
        ColManage,           // caption of 1005 (managefee)
        ColOther,            // 其他
        ColRent,             // 房租
        ColTotal,            // 总金额
        ColIssuer,           // 开票人
        ColPayee,            // 收款人
        ColRemark,           // 备注
        ColThreeRows,        // 是否三行项目
        ColumnCount
    };

    struct ColumnInfo {
        const char16_t* header;   // fixed header (captioned columns take the form's captions)
        int width;                // pixels; 0 hides the column
        Qt::Alignment align;
    };
    static const std::array<ColumnInfo, ColumnCount>& Columns();
    // The money columns, shown with two decimals in every row.
    static bool IsMoneyColumn(int column);
    // How a column compares when sorted: money and readings as decimals, the
    // sequence, receipt number and row flag as integers, the rest as texts.
    static SortKind ColumnSortKind(int column);

    struct Sums {
        double rent = 0, water = 0, elec = 0, third = 0, total = 0;
    };

    explicit RecordListModel(QObject* parent = nullptr);

    // Takes the headers of columns 2 and 11-17 from the form's captions.
    void SetCaptions(const ReceiptForm& form);
    void SetHeaderText(int column, const QString& text);
    QString HeaderText(int column) const;

    // Replaces the rows with the result of a select of all RECEIPT columns
    // (params bound to '?'), accumulating the sums in the same pass. The
    // period column is filled only while periodOn; an empty end date counts
    // as today. Throws DbError.
    void Load(CDatabase& db, const QString& sql, const QVariantList& params = {},
              bool periodOn = false, const QDate& today = QDate::currentDate());
    // Appends a row for a receipt just saved; returns its row.
    int AppendRow(const ReceiptForm& form);
    // Rewrites columns 1-24 of the row listing receiptNo (hintRow first when
    // it lists that number); returns the row, or -1 when it is not listed.
    int RefreshRow(const QString& receiptNo, const ReceiptForm& form, int hintRow = -1);
    // Removes the given rows (any order); the others keep their 序号.
    void RemoveRowsAt(QList<int> rows);
    void Clear();

    // Recomputes the five sums from the texts in the list.
    void RecomputeSummary();
    const Sums& sums() const { return m_sums; }
    // "汇总:房租: %.2f元  水费: %.2f元  电费: %.2f元  %s: %.2f元  总额: %.2f元"
    QString SummaryText(const QString& thirdCaption) const;

    // The texts of one row, columns 0-24 (printing and export read them).
    QStringList rowTexts(int row) const;
    QString text(int row, int column) const;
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
    // Sorts by the column, compared as its ColumnSortKind.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // One row: its 25 texts lie one after another in a chunk of the text
    // store; start[c] is where column c begins, relative to the row's offset.
    struct Row {
        quint32 chunk = 0;
        quint32 offset = 0;
        std::array<quint16, ColumnCount + 1> start{};
    };
    // Copies a row's texts into the store and sets row.chunk and row.offset.
    void StoreText(Row& row, const char16_t* text, qsizetype length);
    Row MakeRow(const std::array<QString, ColumnCount>& texts);
    QStringView ViewOf(const Row& row, int column) const;
    void FillFromForm(std::array<QString, ColumnCount>& texts, const ReceiptForm& form) const;
    void AddToSums(const Row& row);
    void SetRow(int row, const std::array<QString, ColumnCount>& texts);

    std::vector<Row> m_rows;
    // The rows' texts, in chunks that never move once written. Texts of rows
    // removed or rewritten stay until the next listing, which writes the
    // chunks anew from the first.
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    size_t m_chunk = 0;          // the chunk being written
    qsizetype m_chunkUsed = 0;   // units written in it
    std::array<QString, ColumnCount> m_headers;
    Sums m_sums;
    SortToggle m_sort;   // the last sort
};
