// The tenant register: adding, changing, deleting and searching tenants
// through the real window, with what the database and the prompt saw.
#include "search/TenantStore.h"
#include "search/ui/CClientDlg.h"
#include "search/ui/ClientDlgControls.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ClientDlgControls;

namespace {

// Looks up a child widget of type W whose objectName is the control id written as a decimal
// number, so the window must name each control by its id. The result is null when no child has
// that name or when that child is not a W.
template <class W>
W* Find(QWidget* root, int id)
{
    return root->findChild<W*>(QString::number(id));
}

// The line edit with this id. Callers use it directly, and windowAndColumns first checks that
// every edit id resolves.
QLineEdit* Edit(QWidget* dlg, int id)
{
    return Find<QLineEdit>(dlg, id);
}
// The tenant table is found by IdTenantList, like any other control.
QTableView* List(QWidget* dlg)
{
    return Find<QTableView>(dlg, IdTenantList);
}
// QAbstractButton::click emits clicked synchronously, so the button's handler has already run when
// Press returns, and the test can check the database and prompt right away.
void Press(QWidget* dlg, int id)
{
    Find<QPushButton>(dlg, id)->click();
}

// Typing into an edit key by key, Chinese and full-width characters included.
void Type(QLineEdit* edit, const QString& text)
{
    // Each QChar is sent as a press and release with key code 0 and the character as its text, so
    // the edit treats it as typed text. Its input rules then see every character; this is how
    // letters and a third decimal get refused in addStoresNormalisedValues. A character outside
    // the Basic Multilingual Plane would arrive as two halves, but every text typed here lies
    // inside it.
    for (const QChar c : text) {
        // sendEvent delivers synchronously, so the edit holds the character before the next one is
        // sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

// One tenant as text, in the column order of the insert below. Rent stays text here and is
// converted only on insert. The lease dates are stored as "yyyy-MM-dd hh:mm:ss" text.
struct Row {
    QString name, card, tel, address, qq, company, deposit, rent, from, to;
};

// Three tenants with ids 1, 2 and 3.
const Row kTenants[] = {
    {u"张伟"_s, u"110101199003074512"_s, u"13800138000"_s, u"一号楼101"_s, u"10001"_s, u"华联超市"_s, u"1000.00"_s,
     u"800"_s, u"2026-01-01 00:00:00"_s, u"2026-12-31 00:00:00"_s},
    {u"李娜"_s, u"310104198807152228"_s, u"13912345678"_s, u"一号楼102"_s, u"wx_lina"_s, u"市一中"_s, u"500.00"_s,
     u"650.5"_s, u"2026-02-15 00:00:00"_s, u"2027-02-14 00:00:00"_s},
    {u"王强"_s, u"440305199512013317"_s, u"13713800999"_s, u"二号楼201"_s, u"20002"_s, QString(), u"0.00"_s, u"1200"_s,
     u"2026-03-01 00:00:00"_s, u"2026-08-31 00:00:00"_s},
};

void Insert(ProgramFolder& folder, const Row& r)
{
    folder.exec(u"insert into client (name, card, tel, address, qq, company, row1, zuMoney, dateFrom, dateTo)"
                u" values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {r.name, r.card, r.tel, r.address, r.qq, r.company, r.deposit, r.rent.toDouble(), r.from, r.to});
}

// Inserts in array order, which is how array index i ends up as id i + 1 and list row i. Tests
// such as ClickRow(list, 1) rely on this to reach id 2.
void InsertThree(ProgramFolder& folder)
{
    for (const Row& r : kTenants)
        Insert(folder, r);
}

// Column texts of the list, one row per tenant.
QStringList Column(QTableView* list, int column)
{
    // Reads the display text of each row. An empty model gives an empty list, which is what
    // "nothing matches" expects.
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, column).data().toString();
    return out;
}

// Ids come back as text in ascending order, one per stored tenant, so a comparison also proves
// that no other row exists.
QStringList StoredIds(ProgramFolder& folder)
{
    QStringList ids;
    for (const QStringList& r : folder.rows(u"select id from client order by id"_s))
        ids << r.value(0);
    return ids;
}

// name, card, tel, address, qq, company, row1, zuMoney, dateFrom, dateTo of one tenant.
QStringList Stored(ProgramFolder& folder, int id)
{
    // For an id that does not exist, value(0) of the empty result is an empty QStringList, so a
    // deleted tenant compares as empty instead of failing the lookup.
    const QList<QStringList> r = folder.rows(
        u"select name, card, tel, address, qq, company, row1, zuMoney, dateFrom, dateTo from client where id = ?"_s,
        {id});
    return r.value(0);
}

// Gives -1 both when nothing is selected and when several rows are selected, so only a single
// selected row counts as a selection.
int SelectedRow(QTableView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

// A click on a row of the list, as the user makes it.
void ClickRow(QTableView* list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    // Aims at the centre of the row's cell in column 1, not column 0; the narrow first column
    // would give a smaller target.
    const QRect r = list->visualRect(list->model()->index(row, 1));
    // The view takes mouse input on its viewport, so the click goes there. The button parameter
    // lets clickShowsTenant test a right click.
    QTest::mouseClick(list->viewport(), button, {}, r.center());
}

// The register, shown.
struct Window {
    // The filter is passed straight to CClientDlg. Tests check exposed before going on, because
    // the geometry, focus and mouse checks need a window that is actually shown.
    explicit Window(const QString& filter = QString())
        : dlg(filter)
    {
        dlg.show();
        exposed = QTest::qWaitForWindowExposed(&dlg);
    }
    // Declared before exposed, so the dialog is fully built when the constructor body shows it and
    // sets exposed.
    CClientDlg dlg;
    bool exposed = false;
};

} // namespace

// Each slot builds its own folder, prompt recorder and window, so no state carries over from one
// test to the next.
class TestClientDlg : public QObject {
    Q_OBJECT
private slots:
    // Global data rows from initTestCase_data make QtTest run every test function once per row.
    // init runs before each of these runs.
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void windowAndColumns();
    void addStoresNormalisedValues_data();
    void addStoresNormalisedValues();
    void emptyNameRefused_data();
    void emptyNameRefused();
    void search_data();
    void search();
    void openedWithAddressFilter_data();
    void openedWithAddressFilter();
    void clickShowsTenant();
    void modifyActsOnSelectedRow_data();
    void modifyActsOnSelectedRow();
    void deleteTenant_data();
    void deleteTenant();
    void wheelStepsBothLeaseDates();
    void databaseErrorKeepsWindowOpen();
    void enterKey_data();
    void enterKey();
    void buttonsTakeEnterAndAccessKeys();
    void screenshot();
};

void TestClientDlg::windowAndColumns()
{
    // Every test checks that its folder is valid before inserting rows or opening the window on
    // it.
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Collects the prompts the window raises. The final check that records is empty proves that
    // building the window showed no message.
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    QCOMPARE(w.dlg.windowTitle(), u"客户管理表"_s);
    // Every field id must resolve to a QLineEdit. The id is printed when one is missing.
    for (int id : {int(IdName), int(IdCompany), int(IdIdCard), int(IdDeposit), int(IdRent), int(IdTel), int(IdQQ)})
        QVERIFY2(Edit(&w.dlg, id), qPrintable(QString::number(id)));
    // The address is an editable combo box, so a room can be picked from the list or typed freely.
    // Tests set it with setEditText.
    QVERIFY(Find<QComboBox>(&w.dlg, IdAddress)->isEditable());
    QVERIFY(Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom) && Find<QDateTimeEdit>(&w.dlg, IdLeaseTo));
    // The & in each text marks the access letter; buttonsTakeEnterAndAccessKeys presses Alt+A and
    // Alt+Q through these.
    const QList<std::pair<int, QString>> buttons{{IdAddButton, u"添加(&A)"_s},
                                                 {IdModifyButton, u"修改(&U)"_s},
                                                 {IdDeleteButton, u"删除(&D)"_s},
                                                 {IdSearchButton, u"查询(&Q)"_s}};
    for (const auto& [id, text] : buttons)
        QCOMPARE(Find<QPushButton>(&w.dlg, id)->text(), text);
    // Collects the texts of all labels; only containment is checked, so the order and any extra
    // labels do not matter.
    QStringList labels;
    for (QLabel* l : w.dlg.findChildren<QLabel*>())
        labels << l->text();
    for (const QString& l : {u"姓名："_s, u"单位："_s, u"身份证号："_s, u"押金："_s, u"租金："_s, u"电话："_s,
                             u"QQ："_s, u"房间地址："_s, u"租期："_s, u"至"_s})
        QVERIFY2(labels.contains(l), qPrintable(l));

    QTableView* list = List(&w.dlg);
    const QStringList headers{u"序"_s,       u"姓名"_s, u"身份证号"_s, u"电话"_s, u"房间地址"_s, u"QQ/微信"_s,
                              u"工作单位"_s, u"押金"_s, u"租金"_s,     u"起租"_s, u"止租"_s};
    // Design widths at scale 1, indexed like headers.
    const int widths[] = {27, 60, 140, 90, 125, 80, 70, 70, 70, 90, 90};
    QCOMPARE(list->model()->columnCount(), 11);
    // The widths keep their proportions; a face wider than the original one
    // widens them all alike, so that an identity card number fits.
    const double scale = list->columnWidth(2) / 140.0;
    // Columns never shrink below their design widths.
    QVERIFY(scale >= 1.0);
    // Each column must be its design width times the same scale, within one pixel for rounding.
    // For example, if column 2 is 168 px, the scale is 1.2 and column 1 must be 72 ± 1.
    for (int c = 0; c < 11; ++c) {
        QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QVERIFY2(qAbs(list->columnWidth(c) - widths[c] * scale) <= 1.0, qPrintable(headers[c]));
    }
    // The 18-character identity card number plus an 8 px margin must fit in column 2 with the
    // list's own font.
    QVERIFY(list->fontMetrics().horizontalAdvance(u"110101199003074512"_s) + 8 <= list->columnWidth(2));
    // The mask drops the vertical alignment flags. The header of column 0 is left-aligned, while
    // the header of column 1 is centred.
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
             int(Qt::AlignLeft));
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
             int(Qt::AlignHCenter));

