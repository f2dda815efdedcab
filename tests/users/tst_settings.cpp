// The settings window: its three pages under the tab control, and the item
// lists page adding, modifying and deleting items with its messages and the
// selection left after each action.
#include "app/AppState.h"
#include "controls/CFullTextComboBox.h"
#include "controls/CHoverButton.h"
#include "desk/ui/CReceiptDlg.h"
#include "desk/ui/CSettingsDlg.h"
#include "desk/ui/CSettingsTab.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "desk/ui/SettingsDlgControls.h"
#include "print/ui/CFontSetDlg.h"
#include "print/ui/CLineWidthDlg.h"
#include "print/ui/CPaperSizeDlg.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/FontSetDlgControls.h"
#include "print/ui/LineWidthDlgControls.h"
#include "print/ui/PaperSizeDlgControls.h"
#include "print/ui/PrinterDlgControls.h"
#include "print/ui/TemplatePageControls.h"
#include "receipt/ItemLists.h"
#include "search/ui/CClientDlg.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/ClientDlgControls.h"
#include "search/ui/QueryDlgControls.h"
#include "tests/support/TestSupport.h"
#include "update/ui/AboutDlgControls.h"
#include "update/ui/CAboutDlg.h"
#include "users/ui/AddUserDlgControls.h"
#include "users/ui/CAddUserDlg.h"
#include "users/ui/CDeleteUserDlg.h"
#include "users/ui/CItemsPage.h"
#include "users/ui/CLoginDlg.h"
#include "users/ui/CModifyUserDlg.h"
#include "users/ui/DeleteUserDlgControls.h"
#include "users/ui/ItemsPageControls.h"
#include "users/ui/LoginDlgControls.h"
#include "users/ui/ModifyUserDlgControls.h"
#include "users/ui/UserPageControls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace ItemsPageControls;

namespace {
// Indexed by the category combo's position: 0 is the address list, 1 the remarks, 2 the staff
// names, as categoriesAndHeadings shows through page.table(). itemActions also uses (category + 1)
// % 3 to pick a neighbouring list that must stay untouched.
const QString kTables[] = {u"addr_items"_s, u"remark_items"_s, u"people_items"_s};

// Looks a control up by its object name, which is its numeric id written in decimal. It returns
// nullptr, without a warning, when no child of type W carries that name; only
// customControlsAttached checks the result, and the other callers dereference it at once.
template <class W>
W* Find(QWidget* root, int id)
{
    return root->findChild<W*>(QString::number(id));
}

// Inserts the items one row each, in the order given, so rowid order is list order. The item is
// bound as a parameter, but the table name is joined into the SQL, so callers pass only the known
// table names.
void Fill(ProgramFolder& folder, const QString& table, const QStringList& items)
{
    for (const QString& item : items)
        folder.exec(u"insert into "_s + table + u" (items) values (?)"_s, {item});
}

// Reads the stored items back in rowid order, which is insertion order, so the result shows
// storage order whatever sort the view has. Modify rows expect {"Z", "B"}, so a modified item
// keeps its rowid.
QStringList Stored(ProgramFolder& folder, const QString& table)
{
    QStringList items;
    for (const QStringList& row : folder.rows(u"select items from "_s + table + u" order by rowid"_s))
        items << row.value(0);
    return items;
}

// Reads column 1 of each model row in the order the view presents it. Column 0 carries the running
// number under the "序号" heading, and the sort tests show that the order here follows a header
// click.
QStringList Shown(QTableView* list)
{
    QStringList items;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        items << list->model()->index(r, 1).data().toString();
    return items;
}

// selectedRows() reports only rows selected across all their columns; anything but exactly one
// such row counts as -1, so a partial or multiple selection fails the comparisons the same way as
// none.
int SelectedRow(QTableView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

// A click on a row of the list, as the user makes it.
void ClickRow(QTableView* list, int row)
{
    // Clicks the centre of the row's text cell on the viewport, so the view's own selection and
    // click handling run as with a real mouse. The view must be shown and the row on screen, which
    // is why the tests show the page and wait for it to be exposed first.
    const QRect r = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}
} // namespace

// Each private slot is one test run by QTEST_MAIN; a slot ending in _data supplies the rows for
// the slot of the same name, and every test builds its own ProgramFolder.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void windowShowsThreePagesAndSwitches();
    void seventeenthPageRefused();
    void categoriesAndHeadings();
    void itemActions_data();
    void itemActions();
    void clickCopiesTextIntoEdit();
    void listSortsLikeRecordList();
    void selectionFollowsItemAfterSort_data();
    void selectionFollowsItemAfterSort();
    void normalUserKeepsItemButtons();
    void mainWindowReloadsListsAfterSettings();
    void customControlsAttached_data();
    void customControlsAttached();
    void screenshots();
};

