/*
 * Shows a month's rooms as tiles in an icon-mode list view: MonthBoardModel holds the filtered
 * rooms, and TileDelegate paints each tile from the room record rather than from model roles.
 * Reload reads the chosen month's board on a background read into m_board, and ShowTiles filters
 * m_board by the filter text into the model, so typing a filter never reads the book again. A
 * double-click or Enter on a tile passes the room to the callbacks given to the constructor and
 * then accepts the dialog; the context menu opens the meter history of the tile it was raised on.
 * The meter round, arrears and year buttons open their windows and reload afterwards, so the tiles
 * show the book as those windows left it.
 */
#include "month/ui/CMonthBoardDlg.h"

#include "app/Database.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "month/ui/CMeterHistoryDlg.h"
#include "month/ui/MonthBoardDlgControls.h"
#include "month/ui/MonthWindows.h"
#include "receipt/Fees.h"

#include <QAbstractListModel>
#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace MonthBoardDlgControls;
using Month::RoomMonth;
using Month::RoomState;

namespace {

// The view's grid and the delegate's sizeHint both use this size, so every tile fills exactly one
// cell; kTileMargin on each side leaves a 150 by 90 tile.
constexpr QSize kTileSize(156, 96); // the grid cell; the tile leaves a margin in it
constexpr int kTileMargin = 3;

struct StateColours {
    QColor fill;
    QColor ink; // border and the state's word
};

// Vacant breaks out of the switch to the grey pair after it, as would any value the three cases do
// not name.
StateColours ColoursOf(RoomState state)
{
    switch (state) {
    case RoomState::Paid: return {QColor(0xe3, 0xf4, 0xe6), QColor(0x1b, 0x7a, 0x34)};
    case RoomState::Unpaid: return {QColor(0xfd, 0xe8, 0xe6), QColor(0xc0, 0x25, 0x25)};
    case RoomState::Vacant: break;
    }
    return {QColor(0xf0, 0xf0, 0xf0), QColor(0x70, 0x70, 0x70)};
}

const QColor kLeaseEndingInk(0xb3, 0x5c, 0x00);

// The yuan sign before FormatCents's text, used both on the tile and in TileText so both show the
// amount the same way.
QString AmountText(qint64 cents)
{
    return QStringLiteral("￥") + FormatCents(cents);
}

} // namespace

// The rooms shown, one row per tile; the delegate paints from the room itself.
class MonthBoardModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A full reset, since every reload or filter change replaces the whole list; the view's
    // selection and current index are dropped with it.
    void setRooms(QList<RoomMonth> rooms)
    {
        beginResetModel();
        m_rooms = std::move(rooms);
        endResetModel();
    }
    const QList<RoomMonth>& rooms() const { return m_rooms; }
    const RoomMonth& room(int row) const { return m_rooms.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_rooms.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against a stale index after a reset shortened the list.
        if (!index.isValid() || index.row() >= m_rooms.size())
            return {};
        const RoomMonth& r = m_rooms.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return r.address;
        // Tooltip and accessible text give the whole tile in the words TileText builds, since the
        // painted tile carries no text of its own in the model.
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return CMonthBoardDlg::TileText(r);
        default: return {};
        }
    }

private:
    QList<RoomMonth> m_rooms;
};

namespace {

// Paints a tile: the room, the tenant, the state in its word and colour, the
// amount where paid, and "租约将到期" where the lease ends soon.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(const MonthBoardModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    // Every tile has the same size whatever its text; text that does not fit is elided in paint.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return kTileSize; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= m_model->rowCount())
            return;
        const RoomMonth& room = m_model->room(index.row());
        const StateColours colours = ColoursOf(room.state);
        // The cell rect shrunk by kTileMargin on every side, leaving a gap between neighbouring
        // tiles.
        const QRect tile = option.rect.adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
        const bool selected = option.state & QStyle::State_Selected;

        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        // Selection shows only as a 3-pixel border in the palette's highlight colour; an
        // unselected tile has a 1-pixel border in its state's ink.
        p->setPen(QPen(selected ? option.palette.color(QPalette::Highlight) : colours.ink, selected ? 3 : 1));
        p->setBrush(colours.fill);
        // The half-pixel inset puts a 1-pixel antialiased border on pixel centres so it is drawn
        // sharp.
        p->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // A band of the state's colour down the left edge.
        p->setPen(Qt::NoPen);
        p->setBrush(colours.ink);
        p->drawRect(QRect(tile.left() + 2, tile.top() + 4, 4, tile.height() - 8));