    // Every control and label lies inside the window, none over another.
    QList<QWidget*> controls;
    // Fifteen id'd controls: the seven edits, the address box, the two date pickers, the four
    // buttons and the list. Then every label is added.
    for (int id : {int(IdName), int(IdCompany), int(IdIdCard), int(IdDeposit), int(IdRent), int(IdTel), int(IdQQ),
                   int(IdAddress), int(IdLeaseFrom), int(IdLeaseTo), int(IdAddButton), int(IdModifyButton),
                   int(IdDeleteButton), int(IdSearchButton), int(IdTenantList)})
        controls << Find<QWidget>(&w.dlg, id);
    for (QLabel* l : w.dlg.findChildren<QLabel*>())
        controls << l;
    // geometry() is relative to the parent widget, so comparing it with dlg.rect() only holds for
    // direct children of the dialog. Each pair is checked in both directions.
    for (QWidget* c : controls) {
        QVERIFY2(w.dlg.rect().contains(c->geometry()), qPrintable(c->objectName()));
        for (QWidget* other : controls)
            if (other != c)
                QVERIFY2(!c->geometry().intersects(other->geometry()), qPrintable(c->objectName()));
    }
    // No label may be narrower than its size hint, so no label text is clipped.
    for (QLabel* l : w.dlg.findChildren<QLabel*>())
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
    // With sorting off, the list keeps the order the window loads. SelectRows makes a click select
    // a whole row, which is what SelectedRow counts.
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(prompt.records.isEmpty());
}