void TestSettings::windowShowsThreePagesAndSwitches()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // The first category's name follows this global; categoriesAndHeadings shows the combo and the
    // first heading take it when the page is built.
    g_addrLabel = u"房间地址"_s;
    Fill(folder, u"addr_items"_s, {u"一号楼101"_s, u"一号楼102"_s});

    CSettingsDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The tab control is found by its control id, like every other control in these tests.
    CSettingsTab* tab = Find<CSettingsTab>(&dlg, SettingsDlgControls::IdTab);
    QVERIFY(tab);
    // An administrator also finds the data-source page.
    QCOMPARE(tab->PageCount(), 4);
    const QStringList titles{u"设置名目"_s, u"设置模版"_s, u"设置用户"_s, u"数据源"_s};
    const int ids[] = {SettingsDlgControls::IdItemsPage, SettingsDlgControls::IdTemplatePage,
                       SettingsDlgControls::IdUserPage, SettingsDlgControls::IdDataSourcePage};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tab->Title(i), titles[i]);
        QCOMPARE(tab->tabBar()->tabText(i), titles[i]);
        QCOMPARE(tab->PageId(i), ids[i]);
        QCOMPARE(tab->Page(i)->parentWidget(), tab);
        // Only the first page is visible when the window opens; the others are hidden but still
        // parented to the tab.
        QCOMPARE(tab->Page(i)->isVisible(), i == 0);
        // Every page lies under the tab row.
        QVERIFY(tab->Page(i)->geometry().top() > tab->tabBar()->tabRect(0).bottom());
    }
    QCOMPARE(tab->Page(0), dlg.itemsPage());
    QCOMPARE(Shown(Find<QTableView>(&dlg, IdItemList)), (QStringList{u"一号楼101"_s, u"一号楼102"_s}));

    // Clicking "设置用户" shows the users page in the items page's place.
    const QRect itemsPlace = tab->Page(0)->geometry();
    // A real click on the third tab's rectangle, so the switch goes through the tab bar's own
    // signal rather than a direct call.
    QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tab->tabBar()->tabRect(2).center());
    QCOMPARE(tab->Current(), 2);
    QVERIFY(!tab->Page(0)->isVisible());
    QVERIFY(tab->Page(2)->isVisible());
    QCOMPARE(tab->Page(2)->geometry(), itemsPlace);

    // A page put in later takes the place and the visibility of the one it replaces.
    auto* users = new QWidget;
    // Replacing the user page while it is the current one: the new widget must become visible at
    // once and take the old one's geometry.
    dlg.SetPage(CSettingsDlg::UserPageIndex, users);
    QCOMPARE(tab->Page(2), users);
    QCOMPARE(dlg.userPage(), users);
    QVERIFY(users->isVisible());
    QCOMPARE(users->geometry(), itemsPlace);
}

// CSettingsTab::MaxPages is 16, as the counts below prove; the ids 200 + i only need to differ
// from one another.
void TestSettings::seventeenthPageRefused()
{
    CSettingsTab tab;
    QList<QWidget*> pages;
    for (int i = 0; i < CSettingsTab::MaxPages; ++i) {
        pages << new QWidget(&tab);
        QVERIFY(tab.AddPage(QString::number(i), pages.last(), 200 + i));
    }
    auto* extra = new QWidget(&tab);
    // An AddPage over the limit returns false and leaves the page count as it was.
    QVERIFY(!tab.AddPage(u"17"_s, extra, 300));
    QCOMPARE(tab.PageCount(), 16);
    // The tab bar entries are checked only after InitPages, and Page() answers nullptr for an
    // index past the last page.
    tab.InitPages();
    QCOMPARE(tab.tabBar()->count(), 16);
    QCOMPARE(tab.Page(15), pages.last());
    QCOMPARE(tab.Page(16), nullptr);
}

