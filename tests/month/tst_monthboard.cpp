// The month board and a room's meter history driven offscreen through their
// real widgets: the tiles and the summary against the book, the filter, a
// double-click handing a room to the main window, and the chart's points
// against the room's receipts.
#include "app/AppState.h"
#include "app/Database.h"
#include "desk/ui/CReceiptDlg.h"
#include "month/ui/CMeterHistoryDlg.h"
#include "month/ui/CMonthBoardDlg.h"
#include "month/ui/MeterHistoryDlgControls.h"
#include "month/ui/MonthBoardDlgControls.h"
#include "search/TenantStore.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListView>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace MonthBoardDlgControls;

namespace {

// The day every board is set to. The month defaults to December 2026, and 1-102's lease ending on
// 5 January 2027 counts as ending soon.
const QDate kToday(2026, 12, 10);

// A meter's previous and current readings as text, inserted into the book as written.
struct Reading {
    QString last, current;
};

// One RECEIPT row. The third meter goes to standby1 and standby2, and periodEnd goes to Tdate.
struct Receipt {
    QString number;
    QString address;
    QString issued;    // "yyyy-mm-dd"
    QString periodEnd; // "" for none
    QString total;
    Reading water, elec, third;
};

void AddReceipt(ProgramFolder& pf, const Receipt& r)
{
    // housefee is always 1500, and the issue date gets 10:00:00 added. standby6 is the period
    // end's day minus one, so 2026-10-31 gives 30, or "0" when there is no period.
    pf.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, eleclast, electhis, standby1,"
            " standby2, housefee, total_money, Tdate, standby6) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '1500', ?, ?, ?)"_s,
            {r.number, r.issued + u" 10:00:00"_s, r.address, r.water.last, r.water.current, r.elec.last, r.elec.current,
             r.third.last, r.third.current, r.total, r.periodEnd,
             // A period runs from the first of its month.
             r.periodEnd.isEmpty() ? u"0"_s
                                   : QString::number(QDate::fromString(r.periodEnd, u"yyyy-MM-dd"_s).day() - 1)});
}

// Adds a tenant at rent 1500 through TenantStore on the row's book. The desk test reads this rent
// back into the form.
void AddTenant(ProgramFolder& pf, const QString& name, const QString& address, const QDate& from, const QDate& to)
{
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    Tenant t;
    t.name = name;
    t.address = address;
    t.rent = 1500;
    t.dateFrom = from;
    t.dateTo = to;
    TenantStore::Add(db, t);
}

// Four rooms in December 2026, seen on the 10th: 1-101 paid, 1-102 unpaid
// with its lease ending on 5 January, 1-103 vacant, 2-201 unpaid.
void Building(ProgramFolder& pf)
{
    // The rooms are inserted out of order, and the tiles are expected in address order: 1-101,
    // 1-102, 1-103, 2-201.
    for (const QString& room : {u"2-201"_s, u"1-103"_s, u"1-101"_s, u"1-102"_s})
        pf.exec(u"insert into addr_items (items) values (?)"_s, {room});
    AddTenant(pf, u"张三"_s, u"1-101"_s, QDate(2026, 1, 1), QDate(2027, 12, 31));
    AddTenant(pf, u"李四"_s, u"1-102"_s, QDate(2026, 1, 1), QDate(2027, 1, 5));
    AddTenant(pf, u"王五"_s, u"2-201"_s, QDate(2026, 3, 1), QDate(2027, 12, 31));
    // 1-102's October and November receipts. November's readings (water 88.5, electricity 1200)
    // are the last ones the desk form takes for this room.
    AddReceipt(pf, {u"0000001"_s,
                    u"1-102"_s,
                    u"2026-10-05"_s,
                    u"2026-10-31"_s,
                    u"1580"_s,
                    {u"70"_s, u"80"_s},
                    {u"1000"_s, u"1100"_s},
                    {u"3"_s, u"5"_s}});
    AddReceipt(pf, {u"0000003"_s,
                    u"1-102"_s,
                    u"2026-11-05"_s,
                    u"2026-11-30"_s,
                    u"1600"_s,
                    {u"80"_s, u"88.5"_s},
                    {u"1100"_s, u"1200"_s},
                    {u"5"_s, u"7"_s}});
    // 1-101's only receipt, for December, with no readings. Its total of 1650.50 is the summary's
    // paid amount for December.
    AddReceipt(pf, {u"0000002"_s, u"1-101"_s, u"2026-12-02"_s, u"2026-12-31"_s, u"1650.50"_s, {}, {}, {}});
}