// Columns: the deposit and rent as typed, the deposit text stored in row1, the rent number stored
// in zuMoney, and the rent as the list shows it with two decimals.
void TestClientDlg::addStoresNormalisedValues_data()
{
    QTest::addColumn<QString>("deposit"); // typed into the field
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("storedDeposit");
    QTest::addColumn<double>("storedRent");
    QTest::addColumn<QString>("shownRent");

    // Empty amounts are stored as zero, "0.00" for the deposit and 0 for the rent, instead of
    // being left empty.
    QTest::newRow("empty amounts") << QString() << QString() << u"0.00"_s << 0.0 << u"0.00"_s;
    QTest::newRow("amounts") << u"500"_s << u"1200.5"_s << u"500.00"_s << 1200.5 << u"1200.50"_s;
    // Letters are dropped as they are typed, so "abc" leaves nothing (0.00) and "8x0" leaves "80",
    // shown as "80.00".
    QTest::newRow("letters refused") << u"abc"_s << u"8x0"_s << u"0.00"_s << 80.0 << u"80.00"_s;
    // Full-width digits and the full-width point count as their ASCII forms, so "１２．５" is stored
    // as 12.5 and shown as "12.50".
    QTest::newRow("full-width digits") << u"３００"_s << u"１２．５"_s << u"300.00"_s << 12.5 << u"12.50"_s;
    // A third decimal is refused as a letter is: what is typed is what is kept.
    QTest::newRow("third decimal refused") << u"2.675"_s << u"3471.475"_s << u"2.67"_s << 3471.47 << u"3471.47"_s;
}

void TestClientDlg::addStoresNormalisedValues()
{
    QFETCH(QString, deposit);
    QFETCH(QString, rent);
    QFETCH(QString, storedDeposit);
    QFETCH(double, storedRent);
    QFETCH(QString, shownRent);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Inserts ids 1 to 3 before the delete below.
    InsertThree(folder);
    folder.exec(u"delete from client where id = 3"_s); // the next id is 4, not a reused 3
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);

    // Type sends key events, so the field's input rules apply. setText, used elsewhere, would
    // bypass them.
    Type(Edit(&w.dlg, IdName), u"赵敏"_s);
    Type(Edit(&w.dlg, IdTel), u"18600001111"_s);
    Type(Edit(&w.dlg, IdDeposit), deposit);
    Type(Edit(&w.dlg, IdRent), rent);
    // setEditText sets the text shown in the combo box without adding an item to its list.
    Find<QComboBox>(&w.dlg, IdAddress)->setEditText(u"三号楼301"_s);
    Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom)->setDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 37, 12)));
    // setDate changes only the date and keeps the picker's time.
    Find<QDateTimeEdit>(&w.dlg, IdLeaseTo)->setDate(QDate(2027, 3, 4));
    Press(&w.dlg, IdAddButton);

    // Exactly one prompt is raised, the completion message, and no warning.
    QCOMPARE(prompt.texts(), QStringList{u"添加完成！"_s});
    // The ids 1, 2, 4 show that the new tenant skipped the freed id 3.
    QCOMPARE(StoredIds(folder), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    const QStringList s = Stored(folder, 4);
    // The first seven stored columns are name, card, tel, address, qq, company and deposit text.
    // The untouched card, QQ and company fields come back empty.
    QCOMPARE(s.mid(0, 7), (QStringList{u"赵敏"_s, QString(), u"18600001111"_s, u"三号楼301"_s, QString(), QString(),
                                       storedDeposit}));
    // The rent is compared as a number, because zuMoney may be stored as "12.5" or "12.50".
    QCOMPARE(s.value(7).toDouble(), storedRent);
    QCOMPARE(s.value(8), u"2026-03-05 00:00:00"_s);
    QCOMPARE(s.value(9), u"2027-03-04 00:00:00"_s);
    // Empty fields are stored as empty texts, not as NULL.
    QCOMPARE(folder.value(u"select count(*) from client where id = 4 and card = '' and qq = ''"_s), u"1"_s);

    // Three rows are shown: ids 1, 2 and 4.
    QTableView* list = List(&w.dlg);
    QCOMPARE(list->model()->rowCount(), 3);
    // The new tenant's row 2 is both the single selected row and the current index, so keyboard
    // moves start from it.
    QCOMPARE(SelectedRow(list), 2);
    QCOMPARE(list->currentIndex().row(), 2);
    // The list shows the lease dates without the time and the rent with two decimals.
    const QStringList shown{u"4"_s,    u"赵敏"_s,     QString(), u"18600001111"_s, u"三号楼301"_s, QString(),
                            QString(), storedDeposit, shownRent, u"2026-03-05"_s,  u"2027-03-04"_s};
    for (int c = 0; c < 11; ++c)
        QCOMPARE(list->model()->index(2, c).data().toString(), shown[c]);

    // A fresh search shows the tenant the same way.
    Edit(&w.dlg, IdTel)->clear();
    Edit(&w.dlg, IdName)->clear();
    Find<QComboBox>(&w.dlg, IdAddress)->setEditText(QString());
    Press(&w.dlg, IdSearchButton);
    // A reload from the database shows the same three rows and the same texts as the list had
    // right after the add.
    QCOMPARE(list->model()->rowCount(), 3);
    for (int c = 0; c < 11; ++c)
        QCOMPARE(list->model()->index(2, c).data().toString(), shown[c]);
}

// The two messages differ only in their exclamation mark, one half-width and one full-width, and
// each is required exactly.
void TestClientDlg::emptyNameRefused_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("add") << int(IdAddButton) << u"姓名一项不能为空!"_s;
    QTest::newRow("modify") << int(IdModifyButton) << u"姓名一项不能为空！"_s;
}

