/*
 * Opens the arrears and year windows modally over parent, blocking until each is closed.
 */
#include "month/ui/MonthWindows.h"

#include "month/ui/CArrearsDlg.h"
#include "month/ui/CYearReportDlg.h"

#include <QDate>

namespace MonthWindows {

void OpenArrears(QWidget* parent, CDatabase& db, const Month::YearMonth& month)
{
    CArrearsDlg dlg(db, month, QDate::currentDate(), parent);
    dlg.exec();
}

void OpenYearReport(QWidget* parent, CDatabase& db, int year)
{
    // A year of zero or below means this year.
    CYearReportDlg dlg(db, year > 0 ? year : QDate::currentDate().year(), parent);
    dlg.exec();
}

} // namespace MonthWindows
