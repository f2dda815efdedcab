#pragma once
// The one map of a saved receipt: every column of RECEIPT in the table's order
// (the order is binding: older copies of the program read the columns by
// their position in the table), what it holds, the form's field it comes from and the record
// list column it feeds; and the record list's columns with their headers,
// widths and how they sort. Statements, the list, the CSV file and printing
// take their columns from here.
#include "common/SortCompare.h"
#include "receipt/ReceiptForm.h"

#include <QString>
#include <QStringView>
#include <Qt>
#include <array>
#include <string_view>

namespace ReceiptColumns {

// What a column holds. Money and numbers are declared NUMERIC (id INTEGER),
// dates and texts TEXT.
enum class Kind { Money, Number, Date, Text };

// How the form's text is written into the column and read back.
enum class Format {
    Text,      // as typed, without control characters
    Cents,     // a decimal text with two decimals, rounded exactly; read back as stored
    Amount,    // like Cents, read back with two decimals (computed amounts)
    UnitPrice, // FormatUnitPrice: two to four decimals; read back as stored
    Computed,  // the store writes and reads it itself (id, dates, item rows, period)
};

// The columns of the record list, in the order shown.
enum ListColumn : int {
    ColSeq = 0,   // 序号
    ColNo,        // 单号
    ColAddress,   // address caption
    ColDate,      // 开票日期
    ColPeriod,    // 收费时段
    ColWaterLast, // 上月水
    ColWaterThis, // 本月水
    ColWaterFee,  // 水费
    ColElecLast,  // 上月电
    ColElecThis,  // 本月电
    ColElecFee,   // 电费
    ColThirdLast, // "上月" + third caption
    ColThirdThis, // "本月" + third caption
    ColThirdFee,  // third caption
    ColDeposit,   // caption of 1001 (TVfee)
    ColNet,       // caption of 1006 (netfee)
    ColClean,     // caption of 1002 (cleanfee)
    ColManage,    // caption of 1005 (managefee)
    ColOther,     // 其他
    ColRent,      // 房租
    ColTotal,     // 总金额
    ColIssuer,    // 开票人
    ColPayee,     // 收款人
    ColRemark,    // 备注
    ColThreeRows, // 是否三行项目
    ColumnCount
};
constexpr int kNoListColumn = -1;

// A column of RECEIPT.
struct Column {
    std::string_view name; // SQL name
    Kind kind;
    Format format;
    QString ReceiptForm::*member; // the form's text; nullptr for Computed columns
    int listColumn;               // the list column it feeds as it is, or kNoListColumn
};

// The positions of the columns, for the ones the stores treat themselves.
enum Field : int {
    FieldId = 0,
    FieldNo = 1,
    FieldIssueDate = 2,   // Rdate
    FieldThreeRows = 26,  // standby5: "0" two item rows, "1" three
    FieldPeriodEnd = 27,  // Tdate
    FieldPeriodDays = 28, // standby6
};

using F = ReceiptForm;
inline constexpr std::array kColumns{
    Column{"id", Kind::Number, Format::Computed, nullptr, kNoListColumn},
    Column{"NO", Kind::Text, Format::Text, &F::number, ColNo},
    Column{"Rdate", Kind::Date, Format::Computed, nullptr, kNoListColumn}, // the list shows its date part
    Column{"district", Kind::Text, Format::Text, &F::address, ColAddress},
    Column{"waterlast", Kind::Number, Format::Cents, &F::waterLast, ColWaterLast},
    Column{"waterthis", Kind::Number, Format::Cents, &F::waterThis, ColWaterThis},
    Column{"waterfee", Kind::Money, Format::Amount, &F::waterAmount, ColWaterFee},
    Column{"eleclast", Kind::Number, Format::Cents, &F::elecLast, ColElecLast},
    Column{"electhis", Kind::Number, Format::Cents, &F::elecThis, ColElecThis},
    Column{"elecfee", Kind::Money, Format::Amount, &F::elecAmount, ColElecFee},
    Column{"housefee", Kind::Money, Format::Cents, &F::rent, ColRent},
    Column{"cleanfee", Kind::Money, Format::Cents, &F::cleanFee, ColClean},
    Column{"TVfee", Kind::Money, Format::Cents, &F::depositFee, ColDeposit},
    Column{"netfee", Kind::Money, Format::Cents, &F::netFee, ColNet},
    Column{"managefee", Kind::Money, Format::Cents, &F::manageFee, ColManage},
    Column{"otherfee", Kind::Money, Format::Cents, &F::otherFee, ColOther},
    Column{"total_money", Kind::Money, Format::Amount, &F::total, ColTotal},
    Column{"Remark", Kind::Text, Format::Text, &F::remark, ColRemark},
    Column{"accountant", Kind::Text, Format::Text, &F::issuer, ColIssuer},
    Column{"payee", Kind::Text, Format::Text, &F::payee, ColPayee},
    Column{"waterprice", Kind::Number, Format::UnitPrice, &F::waterPrice, kNoListColumn},
    Column{"elecprice", Kind::Number, Format::UnitPrice, &F::elecPrice, kNoListColumn},
    Column{"standby1", Kind::Text, Format::Text, &F::thirdLast, ColThirdLast},
    Column{"standby2", Kind::Text, Format::Text, &F::thirdThis, ColThirdThis},
    Column{"standby3", Kind::Text, Format::Text, &F::thirdAmount, ColThirdFee},
    Column{"standby4", Kind::Text, Format::Text, &F::thirdPrice, kNoListColumn},
    Column{"standby5", Kind::Text, Format::Computed, nullptr, ColThreeRows},
    Column{"Tdate", Kind::Date, Format::Computed, nullptr, kNoListColumn}, // the list's period, with standby6
    Column{"standby6", Kind::Text, Format::Computed, nullptr, kNoListColumn},
};
constexpr int kCount = int(kColumns.size());

// A column of the record list.
struct ListColumnInfo {
    const char16_t* header; // fixed header (captioned columns take the form's captions)
    int width;              // pixels; 0 hides the column
    Qt::AlignmentFlag align;
    SortKind sort; // how it compares when sorted
    bool money;    // shown with two decimals, summed where the summary asks
    bool exported; // written to the CSV file
};

inline constexpr std::array<ListColumnInfo, ColumnCount> kListColumns{{
    {u"序号", 40, Qt::AlignLeft, SortInteger, false, true},
    {u"单号", 65, Qt::AlignHCenter, SortInteger, false, true},
    {u"房间地址", 100, Qt::AlignHCenter, SortText, false, true},
    {u"开票日期", 80, Qt::AlignHCenter, SortText, false, true}, // yyyy-mm-dd: text order is the calendar's
    {u"收费时段", 156, Qt::AlignHCenter, SortText, false, true},
    {u"上月水", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"本月水", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"水费", 60, Qt::AlignRight, SortDecimal, true, true},
    {u"上月电", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"本月电", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"电费", 60, Qt::AlignRight, SortDecimal, true, true},
    {u"上月热水费(吨)", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"本月热水费(吨)", 0, Qt::AlignHCenter, SortDecimal, false, true},
    {u"热水费(吨)", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"押金", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"网费", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"卫生费", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"管理费", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"其他", 0, Qt::AlignHCenter, SortDecimal, true, true},
    {u"房租", 60, Qt::AlignRight, SortDecimal, true, true},
    {u"总金额", 70, Qt::AlignRight, SortDecimal, true, true},
    {u"开票人", 56, Qt::AlignLeft, SortText, false, true},
    {u"收款人", 56, Qt::AlignLeft, SortText, false, true},
    {u"备注", 80, Qt::AlignLeft, SortText, false, true},
    {u"是否三行项目", 0, Qt::AlignLeft, SortInteger, false, false},
}};

// The columns the summary line adds up, in the order of its sums.
inline constexpr std::array kSummedColumns{ColWaterFee, ColElecFee, ColThirdFee, ColRent, ColTotal};

// The RECEIPT column that feeds a list column as it is; -1 for the list's own
// columns (序号, the date part, the period).
constexpr int FieldOfListColumn(int listColumn)
{
    for (int i = 0; i < kCount; ++i)
        if (kColumns[size_t(i)].listColumn == listColumn)
            return i;
    return -1;
}

// The position of a column by its SQL name; -1 when RECEIPT has none.
constexpr int FieldOf(std::string_view name)
{
    for (int i = 0; i < kCount; ++i)
        if (kColumns[size_t(i)].name == name)
            return i;
    return -1;
}

// The list columns up to (not including) the first one not written to the CSV file.
constexpr int ExportedListColumns()
{
    int n = 0;
    while (n < ColumnCount && kListColumns[size_t(n)].exported)
        ++n;
    return n;
}

// "[id],[NO],...": every column, in the table's order, for a select whose
// fields are then read by these positions.
QString SelectList();
// The column's name as a QString.
QString NameOf(int field);

// What the map promises, checked where it is written.
namespace Checks {
constexpr bool ListColumnsFedOnce()
{
    for (int c = 0; c < ColumnCount; ++c) {
        int feeds = 0;
        for (const Column& col : kColumns)
            feeds += col.listColumn == c;
        if (feeds > 1)
            return false;
    }
    return true;
}
constexpr bool MembersMatchFormats()
{
    for (const Column& col : kColumns)
        if ((col.member == nullptr) != (col.format == Format::Computed))
            return false;
    return true;
}
constexpr bool MoneyWrittenAsCents()
{
    for (const Column& col : kColumns)
        if (col.kind == Kind::Money && col.format != Format::Cents && col.format != Format::Amount)
            return false;
    return true;
}
} // namespace Checks
static_assert(Checks::ListColumnsFedOnce(), "a list column is fed by one RECEIPT column at most");
static_assert(Checks::MembersMatchFormats(), "every column but the computed ones has a form field");
static_assert(Checks::MoneyWrittenAsCents(), "money is written as exact cents");
static_assert(FieldOf("id") == FieldId && FieldOf("NO") == FieldNo && FieldOf("Rdate") == FieldIssueDate &&
                  FieldOf("standby5") == FieldThreeRows && FieldOf("Tdate") == FieldPeriodEnd &&
                  FieldOf("standby6") == FieldPeriodDays,
              "the stores' own columns are where the map says");
static_assert(FieldOfListColumn(ColThreeRows) == FieldThreeRows, "the list shows the item rows as stored");

} // namespace ReceiptColumns