template <class T = QWidget>
T* Find(const QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

// The tool tip of each tile, in model order, which is the text the tile tests compare.
QStringList TileTexts(const QWidget* board)
{
    QStringList texts;
    const QAbstractItemModel* model = Find<QListView>(board, IdTiles)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data(Qt::ToolTipRole).toString();
    return texts;
}

// Matches each tile's display text against the address. An invalid index comes back when none
// matches, and the callers check for it.
QModelIndex TileOf(const QWidget* board, const QString& address)
{
    const QAbstractItemModel* model = Find<QListView>(board, IdTiles)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == address)
            return model->index(row, 0);
    return {};
}

// The tile's centre gets a single click and then a double-click, both on the viewport, where the
// list view takes mouse events.
void DoubleClickTile(QWidget* board, const QString& address)
{
    auto* tiles = Find<QListView>(board, IdTiles);
    const QModelIndex index = TileOf(board, address);
    QVERIFY(index.isValid());
    const QPoint at = tiles->visualRect(index).center();
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestMonthBoard : public QObject {
    Q_OBJECT
private slots:
    // initTestCase_data adds the book rows that every test here runs over, and init opens the
    // current row's book before each test.
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void tilesSummaryAndLegendMatchTheBook();
    void emptyBookSaysWhereRoomsComeFrom();
    void filterNarrowsTheTiles_data();
    void filterNarrowsTheTiles();
    void doubleClickHandsTheRoomOver_data();
    void doubleClickHandsTheRoomOver();
    void mainWindowPreparesItsFormAndOpensTheReceipt();
    void historyChartPointsAreTheRoomsReceipts();
    void screenshot();
};

void TestMonthBoard::tilesSummaryAndLegendMatchTheBook()
{
    ProgramFolder pf;
    RecordingPrompt prompt;
    Building(pf);
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    // Empty callbacks: this test only reads what the board shows.
    CMonthBoardDlg board(db, {}, {});
    board.setToday(kToday);
    board.WaitForLoad(); // the board reads off its thread
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));

    QCOMPARE(Find<QDateEdit>(&board, IdMonth)->date(), QDate(2026, 12, 1));
    // December: 1-101 paid 1650.50, 1-102 and 2-201 are unpaid, 1-103 has no tenant, and 1-102's
    // lease ends within weeks of kToday.
    QCOMPARE(Find<QLabel>(&board, IdSummary)->text(),
             u"已收 1 间 ￥1650.50 · 未收 2 间 · 空房 1 间 · 租约将到期 1 间"_s);
    QCOMPARE(TileTexts(&board), (QStringList{u"1-101 · 张三 · 已收 ￥1650.50"_s, u"1-102 · 李四 · 未收 · 租约将到期"_s,
                                             u"1-103 · 空房"_s, u"2-201 · 王五 · 未收"_s}));

    // Each state has its own colour on the tile, and the legend names every colour.
    const QImage shot = Find<QListView>(&board, IdTiles)->viewport()->grab().toImage();
    const auto fillOf = [&](const QString& address) {
        const QRect r = Find<QListView>(&board, IdTiles)->visualRect(TileOf(&board, address));
        return shot.pixelColor(r.right() - 12, r.bottom() - 10).name();
    };
    QCOMPARE(fillOf(u"1-101"_s), u"#e3f4e6"_s);
    QCOMPARE(fillOf(u"1-102"_s), u"#fde8e6"_s);
    QCOMPARE(fillOf(u"1-103"_s), u"#f0f0f0"_s);
    // Only labels with text count, so the legend's colour swatches are skipped; the order is the
    // children's order.
    QStringList legend;
    for (const QLabel* label : Find(&board, IdLegend)->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            legend << label->text();
    QCOMPARE(legend, (QStringList{u"已收"_s, u"未收"_s, u"空房"_s, u"⚠ 租约将到期"_s}));

    // Another month: November, when 1-102 had paid and 1-101 had not.
    Find<QDateEdit>(&board, IdMonth)->setDate(QDate(2026, 11, 1));
    board.WaitForLoad();
    QCOMPARE(Find<QLabel>(&board, IdSummary)->text(),
             u"已收 1 间 ￥1600.00 · 未收 2 间 · 空房 1 间 · 租约将到期 1 间"_s);
    QCOMPARE(TileTexts(&board).at(1), u"1-102 · 李四 · 已收 ￥1600.00 · 租约将到期"_s);
    QVERIFY(prompt.records.isEmpty());
}

