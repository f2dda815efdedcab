#include "month/ui/MonthWindows.h"

namespace MonthWindows {

void OpenMeterRound(QWidget*, CDatabase&, const Month::YearMonth&) {}

void OpenArrears(QWidget*, CDatabase&, const Month::YearMonth&) {}

void OpenYearReport(QWidget*, CDatabase&, int) {}

} // namespace MonthWindows
