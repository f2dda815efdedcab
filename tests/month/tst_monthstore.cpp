// The month of the building from the book: each room's state, the summary
// line, arrears and the year's totals, on a real book file.
#include "app/Database.h"
#include "month/MonthStore.h"
#include "search/TenantStore.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;
using Month::RoomState;
using Month::YearMonth;

// Registers RoomState with Qt's meta-type system so that it can be a column type in roomState_data
// and be read back with QFETCH.
Q_DECLARE_METATYPE(Month::RoomState)

namespace {

// One row for the RECEIPT table, written by AddReceipt: issued goes to Rdate with " 10:00:00"
// appended, periodEnd to Tdate, periodDays to standby6, total to total_money and rent to housefee,
// which stays "0" unless a row sets it.
struct ReceiptRow {
    QString issued;    // "yyyy-mm-dd"
    QString periodEnd; // "" for a receipt without a period
    int periodDays = 0;
    QString total;
    QString rent = u"0"_s;
};

// Receipt-number counter that is never reset, so NO stays distinct across every test in the run;
// the first receipt gets "0000001", padded to seven digits.
int g_numbers = 0;

// Each room the board lists must first be inserted here, in addr_items, as a plain address.
void AddRoom(ProgramFolder& pf, const QString& address)
{
    pf.exec(u"insert into addr_items (items) values (?)"_s, {address});
}

void AddReceipt(ProgramFolder& pf, const QString& address, const ReceiptRow& r)
{
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, total_money, housefee, Tdate, standby6)"
            " values (?, ?, ?, ?, ?, ?, ?)"_s,
            {u"%1"_s.arg(++g_numbers, 7, 10, QLatin1Char('0')), r.issued + u" 10:00:00"_s, address, r.total, r.rent,
             r.periodEnd, QString::number(r.periodDays)});
}

// The phone is "138" followed by the name, which is why arrearsOfThreeMonths expects "138甲" for
// the tenant 甲.
void AddTenant(CDatabase& db, const QString& name, const QString& address, const QDate& from, const QDate& to,
               double rent = 1500)
{
    Tenant t;
    t.name = name;
    t.tel = u"138"_s + name;
    t.address = address;
    t.rent = rent;
    t.dateFrom = from;
    t.dateTo = to;
    TenantStore::Add(db, t);
}

// When present is false, no tenant record is written for the room; when present is true with
// invalid dates, the record has no lease dates.
struct TenantSpec {
    bool present = false;
    QDate from, to;
};

} // namespace

// Because initTestCase_data adds global rows, QtTest runs every test function once per row from
// AddBookRows, and init runs before each one.
class TestMonthStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void roomState_data();
    void roomState();
    void boardCountsAndOrder();
    void arrearsOfThreeMonths();
    void yearTotalsAreTheReceiptsSums();
};

