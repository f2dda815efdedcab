/*
 * The tenant register window: a tenant list above entry fields, two lease-date pickers and four
 * buttons. Data moves from the widgets into the m_str* and m_time* members through takeControls,
 * and back through showForm; the handlers work on the members, and FieldsTenant turns them into a
 * Tenant. Each handler opens its own CDatabase, makes one TenantStore call, closes it, then
 * updates the model in place instead of searching again. m_shownId records which tenant the fields
 * show (0 for none) and decides what Modify writes. m_selectingInCode keeps selection changes made
 * by code from loading a row. An application-wide event filter handles Enter, access keys in the
 * calendar popups, releases on the list and the wheel.
 */
#include "search/ui/CClientDlg.h"

#include "app/Database.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "common/NumberValidator.h"
#include "controls/AccessKeys.h"
#include "controls/CFullTextComboBox.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "receipt/Fees.h"
#include "receipt/ItemLists.h"
#include "search/TenantStore.h"
#include "search/ui/ClientDlgControls.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace ClientDlgControls;

namespace {

// Used as both the minimum and the default row height, so rows are exactly this tall.
constexpr int kRowHeight = 17;

void CannotOpen()
{
    MessageBox(CannotOpenDatabaseText(), QString(), Prompt::NoIcon, Prompt::Ok);
}

void Warn(const QString& text, const QString& caption)
{
    MessageBox(text, caption, Prompt::Warning, Prompt::Ok);
}

// A stored lease date back in a picker: that day at 00:00:00.
QDateTime StartOfDay(const QDate& date)
{
    // An invalid date (for example an empty stored date) puts the current date and time in the
    // picker instead, because a picker cannot show an invalid value.
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime::currentDateTime();
}

} // namespace