void TestClientDlg::emptyNameRefused()
{
    QFETCH(int, button);
    QFETCH(QString, message);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    // Snapshot of id 2, the tenant that row 1 holds, taken before the window opens.
    const QStringList before = Stored(folder, 2);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    // Clicking row 1 loads id 2 into the fields, so a modify would otherwise have a target.
    ClickRow(List(&w.dlg), 1);
    Edit(&w.dlg, IdName)->clear();
    // The rent changes along with the cleared name, so a write that ignored the empty name would
    // show up in the comparison at 329.
    Edit(&w.dlg, IdRent)->setText(u"999"_s);
    Press(&w.dlg, button);

    // A single warning prompt with the warning caption, and nothing else.
    QCOMPARE(prompt.texts(), QStringList{message});
    QCOMPARE(prompt.records.first().caption, u"注意"_s);
    QCOMPARE(prompt.records.first().icon, Prompt::Warning);
    // Neither button added a row or changed id 2, and the list still holds three rows.
    QCOMPARE(StoredIds(folder), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(Stored(folder, 2), before);
    QCOMPARE(List(&w.dlg)->model()->rowCount(), 3);
}

void TestClientDlg::search_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids"); // the "序" column after the search

    // The fourth tenant, id 4, is the one inserted in search() itself.
    QTest::newRow("all fields empty") << int(IdName) << QString() << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    // Matches anywhere in the number: "1380" occurs in 13800138000 (id 1) and in 13713800999 (id
    // 3).
    QTest::newRow("part of a telephone") << int(IdTel) << u"1380"_s << QStringList{u"1"_s, u"3"_s};
    QTest::newRow("whole telephone") << int(IdTel) << u"13912345678"_s << QStringList{u"2"_s};
    QTest::newRow("name") << int(IdName) << u"李"_s << QStringList{u"2"_s};
    // "1990" occurs only in id 1's card number, whose birth digits start with 1990; id 3 has 1995
    // and id 2 has 1988.
    QTest::newRow("identity card") << int(IdIdCard) << u"1990"_s << QStringList{u"1"_s};
    // "WX_" finds "wx_lina", so the QQ search ignores case.
    QTest::newRow("QQ, other case") << int(IdQQ) << u"WX_"_s << QStringList{u"2"_s};
    // Only id 2's employer contains this character, and id 4's NULL company must not break the
    // query.
    QTest::newRow("employer") << int(IdCompany) << u"中"_s << QStringList{u"2"_s};
    QTest::newRow("nothing matches") << int(IdTel) << u"666"_s << QStringList();
    // Wild cards typed by the user are plain characters.
    QTest::newRow("percent sign") << int(IdAddress) << u"%"_s << QStringList{u"4"_s};
    // Only id 2's QQ contains '_'. As a single-character wild card it would also match ids 1 and
    // 3.
    QTest::newRow("underscore") << int(IdQQ) << u"_"_s << QStringList{u"2"_s};
    // A quote must neither end the statement early nor fail it; it finds id 4 by its literal text.
    QTest::newRow("quote") << int(IdName) << u"O'"_s << QStringList{u"4"_s};
}

void TestClientDlg::search()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, ids);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    // Id 4 carries the quote, the percent sign and the empty card and QQ that the special rows
    // search for.
    Insert(folder, {u"O'Neil"_s, QString(), u"020-555"_s, u"100%租"_s, QString(), QString(), u"0.00"_s, u"0"_s,
                    u"2026-01-01 00:00:00"_s, u"2026-06-30 00:00:00"_s});
    // A row written elsewhere with NULL columns is still one of "all".
    folder.exec(u"update client set company = NULL where id = 4"_s);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    // Before any search, the window lists all four tenants, including the one with a NULL company.
    QCOMPARE(Column(List(&w.dlg), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    // The address is a combo box and has no QLineEdit under its id, so it is set through
    // setEditText.
    if (field == IdAddress)
        Find<QComboBox>(&w.dlg, IdAddress)->setEditText(text);
    else
        Edit(&w.dlg, field)->setText(text);
    Press(&w.dlg, IdSearchButton);
    QCOMPARE(Column(List(&w.dlg), 0), ids);
    // A search raises no prompt, not even when it finds nothing.
    QVERIFY(prompt.records.isEmpty());
}

void TestClientDlg::openedWithAddressFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    // An exact room lists only its tenant.
    QTest::newRow("one room") << u"一号楼102"_s << QStringList{u"李娜"_s};
    // A partial address lists every tenant whose address contains it.
    QTest::newRow("part of an address") << u"一号楼"_s << QStringList{u"张伟"_s, u"李娜"_s};
    QTest::newRow("room without tenants") << u"五号楼"_s << QStringList();
    // An empty filter lists everyone, like an unfiltered window.
    QTest::newRow("unfiltered") << QString() << QStringList{u"张伟"_s, u"李娜"_s, u"王强"_s};
}

void TestClientDlg::openedWithAddressFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    for (const QString& a : {u"二号楼201"_s, u"a座"_s, u"一号楼101"_s, u"B座"_s})
        folder.exec(u"insert into addr_items (items) values (?)"_s, {a});
    RecordingPrompt prompt;
    Window w(filter);
    QVERIFY(w.exposed);

    // The filter passed to the constructor limits the list as soon as the window opens.
    QCOMPARE(Column(List(&w.dlg), TenantListModel::ColName), names);
    auto* box = Find<QComboBox>(&w.dlg, IdAddress);
    // The filter also shows as the address text, so it is ready to use as a search criterion.
    QCOMPARE(box->currentText(), filter);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Only addr_items fill the box; tenant addresses such as 一号楼102 do not appear. The expected
    // order puts "a座" before "B座", which a plain code-point order would not ('B' sorts before
    // 'a'), so case is ignored.
    QCOMPARE(items, (QStringList{u"a座"_s, u"B座"_s, u"一号楼101"_s, u"二号楼201"_s}));
    QVERIFY(prompt.records.isEmpty());
}

