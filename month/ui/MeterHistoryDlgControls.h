#pragma once
// Control numbers of a room's meter history. Each widget's objectName is its number.
namespace MeterHistoryDlgControls {
enum Id : int {
    IdDialog = 4100,      // the window itself, "用量曲线 - <room>"
    IdChart = 4101,       // the chart: a line per meter, a point per receipt
    IdPointText = 4102,   // the receipt of the point under the mouse
    IdCloseButton = 4103, // "关闭"
};
}
