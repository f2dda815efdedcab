#pragma once
// Control numbers of the year's report "年度报表". Each widget's objectName is
// its number.
namespace YearReportDlgControls {
enum Id : int {
    IdDialog = 4300,       // the window itself
    IdYear = 4301,         // "年份：", this year at first
    IdChart = 4302,        // the months as stacked bars: 房租, 水费, 电费, 热水费, 其他费用
    IdTable = 4303,        // the twelve months and "合计": 月份, 收据数, 房租 ... 合计
    IdExportButton = 4304, // "导出CSV(&E)": the table as a CSV file
    IdPrintButton = 4305,  // "打印(&P)": heading, chart and table on A4
    IdCloseButton = 4306,  // "关闭"
};
}
