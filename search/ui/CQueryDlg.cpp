#include "search/ui/CQueryDlg.h"

#include "app/Database.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "controls/AccessKeys.h"
#include "controls/CAutoFillComboBox.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "search/ui/QueryDlgControls.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

using namespace QueryDlgControls;

namespace {

// One wheel notch, in the units of QWheelEvent::angleDelta().
constexpr int kWheelNotch = 120;

bool IsEnterKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Fills a box with " 选择全部" and the entries, in the box's sorted order
// (letter case ignored, equal entries in the order given), and selects
// " 选择全部". Sorting once and adding all at once keeps a box of many
// entries quick to fill.
void FillBox(CAutoFillComboBox* box, const QStringList& entries)
{
    QStringList sorted;
    sorted.reserve(entries.size() + 1);
    sorted << ReceiptQuery::SelectAllText() << entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    box->clear();
    box->addItems(sorted);
    box->setCurrentIndex(int(sorted.indexOf(ReceiptQuery::SelectAllText())));
}

// The number box's list: " 选择全部" first, then the receipt numbers read
// for what has been typed.
QStringList NumberEntries(CDatabase& db, const QString& typed)
{
    return QStringList{ReceiptQuery::SelectAllText()} + ReceiptQuery::Numbers(db, typed, ReceiptQuery::kNumberEntries);
}

} // namespace

CQueryDlg::CQueryDlg(LoadList loadList, QWidget* parent)
    : QDialog(parent)
    , m_loadList(std::move(loadList))
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("查询"));
    BuildUi();
    ResetDates();
    RunHandler([this] { OnInitDialog(); });
}

void CQueryDlg::BuildUi()
{
    auto label = [this](const QString& text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto* l = new QLabel(text, this);
        l->setAlignment(align);
        return l;
    };
    auto box = [this](int id) {
        auto* c = new CAutoFillComboBox(this);
        c->setObjectName(QString::number(id));
        // The width does not follow the entries: a box may hold many.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(14);
        c->setValidator(new CPlainTextValidator(c)); // the box shows what is searched
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        return c;
    };
    auto picker = [this](int id) {
        auto* d = new QDateTimeEdit(this);
        d->setObjectName(QString::number(id));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // A field steps round within its range (day 31 up gives day 1 of the
        // same month), as the arrow keys step a date picker's field.
        d->setWrapping(true);
        d->setMinimumWidth(120);
        d->installEventFilter(this);
        return d;
    };
    auto button = [this](int id, const QString& text) {
        auto* b = new CHoverButton(text, this);
        b->setObjectName(QString::number(id));
        // Enter presses a button only while it has the focus (keyPressEvent).
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFixedSize(86, 28);
        b->installEventFilter(this);
        return b;
    };

    // Made in the order of the typing sequence, which is Qt's tab order.
    m_number = box(IdNumber);
    m_address = box(IdAddress);
    m_from = picker(IdDateFrom);
    m_to = picker(IdDateTo);
    m_issuer = box(IdIssuer);
    m_payee = box(IdPayee);
    m_remark = box(IdRemark);
    m_searchButton = button(IdSearchButton, QStringLiteral("确定(&S)"));
    m_cancelButton = button(IdCancelButton, QStringLiteral("取消(&C)"));

    // The calendars' keys are watched for the window's access keys.
    for (QDateTimeEdit* d : {m_from, m_to}) {
        QCalendarWidget* calendar = d->calendarWidget();
        calendar->installEventFilter(this);
        for (QWidget* part : calendar->findChildren<QWidget*>())
            part->installEventFilter(this);
    }

    // The wheel steps the day unless the user picks another field.
    m_from->setCurrentSection(QDateTimeEdit::DaySection);
    m_to->setCurrentSection(QDateTimeEdit::DaySection);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(label(QStringLiteral("单   号：")), 0, 0);
    grid->addWidget(m_number, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("地   址：")), 1, 0);
    grid->addWidget(m_address, 1, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("开票日期：")), 2, 0);
    grid->addWidget(m_from, 2, 1);
    grid->addWidget(label(QStringLiteral("至"), Qt::AlignCenter), 2, 2);
    grid->addWidget(m_to, 2, 3);
    grid->addWidget(label(QStringLiteral("开票人：")), 3, 0);
    grid->addWidget(m_issuer, 3, 1);
    grid->addWidget(label(QStringLiteral("收款人：")), 3, 2);
    grid->addWidget(m_payee, 3, 3);
    grid->addWidget(label(QStringLiteral("备   注：")), 4, 0);
    grid->addWidget(m_remark, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_searchButton);
    buttons->addSpacing(6);
    buttons->addWidget(m_cancelButton);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 12);
    top->setSpacing(12);
    top->addLayout(grid);
    top->addWidget(line);
    top->addLayout(buttons);
    setMinimumWidth(440);

    connect(m_searchButton, &QAbstractButton::clicked, this, Handler(this, &CQueryDlg::OnSearch));
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    m_number->setFocus();
    m_number->SetLookup([this](const QString& typed) { return LookUpNumbers(typed); });
}

