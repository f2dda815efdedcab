#pragma once
// Resource numbers of the main window's controls and menus. Each widget's
// objectName is its number as text (QString::number(IdX)); code and tests
// refer to the controls by these names.

namespace ReceiptDlgControls {

enum Id : int {
    IdDialog = 102, // the window itself

    // The form: address, charge period, number.
    IdAddressCaption = 1043,  // caption edit of the address field (g_addrLabel)
    IdAddress = 1000,         // room address, auto-fill combo of addr_items
    IdPeriodCheck = 1056,     // "收费时段：" charge period in use
    IdPeriodStart = 1041,     // charge period start
    IdPeriodEnd = 1042,       // charge period end
    IdReceiptNumber = 1004,   // receipt number, read-only
    IdItemRows = 1062,        // "两行项目" / "三行项目"
    IdEditPricesCheck = 1069, // "单价(勾选修改)": unit prices may be edited

    // Metered items: last, this, used, unit price, amount.
    IdWaterLast = 1007,
    IdWaterThis = 1008,
    IdWaterUsed = 1009,   // read-only
    IdWaterPrice = 1010,  // read-only unless IdEditPricesCheck is ticked
    IdWaterAmount = 1011, // read-only
    IdElecLast = 1013,
    IdElecThis = 1014,
    IdElecUsed = 1015,     // read-only
    IdElecPrice = 1016,    // read-only unless IdEditPricesCheck is ticked
    IdElecAmount = 1017,   // read-only
    IdThirdCaption = 1040, // caption edit of the third item (default "热水费(吨)")
    IdThirdLast = 1018,    // disabled with two item rows
    IdThirdThis = 1035,    // disabled with two item rows
    IdThirdUsed = 1038,    // read-only
    IdThirdPrice = 1037,   // disabled with two item rows
    IdThirdAmount = 1039,  // read-only

    // Rent and the captioned charges (caption edit, amount edit).
    IdRent = 1012,         // "房租"
    IdCleanCaption = 1002, // default "卫生费"
    IdCleanFee = 1019,
    IdDepositCaption = 1001, // default "押金"
    IdDepositFee = 1021,
    IdManageCaption = 1005, // default "管理费"
    IdManageFee = 1020,
    IdNetCaption = 1006, // default "网费"
    IdNetFee = 1028,
    IdOtherFee = 1029, // "其他"
    IdRemark = 1025,   // remark, auto-fill combo of remark_items

    // Total and staff.
    IdTotalWords = 1027, // total in capital numerals, read-only
    IdTotal = 1026,      // total in figures, read-only
    IdRoundCheck = 1067, // "取整": total rounded to whole yuan
    IdIssuer = 1022,     // "开票人:", auto-fill combo of people_items
    IdPayee = 1023,      // "收款人:", auto-fill combo of people_items
    IdIssueDate = 1003,  // "开票日期:"

    // Command buttons at the right of the form.
    IdTenantButton = 1051,   // "租户管理(&R)..."
    IdSettingsButton = 1036, // "设置(&T)..."
    IdNewButton = 1031,      // "新建(&N)"
    IdPreviewButton = 1061,  // "打印预览(&V)..."
    IdSaveButton = 1032,     // save menu; its caption follows the form's mode
    IdMonthButton = 1080,    // "本月收费(&Y)...": the month board of all rooms
    IdShowAllButton = 1033,  // hidden "显示全部(&A)"

    // The lower half: hints, display range, list, summary.
    IdListHint = 1049,     // blue hint over the list (double-click, batch print)
    IdRangeLabel = 1052,   // " 显示范围："
    IdDisplayRange = 1064, // display range of the list
    IdPrintHint = 1053,    // dark red hint (right-click prints)
    IdRecordList = 1024,   // list of saved receipts
    IdSummary = 1058,      // "汇总情况：" summary line

    // Buttons along the bottom.
    IdAboutButton = 1030,   // "关于(&A)..."
    IdQueryButton = 1034,   // "查询(&S)..."
    IdDataButton = 1048,    // "管理数据(&M)..."
    IdExportButton = 1050,  // "导出详细表(&E)"
    IdServiceButton = 1066, // "定制(&D)...": the service web page
};

// The save menu under IdSaveButton and its commands (QMenu / QAction objectNames).
enum MenuId : int {
    IdSaveMenu = 129,          // "保存菜单"
    IdCmdSaveOnly = 32771,     // "仅保存(&S)"
    IdCmdSaveAndPrint = 32772, // "保存并打印(&P)"

    IdRecordMenu = 133,         // context menu of the record list
    IdCmdDeleteRecords = 32774, // "删除记录(&D)"
    IdCmdQueryTenant = 32777,   // "查询租户(&C)"
    IdCmdPrintSelected = 32779, // "打印选中记录(&P)"
    IdCmdSavePdf = 32781,       // "另存为PDF(&F)...": the selected receipts as one PDF file

    IdDataMenu = 135,     // "数据菜单" under IdDataButton
    IdCmdRestore = 32775, // "导入恢复数据库(&I)"
    IdCmdBackup = 32776,  // "导出备份数据库(&O)"
    IdCmdRestart = 32780, // "重新开始记账（慎用！）"
};

} // namespace ReceiptDlgControls
