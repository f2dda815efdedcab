#pragma once
// Control numbers of the meter round window.

namespace MeterRoundDlgControls {

enum Id : int {
    IdDialog = 4100,        // the window itself
    IdMonthLabel = 4101,    // "抄表：2026年12月 未收 N 间"
    IdTable = 4102,         // one row per unpaid room
    IdHint = 4103,          // how to type and paste
    IdGenerate = 4104,      // "生成收据(&G)"
    IdTickAll = 4105,       // "全选(&A)"
    IdPrint = 4106,         // "打印收据(&P)": the generated receipts, two per sheet
    IdSavePdf = 4107,       // "另存为PDF(&F)": the generated receipts as one PDF
    IdClose = 4108,         // "关闭"
};

} // namespace MeterRoundDlgControls