void TestMonthBoard::filterNarrowsTheTiles_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rooms");
    // The filter matches anywhere in the address after trimming blanks, so " 20 " finds 2-201 only
    // and "1-10" finds the whole first floor.
    QTest::newRow("empty") << QString() << QStringList{u"1-101"_s, u"1-102"_s, u"1-103"_s, u"2-201"_s};
    QTest::newRow("a floor") << u"1-10"_s << QStringList{u"1-101"_s, u"1-102"_s, u"1-103"_s};
    QTest::newRow("middle, blanks around") << u" 20 "_s << QStringList{u"2-201"_s};
    QTest::newRow("nothing") << u"x"_s << QStringList{};
}

void TestMonthBoard::filterNarrowsTheTiles()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, rooms);
    ProgramFolder pf;
    Building(pf);
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    CMonthBoardDlg board(db, {}, {});
    board.setToday(kToday);
    board.WaitForLoad(); // the board reads off its thread
    // The edit is set to "2" first, so that even the empty filter row is a real change of text:
    // setting an empty text on an empty edit would not emit textChanged.
    Find<QLineEdit>(&board, IdFilter)->setText(u"2"_s);
    Find<QLineEdit>(&board, IdFilter)->setText(filter);
    QStringList shown;
    const QAbstractItemModel* model = Find<QListView>(&board, IdTiles)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    QCOMPARE(shown, rooms);
    // The summary counts the whole building whatever is shown.
    QVERIFY(Find<QLabel>(&board, IdSummary)->text().startsWith(u"已收 1 间"_s));
}

void TestMonthBoard::doubleClickHandsTheRoomOver_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("opened");
    // prepared is the address passed to the first callback and opened is the number passed to the
    // second. A paid room opens its December receipt; unpaid and vacant rooms prepare a form.
    QTest::newRow("paid opens its receipt") << u"1-101"_s << false << QString() << u"0000002"_s;
    QTest::newRow("unpaid prepares the form") << u"1-102"_s << false << u"1-102"_s << QString();
    QTest::newRow("vacant prepares the form") << u"1-103"_s << false << u"1-103"_s << QString();
    QTest::newRow("Enter on a paid room") << u"1-101"_s << true << QString() << u"0000002"_s;
    QTest::newRow("Enter on an unpaid room") << u"2-201"_s << true << u"2-201"_s << QString();
}

void TestMonthBoard::doubleClickHandsTheRoomOver()
{
    QFETCH(QString, room);
    QFETCH(bool, byEnter);
    QFETCH(QString, prepared);
    QFETCH(QString, opened);
    ProgramFolder pf;
    Building(pf);
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    QStringList preparedRooms, openedNumbers;
    // The callbacks only record what the board hands over, so each row can check that exactly one
    // of the two was called.
    CMonthBoardDlg board(
        db, [&](const QString& address) { preparedRooms << address; },
        [&](const QString& number) { openedNumbers << number; });
    board.setToday(kToday);
    board.WaitForLoad(); // the board reads off its thread
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    // The keyboard path: the list gets focus, the room's tile becomes current, and Return stands
    // in for the double-click.
    if (byEnter) {
        auto* tiles = Find<QListView>(&board, IdTiles);
        tiles->setFocus();
        tiles->setCurrentIndex(TileOf(&board, room));
        QTest::keyClick(tiles, Qt::Key_Return);
    } else {
        DoubleClickTile(&board, room);
    }
    QCOMPARE(preparedRooms, prepared.isEmpty() ? QStringList() : QStringList{prepared});
    QCOMPARE(openedNumbers, opened.isEmpty() ? QStringList() : QStringList{opened});
    // The board steps aside so the form is in sight.
    QVERIFY(!board.isVisible());
    QCOMPARE(board.result(), int(QDialog::Accepted));
}

