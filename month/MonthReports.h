#pragma once
// The arrears list and the year's report as tables of texts: what the windows
// show, what is printed on A4 and what is written to a CSV file. Money is
// written with two decimals, as everywhere in the program.
#include "month/MonthStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace MonthReports {

// A report ready to show, print or export.
struct Table {
    QString title;           // the heading, "欠费清单"
    QString subtitle;        // what it covers, "2026年10月至2026年12月"
    QStringList header;      // the column headings
    QList<QStringList> rows; // one text per column
    QStringList totalRow;    // the closing "合计" line, empty when none
    QList<bool> numeric;     // per column: a number (right-aligned, kept a number in CSV)
};

// "最近 N 个月" ending with last, as a heading: "2026年10月至2026年12月"
// ("2026年12月" for one month).
QString MonthsRangeText(const Month::YearMonth& last, int months);

// The arrears: 房间, 租户, 电话, 欠费月份, 月租金, 欠款, then "合计" with the
// rooms and the sum owed.
Table ArrearsTable(const QList<Month::Arrear>& arrears, const Month::YearMonth& last, int months);
// "合计：N 间，欠款 ￥X"
QString ArrearsTotalText(const QList<Month::Arrear>& arrears);

// The year: 月份, 收据数, 房租, 水费, 电费, 热水费, 其他费用, 合计 for the twelve
// months, then the year's "合计".
Table YearTable(const QList<Month::YearRow>& rows, int year);
// "1月" .. "12月"
QString MonthName(int month);

// The table as CSV: UTF-8 with a byte-order mark, fields separated by commas,
// lines ending in CR LF. A text that a spreadsheet would take for a formula
// (beginning with =, +, -, @, a tab or a carriage return) gets a leading
// apostrophe unless it is a plain number in a number column; a field holding
// a comma, a quote or a line break is quoted. The heading is not written: the
// first line is the column headings.
QByteArray CsvBytes(const Table& table);

// Writes bytes to path whole or not at all: into a temporary file beside it,
// onto the disk, then renamed over path. An older file of that name stays as
// it was on failure. Empty on success, else why it failed
// ("无法写入文件“…”：…").
QString WriteWholeFile(const QString& path, const QByteArray& bytes);

// "%s已经成功保存！" and its caption "导出成功", as the record list's export says.
QString SavedText(const QString& path);
QString SavedCaption();

} // namespace MonthReports
