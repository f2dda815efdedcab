#pragma once
// Control numbers of the printer selection dialog "选择打印机设备".
namespace PrinterDlgControls {
enum Id : int {
    IdSaveButton = 1,     // "保存(&S)": makes the chosen printer the receipt printer
    IdExitButton = 2,     // "退出(&X)"
    IdDialog = 123,       // the dialog itself
    IdPrinterList = 1002, // drop-down list of the system's printers, sorted
};
}
