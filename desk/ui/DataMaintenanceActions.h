#pragma once
// The window side of the data maintenance that the main window calls from its
// handlers: the file dialogs, questions, password confirmation, progress
// window and messages around DataMaintenance and CsvExport, and the end of
// the program after a restore or a restart.
class CDatabase;
class QAbstractItemModel;
class QWidget;

namespace DataMaintenanceActions {
// "导出备份数据库(&O)": an online backup of the open database to a chosen file.
void BackupDatabase(QWidget* parent, CDatabase& mainDb);
// "导入恢复数据库(&I)": a backup over the live database; ends the program when done.
void RestoreDatabase(QWidget* parent, CDatabase& mainDb);
// "重新记账（慎用！）": an empty database in place of the live one; ends the program when done.
void RestartBookkeeping(QWidget* parent, CDatabase& mainDb);
// "导出详细表(&E)": the record list, rows in the order shown, as a CSV file.
void ExportCsv(QWidget* parent, const QAbstractItemModel& model);
}
