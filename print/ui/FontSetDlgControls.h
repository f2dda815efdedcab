#pragma once
// Control numbers of the print font dialog (114). Each widget's objectName is its number.
namespace FontSetDlgControls {
enum Id : int {
    IdSaveButton = 1,               // "保存(&S)", the default button: save the four fonts
    IdDialog = 114,                 // the font dialog itself
    IdTitleFontButton = 1079,       // "设置收据标题字体": choose the receipt title font
    IdBodyFontButton = 1080,        // "设置打印正文字体": choose the body text font
    IdNoteFontButton = 1081,        // "设置下方备注字体": choose the notes font
    IdHeadingFontButton = 1082,     // "设置表格名目字体": choose the item heading font
    IdQuitButton = 1083,            // "退出(&X)": close without saving
    IdRestoreDefaultsButton = 1084, // "恢复默认字体": restore the default fonts
};
}
