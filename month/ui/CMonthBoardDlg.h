#pragma once
// The month at a glance: a tile per room with its state for the chosen month,
// the summary line above, a filter by part of the address, and the windows of
// the month (meter round, arrears, the year). A double-click on a room hands
// it to the main window: an unpaid or vacant room to prepare the form, a paid
// one to open its receipt; the board then closes so the form is in sight.
#include "app/BackgroundRead.h"
#include "month/MonthStore.h"

#include <QDate>
#include <QDialog>
#include <functional>

class CDatabase;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class MonthBoardModel;

class CMonthBoardDlg : public QDialog {
    Q_OBJECT
public:
    using PrepareRoom = std::function<void(const QString& address)>;
    using OpenReceipt = std::function<void(const QString& number)>;
    // The meter round belongs to the main window, whose form it fills; it
    // runs modal over the board.
    using OpenRound = std::function<void(const Month::YearMonth& month, QWidget* parent)>;

    CMonthBoardDlg(CDatabase& db, PrepareRoom prepareRoom, OpenReceipt openReceipt, OpenRound openRound = {},
                   QWidget* parent = nullptr);
    ~CMonthBoardDlg() override;

    // The day that decides the default month and which leases end soon
    // (today unless a test sets another); setting it shows its month.
    void setToday(const QDate& today);
    Month::YearMonth month() const;
    // Waits for the month being read and shows its tiles (tests; the board
    // reads off the window's thread).
    void WaitForLoad();
    const Month::Board& board() const { return m_board; }
    // The rooms shown, after the filter.
    const QList<Month::RoomMonth>& shownRooms() const;

    // A tile's text in words: room, tenant, state, amount, lease ending.
    static QString TileText(const Month::RoomMonth& room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload();
    void ShowTiles();
    void OnMonthChanged();
    void OnTileActivated(const QModelIndex& index);
    void OnTileMenu(const QPoint& pos);
    void OnMeterHistory();
    void OnMeterRound();
    void OnArrears();
    void OnYearReport();

    CDatabase& m_db;
    PrepareRoom m_prepareRoom;
    OpenReceipt m_openReceipt;
    OpenRound m_openRound;
    QDate m_today = QDate::currentDate();
    Month::Board m_board;
    QDateEdit* m_month = nullptr;
    QLabel* m_summary = nullptr;
    QLineEdit* m_filter = nullptr;
    QListView* m_tiles = nullptr;
    MonthBoardModel* m_model = nullptr;
    QMenu* m_tileMenu = nullptr;
    // The month of a large book is read off the window's thread.
    BackgroundRead<Month::Board> m_read{this};
};