        QFont font = option.font;
        const QFontMetrics plain(font);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics strong(bold);
        // Text starts 11 pixels in, clear of the band, which runs from 2 to 6 pixels in from the
        // tile's left edge.
        const int left = tile.left() + 11;
        const int width = tile.right() - 4 - left;
        // Four lines of this height stack down the tile: address in bold, tenant or a dash, the
        // state word with any amount, and the lease warning.
        const int line = plain.height() + 2;
        int y = tile.top() + 4;

        p->setFont(bold);
        p->setPen(QColor(0x20, 0x20, 0x20));
        p->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                    strong.elidedText(room.address, Qt::ElideRight, width));
        y += line;
        p->setFont(font);
        p->setPen(QColor(0x40, 0x40, 0x40));
        p->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                    plain.elidedText(room.tenant.isEmpty() ? QStringLiteral("—") : room.tenant, Qt::ElideRight, width));
        y += line;
        const QString state = Month::StateText(room.state);
        p->setFont(bold);
        p->setPen(colours.ink);
        p->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, state);
        if (room.state == RoomState::Paid) {
            // The amount starts 8 pixels after the bold state word; a word 30 pixels wide puts it
            // at left + 38 and narrows its room by 38.
            const int at = strong.horizontalAdvance(state) + 8;
            p->setFont(font);
            p->setPen(QColor(0x20, 0x20, 0x20));
            p->drawText(QRect(left + at, y, width - at, line), Qt::AlignLeft | Qt::AlignVCenter,
                        plain.elidedText(AmountText(room.paidCents), Qt::ElideRight, width - at));
        }
        y += line;
        if (room.leaseEnding) {
            p->setFont(font);
            p->setPen(kLeaseEndingInk);
            p->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                        plain.elidedText(QStringLiteral("⚠ ") + Month::LeaseEndingText(), Qt::ElideRight, width));
        }
        // Undoes the font, pen, brush and hint changes so the next tile starts from the view's own
        // painter state.
        p->restore();
    }

private:
    const MonthBoardModel* m_model;
};

// A swatch of a state's colours beside its word.
QWidget* LegendEntry(const QColor& fill, const QColor& ink, const QString& word, QWidget* parent)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* swatch = new QLabel(entry);
    swatch->setFixedSize(16, 16);
    swatch->setStyleSheet(
        QStringLiteral("background: %1; border: 2px solid %2; border-radius: 3px;").arg(fill.name(), ink.name()));
    auto* text = new QLabel(word, entry);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(ink.name()));
    row->addWidget(swatch);
    row->addWidget(text);
    return entry;
}

} // namespace