void TestClientDlg::clickShowsTenant()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    QTableView* list = List(&w.dlg);

    // A right click selects the row and loads it, just as a left click does.
    ClickRow(list, 1, Qt::RightButton);
    QCOMPARE(SelectedRow(list), 1);
    // The rent stored as 650.5 is shown in the field as "650.50"; the deposit text "500.00" is
    // shown as stored.
    const QList<std::pair<int, QString>> fields{{IdName, u"李娜"_s},       {IdIdCard, u"310104198807152228"_s},
                                                {IdTel, u"13912345678"_s}, {IdQQ, u"wx_lina"_s},
                                                {IdCompany, u"市一中"_s},  {IdDeposit, u"500.00"_s},
                                                {IdRent, u"650.50"_s}};
    for (const auto& [id, text] : fields)
        QCOMPARE(Edit(&w.dlg, id)->text(), text);
    QCOMPARE(Find<QComboBox>(&w.dlg, IdAddress)->currentText(), u"一号楼102"_s);
    // The stored midnight times come back as 00:00 in the pickers.
    QCOMPARE(Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom)->dateTime(), QDateTime(QDate(2026, 2, 15), QTime(0, 0)));
    QCOMPARE(Find<QDateTimeEdit>(&w.dlg, IdLeaseTo)->dateTime(), QDateTime(QDate(2027, 2, 14), QTime(0, 0)));

    // A click below the last row empties the fields; the dates go back to today.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    // The click hits empty space below the last row, which leaves no row selected.
    QCOMPARE(SelectedRow(list), -1);
    for (const auto& [id, text] : fields)
        QCOMPARE(Edit(&w.dlg, id)->text(), QString());
    QCOMPARE(Find<QComboBox>(&w.dlg, IdAddress)->currentText(), QString());
    // Only the start date is checked against today.
    QCOMPARE(Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom)->date(), QDate::currentDate());
    QVERIFY(prompt.records.isEmpty());
}

void TestClientDlg::modifyActsOnSelectedRow_data()
{
    QTest::addColumn<int>("clickRow");    // -1: no click
    QTest::addColumn<QString>("between"); // what happens after the click
    QTest::addColumn<QString>("shown");   // the name the fields show then
    QTest::addColumn<bool>("type");       // the user types new values before "修改"
    QTest::addColumn<int>("target");      // the id changed, 0: refused
    QTest::addColumn<QString>("message");

    const QString done = u"修改完成！"_s;
    const QString select = u"请选中需要修改的行！"_s;
    // Row 1 is id 2, and the modify changes it.
    QTest::newRow("clicked row") << 1 << QString() << u"李娜"_s << true << 2 << done;
    // With nothing clicked, the fields belong to no tenant, so the modify is refused with the
    // selection prompt.
    QTest::newRow("never clicked") << -1 << QString() << QString() << true << 0 << select;
    // The Down key moves the selection from row 1 to row 2 and loads id 3, which then becomes the
    // target.
    QTest::newRow("selection moved by key") << 1 << u"down"_s << u"王强"_s << true << 3 << done;
    // Up from row 2 loads row 1, id 2.
    QTest::newRow("selection moved up by key") << 2 << u"up"_s << u"李娜"_s << true << 2 << done;
    // The fields still show the tenant; it is the one changed.
    QTest::newRow("selection cleared") << 1 << u"clear"_s << u"李娜"_s << true << 2 << done;
    // After a search the fields are criteria, no tenant.
    QTest::newRow("searched again") << 1 << u"search"_s << u"李娜"_s << true << 0 << select;
    // A delete empties the fields; the neighbour that takes the row is not
    // loaded, so neither typing nor untouched fields reach it.
    QTest::newRow("after a delete") << 0 << u"delete"_s << QString() << true << 0 << select;
    // With the name field left empty, the empty-name warning comes before the missing-selection
    // one.
    QTest::newRow("after a delete, fields untouched")
        << 0 << u"delete"_s << QString() << false << 0 << u"姓名一项不能为空！"_s;
    // Clicking row 0 after the delete loads id 2, which now sits there, so it becomes the target.
    QTest::newRow("after a delete, neighbour clicked") << 0 << u"delete, click"_s << u"李娜"_s << true << 2 << done;
}

