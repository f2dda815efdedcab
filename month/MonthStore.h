#pragma once
// The month of a whole building, read from what the book keeps: every entry of
// the address list is a room; the tenant register says who lives where and
// until when; receipts say which months are paid. The board, the arrears and
// the year are computed here; windows only show them.
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

class CDatabase;

namespace Month {

// A calendar month.
struct YearMonth {
    int year = 0;
    int month = 0; // 1..12

    static YearMonth Of(const QDate& date) { return {date.year(), date.month()}; }
    QDate First() const { return QDate(year, month, 1); }
    QDate Last() const { return First().addMonths(1).addDays(-1); }
    YearMonth Plus(int months) const;
    int Index() const { return year * 12 + month - 1; } // months since year 0
    bool IsValid() const { return month >= 1 && month <= 12 && year > 0; }
    // "2026年12月"
    QString Text() const;
    friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// A day as statements bound it against stored dates ("2026-12-01").
QString DayText(const QDate& date);
// A stored date "yyyy-mm-dd hh:mm:ss": year, month and day at characters 0, 5
// and 8; invalid when they make no date.
QDate StoredDate(QByteArrayView text);

enum class RoomState { Paid, Unpaid, Vacant };
// "已收", "未收", "空房"
QString StateText(RoomState state);
// "租约将到期"
QString LeaseEndingText();

// One room in one month.
struct RoomMonth {
    QString address;
    QString tenant; // the register's tenant at the address (empty when none)
    QString phone;
    QDate leaseEnd;       // invalid when the lease has no end
    qint64 rentCents = 0; // the register's monthly rent, 0 when no tenant names the room
    RoomState state = RoomState::Vacant;
    bool leaseEnding = false; // the lease ends within 30 days of today
    qint64 paidCents = 0;     // the totals of the receipts that cover the month
    QString receiptNumber;    // the newest receipt covering the month
};

struct Board {
    YearMonth month;
    QList<RoomMonth> rooms; // in address order
    int paid = 0;
    int unpaid = 0;
    int vacant = 0;
    int leaseEnding = 0;
    qint64 paidCents = 0;
};

// The rooms and their state for the month. A room is paid when a receipt for
// its address covers the month (its charge period overlaps the month, or, for
// a receipt without a period, its issue date is in the month); unpaid when it
// is occupied (a tenant whose lease covers a day of the month, a tenant
// without lease dates, or, for a room no tenant names, a receipt covering one
// of the two months before) and not paid; vacant otherwise. today decides
// which leases end soon. Throws DbError.
Board LoadBoard(CDatabase& db, const YearMonth& month, const QDate& today);

// "已收 N 间 ￥X · 未收 M 间 · 空房 K 间 · 租约将到期 J 间"
QString SummaryLine(const Board& board);
// The rooms whose address contains part (all of them for an empty part).
QList<RoomMonth> RoomsMatching(const Board& board, const QString& part);

// An occupied room that has not paid one or more of the last months.
struct Arrear {
    QString address;
    QString tenant;
    QString phone;
    QList<YearMonth> monthsDue; // oldest first
    qint64 rentCents = 0;       // the monthly rent: the register's, else the room's newest receipt's
    qint64 owedCents = 0;       // rent × months due
};
// The occupied rooms without a receipt for some of the months last-months+1
// .. last, in address order. Throws DbError.
QList<Arrear> LoadArrears(CDatabase& db, const YearMonth& last, int months, const QDate& today);
// "2026年10月、2026年11月"
QString MonthsText(const QList<YearMonth>& months);

// One month of a year: the receipts issued in it and their amounts.
struct YearRow {
    int month = 0;
    int receipts = 0;
    qint64 rentCents = 0;
    qint64 waterCents = 0;
    qint64 elecCents = 0;
    qint64 hotWaterCents = 0;
    qint64 otherCents = 0; // cleaning, TV, network, management and other fees
    qint64 totalCents = 0;
};
// Twelve rows, January first, by issue date. Throws DbError.
QList<YearRow> LoadYear(CDatabase& db, int year);
// The sum of the rows (month 0).
YearRow YearTotal(const QList<YearRow>& rows);

} // namespace Month
