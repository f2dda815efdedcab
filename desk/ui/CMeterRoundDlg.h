#pragma once
// The meter round: the month's unpaid rooms in a table, this month's readings
// typed room after room (Enter moves down the column, a pasted column fills
// the rooms downward), and the ticked rows saved as receipts at once.
#include "desk/MeterRoundModel.h"
#include "month/MonthStore.h"

#include <QDialog>
#include <QStringList>
#include <functional>

#include <QTableView>

class CDatabase;
class QLabel;
class QPushButton;

// The table of the round: Enter ends the reading and opens the next room's
// reading of the same meter; a pasted column of numbers fills the rooms from
// the current one downward.
class CRoundTable : public QTableView {
public:
    using QTableView::QTableView;
    // Takes the reading of an open editor into the model.
    void CommitEditing();
    // Fills the current column from the current row down, one line a room.
    void Paste(const QString& text);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveDown();
};

class CMeterRoundDlg : public QDialog {
    Q_OBJECT
public:
    // What the window does with the numbers it generated: print them (two per
    // sheet) or save them as one PDF. Either may be empty (no button).
    struct Output {
        std::function<void(const QStringList& numbers, QWidget* parent)> print;
        std::function<void(const QStringList& numbers, QWidget* parent)> savePdf;
    };

    CMeterRoundDlg(CDatabase& db, const ReceiptForm& base, const Month::YearMonth& month, Output output,
                   QWidget* parent = nullptr);

    MeterRoundModel* model() const { return m_model; }
    CRoundTable* table() const { return m_table; }
    // The numbers of the last generation, empty before.
    const QStringList& GeneratedNumbers() const { return m_numbers; }

    void OnGenerate();
    void OnTickAll();
    void OnPrint();
    void OnSavePdf();

private:
    void Reload();
    void ShowCounts();

    CDatabase& m_db;
    ReceiptForm m_base;
    Month::YearMonth m_month;
    Output m_output;
    QStringList m_numbers;

    MeterRoundModel* m_model = nullptr;
    CRoundTable* m_table = nullptr;
    QLabel* m_monthLabel = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_savePdf = nullptr;
};