// Each row describes room 3-201's tenant and receipts, then the state, lease-ending flag and cents
// paid that LoadBoard must report for it.
void TestMonthStore::roomState_data()
{
    QTest::addColumn<TenantSpec>("tenant");
    QTest::addColumn<QList<ReceiptRow>>("receipts");
    QTest::addColumn<RoomState>("state");
    QTest::addColumn<bool>("leaseEnding");
    QTest::addColumn<qint64>("paidCents");

    // The month is December 2026, today the 10th.
    const TenantSpec leased{true, QDate(2026, 1, 1), QDate(2027, 6, 30)};
    const TenantSpec none;
    using L = QList<ReceiptRow>;
    // A period is taken as the periodDays days before periodEnd. For example, 30 days ending on
    // Dec 1 reaches into December, and 30 days ending on Jan 30 starts on Dec 31, so both count as
    // paying December.
    QTest::newRow("paid by period") << leased << L{{u"2026-12-02"_s, u"2026-12-31"_s, 30, u"1650.50"_s}}
                                    << RoomState::Paid << false << qint64(165050);
    QTest::newRow("paid by issue date, no period")
        << leased << L{{u"2026-12-05"_s, QString(), 0, u"1200"_s}} << RoomState::Paid << false << qint64(120000);
    // A 1998 period end is treated like an empty one, so the December issue date decides the case.
    QTest::newRow("period of 1998 counts as none")
        << leased << L{{u"2026-12-05"_s, u"1998-01-01"_s, 0, u"99.99"_s}} << RoomState::Paid << false << qint64(9999);
    QTest::newRow("period ends on the first day")
        << leased << L{{u"2026-11-03"_s, u"2026-12-01"_s, 30, u"10"_s}} << RoomState::Paid << false << qint64(1000);
    QTest::newRow("period starts on the last day")
        << leased << L{{u"2026-12-30"_s, u"2027-01-30"_s, 30, u"10"_s}} << RoomState::Paid << false << qint64(1000);
    QTest::newRow("two receipts for the month are added")
        << leased << L{{u"2026-12-01"_s, u"2026-12-31"_s, 30, u"1000"_s}, {u"2026-12-20"_s, QString(), 0, u"35.5"_s}}
        << RoomState::Paid << false << qint64(103550);
    // When a receipt has a period, the period decides over the issue date: this receipt ends on
    // Nov 30, so December stays unpaid.
    QTest::newRow("period of last month, issued this month")
        << leased << L{{u"2026-12-01"_s, u"2026-11-30"_s, 29, u"10"_s}} << RoomState::Unpaid << false << qint64(0);
    QTest::newRow("unpaid, leased") << leased << L{} << RoomState::Unpaid << false << qint64(0);
    QTest::newRow("tenant without lease dates")
        << TenantSpec{true, {}, {}} << L{} << RoomState::Unpaid << false << qint64(0);
    QTest::newRow("lease ended the month before")
        << TenantSpec{true, QDate(2025, 1, 1), QDate(2026, 11, 30)} << L{} << RoomState::Vacant << false << qint64(0);
    QTest::newRow("lease starts on the last day")
        << TenantSpec{true, QDate(2026, 12, 31), QDate(2027, 12, 30)} << L{} << RoomState::Unpaid << false << qint64(0);
    // Today is Dec 10. An end on Jan 9 is 30 days away and is flagged; Jan 10 is 31 days away and
    // is not.
    QTest::newRow("lease ends in 30 days")
        << TenantSpec{true, QDate(2026, 1, 1), QDate(2027, 1, 9)} << L{} << RoomState::Unpaid << true << qint64(0);
    QTest::newRow("lease ends in 31 days")
        << TenantSpec{true, QDate(2026, 1, 1), QDate(2027, 1, 10)} << L{} << RoomState::Unpaid << false << qint64(0);
    QTest::newRow("lease ends today, paid")
        << TenantSpec{true, QDate(2026, 1, 1), QDate(2026, 12, 10)} << L{{u"2026-12-01"_s, u"2026-12-31"_s, 30, u"5"_s}}
        << RoomState::Paid << true << qint64(500);
    QTest::newRow("no tenant record, nothing") << none << L{} << RoomState::Vacant << false << qint64(0);
    // A room with no tenant record counts as occupied for the two months after the last month it
    // paid. October plus two reaches December, so the room is unpaid; September plus two only
    // reaches November, so it is vacant.
    QTest::newRow("no tenant record, paid October")
        << none << L{{u"2026-10-01"_s, u"2026-10-31"_s, 30, u"10"_s}} << RoomState::Unpaid << false << qint64(0);
    QTest::newRow("no tenant record, paid September")
        << none << L{{u"2026-09-01"_s, u"2026-09-30"_s, 29, u"10"_s}} << RoomState::Vacant << false << qint64(0);
    QTest::newRow("no tenant record, paid this month")
        << none << L{{u"2026-12-01"_s, u"2026-12-31"_s, 30, u"7.25"_s}} << RoomState::Paid << false << qint64(725);
    // Any payment for the month makes the room Paid, even when the lease has already ended.
    QTest::newRow("vacant by lease, paid anyway")
        << TenantSpec{true, QDate(2025, 1, 1), QDate(2025, 12, 31)} << L{{u"2026-12-03"_s, QString(), 0, u"1"_s}}
        << RoomState::Paid << false << qint64(100);
}