// Both lease pickers start on the same instant.
CClientDlg::CClientDlg(const QString& addressFilter, QWidget* parent)
    : QDialog(parent)
    , m_timeLeaseFrom(QDateTime::currentDateTime())
    , m_timeLeaseTo(m_timeLeaseFrom)
    , m_strAddressFilter(addressFilter)
{
    // Controls are identified by their numeric id as object name; reg below does the same for each
    // control.
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("客户管理表"));

    auto reg = [](QWidget* w, int id) { w->setObjectName(QString::number(id)); };
    auto edit = [&](int id, int width) {
        auto* e = new QLineEdit(this);
        reg(e, id);
        e->setMinimumWidth(width);
        e->setValidator(new CPlainTextValidator(e)); // the field shows what is stored
        return e;
    };
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto button = [&](int id, const QString& text) {
        auto* b = new CHoverButton(text, this);
        reg(b, id);
        b->setAutoDefault(true); // Enter on a focused button presses it
        b->setFixedSize(86, 28);
        return b;
    };
    auto picker = [&](int id) {
        // The calendar popup is its own window, which is why the event filter is installed on the
        // whole application.
        auto* d = new QDateTimeEdit(this);
        reg(d, id);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
        return d;
    };

    // The list, a plain one: whole rows, grid lines, movable columns, no sorting.
    m_model = new TenantListModel(this);
    m_list = new QTableView(this);
    reg(m_list, IdTenantList);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setSortingEnabled(false);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->verticalHeader()->hide();
    // The minimum is lowered along with the default, so the default of kRowHeight is not raised to
    // the style's minimum.
    m_list->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Moving a column only changes its visual position; the model's column numbers stay the same,
    // so LoadRow's reads by Column stay right.
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setMinimumSectionSize(10);
    // The widths are those of the list's original narrow face; a wider face
    // widens every column alike, so that an identity card number still fits.
    const double scale =
        std::max(1.0, (m_list->fontMetrics().horizontalAdvance(QStringLiteral("110101199003074512")) + 12) /
                          double(TenantListModel::Width(TenantListModel::ColCard)));
    int listWidth = 0;
    for (int c = 0; c < TenantListModel::ColumnCount; ++c) {
        // Adding 0.5 before the int conversion rounds to the nearest pixel.
        const int width = int(TenantListModel::Width(c) * scale + 0.5);
        m_list->setColumnWidth(c, width);
        listWidth += width;
    }
    // Space for every column, the frame on both sides and a vertical scroll bar, so that all the
    // columns fit even when the bar shows.
    m_list->setMinimumWidth(listWidth + 2 * m_list->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_list->setMinimumHeight(260);
    // Lets eventFilter see mouse releases in the list's area, including those below the last row.
    m_list->viewport()->installEventFilter(this);
    // A row chosen with the arrow keys shows its tenant, as a click does.
    // (Focus alone makes a row current without selecting it: that loads nothing.)
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selections from SelectRow, searches and deletes set m_selectingInCode and load nothing
        // here; a selection that ends empty loads nothing either.
        if (!m_selectingInCode && SelectedRow() >= 0)
            RunHandler([this] { OnTenantClick(); });
    });

    // The entry fields, in the order Tab visits them.
    m_editName = edit(IdName, 90);
    m_editIdCard = edit(IdIdCard, 150);
    m_editTel = edit(IdTel, 110);
    m_editQQ = edit(IdQQ, 110);
    m_editCompany = edit(IdCompany, 90);
    m_editDeposit = edit(IdDeposit, 80);
    m_editRent = edit(IdRent, 80);
    // Deposit and rent are kept with two decimals, as the form's money fields.
    m_editDeposit->setValidator(new CNumberValidator(kMoneyDecimals, m_editDeposit));
    m_editRent->setValidator(new CNumberValidator(kMoneyDecimals, m_editRent));
    m_address = new CFullTextComboBox(this);
    reg(m_address, IdAddress);
    m_address->setEditable(true);
    // Typed addresses never join the box's list, which comes only from addr_items through
    // FillAddressBox.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->setValidator(new CPlainTextValidator(m_address));
    m_address->setMinimumWidth(150);
    m_leaseFrom = picker(IdLeaseFrom);
    m_leaseTo = picker(IdLeaseTo);
    m_btnAdd = button(IdAddButton, QStringLiteral("添加(&A)"));
    m_btnModify = button(IdModifyButton, QStringLiteral("修改(&U)"));
    m_btnDelete = button(IdDeleteButton, QStringLiteral("删除(&D)"));
    m_btnSearch = button(IdSearchButton, QStringLiteral("查询(&Q)"));

    // Two rows of four label and field pairs; only the field columns 1, 3, 5 and 7 take extra
    // width.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(8);
    fields->addWidget(label(QStringLiteral("姓名：")), 0, 0);
    fields->addWidget(m_editName, 0, 1);
    fields->addWidget(label(QStringLiteral("身份证号：")), 0, 2);
    fields->addWidget(m_editIdCard, 0, 3);
    fields->addWidget(label(QStringLiteral("电话：")), 0, 4);
    fields->addWidget(m_editTel, 0, 5);
    fields->addWidget(label(QStringLiteral("QQ：")), 0, 6);
    fields->addWidget(m_editQQ, 0, 7);
    fields->addWidget(label(QStringLiteral("单位：")), 1, 0);
    fields->addWidget(m_editCompany, 1, 1);
    fields->addWidget(label(QStringLiteral("押金：")), 1, 2);
    fields->addWidget(m_editDeposit, 1, 3);
    fields->addWidget(label(QStringLiteral("租金：")), 1, 4);
    fields->addWidget(m_editRent, 1, 5);
    fields->addWidget(label(QStringLiteral("房间地址：")), 1, 6);
    fields->addWidget(m_address, 1, 7);
    for (int c : {1, 3, 5, 7})
        fields->setColumnStretch(c, 1);

    auto* lease = new QHBoxLayout;
    lease->addWidget(label(QStringLiteral("租期：")));
    lease->addWidget(m_leaseFrom);
    lease->addWidget(new QLabel(QStringLiteral("至"), this));
    lease->addWidget(m_leaseTo);
    lease->addStretch(1);
    // The stretch before them pushes the four buttons to the right, after the pickers.
    for (CHoverButton* b : {m_btnAdd, m_btnModify, m_btnDelete, m_btnSearch})
        lease->addWidget(b);

    auto* top = new QVBoxLayout(this);
    // The stretch factor gives the list all extra height when the window grows.
    top->addWidget(m_list, 1);
    top->addLayout(fields);
    top->addLayout(lease);

    connect(m_btnAdd, &QAbstractButton::clicked, this, Handler(this, &CClientDlg::OnAddTenant));
    connect(m_btnModify, &QAbstractButton::clicked, this, Handler(this, &CClientDlg::OnModifyTenant));
    connect(m_btnDelete, &QAbstractButton::clicked, this, Handler(this, &CClientDlg::OnDeleteTenant));
    connect(m_btnSearch, &QAbstractButton::clicked, this, Handler(this, &CClientDlg::OnSearchTenants));
    // Application-wide, so key presses in the calendar popups and wheel events on any child widget
    // pass through eventFilter, which then checks which window they belong to.
    qApp->installEventFilter(this);

    // Runs last, once every control and connection exists.
    RunHandler([this] { OnInitDialog(); });
}