void TestSettings::categoriesAndHeadings()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    g_addrLabel = u"铺位"_s;
    Fill(folder, u"remark_items"_s, {u"押金另付"_s});
    Fill(folder, u"people_items"_s, {u"张三"_s, u"李四"_s});

    // The page is built but never shown; combo, headings and model can be checked without a
    // window.
    CItemsPage page;
    auto* category = Find<QComboBox>(&page, IdCategory);
    auto* list = Find<QTableView>(&page, IdItemList);
    QCOMPARE(category->count(), 3);
    QCOMPARE(category->itemText(0), u"铺位"_s);
    QCOMPARE(category->itemText(1), u"备注信息"_s);
    QCOMPARE(category->itemText(2), u"工作人员"_s);
    QCOMPARE(category->currentIndex(), 0);
    auto heading = [&] { return list->model()->headerData(1, Qt::Horizontal).toString(); };
    QCOMPARE(heading(), u"铺位"_s);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), u"序号"_s);
    QCOMPARE(page.table(), u"addr_items"_s);
    // The address list is empty although the other two tables hold rows, so each category reads
    // only its own table.
    QCOMPARE(list->model()->rowCount(), 0);

    category->setCurrentIndex(2);
    QCOMPARE(page.table(), u"people_items"_s);
    QCOMPARE(heading(), u"工作人员"_s);
    QCOMPARE(Shown(list), (QStringList{u"张三"_s, u"李四"_s}));
    // Column 0 numbers rows from 1, so the second row shows "2".
    QCOMPARE(list->model()->index(1, 0).data().toString(), u"2"_s);
    category->setCurrentIndex(1);
    QCOMPARE(heading(), u"备注信息"_s);
    QCOMPARE(Shown(list), QStringList{u"押金另付"_s});
    category->setCurrentIndex(0);
    // After switching back, the first heading reads "房间地址" although g_addrLabel was "铺位" when the
    // page was built; heading and combo entry are therefore not taken from the same place.
    QCOMPARE(heading(), u"房间地址"_s);
    QCOMPARE(page.table(), u"addr_items"_s);
}

// Each row gives the category index, the stored list before, the button pressed, the row clicked
// first, the edit's text, the answer to a confirmation, the expected prompt texts, the stored and
// shown list afterwards and the row selected afterwards (-1 for none).
void TestSettings::itemActions_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clickRow"); // -1: nothing selected
    QTest::addColumn<QString>("text"); // the edit's text when the button is pressed
    QTest::addColumn<int>("answer");   // to the confirmation of a delete
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("selected");

    const QStringList two{u"A"_s, u"B"_s};
    const QStringList five{u"1号"_s, u"2号"_s, u"3号"_s, u"4号"_s, u"5号"_s};
    const QString empty = u"名目不能为空!"_s;
    const QString exists = u"此项已存在!"_s;
    const int ok = Prompt::AnswerOk;

    // An added item goes to the end of the list and becomes the selected row: two items plus "C"
    // gives row 2.
    QTest::newRow("add new address") << 0 << two << int(IdAddButton) << -1 << u"C"_s << ok << QStringList()
                                     << QStringList{u"A"_s, u"B"_s, u"C"_s} << 2;
    QTest::newRow("add to remarks") << 1 << two << int(IdAddButton) << 0 << u"押金另付"_s << ok << QStringList()
                                    << QStringList{u"A"_s, u"B"_s, u"押金另付"_s} << 2;
    QTest::newRow("add staff to empty list") << 2 << QStringList() << int(IdAddButton) << -1 << u"张三"_s << ok
                                             << QStringList() << QStringList{u"张三"_s} << 0;
    // A refused add warns and leaves the clicked row selected.
    QTest::newRow("add empty") << 0 << two << int(IdAddButton) << 0 << QString() << ok << QStringList{empty} << two
                               << 1;
    QTest::newRow("add existing") << 0 << two << int(IdAddButton) << 0 << u"B"_s << ok << QStringList{exists} << two
                                  << 1;
    // Items compare exactly: "b" differs from "B" and " B " keeps its blanks, so both are added.
    QTest::newRow("add other case") << 0 << two << int(IdAddButton) << -1 << u"b"_s << ok << QStringList()
                                    << QStringList{u"A"_s, u"B"_s, u"b"_s} << 2;
    QTest::newRow("add with blanks") << 0 << two << int(IdAddButton) << -1 << u" B "_s << ok << QStringList()
                                     << QStringList{u"A"_s, u"B"_s, u" B "_s} << 2;

    QTest::newRow("modify unselected") << 0 << two << int(IdModifyButton) << -1 << u"C"_s << ok
                                       << QStringList{u"请选择需要修改的项!"_s} << two << -1;
    QTest::newRow("modify") << 0 << two << int(IdModifyButton) << 0 << u"Z"_s << ok << QStringList()
                            << QStringList{u"Z"_s, u"B"_s} << 0;
    QTest::newRow("modify staff") << 2 << two << int(IdModifyButton) << 1 << u"王五"_s << ok << QStringList()
                                  << QStringList{u"A"_s, u"王五"_s} << 1;
    QTest::newRow("modify to other item")
        << 0 << two << int(IdModifyButton) << 1 << u"A"_s << ok << QStringList{exists} << two << 1;
    // Modifying an item to its own text counts as already existing, the same as modifying it to
    // another item's text.
    QTest::newRow("modify unchanged") << 0 << two << int(IdModifyButton) << 1 << u"B"_s << ok << QStringList{exists}
                                      << two << 1;
    QTest::newRow("modify to empty") << 0 << two << int(IdModifyButton) << 1 << QString() << ok << QStringList{empty}
                                     << two << 1;

    QTest::newRow("delete unselected") << 0 << two << int(IdDeleteButton) << -1 << QString() << ok
                                       << QStringList{u"请选择需要删除的项!"_s} << two << -1;
    // After a delete the selection stays at the same row index, or moves to the new last row when
    // the last was deleted: five items, row 4 deleted, row 3 selected; deleting the only item
    // leaves nothing selected.
    QTest::newRow("delete last of five") << 0 << five << int(IdDeleteButton) << 4 << QString() << ok
                                         << QStringList{u"确定要删除<5号>记录吗?"_s} << five.mid(0, 4) << 3;
    QTest::newRow("delete first of five") << 0 << five << int(IdDeleteButton) << 0 << QString() << ok
                                          << QStringList{u"确定要删除<1号>记录吗?"_s} << five.mid(1) << 0;
    QTest::newRow("delete remark") << 1 << five << int(IdDeleteButton) << 2 << QString() << ok
                                   << QStringList{u"确定要删除<3号>记录吗?"_s}
                                   << QStringList{u"1号"_s, u"2号"_s, u"4号"_s, u"5号"_s} << 2;
    // A cancelled delete changes neither the list nor the selection.
    QTest::newRow("delete cancelled") << 0 << five << int(IdDeleteButton) << 4 << QString() << int(Prompt::AnswerCancel)
                                      << QStringList{u"确定要删除<5号>记录吗?"_s} << five << 4;
    QTest::newRow("delete only item") << 2 << QStringList{u"张三"_s} << int(IdDeleteButton) << 0 << QString() << ok
                                      << QStringList{u"确定要删除<张三>记录吗?"_s} << QStringList() << -1;
}

