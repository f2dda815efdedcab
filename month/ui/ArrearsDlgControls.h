#pragma once
// Control numbers of the arrears window "欠费". Each widget's objectName is its
// number.
namespace ArrearsDlgControls {
enum Id : int {
    IdDialog = 4200,       // the window itself
    IdMonths = 4201,       // "最近 N 个月": how many months back are looked at, 3 at first
    IdLastMonth = 4202,    // "截至": the last month looked at, the board's month at first
    IdList = 4203,         // the rooms in arrears: 房间, 租户, 电话, 欠费月份, 月租金, 欠款
    IdTotal = 4204,        // "合计：N 间，欠款 ￥X"
    IdPrintButton = 4205,  // "打印(&P)": the list on A4 on the chosen printer
    IdExportButton = 4206, // "导出CSV(&E)": the list as a CSV file
    IdCloseButton = 4207,  // "关闭"
};
}
