#pragma once
// Control numbers of the meter round window.

namespace MeterRoundDlgControls {

enum Id : int {
    IdDialog = 4500,     // the window itself
    IdMonthLabel = 4501, // "抄表：2026年12月 未收 N 间"
    IdTable = 4502,      // one row per unpaid room
    IdHint = 4503,       // how to type and paste
    IdGenerate = 4504,   // "生成收据(&G)"
    IdTickAll = 4505,    // "全选(&A)"
    IdPrint = 4506,      // "打印收据(&P)": the generated receipts, two per sheet
    IdSavePdf = 4507,    // "另存为PDF(&F)": the generated receipts as one PDF
    IdClose = 4508,      // "关闭"
};

} // namespace MeterRoundDlgControls