void TestSettings::itemActions()
{
    QFETCH(int, category);
    QFETCH(QStringList, before);
    QFETCH(int, button);
    QFETCH(int, clickRow);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    QFETCH(int, selected);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QString table = kTables[category];
    Fill(folder, table, before);
    // Another list keeps its items whatever happens to this one.
    const QString other = kTables[(category + 1) % 3];
    Fill(folder, other, {u"A"_s, u"B"_s});
    // The prompt recorder is set up before the page, so every message the page raises is recorded
    // instead of shown.
    RecordingPrompt prompt;

    CItemsPage page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Find<QComboBox>(&page, IdCategory)->setCurrentIndex(category);
    auto* list = Find<QTableView>(&page, IdItemList);
    auto* edit = Find<QPlainTextEdit>(&page, IdItemText);
    if (clickRow >= 0)
        ClickRow(list, clickRow);
    // Checks that the click really selected that row, or that nothing is selected for -1, before
    // the button is pressed.
    QCOMPARE(SelectedRow(list), clickRow);
    // The text is set after the click because clicking a row copies its text into the edit; set
    // before, it would be overwritten.
    edit->setPlainText(text);
    // The recorder hands this answer to the next question, so a delete confirmation is accepted or
    // cancelled without a window.
    prompt.AnswerNext(answer);

    Find<QPushButton>(&page, button)->click();

    QCOMPARE(prompt.texts(), messages);
    // Confirmations of a delete carry the "确认" caption with OK and Cancel; every other prompt is a
    // warning with the "注意" caption.
    for (const PromptRecord& r : prompt.records) {
        if (r.text.startsWith(u"确定要删除"_s)) {
            QCOMPARE(r.caption, u"确认"_s);
            QCOMPARE(r.buttons, Prompt::OkCancel);
        } else {
            QCOMPARE(r.caption, u"注意"_s);
            QCOMPARE(r.icon, Prompt::Warning);
        }
    }
    QCOMPARE(Stored(folder, table), after);
    QCOMPARE(Shown(list), after);
    // The neighbouring list was filled with A and B and must still hold exactly those.
    QCOMPARE(Stored(folder, other), (QStringList{u"A"_s, u"B"_s}));
    QCOMPARE(SelectedRow(list), selected);
    // The current index is compared as well as the selection, so keyboard focus sits on the same
    // row the selection marks.
    if (selected >= 0)
        QCOMPARE(list->currentIndex().row(), selected);
    QCOMPARE(edit->toPlainText(), text); // the edit keeps its text
}