CMonthBoardDlg::CMonthBoardDlg(CDatabase& db, PrepareRoom prepareRoom, OpenReceipt openReceipt, OpenRound openRound,
                               QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_prepareRoom(std::move(prepareRoom))
    , m_openReceipt(std::move(openReceipt))
    , m_openRound(std::move(openRound))
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("本月收费"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Each control's object name is its numeric id, which is how the controls are found by id.
    auto reg = [](QWidget* w, int id) { w->setObjectName(QString::number(id)); };

    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("月份："), this));
    m_month = new QDateEdit(this);
    reg(m_month, IdMonth);
    m_month->setDisplayFormat(QStringLiteral("yyyy年M月"));
    // m_today defaults to the current date; the edit holds the first day of its month, and only
    // year and month are shown and edited.
    m_month->setDate(Month::YearMonth::Of(m_today).First());
    m_month->setCurrentSection(QDateTimeEdit::MonthSection);
    top->addWidget(m_month);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("筛选房间："), this));
    m_filter = new QLineEdit(this);
    reg(m_filter, IdFilter);
    m_filter->setPlaceholderText(QStringLiteral("房间地址的一部分"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMinimumWidth(160);
    top->addWidget(m_filter);
    top->addStretch(1);
    auto* legend = new QWidget(this);
    reg(legend, IdLegend);
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(12);
    // The legend uses ColoursOf, so it always matches the tiles' colours.
    for (RoomState state : {RoomState::Paid, RoomState::Unpaid, RoomState::Vacant}) {
        const StateColours c = ColoursOf(state);
        legendRow->addWidget(LegendEntry(c.fill, c.ink, Month::StateText(state), legend));
    }
    auto* ending = new QLabel(QStringLiteral("⚠ ") + Month::LeaseEndingText(), legend);
    ending->setStyleSheet(QStringLiteral("color: %1;").arg(kLeaseEndingInk.name()));
    legendRow->addWidget(ending);
    top->addWidget(legend);
    root->addLayout(top);

    m_summary = new QLabel(this);
    reg(m_summary, IdSummary);
    m_summary->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px 0;"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(m_summary);

    m_model = new MonthBoardModel(this);
    m_tiles = new QListView(this);
    reg(m_tiles, IdTiles);
    m_tiles->setViewMode(QListView::IconMode);
    m_tiles->setFlow(QListView::LeftToRight);
    m_tiles->setWrapping(true);
    m_tiles->setResizeMode(QListView::Adjust);
    m_tiles->setMovement(QListView::Static);
    m_tiles->setUniformItemSizes(true);
    m_tiles->setGridSize(kTileSize);
    m_tiles->setSpacing(0);
    m_tiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tiles->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tiles->setModel(m_model);
    // The delegate is owned by the view and reads rooms straight from the model, which the dialog
    // owns.
    m_tiles->setItemDelegate(new TileDelegate(m_model, m_tiles));
    // Lets eventFilter see the tiles' key presses, for Enter.
    m_tiles->installEventFilter(this);
    root->addWidget(m_tiles, 1);

    auto* hint = new QLabel(QStringLiteral("双击未收或空房的房间在主窗口开收据，双击已收的房间打开它的收据；"
                                           "右键点房间可看用量曲线。"),
                            this);
    hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    root->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    auto button = [&](int id, const QString& text) {
        auto* b = new CHoverButton(text, this);
        reg(b, id);
        b->setAutoDefault(false);
        b->setMinimumSize(110, 28);
        buttons->addWidget(b);
        return b;
    };
    auto* round = button(IdRoundButton, QStringLiteral("抄表(&R)..."));
    auto* arrears = button(IdArrearsButton, QStringLiteral("欠费(&A)..."));
    auto* year = button(IdYearButton, QStringLiteral("年度报表(&N)..."));
    buttons->addStretch(1);
    auto* close = button(IdCloseButton, QStringLiteral("关闭"));
    root->addLayout(buttons);

    m_tileMenu = new QMenu(this);
    m_tileMenu->setObjectName(QString::number(IdTileMenu));
    QAction* history = m_tileMenu->addAction(QStringLiteral("用量曲线..."));
    history->setObjectName(QString::number(IdCmdMeterHistory));

    connect(m_month, &QDateEdit::dateChanged, this, Handler(this, &CMonthBoardDlg::OnMonthChanged));
    // Only refilters the board already loaded; no read is started.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { ShowTiles(); });
    connect(m_tiles, &QListView::doubleClicked, this, Handler(this, &CMonthBoardDlg::OnTileActivated));
    connect(m_tiles, &QWidget::customContextMenuRequested, this, Handler(this, &CMonthBoardDlg::OnTileMenu));
    connect(history, &QAction::triggered, this, Handler(this, &CMonthBoardDlg::OnMeterHistory));
    connect(round, &QAbstractButton::clicked, this, Handler(this, &CMonthBoardDlg::OnMeterRound));
    connect(arrears, &QAbstractButton::clicked, this, Handler(this, &CMonthBoardDlg::OnArrears));
    connect(year, &QAbstractButton::clicked, this, Handler(this, &CMonthBoardDlg::OnYearReport));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);

    resize(980, 640);
    // The first read starts from the constructor, so the board opens on the month of m_today.
    RunHandler([this] { Reload(); });
}

CMonthBoardDlg::~CMonthBoardDlg() = default;

// The blocker stops dateChanged from triggering a reload, so exactly one Reload runs with the new
// day, including when the month stays the same but the day decides other leases ending soon.
void CMonthBoardDlg::setToday(const QDate& today)
{
    m_today = today;
    {
        const QSignalBlocker block(m_month);
        m_month->setDate(Month::YearMonth::Of(today).First());
    }
    RunHandler([this] { Reload(); });
}

Month::YearMonth CMonthBoardDlg::month() const
{
    return Month::YearMonth::Of(m_month->date());
}

const QList<RoomMonth>& CMonthBoardDlg::shownRooms() const
{
    return m_model->rooms();
}

