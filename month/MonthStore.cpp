/*
 * Works out each room's state per month from three sources: the address list gives the rooms, the
 * tenant register says who holds each address, and the receipts say which months are paid.
 * ReadCoverage reads the receipts of a span and files each receipt's total under every month its
 * period touches, keyed by the trimmed address. Classify combines one room's tenants and coverage
 * for one month. LoadBoard runs it once per room for a single month and counts the states;
 * LoadArrears runs it for every month of a span and prices the unpaid months. The coverage span
 * always starts kOccupiedLookBack months before the first month asked for, so that Classify's
 * look-back finds data. LoadYear sums the fee columns by issue month and needs none of this.
 */
#include "month/MonthStore.h"

#include "app/Database.h"
#include "app/Numbers.h"
#include "app/SqliteReader.h"
#include "receipt/Fees.h"
#include "receipt/ItemLists.h"
#include "search/TenantStore.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Month {

namespace {

// Months before the one asked for whose receipts make a room without a
// tenant record count as occupied.
constexpr int kOccupiedLookBack = 2;
// A lease counts as ending soon when its end is today or up to this many days later: with today
// 2026-12-01, an end of 2026-12-31 is 30 days away and counts.
constexpr int kLeaseEndingDays = 30;

// A money field in whole cents, read in its stored type (numbers as the
// database holds them, texts as typed).
qint64 CentsOf(const SqliteReader& r, int column)
{
    // Integers are whole yuan, so 12 gives 1200; floats are rounded to the nearest cent, so 12.345
    // gives 1235; texts go through ReadScaled with two decimals.
    switch (r.ColumnType(column)) {
    case SqliteReader::Integer: return r.Int64(column) * 100;
    case SqliteReader::Float: return std::llround(r.Double(column) * 100);
    case SqliteReader::Null: return 0;
    default: break;
    }
    return ReadScaled(r.String(column), 2);
}

// The months a receipt covers, as the first and last month index. A receipt
// whose charge period is empty (no end date, or one of 1998 or before) covers
// the month it was issued in.
struct Cover {
    // The defaults make an empty cover (last before first), which the clipping in ReadCoverage
    // always skips.
    int first = 0;
    int last = -1;
};

// Negative period lengths are taken as zero. A period ending 2026-12-15 with 45 days starts
// 2026-10-31, so it covers October through December, each month whole.
Cover CoverOf(const QDate& issued, const QDate& periodEnd, qint64 periodDays)
{
    // The year test matches the split of the two queries in ReadCoverage (Tdate from '1999' on, or
    // earlier or null).
    if (periodEnd.isValid() && periodEnd.year() > 1998) {
        const QDate start = periodEnd.addDays(-std::max<qint64>(periodDays, 0));
        return {YearMonth::Of(start).Index(), YearMonth::Of(periodEnd).Index()};
    }
    if (issued.isValid())
        return {YearMonth::Of(issued).Index(), YearMonth::Of(issued).Index()};
    return {};
}

// What the receipts say of one room over a span of months.
struct RoomReceipts {
    // A receipt adds its full total to every month it covers; it is not divided among them.
    QHash<int, qint64> paidCents; // month index -> totals of the receipts covering it
    // The newest is the covering receipt with the highest id, kept in newestId.
    QHash<int, QString> newest;   // month index -> newest covering receipt's number
    QHash<int, qint64> newestId;
};

// Reads every receipt that may cover a month of [from, to] and files it under
// its address. Two index ranges: period ends from the first day of from on
// (periods may be long, so the end is not bounded), and issue dates inside the
// span for receipts without a period.
QHash<QString, RoomReceipts> ReadCoverage(CDatabase& db, const YearMonth& from, const YearMonth& to)
{
    QHash<QString, RoomReceipts> rooms;
    const int firstIndex = from.Index(), lastIndex = to.Index();
    // Clips each receipt's cover to the span and adds it to every month left. A receipt of 3000
    // covering October to December adds 3000 to each of the three months. A room's entry exists
    // only if some receipt touches the span.
    const auto file = [&](SqliteReader& r) {
        while (r.Next()) {
            const QDate issued = StoredDate(r.Utf8(3));
            const QDate end = StoredDate(r.Utf8(4));
            const Cover cover = CoverOf(issued, end, ReadInteger(r.String(5)));
            const int a = std::max(cover.first, firstIndex), b = std::min(cover.last, lastIndex);
            if (a > b)
                continue;
            RoomReceipts& room = rooms[r.String(0).trimmed()];
            const qint64 cents = CentsOf(r, 2);
            const qint64 id = r.Int64(6);
            for (int m = a; m <= b; ++m) {
                room.paidCents[m] += cents;
                if (!room.newestId.contains(m) || id > room.newestId.value(m)) {
                    room.newestId[m] = id;
                    room.newest[m] = r.String(1);
                }
            }
        }
    };
    const QString columns =
        QStringLiteral("select district, NO, total_money, Rdate, Tdate, standby6, id from RECEIPT ");
    qint64 longest = 0;
    {
        // The longest period in days bounds how far past the span a period end that still reaches
        // back into it can lie; negatives are taken as zero.
        SqliteReader r(db, QStringLiteral("select max(cast(standby6 as integer)) from RECEIPT"));
        if (r.Next())
            longest = std::max<qint64>(r.Int64(0), 0);
    }
    {
        // A period that reaches back into the span ends no later than its last
        // day plus the longest period.
        const QDate lastEnd = to.Last().addDays(std::min<qint64>(longest, 3660000) + 1);
        // Dates are compared as 'yyyy-MM-dd' texts, whose order is the order of the days; the
        // upper bound is exclusive. The longest period is capped before it is added, and if the
        // end still comes out invalid the bound becomes the text 9999.
        SqliteReader r(db, columns + QStringLiteral("where Tdate >= ? and Tdate < ? and Tdate >= '1999'"),
                       {DayText(from.First()), lastEnd.isValid() ? DayText(lastEnd) : QStringLiteral("9999")});
        file(r);
    }
    {
        // Receipts without a usable period, found by issue day from the span's first day to the
        // day after its last. Its Tdate condition is the opposite of the first query's, so no
        // receipt is read twice.
        SqliteReader r(db,
                       columns + QStringLiteral("where Rdate >= ? and Rdate < ? and (Tdate is null or Tdate < '1999')"),
                       {DayText(from.First()), DayText(to.Last().addDays(1))});
        file(r);
    }
    return rooms;
}

// Every tenant record by the address it names.
QHash<QString, QList<Tenant>> TenantsByAddress(CDatabase& db)
{
    QHash<QString, QList<Tenant>> byAddress;
    for (const Tenant& t : TenantStore::Search(db, {}))
        byAddress[t.address.trimmed()] << t;
    return byAddress;
}

// A missing start or end leaves that side open. A lease counts when it overlaps any day of the
// month, so a lease ending on 2026-10-01 covers October.
bool LeaseCovers(const Tenant& t, const YearMonth& m)
{
    if (t.dateFrom.isValid() && t.dateFrom > m.Last())
        return false;
    if (t.dateTo.isValid() && t.dateTo < m.First())
        return false;
    return true;
}

// The tenant shown for the month: the one whose lease covers it (the latest
// start first), else the one whose lease started last.
const Tenant* TenantFor(const QList<Tenant>& tenants, const YearMonth& m)
{
    // Only leases covering m are considered: with none, the result is null and Classify treats the
    // room as having no tenant that month. Among ties in start date the first in the list stays.
    const Tenant* best = nullptr;
    for (const Tenant& t : tenants) {
        if (!LeaseCovers(t, m))
            continue;
        if (!best || t.dateFrom > best->dateFrom)
            best = &t;
    }
    return best;
}

// Trimmed entries, without empties and repeats, sorted by Chinese collation in numeric mode so
// that 2号 comes before 10号; the stable sort keeps entries that compare equal in list order.
QStringList RoomsInAddressOrder(CDatabase& db)
{
    QStringList rooms;
    QSet<QString> seen;
    for (const QString& item : ItemLists::LoadItems(db, QStringLiteral("addr_items"))) {
        const QString address = item.trimmed();
        if (address.isEmpty() || seen.contains(address))
            continue;
        seen.insert(address);
        rooms << address;
    }
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    std::stable_sort(rooms.begin(), rooms.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return rooms;
}

// The state of one room in month m from its tenants and receipts.
RoomMonth Classify(const QString& address, const QList<Tenant>& tenants, const RoomReceipts* receipts,
                   const YearMonth& m, const QDate& today)
{
    RoomMonth room;
    room.address = address;
    const Tenant* tenant = TenantFor(tenants, m);
    if (tenant) {
        room.tenant = tenant->name;
        room.phone = tenant->tel;
        room.leaseEnd = tenant->dateTo;
        // The rent is written with two decimals and read back as cents, e.g. 1500.5 as the text
        // 1500.50.
        room.rentCents = ReadScaled(QString::number(tenant->rent, 'f', 2), 2);
        // Depends only on today, not on the month shown.
        room.leaseEnding =
            tenant->dateTo.isValid() && tenant->dateTo >= today && today.daysTo(tenant->dateTo) <= kLeaseEndingDays;
    }
    const int index = m.Index();
    // A covering receipt makes the month paid even when no tenant names the room.
    if (receipts && receipts->paidCents.contains(index)) {
        room.state = RoomState::Paid;
        room.paidCents = receipts->paidCents.value(index);
        room.receiptNumber = receipts->newest.value(index);
        return room;
    }
    bool occupied = tenant != nullptr;
    // The look-back applies only to an address with no tenant records at all; a registered room
    // whose leases miss the month is vacant. Asked for December, a receipt covering October (back
    // 2) makes the room unpaid.
    if (tenants.isEmpty() && receipts) {
        for (int back = 1; back <= kOccupiedLookBack && !occupied; ++back)
            occupied = receipts->paidCents.contains(index - back);
    }
    room.state = occupied ? RoomState::Unpaid : RoomState::Vacant;
    return room;
}

// The housefee of the latest receipt by issue date, then by id; 0 when the address has none.
qint64 NewestRentCents(CDatabase& db, const QString& address)
{
    SqliteReader r(db,
                   QStringLiteral("select housefee from RECEIPT where district = ?"
                                  " order by Rdate desc, id desc limit 1"),
                   {address});
    return r.Next() ? ReadScaled(r.String(0), 2) : 0;
}

} // namespace

QString DayText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate StoredDate(QByteArrayView text)
{
    // The separators at characters 4 and 7 are not checked; numbers that form no date, like month
    // 13, give an invalid QDate.
    if (text.size() < 10)
        return {};
    const auto digits = [&text](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

// Works on the month index: 2026-01 is 24312, minus one gives 24311, which is year 2025, month 12.
YearMonth YearMonth::Plus(int months) const
{
    const int index = Index() + months;
    return {index / 12, index % 12 + 1};
}

QString YearMonth::Text() const
{
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

QString StateText(RoomState state)
{
    switch (state) {
    case RoomState::Paid: return QStringLiteral("已收");
    case RoomState::Unpaid: return QStringLiteral("未收");
    // Vacant falls through so that every path returns a text.
    case RoomState::Vacant: break;
    }
    return QStringLiteral("空房");
}

QString LeaseEndingText()
{
    return QStringLiteral("租约将到期");
}

// Only rooms in the address list appear; tenants and receipts at other addresses are left out.
Board LoadBoard(CDatabase& db, const YearMonth& month, const QDate& today)
{
    Board board;
    board.month = month;
    const QStringList rooms = RoomsInAddressOrder(db);
    const QHash<QString, QList<Tenant>> tenants = TenantsByAddress(db);
    const QHash<QString, RoomReceipts> receipts = ReadCoverage(db, month.Plus(-kOccupiedLookBack), month);
    for (const QString& address : rooms) {
        const auto found = receipts.constFind(address);
        RoomMonth room =
            Classify(address, tenants.value(address), found == receipts.cend() ? nullptr : &*found, month, today);
        switch (room.state) {
        case RoomState::Paid:
            ++board.paid;
            board.paidCents += room.paidCents;
            break;
        case RoomState::Unpaid: ++board.unpaid; break;
        case RoomState::Vacant: ++board.vacant; break;
        }
        // Counted apart from the three states, so a room can be paid and also have its lease
        // ending.
        if (room.leaseEnding)
            ++board.leaseEnding;
        board.rooms << room;
    }
    return board;
}

QString SummaryLine(const Board& board)
{
    return QStringLiteral("已收 %1 间 ￥%2 · 未收 %3 间 · 空房 %4 间 · 租约将到期 %5 间")
        .arg(board.paid)
        .arg(FormatCents(board.paidCents))
        .arg(board.unpaid)
        .arg(board.vacant)
        .arg(board.leaseEnding);
}

// A part of only spaces counts as empty; matching is a case-insensitive substring test.
QList<RoomMonth> RoomsMatching(const Board& board, const QString& part)
{
    const QString wanted = part.trimmed();
    if (wanted.isEmpty())
        return board.rooms;
    QList<RoomMonth> rooms;
    for (const RoomMonth& room : board.rooms) {
        if (room.address.contains(wanted, Qt::CaseInsensitive))
            rooms << room;
    }
    return rooms;
}

// With last 2026-12 and months 3, first is 2026-10. Fewer than one month gives an empty list.
QList<Arrear> LoadArrears(CDatabase& db, const YearMonth& last, int months, const QDate& today)
{
    QList<Arrear> arrears;
    if (months < 1)
        return arrears;
    const YearMonth first = last.Plus(-(months - 1));
    const QStringList rooms = RoomsInAddressOrder(db);
    const QHash<QString, QList<Tenant>> tenants = TenantsByAddress(db);
    const QHash<QString, RoomReceipts> receipts = ReadCoverage(db, first.Plus(-kOccupiedLookBack), last);
    for (const QString& address : rooms) {
        const auto found = receipts.constFind(address);
        const RoomReceipts* roomReceipts = found == receipts.cend() ? nullptr : &*found;
        Arrear arrear;
        arrear.address = address;
        for (YearMonth m = first; m.Index() <= last.Index(); m = m.Plus(1)) {
            const RoomMonth room = Classify(address, tenants.value(address), roomReceipts, m, today);
            if (room.state != RoomState::Unpaid)
                continue;
            arrear.monthsDue << m;
            // A later unpaid month with a tenant overwrites the earlier one's, so the newest
            // covering tenant is shown.
            if (!room.tenant.isEmpty()) {
                arrear.tenant = room.tenant;
                arrear.phone = room.phone;
                arrear.rentCents = room.rentCents;
            }
        }
        if (arrear.monthsDue.isEmpty())
            continue;
        // Costs one more query for each such room.
        if (arrear.tenant.isEmpty())
            arrear.rentCents = NewestRentCents(db, address);
        // e.g. a rent of 150000 cents over two unpaid months owes 300000.
        arrear.owedCents = arrear.rentCents * arrear.monthsDue.size();
        arrears << arrear;
    }
    return arrears;
}

QString MonthsText(const QList<YearMonth>& months)
{
    QStringList texts;
    for (const YearMonth& m : months)
        texts << m.Text();
    return texts.join(QStringLiteral("、"));
}

// All twelve rows exist from the start, so a month without receipts shows zeros.
QList<YearRow> LoadYear(CDatabase& db, int year)
{
    QList<YearRow> rows;
    for (int m = 1; m <= 12; ++m)
        rows << YearRow{m};
    // Amounts are summed as whole cents, so the year's totals equal the sums of
    // the receipts to the cent.
    SqliteReader r(db,
                   QStringLiteral("select Rdate, housefee, waterfee, elecfee, standby3,"
                                  " cleanfee, TVfee, netfee, managefee, otherfee, total_money"
                                  " from RECEIPT where Rdate >= ? and Rdate < ?"),
                   {QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')),
                    QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'))});
    while (r.Next()) {
        const QDate issued = StoredDate(r.Utf8(0));
        // Rows inside the text range whose date does not parse, or parses to another year, are
        // skipped.
        if (!issued.isValid() || issued.year() != year)
            continue;
        YearRow& row = rows[issued.month() - 1];
        const auto cents = [&r](int column) { return CentsOf(r, column); };
        ++row.receipts;
        row.rentCents += cents(1);
        row.waterCents += cents(2);
        row.elecCents += cents(3);
        row.hotWaterCents += cents(4);
        // Five fee columns go into other; the total is the receipts' own total_money, summed apart
        // from the parts.
        row.otherCents += cents(5) + cents(6) + cents(7) + cents(8) + cents(9);
        row.totalCents += cents(10);
    }
    return rows;
}

// The total row keeps month 0.
YearRow YearTotal(const QList<YearRow>& rows)
{
    YearRow total;
    for (const YearRow& row : rows) {
        total.receipts += row.receipts;
        total.rentCents += row.rentCents;
        total.waterCents += row.waterCents;
        total.elecCents += row.elecCents;
        total.hotWaterCents += row.hotWaterCents;
        total.otherCents += row.otherCents;
        total.totalCents += row.totalCents;
    }
    return total;
}

} // namespace Month