void TestSettings::clickCopiesTextIntoEdit()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    Fill(folder, u"addr_items"_s, {u"一号楼101"_s, u"一号楼102"_s});
    CItemsPage page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* list = Find<QTableView>(&page, IdItemList);
    auto* edit = Find<QPlainTextEdit>(&page, IdItemText);

    // Clicking the second row copies its text into the edit.
    ClickRow(list, 1);
    QCOMPARE(edit->toPlainText(), u"一号楼102"_s);
    // A click where no row is selected empties the edit.
    list->selectionModel()->clear();
    // The click lands near the bottom left of the 400-pixel-high viewport, below both rows, so it
    // hits no row and the edit is emptied.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    QCOMPARE(SelectedRow(list), -1);
    QCOMPARE(edit->toPlainText(), QString());
}

void TestSettings::listSortsLikeRecordList()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    Fill(folder, u"addr_items"_s, {u"10"_s, u"9"_s, u"100"_s});
    RecordingPrompt prompt;
    CItemsPage page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* list = Find<QTableView>(&page, IdItemList);
    QHeaderView* header = list->horizontalHeader();
    // A point 10 pixels into the text column's header, at half its height, in header viewport
    // coordinates.
    const QPoint textHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);

    // Digits only compare as numbers, not as texts; a second click reverses.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, textHeader);
    // Sorted as text the order would be "10", "100", "9"; the expected order shows digit-only
    // items compare as numbers.
    QCOMPARE(Shown(list), (QStringList{u"9"_s, u"10"_s, u"100"_s}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, textHeader);
    QCOMPARE(Shown(list), (QStringList{u"100"_s, u"10"_s, u"9"_s}));

    // Actions take the row as shown: deleting the first row of the sorted list.
    ClickRow(list, 0);
    Find<QPushButton>(&page, IdDeleteButton)->click();
    QCOMPARE(prompt.lastText(), u"确定要删除<100>记录吗?"_s);
    // Row 0 of the descending view is "100", so that is the item deleted; the rest stay in
    // insertion order.
    QCOMPARE(Stored(folder, u"addr_items"_s), (QStringList{u"10"_s, u"9"_s}));
}

// Items are stored as 20, 40, 10, 30; one header click shows 10, 20, 30, 40 and two show 40, 30,
// 20, 10. In "modify, moves down", row 0 (10) becomes 35, the list re-sorts to 20, 30, 35, 40 and
// the selection follows the item to row 2.
void TestSettings::selectionFollowsItemAfterSort_data()
{
    QTest::addColumn<int>("clicks"); // on the text column's header: 1 ascending, 2 descending
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clickRow"); // -1: nothing clicked
    QTest::addColumn<QString>("text"); // typed into the edit before the button
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("shown"); // the list afterwards, still in the user's order
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("edit"); // the edit afterwards

    const int ok = Prompt::AnswerOk;
    QTest::newRow("modify, moves down") << 1 << int(IdModifyButton) << 0 << u"35"_s << ok
                                        << QStringList{u"20"_s, u"30"_s, u"35"_s, u"40"_s} << 2 << u"35"_s;
    // Descending: row 3 holds 10; changed to 25 it sorts between 30 and 20 at row 2.
    QTest::newRow("modify, descending") << 2 << int(IdModifyButton) << 3 << u"25"_s << ok
                                        << QStringList{u"40"_s, u"30"_s, u"25"_s, u"20"_s} << 2 << u"25"_s;
    QTest::newRow("modify, stays") << 1 << int(IdModifyButton) << 1 << u"21"_s << ok
                                   << QStringList{u"10"_s, u"21"_s, u"30"_s, u"40"_s} << 1 << u"21"_s;
    // The added 15 sorts into row 1 of the ascending list and is selected there.
    QTest::newRow("add") << 1 << int(IdAddButton) << -1 << u"15"_s << ok
                         << QStringList{u"10"_s, u"15"_s, u"20"_s, u"30"_s, u"40"_s} << 1 << u"15"_s;
    QTest::newRow("delete") << 1 << int(IdDeleteButton) << 1 << QString() << ok
                            << QStringList{u"10"_s, u"30"_s, u"40"_s} << 1 << QString();
    // Deleting row 3 of the descending list, the last, moves the selection to the new last row, 2.
    QTest::newRow("delete last") << 2 << int(IdDeleteButton) << 3 << QString() << ok
                                 << QStringList{u"40"_s, u"30"_s, u"20"_s} << 2 << QString();
    // The cancelled delete keeps "20" in the edit, copied there by the click; a completed delete
    // leaves the edit empty.
    QTest::newRow("delete cancelled") << 1 << int(IdDeleteButton) << 1 << QString() << int(Prompt::AnswerCancel)
                                      << QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s} << 1 << u"20"_s;
}

