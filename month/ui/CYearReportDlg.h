#pragma once
// "年度报表": for a year, per month by issue date, the receipts and their
// rent, water, electricity, hot water and other fees, as a stacked bar chart
// with the table beneath it; exported as CSV, printed on A4.
#include "month/MonthReports.h"
#include "month/MonthStore.h"
#include "month/ui/ReportPrint.h"

#include "app/BackgroundRead.h"

#include <QDialog>

class CDatabase;
class QChart;
class QChartView;
class QSpinBox;
class QTableWidget;

class CYearReportDlg : public QDialog {
    Q_OBJECT
public:
    CYearReportDlg(CDatabase& db, int year, QWidget* parent = nullptr);

    int year() const;
    // Waits for the year being read and shows it (printing, export and tests
    // take what is shown).
    void WaitForLoad();
    // The table as shown, printed and exported.
    const MonthReports::Table& table() const { return m_table; }

    // A chart of the year's months: one stacked bar a month, a set for each
    // kind of fee, the amounts in yuan. The caller owns it.
    static QChart* MakeChart(const QList<Month::YearRow>& rows);
    // The chart of the year shown, as it is printed: drawn as lines and text
    // at a fixed size, scaled into the rectangle given.
    ReportPrint::PictureDraw chartPicture() const;

protected:
    void OnReload();
    void OnPrint();
    void OnExportCsv();

private:
    void FillTable();
    void ShowYear(const QList<Month::YearRow>& rows, int year);

    CDatabase& m_db;
    QList<Month::YearRow> m_rows;
    MonthReports::Table m_table;
    QSpinBox* m_year = nullptr;
    QChartView* m_chartView = nullptr;
    QTableWidget* m_tableView = nullptr;
    // A year of a large book is read off the window's thread.
    BackgroundRead<QList<Month::YearRow>> m_read{this};
};
