#pragma once
// The main window: the receipt form at the top, the command buttons at the
// right, the record list with its display range and summary line below, and
// the buttons along the bottom. The form's values live in m_form; the widgets
// are read into it (takeControls) and written from it (showForm). Arithmetic,
// statements and the list's data live in the desk library; this window wires
// them to the widgets.
#include "app/Database.h"
#include "desk/DisplayRange.h"
#include "desk/Fees.h"
#include "desk/ReceiptForm.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

class CAutoFillComboBox;
class CFullTextComboBox;
class CSortListCtrl;
class RecordListModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class CReceiptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReceiptDlg(QWidget* parent = nullptr);
    ~CReceiptDlg() override;

    // The receipt being edited, as last taken from the controls.
    const ReceiptForm& form() const { return m_form; }
    ReceiptForm& form() { return m_form; }
    // Reads every control into m_form / writes m_form into every control.
    void takeControls();
    void showForm();

    // The texts (25 columns) of the selected list rows, from the last selected
    // row to the first.
    QList<QStringList> SelectedRowTexts() const;
    RecordListModel* recordModel() const { return m_model; }
    CSortListCtrl* recordList() const { return m_list; }
    CDatabase& mainDb() { return m_dbMain; }

    // True when the form holds a receipt opened from the list (caption of 1032).
    bool IsOpenedMode() const;
    int m_nEditRow = -1;          // list row of the opened receipt
    int m_nDisplayRange = 0;      // 0..4, remembered in table2.row5

    // Operations other windows and the record actions use.
    void ApplyItemRowMode();
    void FillItemCombo(const QString& table, QComboBox* combo);
    void FillStaffCombos();
    void LoadRecordList();
    void LoadRecordListFromQuery(const QString& sql, const QVariantList& params);
    void AppendRecordRow();
    void RefreshRecordRow(int row);
    void RecomputeSummary();
    void SetFormEditable(bool editable);
    void NextReceiptNumber();

public slots:
    void OnNewReceipt();
    void OnSaveMenu();
    void OnSaveAndPrint();
    void SaveReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    void ConnectHandlers();
    void OnInitDialog();
    void LoadUnitPrices();
    // Opens the second connection when it is not open; says so when it cannot.
    bool OpenAux();

    // Handlers of the form.
    void OnItemRowModeChanged(int index);
    void OnRoundClicked();
    void OnPeriodClicked();
    void OnEditPricesClicked();
    void OnCaptionKillFocus(int controlId);
    void OnPriceKillFocus(MeteredItem item);
    void OnReadingChanged(MeteredItem item);
    void OnPriceChanged(MeteredItem item);
    void OnChargeChanged();
    void OnDisplayRangeChanged(int index);
    void OnAddressSelected(int index);
    void OnAddressEdited(const QString& text);
    void LoadLastReadings(const QString& address);
    void OnPrintPreview();
    void OnHelpInfo();
    void OnCustomService();
    void OnAbout();
    void OnSettings();
    void OnTenantRegister();
    void OnQuery();
    void OnDataMenu();
    void OnExport();
    bool OnMouseWheel(int delta);
    bool FilterKey(QWidget* target, QKeyEvent* key);
    void ApplyUnitPriceEditable();
    void SelectSavedRow(int row, bool only);
    void ShowDisplayRange();

    QLineEdit* Edit(int id) const;
    QWidget* Control(int id) const;

    ReceiptForm m_form;
    CDatabase m_dbMain;           // opened at initialisation, kept until the window goes
    CDatabase m_dbAux;            // opened around the number, the unit prices and the item lists
    RangeBounds m_range;          // bounds of the date ranges, computed at creation
    int m_updating = 0;           // > 0 while the program writes the controls

    QHash<int, QWidget*> m_controls;
    CAutoFillComboBox* m_address = nullptr;   // 1000
    CAutoFillComboBox* m_remark = nullptr;    // 1025
    CAutoFillComboBox* m_issuer = nullptr;    // 1022
    CAutoFillComboBox* m_payee = nullptr;     // 1023
    CFullTextComboBox* m_itemRows = nullptr;  // 1062
    QComboBox* m_rangeCombo = nullptr;        // 1064
    QCheckBox* m_periodCheck = nullptr;       // 1056
    QCheckBox* m_editPricesCheck = nullptr;   // 1069
    QCheckBox* m_roundCheck = nullptr;        // 1067
    QDateTimeEdit* m_issueDate = nullptr;     // 1003
    QDateTimeEdit* m_periodStart = nullptr;   // 1041
    QDateTimeEdit* m_periodEnd = nullptr;     // 1042
    QPushButton* m_saveButton = nullptr;      // 1032
    QLabel* m_summary = nullptr;              // 1058
    CSortListCtrl* m_list = nullptr;          // 1024
    RecordListModel* m_model = nullptr;
    QMenu* m_saveMenu = nullptr;              // menu 129
};
