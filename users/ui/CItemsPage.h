#pragma once
// The item lists page of the settings window: choose one of the three lists
// of ready-made texts (addresses, remarks, staff), then add, modify or delete
// its items. Every change is written at once and the list is reread.
#include <QString>
#include <QWidget>

class CFullTextComboBox;
class CHoverButton;
class CSortListCtrl;
class ItemListModel;
class QPlainTextEdit;

class CItemsPage : public QWidget {
    Q_OBJECT
public:
    explicit CItemsPage(QWidget* parent = nullptr);

    // Fills the categories and loads the address list (what opening the page does).
    void OnInitDialog();
    // Refills the item list from a table.
    void LoadItems(const QString& table);

    const QString& table() const { return m_strTable; }
    ItemListModel* model() const { return m_model; }

    // Data exchange between the members and the controls.
    void takeControls();
    void showForm();

protected:
    void OnCategoryChange(int index);
    void OnListClick();
    void OnAdd();
    void OnModify();
    void OnDelete();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected row, -1 when none is.
    int SelectedRow() const;
    // Focuses the list and makes row the selected and current row, in view.
    void SelectRow(int row);
    // Rereads the list after a change, in the order the user sorted it by.
    void ReloadInShownOrder();

    CFullTextComboBox* m_category = nullptr;
    CSortListCtrl* m_list = nullptr;
    ItemListModel* m_model = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    CHoverButton* m_btnAdd = nullptr;
    CHoverButton* m_btnModify = nullptr;
    CHoverButton* m_btnDelete = nullptr;

    QString m_strItem;                                 // the edit's text
    QString m_strTable = QStringLiteral("addr_items"); // the table shown
    QString m_strOld;                                  // the text of the row acted on
};