void TestMonthStore::roomState()
{
    QFETCH(TenantSpec, tenant);
    QFETCH(QList<ReceiptRow>, receipts);
    QFETCH(RoomState, state);
    QFETCH(bool, leaseEnding);
    QFETCH(qint64, paidCents);

    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    const QString room = u"3-201"_s;
    AddRoom(pf, room);
    // Another room's receipts and tenant never count for this one.
    AddRoom(pf, u"3-202"_s);
    AddReceipt(pf, u"3-202"_s, {u"2026-12-01"_s, u"2026-12-31"_s, 30, u"999"_s});
    AddTenant(db, u"邻居"_s, u"3-202"_s, QDate(2026, 1, 1), QDate(2026, 12, 20));
    if (tenant.present)
        AddTenant(db, u"张三"_s, room, tenant.from, tenant.to);
    for (const ReceiptRow& r : receipts)
        AddReceipt(pf, room, r);

    // The arguments are the book, the month shown (December 2026) and today's date, which the
    // lease-ending check counts from.
    const Month::Board board = Month::LoadBoard(db, {2026, 12}, QDate(2026, 12, 10));
    QCOMPARE(board.rooms.size(), 2);
    // 3-201 sorts before 3-202, so it is the first room on the board.
    const Month::RoomMonth& got = board.rooms.first();
    QCOMPARE(got.address, room);
    QCOMPARE(got.state, state);
    QCOMPARE(got.leaseEnding, leaseEnding);
    QCOMPARE(got.paidCents, paidCents);
    // The tenant's name is shown only when the lease overlaps December, and a missing date leaves
    // that side open. So "lease ended the month before" and "vacant by lease, paid anyway" both
    // expect an empty name.
    const bool shown = tenant.present && (!tenant.from.isValid() || tenant.from <= QDate(2026, 12, 31)) &&
                       (!tenant.to.isValid() || tenant.to >= QDate(2026, 12, 1));
    QCOMPARE(got.tenant, shown ? u"张三"_s : QString());
    // A receipt number is filled in exactly when the room is Paid.
    QCOMPARE(got.receiptNumber.isEmpty(), state != RoomState::Paid);
}

void TestMonthStore::boardCountsAndOrder()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    // " 2-9 " is the same room as "2-9" with spaces around it. Five inserts yield four rooms, so
    // addresses are trimmed and repeated ones are merged.
    for (const QString& room : {u"2-10"_s, u"2-9"_s, u"10-1"_s, u" 2-9 "_s, u"1-1"_s})
        AddRoom(pf, room);
    AddTenant(db, u"甲"_s, u"2-9"_s, QDate(2026, 1, 1), QDate(2026, 12, 31));  // ends soon, unpaid
    AddTenant(db, u"乙"_s, u"2-10"_s, QDate(2026, 1, 1), QDate(2027, 12, 31)); // paid
    AddReceipt(pf, u"2-10"_s, {u"2026-12-01"_s, u"2026-12-31"_s, 30, u"1234.56"_s});
    AddReceipt(pf, u"1-1"_s, {u"2026-12-02"_s, QString(), 0, u"100.04"_s}); // paid, no tenant

    const Month::Board board = Month::LoadBoard(db, {2026, 12}, QDate(2026, 12, 15));
    QStringList order;
    for (const auto& r : board.rooms)
        order << r.address;
    // Numbers inside addresses compare by value: 2-9 comes before 2-10, and 10-1 comes last.
    QCOMPARE(order, (QStringList{u"1-1"_s, u"2-9"_s, u"2-10"_s, u"10-1"_s}));
    // 2-10 and 1-1 are paid, and 1234.56 + 100.04 = 1334.60. 2-9 is unpaid and its lease ends Dec
    // 31, 16 days after the 15th. 10-1 has neither a tenant nor a receipt, so it is vacant.
    QCOMPARE(Month::SummaryLine(board), u"已收 2 间 ￥1334.60 · 未收 1 间 · 空房 1 间 · 租约将到期 1 间"_s);
    // "2-" matches 2-9 and 2-10, an empty filter keeps all rooms, and "9" finds 2-9 first.
    QCOMPARE(Month::RoomsMatching(board, u"2-"_s).size(), 2);
    QCOMPARE(Month::RoomsMatching(board, u""_s).size(), 4);
    QCOMPARE(Month::RoomsMatching(board, u"9"_s).first().address, u"2-9"_s);
}

