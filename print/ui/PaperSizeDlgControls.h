#pragma once
// Control numbers of the custom paper size dialog "自定义纸张大小" (122).
namespace PaperSizeDlgControls {
enum Id : int {
    IdSaveButton = 1, // "保存(&S)": store the size
    IdExitButton = 2, // "退出(&X)"
    IdDialog = 122,   // the dialog itself
    IdWidth = 1037,   // sheet width, 0.1 mm
    IdHeight = 1038,  // sheet height, 0.1 mm
};
}