void TestClientDlg::modifyActsOnSelectedRow()
{
    QFETCH(int, clickRow);
    QFETCH(QString, between);
    QFETCH(QString, shown);
    QFETCH(bool, type);
    QFETCH(int, target);
    QFETCH(QString, message);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    // Stored rows of ids 1 to 3, indexed by id - 1, to show which tenants the modify left alone.
    QList<QStringList> before;
    for (int id = 1; id <= 3; ++id)
        before << Stored(folder, id);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    QTableView* list = List(&w.dlg);
    if (clickRow >= 0)
        ClickRow(list, clickRow);
    // The between actions run only after the click, so each one acts on a loaded tenant, or on
    // none when clickRow is -1.
    if (between == u"down"_s)
        QTest::keyClick(list, Qt::Key_Down);
    else if (between == u"up"_s)
        QTest::keyClick(list, Qt::Key_Up);
    else if (between == u"clear"_s)
        list->selectionModel()->clear();
    else if (between == u"search"_s)
        Press(&w.dlg, IdSearchButton);
    else if (between.startsWith(u"delete"_s))
        Press(&w.dlg, IdDeleteButton);
    // Runs after the delete has taken the first row away.
    if (between == u"delete, click"_s)
        ClickRow(list, 0);
    prompt.clear();
    QCOMPARE(Edit(&w.dlg, IdName)->text(), shown);
    // Deleting row 0 removes id 1, and the selection stays on row 0, now held by id 2.
    if (between.startsWith(u"delete"_s)) {
        QCOMPARE(StoredIds(folder), (QStringList{u"2"_s, u"3"_s}));
        QCOMPARE(SelectedRow(list), 0); // the neighbour took the row
    }

    if (type) {
        Edit(&w.dlg, IdName)->setText(u"周杰"_s);
        Edit(&w.dlg, IdRent)->setText(u"900"_s);
        Edit(&w.dlg, IdDeposit)->clear();
        Find<QComboBox>(&w.dlg, IdAddress)->setEditText(u"一号楼103"_s);
        Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom)->setDate(QDate(2026, 3, 5));
    }
    Press(&w.dlg, IdModifyButton);

    QCOMPARE(prompt.texts(), QStringList{message});
    // After a delete, id 1 no longer exists, so the comparisons start at id 2.
    const int firstKept = between.startsWith(u"delete"_s) ? 2 : 1;
    // On a refusal there is one warning, and every remaining stored row is unchanged.
    if (target == 0) {
        QCOMPARE(prompt.records.first().icon, Prompt::Warning);
        for (int id = firstKept; id <= 3; ++id)
            QCOMPARE(Stored(folder, id), before[id - 1]);
        return;
    }
    // Indexes follow Stored's columns: 0 name, 3 address, 6 deposit (row1), 7 rent (zuMoney), 8
    // lease start.
    const QStringList s = Stored(folder, target);
    QCOMPARE(s.value(0), u"周杰"_s);
    QCOMPARE(s.value(3), u"一号楼103"_s);
    QCOMPARE(s.value(6), u"0.00"_s);
    QCOMPARE(s.value(7).toDouble(), 900.0);
    QCOMPARE(s.value(8), u"2026-03-05 00:00:00"_s);
    // Only the target row changed; the other tenants match their snapshots.
    for (int id = firstKept; id <= 3; ++id)
        if (id != target)
            QCOMPARE(Stored(folder, id), before[id - 1]);
    // The tenant's row shows the change and is the selected one.
    const int row = SelectedRow(list);
    // The changed tenant's row must be the single selected row.
    QVERIFY(row >= 0);
    // Column 0 holds the id, so this proves that the selected row is the target itself and not
    // just a row in the same place.
    QCOMPARE(list->model()->index(row, 0).data().toString(), QString::number(target));
    QCOMPARE(list->model()->index(row, TenantListModel::ColName).data().toString(), u"周杰"_s);
    QCOMPARE(list->model()->index(row, TenantListModel::ColDeposit).data().toString(), u"0.00"_s);
    QCOMPARE(list->model()->index(row, TenantListModel::ColRent).data().toString(), u"900.00"_s);
    QCOMPARE(list->model()->index(row, TenantListModel::ColFrom).data().toString(), u"2026-03-05"_s);
    // The window still reports the modified tenant as the one its fields show.
    QCOMPARE(w.dlg.shownTenantId(), qint64(target));
}

void TestClientDlg::deleteTenant_data()
{
    QTest::addColumn<int>("clickRow"); // -1: nothing selected
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("ids"); // stored and shown in "序" afterwards
    QTest::addColumn<int>("selected");

    const int ok = Prompt::AnswerOk;
    const int cancel = Prompt::AnswerCancel;
    // Deleting row 1 (id 2) leaves row 1 selected, now held by id 3.
    QTest::newRow("middle") << 1 << ok << QStringList{u"1"_s, u"3"_s} << 1;
    // When the last row is deleted, the selection moves up to the new last row, row 1.
    QTest::newRow("last") << 2 << ok << QStringList{u"1"_s, u"2"_s} << 1;
    // Deleting row 0 leaves row 0 selected, now id 2.
    QTest::newRow("first") << 0 << ok << QStringList{u"2"_s, u"3"_s} << 0;
    QTest::newRow("cancelled") << 1 << cancel << QStringList{u"1"_s, u"2"_s, u"3"_s} << 1;
    // A cancelled delete keeps the clicked row selected, even when it is the last row.
    QTest::newRow("cancelled last") << 2 << cancel << QStringList{u"1"_s, u"2"_s, u"3"_s} << 2;
    // With nothing selected there is no confirmation; a warning is shown and nothing is removed.
    QTest::newRow("nothing selected") << -1 << ok << QStringList{u"1"_s, u"2"_s, u"3"_s} << -1;
}

void TestClientDlg::deleteTenant()
{
    QFETCH(int, clickRow);
    QFETCH(int, answer);
    QFETCH(QStringList, ids);
    QFETCH(int, selected);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    QTableView* list = List(&w.dlg);
    if (clickRow >= 0)
        ClickRow(list, clickRow);
    // The name the fields showed before the delete, used to check that a cancelled delete keeps
    // them.
    const QString shownName = Edit(&w.dlg, IdName)->text();
    // Sets the answer for the next prompt, which is the delete confirmation.
    prompt.AnswerNext(answer);
    Press(&w.dlg, IdDeleteButton);

    // Without a selection, the prompt is a warning with its own caption. Otherwise it is an
    // OK/Cancel question with no icon.
    if (clickRow < 0) {
        QCOMPARE(prompt.texts(), QStringList{u"请选中需要删除的行！"_s});
        QCOMPARE(prompt.records.first().caption, u"提示"_s);
        QCOMPARE(prompt.records.first().icon, Prompt::Warning);
    } else {
        QCOMPARE(prompt.texts(), QStringList{u"确定要删除此行记录吗？"_s});
        QCOMPARE(prompt.records.first().caption, u"确认"_s);
        QCOMPARE(prompt.records.first().buttons, Prompt::OkCancel);
        QCOMPARE(prompt.records.first().icon, Prompt::NoIcon);
    }
    // The database and the list's id column must agree after the delete or the cancel.
    QCOMPARE(StoredIds(folder), ids);
    QCOMPARE(Column(list, TenantListModel::ColId), ids);
    QCOMPARE(SelectedRow(list), selected);
    if (selected >= 0)
        QCOMPARE(list->currentIndex().row(), selected);
    // A deleted tenant leaves the fields; a cancelled delete keeps what they showed.
    const bool deleted = ids.size() < 3;
    // A delete clears the fields; a cancel keeps the name they showed.
    QCOMPARE(Edit(&w.dlg, IdName)->text(), deleted ? QString() : shownName);
    // The telephone field is empty when the tenant was deleted or when no tenant was ever loaded.
    QCOMPARE(Edit(&w.dlg, IdTel)->text().isEmpty(), deleted || clickRow < 0);
    // Ids 1 to 3 sit in rows 0 to 2, so a kept tenant's id is clickRow + 1. The id is 0 when no
    // tenant is shown.
    QCOMPARE(w.dlg.shownTenantId(), deleted || clickRow < 0 ? 0 : qint64(clickRow + 1));

    // Ids are never reused: a tenant added now gets the next one.
    prompt.clear();
    // Only a name is needed for the add to pass.
    Edit(&w.dlg, IdName)->setText(u"新租户"_s);
    Press(&w.dlg, IdAddButton);
    // Even after the "last" case deletes id 3, the new tenant gets 4.
    QCOMPARE(Column(list, TenantListModel::ColId).last(), u"4"_s);
}

