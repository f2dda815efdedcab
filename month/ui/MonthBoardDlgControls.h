#pragma once
// Control numbers of the month board. Each widget's objectName is its number.
namespace MonthBoardDlgControls {
enum Id : int {
    IdDialog = 4000,          // the window itself, "本月收费"
    IdMonth = 4001,           // month picker, this month by default
    IdSummary = 4002,         // "已收 N 间 ￥X · 未收 M 间 · 空房 K 间 · 租约将到期 J 间"
    IdFilter = 4003,          // part of an address: only the rooms containing it are shown
    IdLegend = 4004,          // the tile colours with their words
    IdTiles = 4005,           // a tile per room, in address order
    IdRoundButton = 4006,     // "抄表(&R)..."
    IdArrearsButton = 4007,   // "欠费(&A)..."
    IdYearButton = 4008,      // "年度报表(&N)..."
    IdCloseButton = 4009,     // "关闭"
    IdTileMenu = 4010,        // context menu of a tile (QMenu)
    IdCmdMeterHistory = 4011, // "用量曲线..." (QAction)
};
}