// Parts joined by " · ": address, tenant only when set (the tile paints a dash instead), the state
// word with the amount for a paid room, and the lease warning when it applies.
QString CMonthBoardDlg::TileText(const RoomMonth& room)
{
    QStringList parts{room.address};
    if (!room.tenant.isEmpty())
        parts << room.tenant;
    QString state = Month::StateText(room.state);
    if (room.state == RoomState::Paid)
        state += QLatin1Char(' ') + AmountText(room.paidCents);
    parts << state;
    if (room.leaseEnding)
        parts << Month::LeaseEndingText();
    return parts.join(QStringLiteral(" · "));
}

void CMonthBoardDlg::Reload()
{
    const Month::YearMonth shown = month();
    // A different month clears m_board first, so the old month's tiles vanish while the new one is
    // read; the same month keeps its tiles until the new read replaces them.
    if (!(m_board.month == shown)) {
        // No tiles of another month stay under this month's name.
        m_board = Month::Board{};
        m_board.month = shown;
        ShowTiles();
    }
    m_summary->setText(QStringLiteral("正在读取%1的收费情况…").arg(shown.Text()));
    // A large book is read off the window's thread; the tiles follow.
    m_read.Start(
        m_db.Location(), [shown, today = m_today](CDatabase& db) { return Month::LoadBoard(db, shown, today); },
        [this, shown](const Month::Board& board, const QString& error) {
            // On error the board is emptied but still bears the month asked for, so the next
            // Reload of that month does not clear it again.
            if (error.isEmpty()) {
                m_board = board;
            } else {
                m_board = Month::Board{};
                m_board.month = shown;
            }
            // A new book lists no rooms yet: the board says where they come from.
            m_summary->setText(
                error.isEmpty() && m_board.rooms.isEmpty()
                    ? QStringLiteral("还没有房间：请在“设置(T)...”的“设置名目”页的“房间地址”中添加房间。")
                    : Month::SummaryLine(m_board));
            ShowTiles();
            if (!error.isEmpty())
                MessageBox(error, QString(), Prompt::Stop, Prompt::Ok);
        });
}

// Blocks until the read ends, then delivers this dialog's queued meta-calls at once rather than on
// the next event-loop turn, so the tiles match the finished read when it returns.
void CMonthBoardDlg::WaitForLoad()
{
    m_read.Wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CMonthBoardDlg::ShowTiles()
{
    // Whatever RoomsMatching keeps for the filter text becomes the model's whole list.
    m_model->setRooms(Month::RoomsMatching(m_board, m_filter->text()));
}

void CMonthBoardDlg::OnMonthChanged()
{
    Reload();
}

void CMonthBoardDlg::OnTileActivated(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    const RoomMonth room = m_model->room(index.row());
    // A paid room with a receipt number opens that receipt; any other room, including a paid one
    // without a number, goes to prepareRoom. The dialog accepts even when the callback it would
    // call is empty.
    if (room.state == RoomState::Paid && !room.receiptNumber.isEmpty()) {
        if (m_openReceipt)
            m_openReceipt(room.receiptNumber);
    } else if (m_prepareRoom) {
        m_prepareRoom(room.address);
    }
    accept();
}

void CMonthBoardDlg::OnTileMenu(const QPoint& pos)
{
    // A right-click on empty space shows no menu.
    const QModelIndex index = m_tiles->indexAt(pos);
    if (!index.isValid())
        return;
    // Makes the clicked tile current, since OnMeterHistory reads the current index, not the click
    // position.
    m_tiles->setCurrentIndex(index);
    // The position comes in viewport coordinates, as indexAt expects, so it is mapped from the
    // viewport, not the view, to place the menu.
    m_tileMenu->popup(m_tiles->viewport()->mapToGlobal(pos));
}

void CMonthBoardDlg::OnMeterHistory()
{
    const QModelIndex index = m_tiles->currentIndex();
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    // The history ends at the board's month, not at today's.
    CMeterHistoryDlg dlg(m_db, m_model->room(index.row()).address, month(), this);
    dlg.exec();
}

void CMonthBoardDlg::OnMeterRound()
{
    // The round is optional; the board reloads whether or not one ran.
    if (m_openRound)
        m_openRound(month(), this);
    Reload();
}

void CMonthBoardDlg::OnArrears()
{
    MonthWindows::OpenArrears(this, m_db, month());
    Reload();
}

void CMonthBoardDlg::OnYearReport()
{
    MonthWindows::OpenYearReport(this, m_db, month().year);
    Reload();
}

bool CMonthBoardDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a tile does what a double-click does.
    if (watched == m_tiles && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunHandler([this] { OnTileActivated(m_tiles->currentIndex()); });
            // Returning true consumes Return and Enter here, so the key goes no further.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
