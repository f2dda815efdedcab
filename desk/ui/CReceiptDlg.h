#pragma once
// The main window: the receipt form at the top, the command buttons at the
// right, the record list with its display range and summary line below, and
// the buttons along the bottom. The form's values live in m_form; the widgets
// are read into it (takeControls) and written from it (showForm). Arithmetic,
// statements and the list's data live in the desk library; this window wires
// them to the widgets.
#include "app/Database.h"
#include "desk/DisplayRange.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "month/MonthStore.h"
#include "receipt/Fees.h"
#include "receipt/ReceiptForm.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class BookListener;
class CAutoFillComboBox;
class CFullTextComboBox;
class CSortListCtrl;
class RecordListModel;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
struct ReceiptChanges;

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
    // On a server book: what hears the other desks' receipts (null on a local book).
    BookListener* bookListener() const { return m_listener; }

    // The form holds a new receipt or one opened from the list. The save
    // button's caption follows the mode and is set with it, by SetFormMode
    // only; before the first SetFormMode the button keeps its initial caption
    // "打印并保存(&P)", which belongs to the new-receipt mode.
    enum class FormMode { NewReceipt, OpenedReceipt };
    void SetFormMode(FormMode mode);
    FormMode formMode() const { return m_mode; }
    bool IsOpenedMode() const { return m_mode == FormMode::OpenedReceipt; }

    // List row of the opened receipt; it keeps its value until the next opening.
    int editRow() const { return m_nEditRow; }
    void setEditRow(int row) { m_nEditRow = row; }
    // Display range of the list, 0..4, remembered in table2.row5.
    int displayRange() const { return m_nDisplayRange; }

    // True while the form holds typing that is not saved; leaving, opening a
    // listed receipt and deleting (which clear the form) then ask.
    bool HasUnsavedInput() const { return m_dirty; }
    // The clock the display ranges are computed from (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Operations other windows and the record actions use.
    void ApplyItemRowMode();
    void FillItemCombo(const QString& table, QComboBox* combo);
    void FillStaffCombos();
    void LoadRecordList();
    void LoadRecordListFromQuery(const QString& sql, const QVariantList& params);
    void FillRecordList(const QString& sql, const QVariantList& params);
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

    // Escape and the close box: with unsaved typing the operator is asked first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    // With unsaved typing in the form, asks whether to drop it (否 is the
    // default); true when there is none or the answer is 是.
    bool ConfirmDropUnsavedInput();
    void SetTypingOrder();
    // The total and amount refusals before a receipt is stored or printed;
    // true (after the message) when it must not be.
    bool RefuseToStore();
    void StoreReceipt(bool print);
    void ConnectHandlers();
    void OnInitDialog();
    void LoadUnitPrices();
    bool CanStoreSettings() const;
    // Opens the second connection when it is not open; says so when it cannot.
    bool OpenAux();
    // On a server book, the list and the previewed number follow the other desks.
    void StartListening();
    void OnReceiptsChanged(const ReceiptChanges& changes);
    // Changes that could not be applied (the server out of reach) are tried again shortly.
    void RetryReceiptChanges(bool reload);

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
    void OnRestoreDatabase();
    void OnBackupDatabase();
    void OnRestartBookkeeping();

    // The month board; a room chosen there comes back to the form.
    void OnMonthBoard();
    void PrepareRoom(const QString& address);
    void OpenReceiptNumber(const QString& number);
    // The meter round of the month over parent; a generation lists the new
    // receipts and moves the previewed number on.
    void OpenMeterRound(const Month::YearMonth& month, QWidget* parent);
    void SavePdfAs(const QString& first, const QString& last, const std::function<QString(const QString& path)>& write);
    // Opens a saved receipt into the form; row is its list row (-1 when not listed).
    void OpenSavedReceipt(const QString& number, int row);

    // Record actions on the list's selected rows.
    void OnRecordDblClk();
    void OnRecordRightClick();
    void OnDeleteRecords();
    void OnQueryTenant();
    void OnPrintSelected();
    void OnSavePdf();
    bool OnMouseWheel(int delta);
    bool FilterKey(QKeyEvent* key);
    void ApplyUnitPriceEditable();
    void SelectSavedRow(int row, bool only);
    void ShowDisplayRange();

    QLineEdit* Edit(int id) const;
    QWidget* Control(int id) const;
    QAction* Command(int id) const; // an action of the window's menus

    ReceiptForm m_form;
    FormMode m_mode = FormMode::NewReceipt;
    int m_nEditRow = -1;     // list row of the opened receipt
    int m_nDisplayRange = 0; // 0..4, remembered in table2.row5
    CDatabase m_dbMain;      // opened at initialisation, kept until the window goes
    CDatabase m_dbAux;       // opened around the number, the unit prices and the item lists
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    bool m_dirty = false;               // the operator typed into the receipt since it was saved or begun
    bool m_queryListed = false;         // the list shows a search's receipts, not a display range
    BookListener* m_listener = nullptr; // on a server book
    bool m_retryPosted = false;         // RetryReceiptChanges waits
    bool m_reloadWanted = false;        // and a reload failed
    int m_updating = 0;                 // > 0 while the program writes the controls
    // The address lookup found the server gone and said so: said once per
    // receipt typed, not at every key, until a lookup works again.
    bool m_lookupServerLost = false;

    QHash<int, QWidget*> m_controls;
    CAutoFillComboBox* m_address = nullptr;  // IdAddress
    CAutoFillComboBox* m_remark = nullptr;   // IdRemark
    CAutoFillComboBox* m_issuer = nullptr;   // IdIssuer
    CAutoFillComboBox* m_payee = nullptr;    // IdPayee
    CFullTextComboBox* m_itemRows = nullptr; // IdItemRows
    QComboBox* m_rangeCombo = nullptr;       // IdDisplayRange
    QCheckBox* m_periodCheck = nullptr;      // IdPeriodCheck
    QCheckBox* m_editPricesCheck = nullptr;  // IdEditPricesCheck
    QCheckBox* m_roundCheck = nullptr;       // IdRoundCheck
    QDateTimeEdit* m_issueDate = nullptr;    // IdIssueDate
    QDateTimeEdit* m_periodStart = nullptr;  // IdPeriodStart
    QDateTimeEdit* m_periodEnd = nullptr;    // IdPeriodEnd
    QPushButton* m_saveButton = nullptr;     // IdSaveButton
    QLabel* m_summary = nullptr;             // IdSummary
    CSortListCtrl* m_list = nullptr;         // IdRecordList
    RecordListModel* m_model = nullptr;
    QMenu* m_saveMenu = nullptr;   // IdSaveMenu
    QMenu* m_recordMenu = nullptr; // IdRecordMenu
    QMenu* m_dataMenu = nullptr;   // IdDataMenu
};