void TestSettings::selectionFollowsItemAfterSort()
{
    QFETCH(int, clicks);
    QFETCH(int, button);
    QFETCH(int, clickRow);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    QFETCH(int, selected);
    QFETCH(QString, edit);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    Fill(folder, u"addr_items"_s, {u"20"_s, u"40"_s, u"10"_s, u"30"_s});
    RecordingPrompt prompt;
    CItemsPage page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* list = Find<QTableView>(&page, IdItemList);
    auto* editBox = Find<QPlainTextEdit>(&page, IdItemText);
    QHeaderView* header = list->horizontalHeader();
    const QPoint textHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    // One click sorts ascending, a second reverses it.
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, textHeader);
    if (clickRow >= 0)
        ClickRow(list, clickRow);
    // For deletes the text is empty and not set, so the edit keeps what the row click copied into
    // it.
    if (!text.isEmpty())
        editBox->setPlainText(text);
    prompt.AnswerNext(answer);

    Find<QPushButton>(&page, button)->click();

    QCOMPARE(Shown(list), shown);
    QCOMPARE(SelectedRow(list), selected);
    QCOMPARE(list->currentIndex().row(), selected);
    // For modify and add, the selected row must hold the new text, proving the selection followed
    // the item rather than staying at the row it was clicked on.
    if (button != IdDeleteButton)
        QCOMPARE(Shown(list).value(selected), text); // the item acted on, not its old place
    QCOMPARE(editBox->toPlainText(), edit);
    // Only delete confirmations may appear; any warning fails with its text shown.
    for (const PromptRecord& r : prompt.records)
        QVERIFY2(r.text.startsWith(u"确定要删除"_s), qPrintable(r.text));
}

void TestSettings::normalUserKeepsItemButtons()
{
    // The item lists belong to every user: a normal user may use all three buttons.
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // "0" marks a normal user, which IsNormalUser confirms before the dialog is built.
    g_userRight = u"0"_s;
    QVERIFY(IsNormalUser());
    CSettingsDlg dlg;
    for (int id : {int(IdAddButton), int(IdModifyButton), int(IdDeleteButton)})
        QVERIFY2(Find<QPushButton>(&dlg, id)->isEnabled(), qPrintable(QString::number(id)));

    RecordingPrompt prompt;
    // The dialog is never shown; the default category 0 sends the item to the address list.
    Find<QPlainTextEdit>(&dlg, IdItemText)->setPlainText(u"二号楼"_s);
    Find<QPushButton>(&dlg, IdAddButton)->click();
    QCOMPARE(Stored(folder, u"addr_items"_s), QStringList{u"二号楼"_s});
}

