/*
 * Shows one of three lists of ready-made texts in a sortable one-column table and lets the user
 * add, change or delete entries. The category combo's index selects an entry of kCategories, which
 * gives the table name kept in m_strTable and the column heading. LoadItems reads that table
 * through a fresh CDatabase into the ItemListModel. Mouse releases on the list copy the selected
 * row's text into the edit through m_strItem and showForm. Each change is written with ItemLists
 * and the list is then reread with ReloadInShownOrder, which reapplies the user's sort, before the
 * affected row is selected again.
 */
#include "users/ui/CItemsPage.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "controls/CFullTextComboBox.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/Handler.h"
#include "receipt/ItemLists.h"
#include "users/ui/ItemsPageControls.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace ItemsPageControls;

namespace {
// Pairs a database table with the text shown for it; the kCategories index matches the combo row.
struct Category {
    const char16_t* table;
    const char16_t* heading; // heading of the text column after choosing the category
};
// By index of the category list; entry 0 shows the address caption.
const Category kCategories[] = {
    {u"addr_items", u"房间地址"},
    {u"remark_items", u"备注信息"},
    {u"people_items", u"工作人员"},
};

// Warning box with a single OK button, used for every input complaint on this page.
void Attention(const QString& text)
{
    MessageBox(text, QStringLiteral("注意"), Prompt::Warning, Prompt::Ok);
}

// Shown whenever CDatabase::Open fails; the action in progress is then abandoned.
void CannotOpen()
{
    MessageBox(CannotOpenDatabaseText(), QString(), Prompt::NoIcon, Prompt::Ok);
}
} // namespace

CItemsPage::CItemsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(IdPage));

    auto* group = new QGroupBox(QStringLiteral("选择类别"), this);
    m_category = new CFullTextComboBox(group);
    m_category->setObjectName(QString::number(IdCategory));
    m_category->setEditable(false);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_category);

    m_model = new ItemListModel(this);
    m_list = new CSortListCtrl(this);
    m_list->setObjectName(QString::number(IdItemList));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->setMinimumSectionSize(15);
    m_list->verticalHeader()->setDefaultSectionSize(15);
    m_list->SetColumnWidth(0, 40);
    m_list->SetColumnWidth(1, 145);
    // Wide enough for both columns plus 24 pixels: 40 + 145 + 24 = 209.
    m_list->setMinimumWidth(40 + 145 + 24);
    // Clicks land on the viewport rather than on the table widget, so the filter must be installed
    // there for eventFilter to see them.
    m_list->viewport()->installEventFilter(this);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(IdItemText));
    m_edit->setTabChangesFocus(true);

    m_btnAdd = new CHoverButton(QStringLiteral("添加(&A)..."), this);
    m_btnAdd->setObjectName(QString::number(IdAddButton));
    m_btnAdd->setDefault(true);
    m_btnModify = new CHoverButton(QStringLiteral("修改(&M)..."), this);
    m_btnModify->setObjectName(QString::number(IdModifyButton));
    m_btnDelete = new CHoverButton(QStringLiteral("删除(&D)"), this);
    m_btnDelete->setObjectName(QString::number(IdDeleteButton));
    for (CHoverButton* b : {m_btnAdd, m_btnModify, m_btnDelete})
        b->setFixedSize(86, 26);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnModify);
    buttons->addWidget(m_btnDelete);

    // The program icon beside the category choice, as on the users page.
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/brennix.png")).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    auto* choice = new QHBoxLayout;
    choice->addWidget(group, 1);
    choice->addSpacing(6);
    choice->addWidget(icon);

    auto* right = new QVBoxLayout;
    right->addLayout(choice);
    right->addWidget(m_edit, 1);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addWidget(m_list, 1);
    top->addLayout(right, 1);

    connect(m_category, &QComboBox::currentIndexChanged, this, Handler(this, &CItemsPage::OnCategoryChange));
    connect(m_btnAdd, &QAbstractButton::clicked, this, Handler(this, &CItemsPage::OnAdd));
    connect(m_btnModify, &QAbstractButton::clicked, this, Handler(this, &CItemsPage::OnModify));
    connect(m_btnDelete, &QAbstractButton::clicked, this, Handler(this, &CItemsPage::OnDelete));

    // The page fills itself as soon as it is built, showing the address list.
    RunHandler([this] { OnInitDialog(); });
}

void CItemsPage::takeControls()
{
    // An entry is one line of a list: line breaks and other control characters are dropped.
    m_strItem = WithoutControlChars(m_edit->toPlainText());
}

void CItemsPage::showForm()
{
    // Setting the same text again would reset the cursor and undo history, so the edit is only
    // rewritten when its text differs.
    if (m_edit->toPlainText() != m_strItem)
        m_edit->setPlainText(m_strItem);
}

void CItemsPage::OnInitDialog()
{
    {
        // Blocks currentIndexChanged while the combo is refilled; otherwise each addItem and
        // setCurrentIndex would call OnCategoryChange and load the list again.
        const QSignalBlocker block(m_category);
        m_category->clear();
        m_category->addItem(g_addrLabel);
        m_category->addItem(QString::fromUtf16(kCategories[1].heading));
        m_category->addItem(QString::fromUtf16(kCategories[2].heading));
        m_category->setCurrentIndex(0);
    }
    // Index 0's heading comes from g_addrLabel here, while OnCategoryChange uses
    // kCategories[0].heading.
    m_model->SetHeading(g_addrLabel);
    m_strTable = QString::fromUtf16(kCategories[0].table);
    LoadItems(m_strTable);
}