void TestMonthBoard::mainWindowPreparesItsFormAndOpensTheReceipt()
{
    using namespace ReceiptDlgControls;
    Desk d([](ProgramFolder& pf) { Building(pf); });
    // A normal user sees the board too.
    g_userRight = u"0"_s;
    d.showActive();

    // Registers the board handler, then clicks the month button. shown proves the board really
    // opened before the form is checked.
    const auto throughBoard = [&](const QString& room) {
        bool shown = false;
        WhenModal(
            [&](QWidget* w) {
                auto* board = qobject_cast<CMonthBoardDlg*>(w);
                QVERIFY(board);
                shown = true;
                board->setToday(kToday);
                board->WaitForLoad();
                QVERIFY(QTest::qWaitForWindowExposed(board));
                DoubleClickTile(board, room);
            },
            d.dlg.get());
        QTest::mouseClick(d.w<QAbstractButton>(IdMonthButton), Qt::LeftButton);
        QVERIFY(shown);
    };

    // 1-102 is unpaid, so the form is prepared: last readings from its November receipt and rent
    // 1500 from the tenant record, not an opened receipt.
    throughBoard(u"1-102"_s);
    QCOMPARE(d.w<QComboBox>(IdAddress)->currentText(), u"1-102"_s);
    QCOMPARE(d.text(IdWaterLast), u"88.5"_s);
    QCOMPARE(d.text(IdElecLast), u"1200"_s);
    QCOMPARE(d.text(IdRent), u"1500"_s);
    QVERIFY(!d.dlg->IsOpenedMode());

    // 1-101 is paid, so its receipt 0000002 is opened with its total.
    throughBoard(u"1-101"_s);
    QVERIFY(d.dlg->IsOpenedMode());
    QCOMPARE(d.text(IdReceiptNumber), u"0000002"_s);
    QCOMPARE(d.w<QComboBox>(IdAddress)->currentText(), u"1-101"_s);
    QCOMPARE(d.text(IdTotal), u"1650.50"_s);

    // From an opened receipt, an unpaid room begins a new receipt for it.
    throughBoard(u"2-201"_s);
    QVERIFY(!d.dlg->IsOpenedMode());
    QCOMPARE(d.w<QComboBox>(IdAddress)->currentText(), u"2-201"_s);
    QVERIFY(d.text(IdReceiptNumber) != u"0000002"_s);
    QVERIFY(d.prompt.records.isEmpty());
}