void TestClientDlg::wheelStepsBothLeaseDates()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    auto* from = Find<QDateTimeEdit>(&w.dlg, IdLeaseFrom);
    auto* to = Find<QDateTimeEdit>(&w.dlg, IdLeaseTo);
    from->setDate(QDate(2026, 3, 5));
    to->setDate(QDate(2027, 3, 4));

    // Builds a wheel event at the widget's centre with a vertical angle delta. 120 is one notch,
    // that is 15 degrees in eighths of a degree.
    auto wheel = [](QWidget* target, int delta) {
        const QPoint at = target->rect().center();
        QWheelEvent ev(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &ev);
    };
    // A notch away from the user steps the day up in both, wherever the mouse is.
    wheel(Edit(&w.dlg, IdName), 120);
    // The wheel over the name field moved both dates forward by one day.
    QCOMPARE(from->date(), QDate(2026, 3, 6));
    QCOMPARE(to->date(), QDate(2027, 3, 5));
    // A notch down over the end picker steps both pickers back, and not only the one under the
    // mouse.
    wheel(to, -120); // over a picker too: both step, not just that one
    QCOMPARE(from->date(), QDate(2026, 3, 5));
    QCOMPARE(to->date(), QDate(2027, 3, 4));
    // Over the list the wheel scrolls the list and leaves the dates.
    wheel(List(&w.dlg)->viewport(), 120);
    // The dates are unchanged after the wheel over the list.
    QCOMPARE(from->date(), QDate(2026, 3, 5));
    QCOMPARE(to->date(), QDate(2027, 3, 4));
    QVERIFY(prompt.records.isEmpty());
}

void TestClientDlg::databaseErrorKeepsWindowOpen()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    // The table goes away behind the window's back: the statement fails.
    folder.exec(u"drop table client"_s);
    // The name is set so that the add passes its name check and reaches the database.
    Edit(&w.dlg, IdName)->setText(u"赵敏"_s);
    Press(&w.dlg, IdAddButton);
    // Exactly one prompt, with the stop icon, and its text names the table that failed.
    QCOMPARE(prompt.records.size(), 1);
    QCOMPARE(prompt.records.first().icon, Prompt::Stop);
    QVERIFY(prompt.lastText().contains(u"client"_s));
    // The error leaves the window open.
    QVERIFY(w.dlg.isVisible());
    // The list keeps the three rows it loaded before the table went away.
    QCOMPARE(List(&w.dlg)->model()->rowCount(), 3);
}

void TestClientDlg::enterKey_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("next"); // where Enter moves the focus
    QTest::addColumn<int>("key");

    const int ret = Qt::Key_Return;
    // Enter in the list moves the focus to the name field.
    QTest::newRow("list") << int(IdTenantList) << int(IdName) << ret;
    QTest::newRow("name") << int(IdName) << int(IdIdCard) << ret;
    QTest::newRow("name, keypad Enter") << int(IdName) << int(IdIdCard) << int(Qt::Key_Enter);
    QTest::newRow("identity card") << int(IdIdCard) << int(IdTel) << ret;
    QTest::newRow("telephone") << int(IdTel) << int(IdQQ) << ret;
    QTest::newRow("QQ") << int(IdQQ) << int(IdCompany) << ret;
    QTest::newRow("employer") << int(IdCompany) << int(IdDeposit) << ret;
    QTest::newRow("deposit") << int(IdDeposit) << int(IdRent) << ret;
    QTest::newRow("rent") << int(IdRent) << int(IdAddress) << ret;
    QTest::newRow("address") << int(IdAddress) << int(IdLeaseFrom) << ret;
    QTest::newRow("lease start") << int(IdLeaseFrom) << int(IdLeaseTo) << ret;
    QTest::newRow("lease end") << int(IdLeaseTo) << int(IdAddButton) << ret;
}

