#pragma once
// "欠费": the occupied rooms that have not paid some of the last months, with
// tenant, phone, the months due and the rent owed; printed on A4 or written
// to a CSV file. Changing the months or the last month lists again.
#include "month/MonthReports.h"
#include "month/MonthStore.h"

#include "app/BackgroundRead.h"
#include <QDate>

#include <QDialog>

class CDatabase;
class CHoverButton;
class CSortListCtrl;
class QDateEdit;
class QLabel;
class QSpinBox;
class TextTableModel;

class CArrearsDlg : public QDialog {
    Q_OBJECT
public:
    // month: the last month looked at; today decides whose lease ends soon.
    CArrearsDlg(CDatabase& db, const Month::YearMonth& month, const QDate& today, QWidget* parent = nullptr);

    // The list as printed and exported: the rows in the order shown.
    MonthReports::Table table() const;
    Month::YearMonth lastMonth() const;
    int months() const;

    // Waits for the arrears being read and shows them (printing, export and
    // tests take what is shown).
    void WaitForLoad();

protected:
    void OnReload();
    void OnPrint();
    void OnExportCsv();

private:
    void ShowArrears(const QList<Month::Arrear>& arrears, const Month::YearMonth& last, int months);

    CDatabase& m_db;
    QDate m_today;
    MonthReports::Table m_table;
    QSpinBox* m_months = nullptr;
    QDateEdit* m_lastMonth = nullptr;
    CSortListCtrl* m_list = nullptr;
    TextTableModel* m_model = nullptr;
    QLabel* m_total = nullptr;
    // The arrears of a large book are read off the window's thread.
    BackgroundRead<QList<Month::Arrear>> m_read{this};
};