void TestSettings::mainWindowReloadsListsAfterSettings()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    g_userName = u"admin"_s;
    CReceiptDlg dlg;
    auto combo = [&](int id) { return dlg.findChild<QComboBox*>(QString::number(id)); };
    // With an empty folder the main window's address combo starts with no entries.
    QCOMPARE(combo(ReceiptDlgControls::IdAddress)->count(), 0);

    // While the settings window is open: an address, a remark and a staff name are added.
    bool added = false;
    // The zero-delay timer fires once an event loop runs, which is the modal loop of the settings
    // window opened by the click below. If no settings window is modal, it returns and added stays
    // false, failing the check after the click.
    QTimer::singleShot(0, &dlg, [&added] {
        auto* settings = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
        if (!settings)
            return;
        auto* category = Find<QComboBox>(settings, IdCategory);
        auto* edit = Find<QPlainTextEdit>(settings, IdItemText);
        const QString texts[] = {u"三号楼301"_s, u"押一付三"_s, u"李四"_s};
        for (int c = 0; c < 3; ++c) {
            category->setCurrentIndex(c);
            edit->setPlainText(texts[c]);
            Find<QPushButton>(settings, IdAddButton)->click();
        }
        added = true;
        // Closing the settings window ends its modal loop, so the click below returns and the main
        // window can reload its lists.
        settings->close();
    });
    dlg.findChild<QPushButton*>(QString::number(ReceiptDlgControls::IdSettingsButton))->click();
    QVERIFY(added);
    QVERIFY(prompt.records.isEmpty());
    // Index 0 proves the new entry was loaded into a list that was empty before.
    QCOMPARE(combo(ReceiptDlgControls::IdAddress)->findText(u"三号楼301"_s), 0);
    QCOMPARE(combo(ReceiptDlgControls::IdRemark)->findText(u"押一付三"_s), 0);
    QCOMPARE(combo(ReceiptDlgControls::IdIssuer)->findText(u"李四"_s), 0);
    // Issuer and payee both draw on the staff list, so one added name appears in both.
    QCOMPARE(combo(ReceiptDlgControls::IdPayee)->findText(u"李四"_s), 0);
}

// Every window of the program draws its push buttons as hover buttons, and the
// three long-text combo boxes show their whole text in a tip. A window built
// with a plain button or combo still works, so only this table notices it.
void TestSettings::customControlsAttached_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QList<int>>("hoverButtons");
    QTest::addColumn<QList<int>>("fullTextCombos");

    using namespace ReceiptDlgControls;
    QTest::newRow("main window") << u"main"_s
                                 << QList<int>{IdTenantButton, IdSettingsButton, IdNewButton,   IdPreviewButton,
                                               IdSaveButton,   IdAboutButton,    IdQueryButton, IdDataButton,
                                               IdExportButton, IdServiceButton}
                                 << QList<int>{IdItemRows};
    QTest::newRow("settings window")
        << u"settings"_s
        << QList<int>{ItemsPageControls::IdAddButton,          ItemsPageControls::IdModifyButton,
                      ItemsPageControls::IdDeleteButton,       TemplatePageControls::IdFontButton,
                      TemplatePageControls::IdLineWidthButton, TemplatePageControls::IdCustomSizeButton,
                      TemplatePageControls::IdPrinterButton,   TemplatePageControls::IdSaveButton,
                      UserPageControls::IdRightButton,         UserPageControls::IdCancelDirectLogin}
        << QList<int>{ItemsPageControls::IdCategory};
    QTest::newRow("login") << u"login"_s << QList<int>{LoginDlgControls::IdLoginButton, LoginDlgControls::IdQuitButton}
                           << QList<int>{};
    QTest::newRow("about") << u"about"_s
                           << QList<int>{AboutDlgControls::IdOkButton, AboutDlgControls::IdHelpButton,
                                         AboutDlgControls::IdUpgradeButton}
                           << QList<int>{};
    QTest::newRow("query") << u"query"_s
                           << QList<int>{QueryDlgControls::IdSearchButton, QueryDlgControls::IdCancelButton}
                           << QList<int>{};
    QTest::newRow("tenant register") << u"tenants"_s
                                     << QList<int>{ClientDlgControls::IdAddButton, ClientDlgControls::IdModifyButton,
                                                   ClientDlgControls::IdDeleteButton, ClientDlgControls::IdSearchButton}
                                     << QList<int>{ClientDlgControls::IdAddress};
    QTest::newRow("font dialog") << u"fonts"_s
                                 << QList<int>{FontSetDlgControls::IdSaveButton, FontSetDlgControls::IdQuitButton,
                                               FontSetDlgControls::IdTitleFontButton,
                                               FontSetDlgControls::IdRestoreDefaultsButton}
                                 << QList<int>{};
    QTest::newRow("printer dialog") << u"printer"_s
                                    << QList<int>{PrinterDlgControls::IdSaveButton, PrinterDlgControls::IdExitButton}
                                    << QList<int>{};
    QTest::newRow("paper size") << u"paper"_s
                                << QList<int>{PaperSizeDlgControls::IdSaveButton, PaperSizeDlgControls::IdExitButton}
                                << QList<int>{};
    QTest::newRow("line widths") << u"lines"_s
                                 << QList<int>{LineWidthDlgControls::IdSaveButton, LineWidthDlgControls::IdExitButton}
                                 << QList<int>{};
    QTest::newRow("add user") << u"adduser"_s
                              << QList<int>{AddUserDlgControls::IdAddButton, AddUserDlgControls::IdCancelButton}
                              << QList<int>{};
    QTest::newRow("modify user") << u"modifyuser"_s
                                 << QList<int>{ModifyUserDlgControls::IdModifyButton,
                                               ModifyUserDlgControls::IdCancelButton}
                                 << QList<int>{};
    QTest::newRow("delete user") << u"deleteuser"_s
                                 << QList<int>{DeleteUserDlgControls::IdOkButton, DeleteUserDlgControls::IdCancelButton}
                                 << QList<int>{};
}