void TestClientDlg::enterKey()
{
    QFETCH(int, field);
    QFETCH(int, next);
    QFETCH(int, key);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    // Keyboard focus only moves in the active window, so the test waits for activation before
    // setting focus.
    w.dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.dlg));
    // Also accepts a descendant of the widget, in case the focus rests on an editor inside a combo
    // box or date picker.
    auto hasFocus = [](QWidget* widget) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == widget || widget->isAncestorOf(f));
    };

    // Enter in a field moves on, as in the receipt form; what was typed stays.
    Edit(&w.dlg, IdName)->setText(u"赵敏"_s);
    Find<QWidget>(&w.dlg, field)->setFocus();
    QVERIFY(hasFocus(Find<QWidget>(&w.dlg, field)));
    const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    // The key goes to whatever holds the focus, as a real keypress would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    // Enter neither closes the window nor triggers a default button.
    QVERIFY(w.dlg.isVisible());
    QVERIFY2(hasFocus(Find<QWidget>(&w.dlg, next)), qPrintable(QApplication::focusWidget()->objectName()));
    QCOMPARE(Edit(&w.dlg, IdName)->text(), u"赵敏"_s);
    // Enter stored nothing and raised no prompt.
    QCOMPARE(StoredIds(folder), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QVERIFY(prompt.records.isEmpty());

    // Escape closes the register; every change is stored already.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Escape hides the window.
    QVERIFY(!w.dlg.isVisible());
    // Closing the window writes nothing, because each button already stored its change.
    QCOMPARE(StoredIds(folder), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

void TestClientDlg::buttonsTakeEnterAndAccessKeys()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    RecordingPrompt prompt;
    Window w;
    QVERIFY(w.exposed);
    w.dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.dlg));
    // On a focused button Enter presses that button and the register stays open.
    Edit(&w.dlg, IdTel)->setText(u"139"_s);
    // The telephone "139" occurs only in id 2's number, so the search result shows that the button
    // really ran.
    auto* search = Find<QPushButton>(&w.dlg, IdSearchButton);
    search->setFocus();
    // Return on the focused search button runs the search.
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(w.dlg.isVisible());
    QCOMPARE(Column(List(&w.dlg), 0), QStringList{u"2"_s});

    // The access keys press their buttons from any field (after the button's
    // short press animation).
    Edit(&w.dlg, IdTel)->clear();
    Edit(&w.dlg, IdName)->setFocus();
    // Alt+Q presses the search button from the name field. With the telephone field cleared, the
    // search lists all three tenants.
    QTest::keyClick(Edit(&w.dlg, IdName), Qt::Key_Q, Qt::AltModifier);
    // QTRY_COMPARE polls until the delayed press has run the search.
    QTRY_COMPARE(Column(List(&w.dlg), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    Edit(&w.dlg, IdName)->setText(u"赵敏"_s);
    // Alt+A adds a fourth tenant, id 4, named in the field.
    QTest::keyClick(Edit(&w.dlg, IdName), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(prompt.texts(), QStringList{u"添加完成！"_s});
    QCOMPARE(StoredIds(folder), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QVERIFY(w.dlg.isVisible());

    // With a lease calendar open, an arrow key picks a day there and the
    // access key closes the calendar and presses its button at once.
    auto* to = Find<QDateTimeEdit>(&w.dlg, IdLeaseTo);
    to->setFocus();
    // The click lands near the right edge, on the picker's drop-down arrow, which opens the
    // calendar popup.
    QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(to->width() - 6, to->height() / 2));
    QCalendarWidget* calendar = to->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    // The end date before the arrow key, used to work out the expected stored date.
    const QDate before = to->date();
    // Right moves the calendar's day forward by one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    Edit(&w.dlg, IdName)->setText(u"钱七"_s);
    // Sent to the widget that has the focus, which is now inside the calendar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // Five stored ids mean that Alt+A added a tenant while the calendar was open.
    QTRY_COMPARE(StoredIds(folder).size(), 5);
    QVERIFY(!calendar->isVisible());
    // The new tenant's dateTo holds the date picked with the arrow key. For example, if the end
    // date was 2026-03-04, the stored value is "2026-03-05 00:00:00".
    QCOMPARE(Stored(folder, 5).value(9), before.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s));
}

void TestClientDlg::screenshot()
{
    // BRENNIX_SCREENSHOTS=<folder> saves the register as it looks (docs/tenant-register.png).
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    // Without the environment variable the test is skipped, so normal runs write no file.
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    InsertThree(folder);
    // Three more tenants, ids 4 to 6, fill the list for the picture.
    Insert(folder, {u"刘芳"_s, u"330106199207234021"_s, u"15068120033"_s, u"二号楼203"_s, u"liufang_92"_s,
                    u"西湖医院"_s, u"900.00"_s, u"900"_s, u"2026-04-10 00:00:00"_s, u"2027-04-09 00:00:00"_s});
    Insert(folder, {u"陈明"_s, u"420102198512128835"_s, u"18627010456"_s, u"三号楼301"_s, u"31568820"_s, u"个体"_s,
                    u"1500.00"_s, u"1500"_s, u"2026-05-01 00:00:00"_s, u"2026-10-31 00:00:00"_s});
    Insert(folder, {u"赵敏"_s, u"510107199811305566"_s, u"17708231190"_s, u"三号楼302"_s, u"zhaomin98"_s,
                    u"电信营业厅"_s, u"0.00"_s, u"750"_s, u"2026-06-01 00:00:00"_s, u"2027-05-31 00:00:00"_s});
    // Gives id 3 an employer and a deposit, which InsertThree left empty and at zero.
    folder.exec(u"update client set company = '顺丰速运', row1 = '1200.00' where id = 3"_s);
    // Fills the address box with the rooms used by the six tenants.
    for (const QString& a :
         {u"一号楼101"_s, u"一号楼102"_s, u"二号楼201"_s, u"二号楼203"_s, u"三号楼301"_s, u"三号楼302"_s})
        folder.exec(u"insert into addr_items (items) values (?)"_s, {a});
    RecordingPrompt prompt;
    QCursor::setPos(0, 0); // keep the pointer off the buttons
    Window w;
    QVERIFY(w.exposed);
    // Row 3 is id 4, so the fields show a loaded tenant in the picture.
    ClickRow(List(&w.dlg), 3);
    // Lets the selection and the loaded fields repaint before the window is grabbed.
    QTest::qWait(200);
    // save returns false when the file cannot be written, and the test then fails.
    QVERIFY(w.dlg.grab().save(dir + u"/tenant-register.png"_s));
}

// QTEST_MAIN creates the application object that the widgets need and runs every slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestClientDlg)
#include "tst_clientdlg.moc"