void TestMonthBoard::historyChartPointsAreTheRoomsReceipts()
{
    using namespace MeterHistoryDlgControls;
    ProgramFolder pf;
    RecordingPrompt prompt;
    Building(pf);
    // Renames the third item in the settings; the third series' name is expected to follow it
    // (names[2] below).
    pf.exec(u"update USER_SET set set3 = '燃气费(方)' where id = 3"_s);
    const QString room = u"3-301"_s;
    // A room with no tenant; its receipts alone decide the chart.
    pf.exec(u"insert into addr_items (items) values (?)"_s, {room});
    // The chart runs January 2025 .. December 2026.
    AddReceipt(pf, {u"0000100"_s, room, u"2024-12-31"_s, {}, u"1"_s, {u"0"_s, u"10"_s}, {u"0"_s, u"900"_s}, {}});
    // Gives the month-0 points: water 22.5 - 10 = 12.5, electricity 1000 - 900 = 100, third meter
    // 3 - 0 = 3.
    AddReceipt(pf, {u"0000101"_s,
                    room,
                    u"2025-01-01"_s,
                    {},
                    u"1"_s,
                    {u"10"_s, u"22.5"_s},
                    {u"900"_s, u"1000"_s},
                    {u"0"_s, u"3"_s}});
    // A receipt for fees only draws no point at zero.
    AddReceipt(pf, {u"0000102"_s, room, u"2025-06-15"_s, {}, u"80"_s, {}, {}, {}});
    // Gives month 5 (June 2025): water 30.1 - 22.5 = 7.6 and electricity 150. It has no
    // third-meter readings, so that series gets no point here.
    AddReceipt(pf,
               {u"0000103"_s, room, u"2025-06-30"_s, {}, u"1"_s, {u"22.5"_s, u"30.1"_s}, {u"1000"_s, u"1150"_s}, {}});
    // A new meter: this reading below the last one is shown as it stands.
    AddReceipt(pf, {u"0000104"_s,
                    room,
                    u"2026-12-31"_s,
                    {},
                    u"1"_s,
                    {u"30.1"_s, u"2"_s},
                    {u"1150"_s, u"1210"_s},
                    {u"3"_s, u"7.25"_s}});
    // Issued after December 2026, past the chart's last month, so it adds no point.
    AddReceipt(pf, {u"0000105"_s, room, u"2027-01-01"_s, {}, u"1"_s, {u"2"_s, u"5"_s}, {}, {}});
    // Another room's receipt, which must not reach 3-301's chart.
    AddReceipt(pf, {u"0000106"_s, u"1-101"_s, u"2026-05-05"_s, {}, u"1"_s, {u"0"_s, u"50"_s}, {}, {}});

    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    CMonthBoardDlg board(db, {}, {});
    board.setToday(kToday);
    board.WaitForLoad(); // the board reads off its thread
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    // The selected tile is the room the meter history command opens.
    Find<QListView>(&board, IdTiles)->setCurrentIndex(TileOf(&board, room));

    // One expected chart point: its value, its receipt and the month index it must fall in.
    struct Point {
        double y;
        QString number;
        int month; // months since January 2025
    };
    const QList<QList<Point>> expected{
        {{12.5, u"0000101"_s, 0}, {7.6, u"0000103"_s, 5}, {-28.1, u"0000104"_s, 23}},
        {{100, u"0000101"_s, 0}, {150, u"0000103"_s, 5}, {60, u"0000104"_s, 23}},
        {{3, u"0000101"_s, 0}, {4.25, u"0000104"_s, 23}},
    };
    const QStringList names{u"水(吨)"_s, u"电(度)"_s, u"燃气(方)"_s};

    bool checked = false;
    WhenModal(
        [&](QWidget* w) {
            auto* dlg = qobject_cast<CMeterHistoryDlg*>(w);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), u"用量曲线 - 3-301"_s);
            QCOMPARE(dlg->chart()->series().size(), 3);
            auto* months = qobject_cast<QCategoryAxis*>(dlg->chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(months);
            // 24 categories, one per month from 2025-01 to 2026-12.
            QCOMPARE(months->categoriesLabels().size(), 24);
            QCOMPARE(months->categoriesLabels().first(), u"2025-01"_s);
            QCOMPARE(months->categoriesLabels().last(), u"2026-12"_s);
            for (int meter = 0; meter < Month::kMeterCount; ++meter) {
                QLineSeries* series = dlg->series(Month::Meter(meter));
                QVERIFY(series);
                QCOMPARE(series->name(), names.at(meter));
                const QList<QPointF> points = series->points();
                QCOMPARE(points.size(), expected.at(meter).size());
                for (int i = 0; i < points.size(); ++i) {
                    const Point& want = expected.at(meter).at(i);
                    // QCOMPARE compares doubles with a fuzzy comparison, so 30.1 - 22.5 computed
                    // in floating point still matches 7.6.
                    QCOMPARE(points.at(i).y(), want.y);
                    // x may sit anywhere inside its month, in [month, month + 1). For example,
                    // 0000104 of 31 December 2026 must lie in [23, 24).
                    QVERIFY2(points.at(i).x() >= want.month && points.at(i).x() < want.month + 1,
                             qPrintable(want.number));
                    // The point names its receipt, in words and under the mouse.
                    QVERIFY(dlg->PointText(Month::Meter(meter), i).contains(want.number));
                    // Emitting hovered stands in for the mouse; the point label must then show the
                    // receipt's number.
                    emit series->hovered(points.at(i), true);
                    QVERIFY(Find<QLabel>(dlg, IdPointText)->text().contains(u"№ "_s + want.number));
                }
            }
            checked = true;
            dlg->reject();
        },
        &board);
    // The action opens the history dialog for the current tile through the handler registered
    // above. checked proves that handler ran.
    Find<QAction>(&board, IdCmdMeterHistory)->trigger();
    QVERIFY(checked);
    QVERIFY(prompt.records.isEmpty());
}