void TestSettings::customControlsAttached()
{
    QFETCH(QString, window);
    QFETCH(QList<int>, hoverButtons);
    QFETCH(QList<int>, fullTextCombos);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    g_userName = u"admin"_s;

    std::unique_ptr<QWidget> w;
    // A window name not in this chain leaves w null, and the QVERIFY after it fails the row.
    if (window == u"main"_s)
        w = std::make_unique<CReceiptDlg>();
    else if (window == u"settings"_s)
        w = std::make_unique<CSettingsDlg>();
    else if (window == u"login"_s)
        w = std::make_unique<CLoginDlg>();
    else if (window == u"about"_s)
        w = std::make_unique<CAboutDlg>();
    else if (window == u"query"_s)
        w = std::make_unique<CQueryDlg>([](const QString&, const QVariantList&) {});
    else if (window == u"tenants"_s)
        w = std::make_unique<CClientDlg>();
    else if (window == u"fonts"_s)
        w = std::make_unique<CFontSetDlg>();
    else if (window == u"printer"_s)
        w = std::make_unique<CPrinterDlg>();
    else if (window == u"paper"_s)
        w = std::make_unique<CPaperSizeDlg>();
    else if (window == u"lines"_s)
        w = std::make_unique<CLineWidthDlg>();
    else if (window == u"adduser"_s)
        w = std::make_unique<CAddUserDlg>();
    else if (window == u"modifyuser"_s)
        w = std::make_unique<CModifyUserDlg>();
    else if (window == u"deleteuser"_s)
        w = std::make_unique<CDeleteUserDlg>();
    QVERIFY(w);

    for (int id : hoverButtons) {
        auto* b = Find<QPushButton>(w.get(), id);
        QVERIFY2(b, qPrintable(QString::number(id)));
        // qobject_cast succeeds only for a CHoverButton or a subclass of it, so a plain
        // QPushButton with the right id fails here.
        QVERIFY2(qobject_cast<CHoverButton*>(b), qPrintable(QString::number(id)));
    }
    // No plain push button is left anywhere in the window.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        QVERIFY2(qobject_cast<CHoverButton*>(b), qPrintable(b->objectName() + u' ' + b->text()));
    for (int id : fullTextCombos)
        QVERIFY2(qobject_cast<CFullTextComboBox*>(Find<QComboBox>(w.get(), id)), qPrintable(QString::number(id)));
}

// BRENNIX_SCREENSHOTS=<folder> saves the items and users pages as they look
// (docs/settings-items.png, settings-users.png).
void TestSettings::screenshots()
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    g_addrLabel = u"房间地址"_s;
    g_userName = u"admin"_s;
    g_userRight = u"1"_s;
    Fill(folder, u"addr_items"_s, {u"幸福路3号101室"_s, u"幸福路3号102室"_s, u"东街5号201室"_s, u"南苑小区8栋302"_s});
    // Users go in with an empty code, since only the users page's look is wanted.
    const std::pair<QString, QString> users[] = {{u"admin"_s, u"1"_s}, {u"王会计"_s, u"0"_s}, {u"李出纳"_s, u"0"_s}};
    for (const auto& [name, power] : users)
        folder.exec(u"insert into [USER] ([userName],[power],[code]) values(?, ?, '')"_s, {name, power});

    CSettingsDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The first table view under the items page is its item list.
    auto* list = dlg.tab()->Page(CSettingsDlg::ItemsPageIndex)->findChild<QTableView*>();
    QVERIFY(list);
    // Row 2 is selected so the picture shows a selection; the short wait lets the window repaint
    // before it is grabbed.
    ClickRow(list, 2);
    QTest::qWait(100);
    QVERIFY(dlg.grab().save(dir + u"/settings-items.png"_s));
    // Setting the tab bar's index switches pages the same way a click on the tab does.
    dlg.tab()->tabBar()->setCurrentIndex(CSettingsDlg::UserPageIndex);
    QTest::qWait(100);
    QVERIFY(dlg.grab().save(dir + u"/settings-users.png"_s));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