// ---------------------------------------------------------------- data exchange

void CClientDlg::takeControls()
{
    m_strTenantName = m_editName->text();
    m_strCompany = m_editCompany->text();
    m_strIdCard = m_editIdCard->text();
    m_strDeposit = m_editDeposit->text();
    m_strRent = m_editRent->text();
    m_strTel = m_editTel->text();
    m_strQQ = m_editQQ->text();
    // The edit text, whether typed or picked from the list.
    m_strTenantAddress = m_address->currentText();
    m_timeLeaseFrom = m_leaseFrom->dateTime();
    m_timeLeaseTo = m_leaseTo->dateTime();
}

void CClientDlg::showForm()
{
    m_editName->setText(m_strTenantName);
    m_editCompany->setText(m_strCompany);
    m_editIdCard->setText(m_strIdCard);
    m_editDeposit->setText(m_strDeposit);
    m_editRent->setText(m_strRent);
    m_editTel->setText(m_strTel);
    m_editQQ->setText(m_strQQ);
    // Sets only the edit text; the box's items stay as they are.
    m_address->setEditText(m_strTenantAddress);
    m_leaseFrom->setDateTime(m_timeLeaseFrom);
    m_leaseTo->setDateTime(m_timeLeaseTo);
}

Tenant CClientDlg::FieldsTenant() const
{
    Tenant t;
    t.name = m_strTenantName;
    t.card = m_strIdCard;
    t.tel = m_strTel;
    t.address = m_strTenantAddress;
    t.qq = m_strQQ;
    t.company = m_strCompany;
    t.deposit = TenantStore::MoneyText(m_strDeposit);
    t.rent = TenantStore::MoneyText(m_strRent).toDouble();
    t.dateFrom = m_timeLeaseFrom.date();
    t.dateTo = m_timeLeaseTo.date();
    return t;
}

// ---------------------------------------------------------------- handlers

void CClientDlg::OnInitDialog()
{
    // The wheel steps the day in both pickers until the user picks another field.
    m_leaseFrom->setCurrentSection(QDateTimeEdit::DaySection);
    m_leaseTo->setCurrentSection(QDateTimeEdit::DaySection);
    // The box is filled before the address is set, because clearing it also empties its edit text.
    // The address filter then becomes the first search criterion, so the window opens with the
    // tenants whose address contains it.
    FillAddressBox();
    m_strTenantAddress = m_strAddressFilter;
    showForm();
    OnSearchTenants();
}

void CClientDlg::FillAddressBox()
{
    m_address->clear();
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    QStringList items = ItemLists::LoadItems(db, QStringLiteral("addr_items"));
    // Closed before sorting; only loading the items needs the connection.
    db.Close();
    // A sorted box: alphabetical, capitals and small letters alike.
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_address->addItems(items);
    // No item chosen: the edit text starts empty until showForm sets it.
    m_address->setCurrentIndex(-1);
}

void CClientDlg::OnSearchTenants()
{
    // The fields as typed are the search criteria.
    takeControls();
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    // The reset and the fill below may emit selection signals; with the flag set, they load
    // nothing into the fields.
    const QScopedValueRollback inCode(m_selectingInCode, true);
    // Emptied before the search, so if Search throws the list shows nothing rather than rows that
    // may no longer be current.
    m_model->SetTenants({});
    TenantCriteria criteria;
    criteria.name = m_strTenantName;
    criteria.card = m_strIdCard;
    criteria.tel = m_strTel;
    criteria.address = m_strTenantAddress;
    criteria.qq = m_strQQ;
    criteria.company = m_strCompany;
    const QList<Tenant> tenants = TenantStore::Search(db, criteria);
    db.Close();
    m_model->SetTenants(tenants);
    // The fields are search criteria now, no longer a tenant to change.
    m_shownId = 0;
    takeControls();
}

void CClientDlg::OnTenantClick()
{
    const int row = SelectedRow();
    // A click beside every row clears the fields as well as the selection.
    if (row < 0)
        ClearFields();
    else
        LoadRow(row);
    showForm();
}

