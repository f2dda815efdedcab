#pragma once
// The windows of the month that the board opens. Each is modal over parent and
// works on the connection given; the board refreshes itself after each.
#include "month/MonthStore.h"

class CDatabase;
class QWidget;

namespace MonthWindows {

// "欠费": occupied rooms that have not paid some of the last months.
void OpenArrears(QWidget* parent, CDatabase& db, const Month::YearMonth& month);
// "年度报表": the year's receipts per month, as a chart and a table.
void OpenYearReport(QWidget* parent, CDatabase& db, int year);

} // namespace MonthWindows