void CItemsPage::LoadItems(const QString& table)
{
    // The old rows are cleared first, so a failed open leaves an empty list rather than rows from
    // the previous table.
    m_model->SetItems({});
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    const QStringList items = ItemLists::LoadItems(db, table);
    // The connection is closed before the model is filled; the items are already held in the
    // string list.
    db.Close();
    m_model->SetItems(items);
}

void CItemsPage::OnCategoryChange(int index)
{
    // Only rows 0 to 2 have a table. Any other index, such as -1 from an emptied combo, changes
    // nothing.
    if (index < 0 || index >= int(std::size(kCategories)))
        return;
    m_strTable = QString::fromUtf16(kCategories[index].table);
    m_model->SetHeading(QString::fromUtf16(kCategories[index].heading));
    LoadItems(m_strTable);
}

bool CItemsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only releases over the rows update the edit; a selection moved with the keyboard does not.
    // The event is still passed to QWidget::eventFilter, so the click is not swallowed.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        OnListClick();
    return QWidget::eventFilter(watched, event);
}

void CItemsPage::OnListClick()
{
    const int row = SelectedRow();
    // With no row selected, the edit is emptied.
    m_strItem = row >= 0 ? m_model->Text(row) : QString();
    showForm();
}

int CItemsPage::SelectedRow() const
{
    const QList<int> rows = m_list->SelectedRows();
    // The list allows single selection only, so the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.first();
}

void CItemsPage::SelectRow(int row)
{
    m_list->setFocus();
    // An out-of-range row clears the selection instead. This covers -1, for example when
    // rowCount() - 1 is used on an empty list.
    if (row >= 0 && row < m_model->rowCount())
        m_list->SelectOnlyRow(row);
    else if (m_list->selectionModel())
        m_list->selectionModel()->clear();
}

void CItemsPage::ReloadInShownOrder()
{
    LoadItems(m_strTable);
    // A negative sortColumn means the user has not sorted, and the rows keep the order in which
    // they were loaded.
    if (m_list->sortColumn() >= 0)
        m_model->sort(m_list->sortColumn(), m_list->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CItemsPage::OnAdd()
{
    takeControls();
    if (m_strItem.isEmpty()) {
        Attention(QStringLiteral("名目不能为空!"));
    } else {
        CDatabase db;
        if (!db.Open()) {
            CannotOpen();
        } else if (m_model->Contains(m_strItem)) {
            Attention(QStringLiteral("此项已存在!"));
        } else {
            ItemLists::Add(db, m_strTable, m_strItem);
            db.Close();
            // After the reload the new row may sort anywhere, so its position is looked up by text
            // rather than assumed.
            ReloadInShownOrder();
            // The new item, wherever it sorts.
            SelectRow(m_model->RowOf(m_strItem));
            return;
        }
    }
    // Reached after an empty entry, a duplicate or a failed open; it selects the last row, e.g.
    // row 4 of 5.
    SelectRow(m_model->rowCount() - 1);
}

void CItemsPage::OnModify()
{
    const int row = SelectedRow();
    if (row < 0) {
        Attention(QStringLiteral("请选择需要修改的项!"));
        return;
    }
    // Taken before takeControls, so m_strOld holds the stored text while m_strItem holds the
    // edited one.
    m_strOld = m_model->Text(row);
    takeControls();
    if (m_strItem.isEmpty()) {
        Attention(QStringLiteral("名目不能为空!"));
        SelectRow(row);
        return;
    }
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    // The model still contains the old text, so saving a row with its text unchanged also produces
    // the "此项已存在!" warning.
    if (m_model->Contains(m_strItem)) {
        Attention(QStringLiteral("此项已存在!"));
        return;
    }
    ItemLists::Change(db, m_strTable, m_strOld, m_strItem);
    db.Close();
    ReloadInShownOrder();
    // The changed item, wherever it sorts now; its old place may hold another.
    SelectRow(m_model->RowOf(m_strItem));
}

void CItemsPage::OnDelete()
{
    int row = SelectedRow();
    if (row < 0) {
        Attention(QStringLiteral("请选择需要删除的项!"));
        return;
    }
    m_strOld = m_model->Text(row);
    // The prompt quotes the text being removed, e.g. "确定要删除<张三>记录吗?".
    const int answer = MessageBox(QStringLiteral("确定要删除<") + m_strOld + QStringLiteral(">记录吗?"),
                                  QStringLiteral("确认"), Prompt::NoIcon, Prompt::OkCancel);
    if (answer == Prompt::AnswerOk) {
        CDatabase db;
        if (!db.Open()) {
            CannotOpen();
            return;
        }
        ItemLists::Remove(db, m_strTable, m_strOld);
        db.Close();
        ReloadInShownOrder();
        // The deleted text goes from the edit too, so that it is not taken
        // for the selected neighbour's.
        m_strItem.clear();
        // Pushes the now empty m_strItem into the edit.
        showForm();
    }
    // After a delete the list is one shorter, so a deleted last row moves the selection back one:
    // with 5 rows, deleting row 4 leaves 4 rows and selects row 3. If the list becomes empty, row
    // becomes -1 and the selection is cleared. After Cancel the count is unchanged and the same
    // row stays selected.
    if (row == m_model->rowCount())
        --row;
    SelectRow(row);
}