// The values come from the cells' texts, so the fields show the same text as the list: rent as
// "%.2f", and dates read back from the shown "yyyy-MM-dd" through ReadDate and StartOfDay.
void CClientDlg::LoadRow(int row)
{
    using M = TenantListModel;
    m_strTenantName = m_model->Text(row, M::ColName);
    m_strIdCard = m_model->Text(row, M::ColCard);
    m_strTel = m_model->Text(row, M::ColTel);
    m_strTenantAddress = m_model->Text(row, M::ColAddress);
    m_strQQ = m_model->Text(row, M::ColQQ);
    m_strCompany = m_model->Text(row, M::ColCompany);
    m_strDeposit = m_model->Text(row, M::ColDeposit);
    m_strRent = m_model->Text(row, M::ColRent);
    m_timeLeaseFrom = StartOfDay(TenantStore::ReadDate(m_model->Text(row, M::ColFrom)));
    m_timeLeaseTo = StartOfDay(TenantStore::ReadDate(m_model->Text(row, M::ColTo)));
    // Set last, so Modify only ever targets a row whose fields were all loaded.
    m_shownId = m_model->At(row).id;
}

void CClientDlg::ClearFields()
{
    m_strTenantName.clear();
    m_strIdCard.clear();
    m_strTel.clear();
    m_strTenantAddress.clear();
    m_strQQ.clear();
    m_strCompany.clear();
    m_strDeposit.clear();
    m_strRent.clear();
    // Both pickers go back to the same current instant.
    m_timeLeaseFrom = QDateTime::currentDateTime();
    m_timeLeaseTo = m_timeLeaseFrom;
    m_shownId = 0;
}

void CClientDlg::OnAddTenant()
{
    takeControls();
    // Only an empty name is refused; a name of blanks passes.
    if (m_strTenantName.isEmpty()) {
        Warn(QStringLiteral("姓名一项不能为空!"), QStringLiteral("注意"));
        return;
    }
    Tenant t = FieldsTenant();
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    // The new row's id is what later Modify and Delete calls use.
    t.id = TenantStore::Add(db, t);
    db.Close();
    // Appended at the end even when the new tenant would not match the current search.
    const int row = m_model->Append(t);
    // SelectRow sets m_selectingInCode, so the row is not loaded through the selection signal;
    // LoadRow does that explicitly next.
    SelectRow(row);
    LoadRow(row); // the fields show the new tenant as stored
    showForm();
    MessageBox(QStringLiteral("添加完成！"));
}

void CClientDlg::OnModifyTenant()
{
    takeControls();
    if (m_strTenantName.isEmpty()) {
        Warn(QStringLiteral("姓名一项不能为空！"), QStringLiteral("注意"));
        return;
    }
    // The tenant changed is the one whose fields are shown, never whatever row
    // happens to be selected: after a delete or a search the fields show none.
    if (m_shownId == 0) {
        Warn(QStringLiteral("请选中需要修改的行！"), QStringLiteral("提示"));
        return;
    }
    Tenant t = FieldsTenant();
    // The id comes from the shown tenant, not from the list's selection.
    t.id = m_shownId;
    CDatabase db;
    if (!db.Open()) {
        CannotOpen();
        return;
    }
    TenantStore::Change(db, t);
    db.Close();
    // When the row is not listed, the model is left alone, and the fields keep showing the values
    // just written.
    const int row = m_model->RowOfId(t.id);
    if (row >= 0) {
        m_model->Replace(row, t);
        SelectRow(row);
        LoadRow(row);
    }
    showForm();
    MessageBox(QStringLiteral("修改完成！"));
}

