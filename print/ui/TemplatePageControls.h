#pragma once
// Control numbers of the receipt template page "设置模版" (117). Each widget's objectName is its number.
namespace TemplatePageControls {
enum Id : int {
    IdPage = 117,               // the page itself
    IdOffsetX = 1003,           // print offset left/right, millimetres (a sign, digits, two decimals)
    IdOffsetY = 1004,           // print offset up/down, millimetres
    IdMarginX = 1005,           // paper margin left/right, millimetres
    IdMarginY = 1006,           // paper margin up/down, millimetres
    IdBottomNote = 1007,        // bottom note, several lines
    IdSaveButton = 1032,        // "保存(&S)", the default button: check and store
    IdTitle = 1037,             // receipt title, at most 25 Chinese characters
    IdRightNote = 1038,         // right-side note
    IdBottomNoteHint = 1049,    // blue hint under the bottom note
    IdPaperSizeHint = 1059,     // blue hint beside the paper kind
    IdPaperKind = 1060,         // drop-down list of the paper kinds
    IdCustomSizeButton = 1070,  // "自定义(&U)...": custom paper size, only for "自定义尺寸"
    IdFontButton = 1078,        // "字体(&F)...": the print font dialog
    IdPrinterButton = 1080,     // "选择打印机(&P)...": the printer selection
    IdLineWidthButton = 1081,   // " 表格线(&L)...": the table line widths
    IdOffsetHint = 1092,        // blue hint beside the offsets
    IdMarginHint = 1093,        // blue hint beside the margins
    IdCalibrationButton = 1096, // "打印校准页(&C)": prints the frame and a millimetre scale with the typed offsets
};
}