void CQueryDlg::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    ResetDates();
}

void CQueryDlg::ResetDates()
{
    const QDateTime now = m_clock();
    const QDate today = now.date();
    m_timeFrom = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0, 0));
    m_timeTo = now;
    m_from->setDateTime(m_timeFrom);
    m_to->setDateTime(m_timeTo);
}

QPoint CQueryDlg::PlaceOutside(const QRect& list, const QRect& mainFrame, const QSize& frame, const QRect& screen)
{
    constexpr int gap = 4;
    const auto clampX = [&](int x) {
        return std::max(screen.left(), std::min(x, screen.left() + screen.width() - frame.width()));
    };
    const auto clampY = [&](int y) {
        return std::max(screen.top(), std::min(y, screen.top() + screen.height() - frame.height()));
    };
    // Above the list, over the form, right-aligned with the list where the
    // form's own buttons are least needed while searching.
    const int above = list.top() - gap - frame.height();
    if (above >= screen.top())
        return {clampX(list.right() + 1 - frame.width()), above};
    // Beside the main window, level with the list.
    const int right = mainFrame.right() + 1 + gap;
    if (right + frame.width() <= screen.left() + screen.width())
        return {right, clampY(list.top())};
    const int left = mainFrame.left() - gap - frame.width();
    if (left >= screen.left())
        return {left, clampY(list.top())};
    // No room outside the list: at the top of the screen, so that at most
    // the list's top edge is covered and the rows below it stay in sight.
    return {clampX(list.right() + 1 - frame.width()), screen.top()};
}

void CQueryDlg::PlaceOutside(const QWidget* list)
{
    if (!list || !list->screen())
        return;
    adjustSize();
    const QWidget* main = list->window();
    // The frame this window will get: as the main window's, which is known.
    const QRect mainFrame = main->frameGeometry();
    const QSize margins = mainFrame.size() - main->geometry().size();
    const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
    move(PlaceOutside(listRect, mainFrame, size() + margins, list->screen()->availableGeometry()));
}

void CQueryDlg::OnInitDialog()
{
    // Every box offers " 选择全部" even when its entries cannot be read.
    for (CAutoFillComboBox* b : {m_number, m_address, m_remark, m_issuer, m_payee})
        FillBox(b, {});

    CDatabase db;
    if (!db.Open()) {
        // Without a database there are no entries to read; the boxes keep " 选择全部".
        MessageBox(CannotOpenDatabaseText(), QString(), Prompt::NoIcon, Prompt::Ok);
    } else {
        m_number->clear();
        m_number->addItems(NumberEntries(db, QString()));
        m_number->setCurrentIndex(0);
        FillBox(m_address, ReceiptQuery::Addresses(db));
        FillBox(m_remark, ReceiptQuery::Remarks(db));
        const QStringList staff = ReceiptQuery::Staff(db);
        FillBox(m_issuer, staff);
        FillBox(m_payee, staff);
        db.Close();
    }
    takeControls();
}

std::optional<QStringList> CQueryDlg::LookUpNumbers(const QString& typed)
{
    std::optional<QStringList> entries;
    RunHandler([&] {
        CDatabase db;
        // A book that cannot be opened was reported when the window opened;
        // the list stays as it is.
        if (db.Open())
            entries = NumberEntries(db, typed);
    });
    return entries;
}

