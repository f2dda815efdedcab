#pragma once
// Control numbers of the table line width dialog "设置表格线的粗细" (113).
namespace LineWidthDlgControls {
enum Id : int {
    IdSaveButton = 1, // "保存(&S)": store the widths
    IdExitButton = 2, // "退出(&X)"
    IdDialog = 113,   // the dialog itself
    IdOuter = 1037,   // outer frame pen width (digits only)
    IdInner = 1038,   // inner rules pen width (digits only)
};
}