void TestMonthBoard::screenshot()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the board of a building of 40 rooms and
    // one room's meter history as they look (docs/month-board.png, docs/meter-history.png).
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder pf;
    RecordingPrompt prompt;
    // Fourteen names reused in turn; from room 14 on, a suffix is added so that no two tenants
    // share a name.
    const QStringList names{u"张伟"_s, u"王芳"_s, u"李娜"_s, u"刘洋"_s, u"陈静"_s, u"杨磊"_s, u"赵敏"_s,
                            u"黄强"_s, u"周杰"_s, u"吴霞"_s, u"徐涛"_s, u"孙丽"_s, u"马超"_s, u"朱红"_s};
    int number = 0, room = 0;
    for (const QString& building : {u"1号楼"_s, u"2号楼"_s}) {
        for (int floor = 1; floor <= 4; ++floor) {
            // room counts the 40 rooms across both buildings (2 × 4 floors × 5 doors) and drives
            // all the variation below.
            for (int door = 1; door <= 5; ++door, ++room) {
                const QString address = building + QString::number(floor * 100 + door);
                pf.exec(u"insert into addr_items (items) values (?)"_s, {address});
                // Rooms 4, 13, 22 and 31 have room % 9 == 4 and are left vacant.
                if (room % 9 == 4)
                    continue; // vacant
                // Rooms 3, 14, 25 and 36 get a lease ending on 2 January 2027, which lies within
                // weeks of kToday.
                const QDate leaseEnd = room % 11 == 3 ? QDate(2027, 1, 2) : QDate(2027, 8, 31);
                AddTenant(pf, names.at(room % names.size()) + (room >= names.size() ? u"明"_s : QString()), address,
                          QDate(2024, 9, 1), leaseEnd);
                double water = 100 + room * 7, elec = 2000 + room * 40, hot = 10 + room;
                for (int m = 0; m < 24; ++m) {
                    // Twenty-four monthly receipts from January 2025, each issued on day 3 plus
                    // room % 5 of its month.
                    const QDate issued = QDate(2025, 1, 3).addMonths(m).addDays(room % 5);
                    const bool last = m == 23;
                    // For rooms 1, 5, 9 and so on (room % 4 == 1), December 2026 has no receipt,
                    // so they show as unpaid.
                    if (last && room % 4 == 1)
                        break; // not paid this month
                    const int season = issued.month() >= 6 && issued.month() <= 9 ? 1 : 0;
                    // A braced initialiser is evaluated left to right, so the old reading is taken
                    // as text before the += moves it to the new one.
                    const Reading w{QString::number(water), QString::number(water += 6 + room % 4 + 3 * season)};
                    const Reading e{QString::number(elec), QString::number(elec += 90 + room % 7 * 10 + 80 * season)};
                    const Reading h{QString::number(hot), QString::number(hot += 2 + (m + room) % 3)};
                    // Numbers are zero-padded to seven digits, and the period ends on the last day
                    // of the issue month. The total is 1500 + 10 * room with room % 10 * 10 cents,
                    // so room 7 gives "1570.70".
                    AddReceipt(
                        pf, {u"%1"_s.arg(++number, 7, 10, QLatin1Char('0')), address, issued.toString(u"yyyy-MM-dd"_s),
                             QDate(issued.year(), issued.month(), issued.daysInMonth()).toString(u"yyyy-MM-dd"_s),
                             u"%1.%2"_s.arg(1500 + room * 10).arg(room % 10 * 10, 2, 10, QLatin1Char('0')), w, e, h});
                }
            }
        }
    }
    pf.exec(u"update USER_SET set accountantSet = '1' where id = 3"_s); // three item rows
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    QCursor::setPos(0, 0);
    CMonthBoardDlg board(db, {}, {});
    board.setToday(kToday);
    board.WaitForLoad(); // the board reads off its thread
    board.resize(1000, 700);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    Find<QListView>(&board, IdTiles)->setCurrentIndex(TileOf(&board, u"1号楼103"_s));
    QTest::qWait(200);
    QVERIFY(board.grab().save(dir + u"/month-board.png"_s));

    // The history of 1号楼103, which is room 2 and so neither vacant nor unpaid, at the board's
    // month.
    CMeterHistoryDlg history(db, u"1号楼103"_s, board.month());
    history.resize(900, 560);
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    QLineSeries* water = history.series(Month::Water);
    QVERIFY(water && water->count() > 10);
    // Hovering the sixth point from the end puts its label into the shot.
    emit water->hovered(water->at(water->count() - 6), true);
    QTest::qWait(300);
    QVERIFY(history.grab().save(dir + u"/meter-history.png"_s));
}

// A new book has no rooms: the board says where they are added instead of
// showing an empty month.
void TestMonthBoard::emptyBookSaysWhereRoomsComeFrom()
{
    ProgramFolder pf;
    RecordingPrompt prompt;
    CDatabase db;
    QVERIFY(db.OpenBook(pf.book()));
    CMonthBoardDlg board(db, {}, {});
    board.setToday(kToday);
    board.WaitForLoad();
    // With no rooms there are no tiles, and the summary gives the settings path instead of the
    // counts.
    QVERIFY(TileTexts(&board).isEmpty());
    QCOMPARE(Find<QLabel>(&board, IdSummary)->text(),
             u"还没有房间：请在“设置(T)...”的“设置名目”页的“房间地址”中添加房间。"_s);
    QVERIFY(prompt.records.isEmpty());
}

QTEST_MAIN(TestMonthBoard)
#include "tst_monthboard.moc"
