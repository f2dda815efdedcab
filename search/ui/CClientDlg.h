#pragma once
// The tenant register "客户管理表": a list of tenants over the whole width and
// a row of entry fields with the buttons to add, change, delete and search
// below it. Every button writes to the database at once, each on a connection
// of its own. Opened with a room address, the register starts on the tenants
// of that room.
#include <QDateTime>
#include <QDialog>
#include <QString>

class CFullTextComboBox;
class CHoverButton;
class QDateTimeEdit;
class QLineEdit;
class QTableView;
class TenantListModel;
struct Tenant;

class CClientDlg : public QDialog {
    Q_OBJECT
public:
    // addressFilter: the room address the register opens on (empty: all tenants).
    explicit CClientDlg(const QString& addressFilter = QString(), QWidget* parent = nullptr);

    TenantListModel* model() const { return m_model; }
    // The id of the tenant whose fields are shown, 0 when the fields show none
    // (nothing chosen yet, after a delete or a search). "修改(&U)" writes into
    // this tenant only.
    qint64 shownTenantId() const { return m_shownId; }

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

protected:
    void OnInitDialog();
    void OnAddTenant();
    void OnModifyTenant();
    void OnDeleteTenant();
    void OnSearchTenants();
    void OnTenantClick();
    // One wheel notch steps the selected field of both lease pickers.
    void OnMouseWheel(int delta);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillAddressBox();
    // The fields of a tenant from a list row / emptied; both set the shown tenant.
    void LoadRow(int row);
    void ClearFields();
    // The fields as the tenant to write (amounts and dates as they are stored).
    Tenant FieldsTenant() const;
    // The selected row, -1 when none is.
    int SelectedRow() const;
    // Focuses the list and makes row the only selected and the current row, in view.
    void SelectRow(int row);

    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editCompany = nullptr;
    QLineEdit* m_editIdCard = nullptr;
    QLineEdit* m_editDeposit = nullptr;
    QLineEdit* m_editRent = nullptr;
    QLineEdit* m_editTel = nullptr;
    QLineEdit* m_editQQ = nullptr;
    CFullTextComboBox* m_address = nullptr;
    QDateTimeEdit* m_leaseFrom = nullptr;
    QDateTimeEdit* m_leaseTo = nullptr;
    CHoverButton* m_btnAdd = nullptr;
    CHoverButton* m_btnModify = nullptr;
    CHoverButton* m_btnDelete = nullptr;
    CHoverButton* m_btnSearch = nullptr;
    QTableView* m_list = nullptr;
    TenantListModel* m_model = nullptr;

    QString m_strTenantName;
    QString m_strCompany;
    QString m_strIdCard;
    QString m_strDeposit;
    QString m_strRent;
    QString m_strTel;
    QString m_strQQ;
    QString m_strTenantAddress;
    QDateTime m_timeLeaseFrom;
    QDateTime m_timeLeaseTo;
    QString m_strAddressFilter;
    qint64 m_shownId = 0;           // the tenant the fields were loaded from
    bool m_selectingInCode = false; // a selection made by a handler loads no fields
};