void CQueryDlg::takeControls()
{
    m_strNo = m_number->currentText();
    m_strAddress = m_address->currentText();
    m_strIssuer = m_issuer->currentText();
    m_strPayee = m_payee->currentText();
    m_strRemark = m_remark->currentText();
    m_timeFrom = m_from->dateTime();
    m_timeTo = m_to->dateTime();
}

void CQueryDlg::showForm()
{
    m_number->setEditText(m_strNo);
    m_address->setEditText(m_strAddress);
    m_issuer->setEditText(m_strIssuer);
    m_payee->setEditText(m_strPayee);
    m_remark->setEditText(m_strRemark);
    m_from->setDateTime(m_timeFrom);
    m_to->setDateTime(m_timeTo);
}

ReceiptQueryCriteria CQueryDlg::criteria() const
{
    ReceiptQueryCriteria c;
    c.number = m_strNo;
    c.address = m_strAddress;
    c.issuer = m_strIssuer;
    c.payee = m_strPayee;
    c.remark = m_strRemark;
    c.from = m_timeFrom.date();
    c.to = m_timeTo.date();
    return c;
}

void CQueryDlg::OnSearch()
{
    takeControls();
    // The plan is asked of the issue-day index on a connection of this
    // window's own; without one the table is read in id order, which lists
    // the same rows.
    ReceiptQuery::Plan plan;
    CDatabase db;
    if (db.Open()) {
        plan = ReceiptQuery::ChoosePlan(db, criteria());
        db.Close();
    }
    const SqlStatement st = ReceiptQuery::Build(criteria(), plan);
    if (m_loadList)
        m_loadList(st.sql, st.params);
}

// ---------------------------------------------------------------- keyboard and wheel

bool CQueryDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A picker's open calendar: the window's access keys close it (the day
    // picked there stays) and press their button at the first stroke.
    if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() != this) {
        if (event->type() == QEvent::KeyPress) {
            if (QAbstractButton* b =
                    AccessKeys::ButtonFor(static_cast<QKeyEvent*>(event), {m_searchButton, m_cancelButton})) {
                for (QDateTimeEdit* d : {m_from, m_to}) {
                    if (d->calendarWidget()->window() == w->window()) {
                        w->window()->close();
                        activateWindow();
                        d->setFocus();
                    }
                }
                b->animateClick();
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::Wheel)
        return WheelOverWindow(static_cast<QWheelEvent*>(event));

    // Enter in a box or a date picker moves on like Tab, as in the receipt
    // form: what was typed (and the completion shown) stays for the next
    // search, and the window never closes under it. On a focused button
    // Enter presses that button.
    if (event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent*>(event))) {
        if (auto* b = qobject_cast<QAbstractButton*>(watched)) {
            b->click();
            return true;
        }
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) {
            focusNextPrevChild(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CQueryDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter that reached the window itself (nothing above took it) moves on
    // too; the window closes only with "取消(&C)", its close box or Escape.
    if (IsEnterKey(event)) {
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()))
            b->click();
        else
            focusNextPrevChild(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CQueryDlg::wheelEvent(QWheelEvent* event)
{
    WheelOverWindow(event);
}

// Every wheel movement over the window steps the dates; the boxes and the
// pickers do not take it for themselves. A box's open list is a window of
// its own and scrolls as usual.
bool CQueryDlg::WheelOverWindow(QWheelEvent* event)
{
    event->accept();
    RunHandler([&] { OnMouseWheel(event->angleDelta().y()); });
    return true;
}

void CQueryDlg::OnMouseWheel(int delta)
{
    // Whole notches only: a fine-grained wheel or touchpad sends parts of a
    // notch, and a movement that is only sideways steps nothing.
    m_wheelDelta += delta;
    const int steps = m_wheelDelta / kWheelNotch;
    m_wheelDelta -= steps * kWheelNotch;
    if (steps == 0)
        return;
    m_from->stepBy(steps);
    m_to->stepBy(steps);
}