void TestMonthStore::arrearsOfThreeMonths()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    for (const QString& room : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        AddRoom(pf, room);
    // A pays October only; B pays everything; C has no tenant record and paid
    // August, so it counts as occupied in September and October only; D moved
    // in on the 20th of November.
    AddTenant(db, u"甲"_s, u"A"_s, QDate(2026, 1, 1), QDate(2027, 12, 31), 1500.5);
    AddTenant(db, u"乙"_s, u"B"_s, QDate(2026, 1, 1), QDate(2027, 12, 31));
    AddTenant(db, u"丁"_s, u"D"_s, QDate(2026, 11, 20), QDate(2027, 11, 19), 800);
    AddReceipt(pf, u"A"_s, {u"2026-10-01"_s, u"2026-10-31"_s, 30, u"1500.50"_s});
    // B's receipts are issued on the last day of each month, with a 29-day period ending that same
    // day, so October through December are each covered.
    for (const QString& end : {u"2026-10-31"_s, u"2026-11-30"_s, u"2026-12-31"_s})
        AddReceipt(pf, u"B"_s, {end, end, 29, u"1500"_s});
    AddReceipt(pf, u"C"_s, {u"2026-08-01"_s, u"2026-08-31"_s, 30, u"900"_s, u"900"_s});

    // The window is the three months ending in December, October to December. B pays all three and
    // is left out; the rest come back in address order.
    const QList<Month::Arrear> arrears = Month::LoadArrears(db, {2026, 12}, 3, QDate(2026, 12, 15));
    QCOMPARE(arrears.size(), 3);
    QCOMPARE(arrears[0].address, u"A"_s);
    QCOMPARE(arrears[0].tenant, u"甲"_s);
    QCOMPARE(arrears[0].phone, u"138甲"_s);
    QCOMPARE(Month::MonthsText(arrears[0].monthsDue), u"2026年11月、2026年12月"_s);
    // A's October receipt leaves housefee at "0" and still covers October, so only November and
    // December are due: 2 × 1500.50 = 3001.00, which is 300100 cents.
    QCOMPARE(arrears[0].owedCents, qint64(300100));
    QCOMPARE(arrears[1].address, u"C"_s);
    QCOMPARE(Month::MonthsText(arrears[1].monthsDue), u"2026年10月"_s);
    // The window is October to December, and C is occupied only in October, so one month is due.
    QCOMPARE(arrears[1].owedCents, qint64(90000)); // the newest receipt's rent
    QCOMPARE(arrears[2].address, u"D"_s);
    QCOMPARE(Month::MonthsText(arrears[2].monthsDue), u"2026年11月、2026年12月"_s);
    // D's lease starts on Nov 20, so October is not due; November and December at 800 each make
    // 160000 cents.
    QCOMPARE(arrears[2].owedCents, qint64(160000));
}

void TestMonthStore::yearTotalsAreTheReceiptsSums()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    // The fixed seed makes the 400 receipts the same on every run.
    QRandomGenerator random(2026);
    // For each month of 2026: [0] is rent, [1] is cleaning plus other fees, [2] is the total, all
    // in cents.
    qint64 expected[12][3] = {};
    int counts[12] = {};
    const auto money = [&random] { return qint64(random.bounded(0, 300000)); };
    const auto text = [](qint64 cents) {
        // Formats cents as yuan with two decimals, e.g. 12345 → "123.45" and 5 → "0.05".
        return QString::number(cents / 100) + u'.' + u"%1"_s.arg(cents % 100, 2, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < 400; ++i) {
        const int year = 2025 + random.bounded(3);
        const int month = 1 + random.bounded(12);
        const qint64 rent = money(), water = money(), hot = money(), clean = money(), other = money();
        const qint64 total = rent + water + hot + clean + other;
        pf.exec(u"insert into RECEIPT (NO, Rdate, district, housefee, waterfee, standby3, cleanfee, otherfee,"
                " total_money) values (?, ?, 'A', ?, ?, ?, ?, ?, ?)"_s,
                {QString::number(100000 + i), u"%1-%2-28 23:59:59"_s.arg(year).arg(month, 2, 10, QLatin1Char('0')),
                 text(rent), text(water), text(hot), text(clean), text(other), text(total)});
        if (year == 2026) {
            ++counts[month - 1];
            expected[month - 1][0] += rent;
            // Cleaning and other fees are both expected to fold into otherCents.
            expected[month - 1][1] += clean + other;
            expected[month - 1][2] += total;
        }
    }
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    const QList<Month::YearRow> rows = Month::LoadYear(db, 2026);
    QCOMPARE(rows.size(), 12);
    qint64 all = 0;
    for (int m = 0; m < 12; ++m) {
        QCOMPARE(rows[m].month, m + 1);
        QCOMPARE(rows[m].receipts, counts[m]);
        QCOMPARE(rows[m].rentCents, expected[m][0]);
        QCOMPARE(rows[m].otherCents, expected[m][1]);
        QCOMPARE(rows[m].totalCents, expected[m][2]);
        // waterCents and hotWaterCents are checked only through this sum, which must equal the
        // month's total.
        QCOMPARE(rows[m].rentCents + rows[m].waterCents + rows[m].hotWaterCents + rows[m].otherCents,
                 rows[m].totalCents);
        all += expected[m][2];
    }
    QCOMPARE(Month::YearTotal(rows).totalCents, all);
    // YearTotal's receipt count must match a direct count of the book's rows dated in 2026.
    QCOMPARE(pf.value(u"select count(*) from RECEIPT where Rdate like '2026-%'"_s).toInt(),
             Month::YearTotal(rows).receipts);
}

QTEST_MAIN(TestMonthStore)
#include "tst_monthstore.moc"