void CClientDlg::OnDeleteTenant()
{
    // Delete works on the selected row, unlike Modify, which uses m_shownId.
    const int row = SelectedRow();
    if (row < 0) {
        Warn(QStringLiteral("请选中需要删除的行！"), QStringLiteral("提示"));
        return;
    }
    // Keeps what is typed in the members, so the showForm call at the end puts it back if the user
    // cancels.
    takeControls();
    const int answer =
        MessageBox(QStringLiteral("确定要删除此行记录吗？"), QStringLiteral("确认"), Prompt::NoIcon, Prompt::OkCancel);
    if (answer == Prompt::AnswerOk) {
        CDatabase db;
        if (!db.Open()) {
            CannotOpen();
            return;
        }
        TenantStore::Remove(db, m_model->At(row).id);
        db.Close();
        {
            // Removing the selected row moves the selection to another row; the flag keeps that
            // from loading it.
            const QScopedValueRollback inCode(m_selectingInCode, true);
            m_model->Remove(row);
        }
        // The deleted tenant leaves the fields too: the neighbour selected
        // below is not loaded, so nothing can be written into it by mistake.
        ClearFields();
    }
    const int n = m_model->rowCount();
    // The same position again, or the last row when the deleted row was the last: with 5 rows,
    // deleting row 4 leaves 4 rows and selects row 3. An empty list gives -1, and SelectRow then
    // clears the selection. After a cancel, the same row is selected again.
    SelectRow(row < n ? row : n - 1);
    showForm();
}

void CClientDlg::OnMouseWheel(int delta)
{
    // Up (a notch away from the user) or down on the field selected in each
    // picker, first the start, then the end.
    const int key = delta > 0 ? Qt::Key_Up : Qt::Key_Down;
    for (QDateTimeEdit* d : {m_leaseFrom, m_leaseTo}) {
        // Press and release: a picker left with a key held down would take
        // the next key the user presses for the end of that press.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once, so the start picker steps before the end picker gets its
        // key.
        QApplication::sendEvent(d, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(d, &release);
    }
}

// ---------------------------------------------------------------- events

bool CClientDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // In a lease picker's open calendar the window's access keys close it
        // (the day picked there stays) and press their button at once.
        if (QAbstractButton* b = AccessKeys::ButtonFor(static_cast<QKeyEvent*>(event),
                                                       {m_btnAdd, m_btnModify, m_btnDelete, m_btnSearch})) {
            auto* w = qobject_cast<QWidget*>(watched);
            for (QDateTimeEdit* d : {m_leaseFrom, m_leaseTo}) {
                // The calendar popup's own top-level window; when it is the dialog itself, no
                // popup window is open, and the check below skips it.
                QWidget* calendar = d->calendarWidget()->window();
                if (w && calendar != this && w->window() == calendar) {
                    calendar->close();
                    // Focus returns to the dialog and its picker before the click, so the handler
                    // reads the picked day from the picker.
                    activateWindow();
                    d->setFocus();
                    // Shows the button pressed, then clicks it after a short delay rather than at
                    // once.
                    b->animateClick();
                    return true;
                }
            }
        }
        // Enter moves on to the next field, as in the receipt form; on a
        // focused button it presses that button (autoDefault).
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // Only widgets in this dialog, never a button, and no modifiers apart from the keypad
        // flag, so Shift+Enter and Ctrl+Enter pass through unchanged.
        if (w && w->window() == this && !qobject_cast<QAbstractButton*>(w) &&
            (k == Qt::Key_Return || k == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The same move as Tab, in the chain the creation order set up.
            focusNextPrevChild(true);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonRelease && watched == m_list->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
            // A click that hits no row leaves no row selected.
            if (!m_list->indexAt(mouse->position().toPoint()).isValid())
                m_list->selectionModel()->clearSelection();
            RunHandler([this] { OnTenantClick(); });
        }
        // The list still receives the release itself.
        return QDialog::eventFilter(watched, event);
    }
    if (type != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    // The wheel over calendar popups and other windows works as usual.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    // The list scrolls itself; everywhere else the wheel steps the lease dates.
    if (w == m_list || m_list->isAncestorOf(w))
        return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // Swallowed, so a sideways wheel changes nothing anywhere in the window.
    if (delta == 0)
        return true; // sideways
    RunHandler([&] { OnMouseWheel(delta); });
    // Consumed: the widget under the cursor, such as the address box, never sees the wheel.
    return true;
}

// ---------------------------------------------------------------- selection

int CClientDlg::SelectedRow() const
{
    // With single selection there is at most one row; the smallest row is taken anyway.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.first().row();
    for (const QModelIndex& i : rows)
        first = std::min(first, i.row());
    return first;
}

void CClientDlg::SelectRow(int row)
{
    const QScopedValueRollback inCode(m_selectingInCode, true);
    // Focus moves to the list even when the selection is cleared.
    m_list->setFocus();
    QItemSelectionModel* sel = m_list->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        sel->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // Makes the row current and selects it whole, dropping any earlier selection.
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}
