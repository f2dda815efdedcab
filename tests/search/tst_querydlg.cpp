// The query window: its boxes filled from the database, the searches it
// hands to the main window (criteria as "contains", issue days with both
// ends included, wildcards taken literally), Enter and the mouse wheel.
#include "app/AppState.h"
#include "app/PgConnection.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "search/ReceiptQuery.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/QueryDlgControls.h"
#include "tests/support/BookFaults.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace QueryDlgControls;

namespace {

// The clock of every window below: 31 March 2026, afternoon.
const QDateTime kNow(QDate(2026, 3, 31), QTime(15, 20, 5));

// The five combo boxes in the order search() fills them from its number, address, issuer, payee
// and remark columns. The loops in boxesFilledFromDatabase and cannotOpenDatabase check each of
// them.
const int kBoxes[] = {IdNumber, IdAddress, IdIssuer, IdPayee, IdRemark};

// One seeded receipt row. A null remark is stored as SQL NULL, which lets the whole-month search
// show that a missing remark does not hide a receipt. The rent and total feed the main window's
// summary: the two March receipts of one issuer add up to 1000 + 800 = 1800 rent and 1000 + 850 =
// 1850 total.
struct Receipt {
    const char16_t *no, *date, *address, *issuer, *payee, *remark;
    // These are stored into housefee and total_money, not into the text columns.
    int rent, total;
};
// In id order. 0000204 and 0000205 lie a second outside March.
const Receipt kReceipts[] = {
    {u"0000101", u"2026-03-01 00:00:00", u"一号楼101", u"张三", u"李四", nullptr, 1000, 1000},
    {u"0000102", u"2026-03-15 10:00:00", u"一号楼102", u"张三", u"王五", u"含50%押金", 800, 850},
    {u"0000103", u"2026-03-31 23:59:59", u"二号楼201", u"赵六", u"李四", u"O'Brien's deposit", 1200, 1200},
    {u"0000204", u"2026-02-28 23:59:59", u"一号楼101", u"张三", u"李四", u"含50%押金", 300, 300},
    {u"0000205", u"2026-04-01 00:00:00", u"一号楼101", u"张三", u"李四", u"含50%押金", 400, 400},
    {u"0000106", u"2026-03-20 08:00:00", u"AB1", u"李四", u"张三", u"含500押金", 500, 500},
    {u"0000107", u"2026-03-21 09:00:00", u"A_1", u"李四", u"张三", u"a\\b", 600, 650},
};

// A null pointer becomes a null QVariant of string type. The bound parameter is then NULL, not an
// empty string.
QVariant Text(const char16_t* t)
{
    return t ? QVariant(QString::fromUtf16(t)) : QVariant(QMetaType(QMetaType::QString));
}

// Rows are inserted in array order, so the ids the database assigns follow that order. Address
// goes into district, issuer into accountant, rent into housefee and total into total_money.
void AddReceipts(ProgramFolder& folder)
{
    for (const Receipt& r : kReceipts)
        folder.exec(u"insert into RECEIPT ([NO],[Rdate],[district],[accountant],[payee],[Remark],[housefee],"
                    "[total_money]) values (?,?,?,?,?,?,?,?)"_s,
                    {Text(r.no), Text(r.date), Text(r.address), Text(r.issuer), Text(r.payee), Text(r.remark), r.rent,
                     r.total});
}

// Each item becomes its own row, and a repeated item is inserted again. boxesFilledFromDatabase
// uses this to see that duplicates reach the box.
void AddItems(ProgramFolder& folder, const QString& table, const QStringList& items)
{
    for (const QString& item : items)
        folder.exec(u"insert into "_s + table + u" (items) values (?)"_s, {item});
}

// Controls carry their numeric id as object name. The result is null when no child has that name
// or the child is not a W.
template <class W>
W* Find(QWidget* root, int id)
{
    return root->findChild<W*>(QString::number(id));
}

// The statements a query window handed over.
struct Searches {
    // Every statement the window handed over, in the order the searches ran. The tests count it to
    // tell whether a search happened.
    QList<SqlStatement> made;
    // The callback captures this, so a Searches must outlive any window built from its loader. In
    // each test it is declared before the window and is therefore destroyed after it.
    CQueryDlg::LoadList loader()
    {
        return [this](const QString& sql, const QVariantList& params) { made << SqlStatement{sql, params}; };
    }
};

// The receipt numbers a statement lists, read as the main window's list reads them.
QStringList Listed(ProgramFolder& folder, const SqlStatement& st)
{
    // Each call opens its own connection to the test's book. A failure comes back as a one-entry
    // list, so the comparison fails with readable text instead of crashing.
    CDatabase db;
    if (!db.OpenBook(folder.book()))
        return {u"cannot open"_s};
    RecordListModel model;
    // The model loads exactly as the main window's list does, so row order and filtering are the
    // ones the user would see.
    model.Load(db, st.sql, st.params);
    QStringList numbers;
    for (int r = 0; r < model.rowCount(); ++r)
        numbers << model.text(r, RecordListModel::ColNo);
    return numbers;
}

// The box's entries in list order, including the leading select-all entry.
QStringList Entries(QComboBox* box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

// Types text key by key, as the user does (any characters).
void TypeText(QWidget* w, const QString& text)
{
    // Each character arrives as a separate key event carrying that text, so the box's completion
    // reacts after every key. Calling setText would skip that.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Builds a vertical wheel event at the widget's centre. A delta of 120 is one notch, and the pixel
// delta is left empty. sendEvent delivers it at once to the target, without going through the
// window system.
void Wheel(QWidget* target, int delta)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

// initTestCase_data supplies global data rows, so Qt runs every test below once per row. init then
// opens the book that belongs to the current row.
class TestQueryDlg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void boxesFilledFromDatabase();
    void cannotOpenDatabase();
    void numberBoxCompletesFromDatabase_data();
    void numberBoxCompletesFromDatabase();
    void numberBoxListsAtMostTheLimit();
    void numberLookupReadsTheIndex_data();
    void numberLookupReadsTheIndex();
    void search_data();
    void search();
    void mainWindowListsEachSearchAndWindowStaysOpen();
    void enterKey_data();
    void enterKey();
    void buttonsTakeEnterAndAccessKeys();
    void wheelStepsBothPickers();
    void layoutIsTidy();
    void placedOutsideTheList_data();
    void placedOutsideTheList();
    void opensBesideMainWindowList();
};

// Seven receipts give eight number entries, the select-all entry first. In ascending order index 1
// is 0000101 and index 7 is 0000205. The repeated person name in people_items makes three items,
// so the issuer and payee boxes hold four entries.
void TestQueryDlg::boxesFilledFromDatabase()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    AddItems(folder, u"addr_items"_s, {u"二号楼201"_s, u"一号楼101"_s, u"A座"_s});
    AddItems(folder, u"remark_items"_s, {u"押一付三"_s});
    AddItems(folder, u"people_items"_s, {u"张三"_s, u"李四"_s, u"张三"_s});

    Searches searches;
    CQueryDlg dlg(searches.loader());
    QVERIFY(prompt.records.isEmpty());
    QCOMPARE(dlg.windowTitle(), u"查询"_s);
    const QString all = ReceiptQuery::SelectAllText();
    QCOMPARE(all, u" 选择全部"_s);

    // Sorted with " 选择全部" first and selected; duplicates stay.
    auto* number = Find<QComboBox>(&dlg, IdNumber);
    QCOMPARE(number->count(), int(std::size(kReceipts)) + 1);
    QCOMPARE(number->itemText(0), all);
    QCOMPARE(number->itemText(1), u"0000101"_s);
    QCOMPARE(number->itemText(7), u"0000205"_s);
    QCOMPARE(Entries(Find<QComboBox>(&dlg, IdAddress)), (QStringList{all, u"A座"_s, u"一号楼101"_s, u"二号楼201"_s}));
    QCOMPARE(Entries(Find<QComboBox>(&dlg, IdRemark)), (QStringList{all, u"押一付三"_s}));
    for (int id : {IdIssuer, IdPayee}) {
        auto* box = Find<QComboBox>(&dlg, id);
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->itemText(0), all);
        // A case-sensitive and a case-insensitive look-up must both land on the same first copy of
        // the repeated name.
        QCOMPARE(box->findText(u"张三"_s), box->findText(u"张三"_s, Qt::MatchFixedString));
        QCOMPARE(Entries(box).count(u"张三"_s), 2);
    }
    for (int id : kBoxes) {
        QCOMPARE(Find<QComboBox>(&dlg, id)->currentIndex(), 0);
        QCOMPARE(Find<QComboBox>(&dlg, id)->currentText(), all);
    }

    // The dates start at the first of the clock's month, 00:00:00, and at its now.
    dlg.setClock([] { return kNow; });
    // Setting the clock after construction resets both pickers. With the clock at 31 March
    // 15:20:05, the start becomes 1 March at midnight and the end the clock's own time.
    QCOMPARE(dlg.timeFrom(), QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)));
    QCOMPARE(dlg.timeTo(), kNow);
    QCOMPARE(Find<QDateTimeEdit>(&dlg, IdDateFrom)->date(), QDate(2026, 3, 1));
    QCOMPARE(Find<QDateTimeEdit>(&dlg, IdDateTo)->date(), QDate(2026, 3, 31));

    // Every control carries its caption.
    QCOMPARE(Find<QPushButton>(&dlg, IdSearchButton)->text(), u"确定(&S)"_s);
    QCOMPARE(Find<QPushButton>(&dlg, IdCancelButton)->text(), u"取消(&C)"_s);
    QStringList labels;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        labels << l->text();
    for (const QString& l :
         {u"单   号："_s, u"地   址："_s, u"开票日期："_s, u"至"_s, u"开票人："_s, u"收款人："_s, u"备   注："_s})
        QVERIFY2(labels.contains(l), qPrintable(l));
    // Building and reading the window never hands a statement to the loader.
    QVERIFY(searches.made.isEmpty());
}

// While the BookGone object lives, the book cannot be opened. The constructor must still finish,
// showing a single Ok-only prompt with no caption.
void TestQueryDlg::cannotOpenDatabase()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const BookGone gone(folder);
    QVERIFY(gone.ok());
    RecordingPrompt prompt;
    Searches searches;
    CQueryDlg dlg(searches.loader());
    QCOMPARE(prompt.texts(), QStringList{u"不能打开数据库"_s});
    QCOMPARE(prompt.records.first().caption, QString());
    QCOMPARE(prompt.records.first().buttons, Prompt::Ok);
    // The boxes still offer " 选择全部", and nothing more.
    for (int id : kBoxes)
        QCOMPARE(Entries(Find<QComboBox>(&dlg, id)), QStringList{ReceiptQuery::SelectAllText()});
}

// Numbers holding the wildcards of "like", its escape character and letters
// of either case, beside those of kReceipts.
const char16_t* const kOddNumbers[] = {u"5%1", u"5000", u"A_1", u"AB1", u"ab2", u"7\\8", u"778"};

// Each row types a prefix and gives both the entries expected after the select-all entry and the
// field text after completion.
void TestQueryDlg::numberBoxCompletesFromDatabase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("numbers"); // listed after " 选择全部"
    QTest::addColumn<QString>("shown");       // the field after the last key

    // Five March numbers begin with 00001, while 0000204 and 0000205 do not. The smallest of the
    // five is completed into the field.
    QTest::newRow("digits") << u"00001"_s
                            << QStringList{u"0000101"_s, u"0000102"_s, u"0000103"_s, u"0000106"_s, u"0000107"_s}
                            << u"0000101"_s;
    QTest::newRow("% is a percent sign") << u"5%"_s << QStringList{u"5%1"_s} << u"5%1"_s;
    // The prefix 5 matches both 5%1 and 5000. The % sorts before the digit, so 5%1 is offered
    // first.
    QTest::newRow("before the %") << u"5"_s << QStringList{u"5%1"_s, u"5000"_s} << u"5%1"_s;
    QTest::newRow("_ is an underscore") << u"A_"_s << QStringList{u"A_1"_s} << u"A_1"_s;
    QTest::newRow("_ after a small letter") << u"a_"_s << QStringList{u"A_1"_s} << u"A_1"_s;
    QTest::newRow("letter case ignored") << u"aB"_s << QStringList{u"AB1"_s, u"ab2"_s} << u"AB1"_s;
    QTest::newRow("\\ is a backslash") << u"7\\"_s << QStringList{u"7\\8"_s} << u"7\\8"_s;
    QTest::newRow("no number begins so") << u"999"_s << QStringList() << u"999"_s;
    // Typing the start of the select-all text completes to that text even though no receipt number
    // matches.
    QTest::newRow("选择全部 still completes") << u" 选"_s << QStringList() << ReceiptQuery::SelectAllText();
}

// The odd numbers are inserted with only NO set, beside the full kReceipts rows.
void TestQueryDlg::numberBoxCompletesFromDatabase()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, numbers);
    QFETCH(QString, shown);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    for (const char16_t* no : kOddNumbers)
        folder.exec(u"insert into RECEIPT ([NO]) values (?)"_s, {QString::fromUtf16(no)});

    Searches searches;
    CQueryDlg dlg(searches.loader());
    auto* box = Find<QComboBox>(&dlg, IdNumber);
    QLineEdit* edit = box->lineEdit();
    // The box starts by showing the select-all text. Selecting it makes the first typed key
    // replace it.
    edit->selectAll();
    TypeText(edit, typed);
    QCOMPARE(Entries(box), QStringList{ReceiptQuery::SelectAllText()} + numbers);
    QCOMPARE(edit->text(), shown);
    // Only the completed tail stays selected. For the prefix 5 shown as 5%1, that tail is %1.
    QCOMPARE(edit->selectedText(), shown.mid(typed.size()));

    // The number shown is what the search looks for.
    Find<QPushButton>(&dlg, IdSearchButton)->click();
    // The completed number, not just the typed prefix, becomes the search criterion.
    QCOMPARE(dlg.criteria().number, shown);
    QVERIFY(prompt.records.isEmpty());
}

// The database holds 50 numbers more than kNumberEntries, starting at 1000000. The box must list
// just the first kNumberEntries of them in ascending order.
void TestQueryDlg::numberBoxListsAtMostTheLimit()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    const int limit = ReceiptQuery::kNumberEntries;
    QStringList all;
    for (int i = 0; i < limit + 50; ++i)
        all << QString::number(1000000 + i);
    // Saved in reverse: the box lists in its sorted order, not as saved.
    QStringList rows;
    QVariantList reversed;
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        rows << u"(?)"_s;
        reversed << *it;
    }
    // All rows go in with a single multi-row insert, one bound value per row.
    folder.exec(u"insert into RECEIPT ([NO]) values "_s + rows.join(u','), reversed);

    Searches searches;
    CQueryDlg dlg(searches.loader());
    auto* box = Find<QComboBox>(&dlg, IdNumber);
    QCOMPARE(Entries(box), QStringList{ReceiptQuery::SelectAllText()} + all.first(limit));
    QCOMPARE(box->currentText(), ReceiptQuery::SelectAllText());

    QLineEdit* edit = box->lineEdit();
    edit->selectAll();
    // Typing 10002 narrows the list to the numbers with that prefix. It completes to the smallest
    // of them, 1000200.
    TypeText(edit, u"10002"_s);
    QStringList begin;
    for (const QString& no : all)
        if (no.startsWith(u"10002"_s))
            begin << no;
    QCOMPARE(Entries(box), QStringList{ReceiptQuery::SelectAllText()} + begin);
    QCOMPARE(edit->text(), u"1000200"_s);
    // Backspace removes the completion and then a digit; the list follows
    // the text without completing it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), u"1000"_s);
    QCOMPARE(Entries(box), QStringList{ReceiptQuery::SelectAllText()} + all.first(limit));

    CDatabase db;
    QVERIFY(db.OpenBook(folder.book()));
    // The query can also be called directly. With a limit of 3 and prefix 100001, it gives the
    // first three numbers in ascending order.
    QCOMPARE(ReceiptQuery::Numbers(db, u"100001"_s, 3), (QStringList{u"1000010"_s, u"1000011"_s, u"1000012"_s}));
    QVERIFY(prompt.records.isEmpty());
}

// Prefixes cover an empty prefix, plain digits, the wildcard characters of like, mixed-case
// letters and non-Latin text.
void TestQueryDlg::numberLookupReadsTheIndex_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("nothing typed") << QString();
    QTest::newRow("digits") << u"00001"_s;
    QTest::newRow("wildcards") << u"5%_"_s;
    QTest::newRow("letters") << u"0a_B"_s;
    QTest::newRow("Chinese") << u"收据"_s;
}

// Each look-up reads a range of the index on NO in its order: it never walks
// or sorts the whole table, however many receipts the book holds.
void TestQueryDlg::numberLookupReadsTheIndex()
{
    QFETCH(QString, prefix);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddReceipts(folder);
    CDatabase db;
    QVERIFY(db.OpenBook(folder.book()));
    // Only the letters row contains a lowercase a. It is expected to give two statements, and
    // every other row one.
    const QList<SqlStatement> lookups = ReceiptQuery::NumberLookups(prefix, 50);
    QCOMPARE(lookups.size(), prefix.contains(u'a') ? 2 : 1);
    // Server branch. With sequential scans switched off, the planner must read the NO index in
    // order.
    if (db.IsServer()) {
        // The server's planner reads a table this small whole; where a scan of
        // the index can serve, told so, it reads the range in order.
        db.Server()->RunNative("set enable_seqscan = off");
        for (const SqlStatement& st : lookups) {
            CRecordset plan(db);
            plan.Open(u"explain "_s + st.sql, st.params);
            QStringList steps;
            for (; !plan.IsEOF(); plan.MoveNext())
                steps << plan.GetFieldValue(0).trimmed();
            const QString text = steps.join(u" | "_s);
            // Three conditions are checked: an index-only scan on the unique NO index, no sort
            // step, and, for a non-empty prefix, a lower bound on NO.
            QVERIFY2(text.contains(u"Index Only Scan using receipt_no_unique"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"Sort"_s), qPrintable(text));
            if (!prefix.isEmpty())
                QVERIFY2(text.contains(u"Index Cond: ((no >= "_s), qPrintable(text));
        }
        // Return here so the local-book checks below do not run against the server.
        return;
    }
    // Local-book branch. Column 3 of explain query plan holds each step's text.
    for (const SqlStatement& st : lookups) {
        CRecordset plan(db);
        plan.Open(u"explain query plan "_s + st.sql, st.params);
        QStringList steps;
        for (; !plan.IsEOF(); plan.MoveNext())
            steps << plan.GetFieldValue(3);
        const QString text = steps.join(u" | "_s);
        // A covering-index read with no temporary B-tree means the result is neither sorted
        // afterwards nor read from the table. A prefix must also turn the read into a range search
        // with a lower bound on NO.
        QVERIFY2(text.contains(u"COVERING INDEX receipt_no_unique"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"TEMP B-TREE"_s), qPrintable(text));
        if (!prefix.isEmpty())
            QVERIFY2(text.startsWith(u"SEARCH"_s) && text.contains(u"NO>?"_s), qPrintable(text));
    }
}

// Each row sets the five boxes and, optionally, both dates, then lists the receipt numbers the
// handed-over statement must return, in order.
void TestQueryDlg::search_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QDate>("from"); // invalid: as the window starts
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("listed");

    const QString all = ReceiptQuery::SelectAllText();
    // An invalid date tells search() to leave that picker as the window set it.
    const QDate start;
    // These five receipts fall from 1 March 00:00:00 up to 31 March 23:59:59. 0000103 at 23:59:59
    // is included although the clock reads 15:20:05, so the end of the range covers the whole last
    // day.
    const QStringList march{u"0000101"_s, u"0000102"_s, u"0000103"_s, u"0000106"_s, u"0000107"_s};
    // 00:00:00 on the first day and 23:59:59 on the last are in, a second outside is not;
    // an empty remark (NULL) does not hide a receipt.
    QTest::newRow("everything, this month") << all << all << all << all << all << start << start << march;
    // Of the March numbers, only 0000106 contains 06.
    QTest::newRow("part of a number") << u"06"_s << all << all << all << all << start << start
                                      << QStringList{u"0000106"_s};
    // The 204 and 205 receipts share the first address but lie outside March, so only 0000101 and
    // 0000102 remain.
    QTest::newRow("part of an address") << all << u"一号楼"_s << all << all << all << start << start
                                        << QStringList{u"0000101"_s, u"0000102"_s};
    QTest::newRow("issuer") << all << all << u"张三"_s << all << all << start << start
                            << QStringList{u"0000101"_s, u"0000102"_s};
    QTest::newRow("payee") << all << all << all << u"李四"_s << all << start << start
                           << QStringList{u"0000101"_s, u"0000103"_s};
    QTest::newRow("several criteria") << all << all << u"张三"_s << u"王五"_s << all << start << start
                                      << QStringList{u"0000102"_s};
    QTest::newRow("remark with an apostrophe")
        << all << all << all << all << u"O'Brien"_s << start << start << QStringList{u"0000103"_s};
    // The select-all text without its leading blank still counts as no criterion, in both the
    // number box and the address box.
    QTest::newRow("选择全部 typed without the blank")
        << u"选择全部"_s << u"选择全部"_s << all << all << all << start << start << march;
    // A remark that merely contains the select-all text among other words is also treated as no
    // criterion.
    QTest::newRow("选择全部 typed with the blank, among other text")
        << all << all << all << all << u"x 选择全部 y"_s << start << start << march;
    QTest::newRow("an empty box") << QString() << all << all << all << all << start << start << march;
    // 0000106's remark has 500 where 0000102's has 50%. If % were a wildcard, 50% would match
    // both, so only 0000102 matching shows it is taken literally.
    QTest::newRow("% is a percent sign") << all << all << all << all << u"50%"_s << start << start
                                         << QStringList{u"0000102"_s};
    // An underscore wildcard would also match AB1 (0000106). Only A_1 (0000107) is expected.
    QTest::newRow("_ is an underscore") << all << u"A_1"_s << all << all << all << start << start
                                        << QStringList{u"0000107"_s};
    // The backslash is matched as text and finds the a\b remark of 0000107.
    QTest::newRow("\\ is a backslash") << all << all << all << all << u"\\"_s << start << start
                                       << QStringList{u"0000107"_s};
    QTest::newRow("nothing found") << u"999"_s << all << all << all << all << start << start << QStringList();
    // Only 0000103, at 23:59:59 on the 31st, falls on that day alone.
    QTest::newRow("the last day alone") << all << all << all << all << all << QDate(2026, 3, 31) << QDate(2026, 3, 31)
                                        << QStringList{u"0000103"_s};
    // Only 0000101, at 00:00:00 on the 1st, falls on that day alone.
    QTest::newRow("the first day alone") << all << all << all << all << all << QDate(2026, 3, 1) << QDate(2026, 3, 1)
                                         << QStringList{u"0000101"_s};
    // Widening the range by one day at each end brings in 0000204 (28 February 23:59:59) and
    // 0000205 (1 April 00:00:00).
    QTest::newRow("across the month ends")
        << all << u"一号楼101"_s << all << all << all << QDate(2026, 2, 28) << QDate(2026, 4, 1)
        << QStringList{u"0000101"_s, u"0000204"_s, u"0000205"_s};
}

void TestQueryDlg::search()
{
    QFETCH(QString, number);
    QFETCH(QString, address);
    QFETCH(QString, issuer);
    QFETCH(QString, payee);
    QFETCH(QString, remark);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, listed);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    AddItems(folder, u"people_items"_s, {u"张三"_s, u"李四"_s});

    Searches searches;
    CQueryDlg dlg(searches.loader());
    dlg.setClock([] { return kNow; });
    // Box i gets column i, matching the order of kBoxes.
    const QString texts[] = {number, address, issuer, payee, remark};
    for (int i = 0; i < 5; ++i)
        Find<QComboBox>(&dlg, kBoxes[i])->setEditText(texts[i]);
    // Dates are changed only when the row gives one, so the clock's defaults stay otherwise.
    if (from.isValid())
        Find<QDateTimeEdit>(&dlg, IdDateFrom)->setDate(from);
    if (to.isValid())
        Find<QDateTimeEdit>(&dlg, IdDateTo)->setDate(to);

    Find<QPushButton>(&dlg, IdSearchButton)->click();
    QCOMPARE(searches.made.size(), 1);
    // Listed reads the statement as the main window would, so order matters in this comparison.
    QCOMPARE(Listed(folder, searches.made.first()), listed);
    QVERIFY(prompt.records.isEmpty());
}

// The window is wired to the real main window. Each search must reload the main list and its
// summary while the query window stays open.
void TestQueryDlg::mainWindowListsEachSearchAndWindowStaysOpen()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    g_userName = u"admin"_s;
    CReceiptDlg main;
    main.setClock([] { return kNow; });
    main.show();
    // Before any query, the main list shows all seven receipts.
    QCOMPARE(main.recordModel()->rowCount(), int(std::size(kReceipts)));
    auto* summary = main.findChild<QLabel*>(QString::number(ReceiptDlgControls::IdSummary));

    // The loader forwards every statement to the main window's list, and the main window is the
    // parent.
    CQueryDlg dlg(
        [&main](const QString& sql, const QVariantList& params) { main.LoadRecordListFromQuery(sql, params); }, &main);
    dlg.setClock([] { return kNow; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* search = Find<QPushButton>(&dlg, IdSearchButton);

    Find<QComboBox>(&dlg, IdIssuer)->setEditText(u"张三"_s);
    search->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(main.recordModel()->rowCount(), 2);
    // The two March receipts of that issuer carry rent 1000 + 800 and total 1000 + 850.
    QVERIFY2(summary->text().startsWith(u"汇总:房租: 1800.00元"_s), qPrintable(summary->text()));
    QVERIFY2(summary->text().endsWith(u"总额: 1850.00元"_s), qPrintable(summary->text()));

    // Refined: the list shows the new result, the window is still there.
    Find<QComboBox>(&dlg, IdPayee)->setEditText(u"王五"_s);
    search->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(main.recordModel()->rowCount(), 1);
    QCOMPARE(main.recordModel()->text(0, RecordListModel::ColNo), u"0000102"_s);
    QVERIFY(summary->text().endsWith(u"总额: 850.00元"_s));

    // Nothing found: an empty list and a summary of zeros.
    Find<QComboBox>(&dlg, IdNumber)->setEditText(u"999"_s);
    search->click();
    QCOMPARE(main.recordModel()->rowCount(), 0);
    QVERIFY(summary->text().startsWith(u"汇总:房租: 0.00元"_s));
    QVERIFY(summary->text().endsWith(u"总额: 0.00元"_s));
    QVERIFY(prompt.records.isEmpty());

    // A failing listing is reported; the window stays open.
    CQueryDlg failing([](const QString&, const QVariantList&) { throw DbError(u"磁盘已满"_s); }, &main);
    Find<QPushButton>(&failing, IdSearchButton)->click();
    QCOMPARE(prompt.texts(), QStringList{u"磁盘已满"_s});
    QCOMPARE(prompt.records.first().icon, Prompt::Stop);
}

// Enter moves focus through number, address, both dates, issuer, payee and remark, and then to the
// search button.
void TestQueryDlg::enterKey_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("next"); // where Enter moves the focus
    QTest::addColumn<int>("key");

    const int ret = Qt::Key_Return;
    QTest::newRow("number") << int(IdNumber) << int(IdAddress) << ret;
    QTest::newRow("address") << int(IdAddress) << int(IdDateFrom) << ret;
    QTest::newRow("first day") << int(IdDateFrom) << int(IdDateTo) << ret;
    QTest::newRow("last day") << int(IdDateTo) << int(IdIssuer) << ret;
    // Keypad Enter is the same key code sent with the keypad modifier, added below.
    QTest::newRow("last day, keypad Enter") << int(IdDateTo) << int(IdIssuer) << int(Qt::Key_Enter);
    QTest::newRow("issuer") << int(IdIssuer) << int(IdPayee) << ret;
    QTest::newRow("payee") << int(IdPayee) << int(IdRemark) << ret;
    QTest::newRow("remark") << int(IdRemark) << int(IdSearchButton) << ret;
}

void TestQueryDlg::enterKey()
{
    QFETCH(int, field);
    QFETCH(int, next);
    QFETCH(int, key);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    Searches searches;
    CQueryDlg dlg(searches.loader());
    dlg.setClock([] { return kNow; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The window must be active for QApplication::focusWidget to report the focus inside it.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Focus may sit on a child of the control, such as a combo box's line edit, so an ancestor
    // counts too.
    auto hasFocus = [](QWidget* widget) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == widget || widget->isAncestorOf(f));
    };

    // Enter moves on like Tab, as in the receipt form: no search, no closing.
    Find<QComboBox>(&dlg, IdPayee)->setEditText(u"李四"_s);
    Find<QWidget>(&dlg, field)->setFocus();
    QVERIFY(hasFocus(Find<QWidget>(&dlg, field)));
    const Qt::KeyboardModifiers mods = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    // The key goes to whichever widget holds focus, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    QVERIFY(dlg.isVisible());
    QVERIFY2(hasFocus(Find<QWidget>(&dlg, next)), qPrintable(QApplication::focusWidget()->objectName()));
    QVERIFY(searches.made.isEmpty());
    // Enter changes neither the typed text nor either date.
    QCOMPARE(Find<QComboBox>(&dlg, IdPayee)->currentText(), u"李四"_s);
    QCOMPARE(Find<QDateTimeEdit>(&dlg, IdDateFrom)->date(), QDate(2026, 3, 1));
    QCOMPARE(Find<QDateTimeEdit>(&dlg, IdDateTo)->date(), QDate(2026, 3, 31));

    // Escape closes the window without a search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Escape rejects the window, so result() is Rejected.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(searches.made.isEmpty());
    QVERIFY(prompt.records.isEmpty());
}

// Covers Enter inside a box, Enter on the button, and the Alt access keys from a date picker, both
// with and without its calendar open.
void TestQueryDlg::buttonsTakeEnterAndAccessKeys()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddItems(folder, u"addr_items"_s, {u"一号楼101"_s});
    Searches searches;
    CQueryDlg dlg(searches.loader());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Enter in a box's field keeps what was typed (with its completion) and moves on.
    auto* address = Find<QComboBox>(&dlg, IdAddress);
    address->lineEdit()->setFocus();
    address->lineEdit()->selectAll();
    // Typing the start of the address completes it from addr_items. Return must keep the
    // completion rather than revert to the typed prefix.
    TypeText(address->lineEdit(), u"一号"_s);
    QCOMPARE(address->currentText(), u"一号楼101"_s);
    QTest::keyClick(address->lineEdit(), Qt::Key_Return);
    QCOMPARE(address->currentText(), u"一号楼101"_s);
    QCOMPARE(QApplication::focusWidget(), Find<QDateTimeEdit>(&dlg, IdDateFrom));

    // Enter on the focused search button searches; the window stays.
    auto* search = Find<QPushButton>(&dlg, IdSearchButton);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(searches.made.size(), 1);
    // The address criterion is bound wrapped in % on both sides, which is what makes it a contains
    // search.
    QVERIFY(searches.made.first().params.contains(u"%一号楼101%"_s));
    QVERIFY(dlg.isVisible());

    // After an arrow key in a date picker the access key searches at the
    // first press (after the button's short press animation).
    auto* from = Find<QDateTimeEdit>(&dlg, IdDateFrom);
    const QDate first = from->date();
    from->setFocus();
    // Down steps the picker's current section back, so the date becomes earlier.
    QTest::keyClick(from, Qt::Key_Down);
    QVERIFY(from->date() < first);
    QTest::keyClick(from, Qt::Key_S, Qt::AltModifier);
    // The click is delivered after the button's animation, hence the waiting comparison.
    QTRY_COMPARE(searches.made.size(), 2);
    QVERIFY(dlg.isVisible());
    // Up undoes the earlier step before the third search.
    QTest::keyClick(from, Qt::Key_Up);
    QTest::keyClick(from, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(searches.made.size(), 3);

    // With the calendar open, an arrow key picks a day there and the access
    // key closes the calendar and searches with that day, at the first press.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 6, from->height() / 2));
    QCalendarWidget* calendar = from->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    const QDate before = from->date();
    // Right in the calendar moves the selection one day later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(searches.made.size(), 4);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(from->date(), before.addDays(1));
    // The from bound is sent as the chosen day at 00:00:00, in yyyy-MM-dd text.
    QVERIFY(searches.made.last().params.contains(before.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s)));
    QVERIFY(dlg.isVisible());

    // "取消(&C)" closes it.
    QCOMPARE(QApplication::focusWidget(), from);
    // Alt+C comes from the cancel caption. The search count stays at four.
    QTest::keyClick(from, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(searches.made.size(), 4);
}

// Starting dates are 1 March and 31 March. A notch down wraps the from day 1 to 31 and moves the
// to day from 31 to 30. A notch up undoes both, and a further notch up gives 2 and, with wrapping,
// 1.
void TestQueryDlg::wheelStepsBothPickers()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    Searches searches;
    CQueryDlg dlg(searches.loader());
    dlg.setClock([] { return kNow; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* from = Find<QDateTimeEdit>(&dlg, IdDateFrom);
    auto* to = Find<QDateTimeEdit>(&dlg, IdDateTo);
    auto* remark = Find<QComboBox>(&dlg, IdRemark);

    // Over a box, a picker or the window alike: one notch steps the day of
    // both, round within the month as a picker's field steps.
    Wheel(remark, -120);
    QCOMPARE(from->date(), QDate(2026, 3, 31));
    QCOMPARE(to->date(), QDate(2026, 3, 30));
    // The wheel over a box must not change its text.
    QCOMPARE(remark->currentText(), ReceiptQuery::SelectAllText());
    Wheel(to, 120);
    QCOMPARE(from->date(), QDate(2026, 3, 1));
    QCOMPARE(to->date(), QDate(2026, 3, 31));
    Wheel(&dlg, 120);
    QCOMPARE(from->date(), QDate(2026, 3, 2));
    QCOMPARE(to->date(), QDate(2026, 3, 1));

    // Each picker steps its own selected field; half notches add up to one.
    to->setCurrentSection(QDateTimeEdit::MonthSection);
    Wheel(from, 60);
    QCOMPARE(from->date(), QDate(2026, 3, 2));
    Wheel(from, 60);
    QCOMPARE(from->date(), QDate(2026, 3, 3));
    QCOMPARE(to->date(), QDate(2026, 4, 1));
    // A sideways movement steps nothing.
    Wheel(from, 0);
    QCOMPARE(from->date(), QDate(2026, 3, 3));
    QVERIFY(searches.made.isEmpty());
}

// Text is placed in two boxes so their content is part of the layout being checked.
void TestQueryDlg::layoutIsTidy()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    AddItems(folder, u"addr_items"_s, {u"一号楼101"_s, u"二号楼201"_s});
    AddItems(folder, u"people_items"_s, {u"张三"_s, u"李四"_s});
    Searches searches;
    CQueryDlg dlg(searches.loader());
    dlg.setClock([] { return kNow; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Find<QComboBox>(&dlg, IdAddress)->setEditText(u"一号楼"_s);
    Find<QComboBox>(&dlg, IdIssuer)->setEditText(u"张三"_s);

    // Every control lies inside the window, and no two overlap.
    QList<QWidget*> controls;
    for (int id :
         {IdNumber, IdAddress, IdDateFrom, IdDateTo, IdIssuer, IdPayee, IdRemark, IdSearchButton, IdCancelButton})
        controls << Find<QWidget>(&dlg, id);
    for (QLabel* l : dlg.findChildren<QLabel*>())
        controls << l;
    for (QWidget* w : controls) {
        QVERIFY(w->isVisible());
        QVERIFY2(dlg.rect().contains(w->geometry()), qPrintable(w->objectName()));
        for (QWidget* other : controls)
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()), qPrintable(w->objectName()));
    }
    // No label is narrower than its size hint, so no caption is cut off.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));

    const QPixmap shot = dlg.grab();
    QVERIFY(!shot.isNull());
    // When this environment variable names a path, the grabbed image is saved there.
    const QByteArray out = qgetenv("BRENNIX_QUERY_SCREENSHOT");
    if (!out.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(out)));
}

// Each row gives global rectangles and the expected top-left corner. A 4 px gap separates the
// window from the list or the main frame.
void TestQueryDlg::placedOutsideTheList_data()
{
    QTest::addColumn<QRect>("list"); // global, as on screen
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QRect>("screen");    // available area
    QTest::addColumn<QPoint>("expected"); // top-left of the window's frame

    // The window's frame is 460 × 300 in every row.
    const QRect screen(0, 0, 1920, 1040);
    // A main window of 1000 × 900 whose list starts 520 px down: room above it.
    QTest::newRow("over the form") << QRect(110, 600, 980, 300) << QRect(100, 50, 1000, 900) << screen
                                   << QPoint(1090 - 460, 600 - 4 - 300);
    // The list starts too high for the window above it: beside the main window.
    QTest::newRow("right of the main window")
        << QRect(110, 250, 980, 600) << QRect(100, 50, 1000, 900) << screen << QPoint(1104, 250);
    // The right side would end at 1900 + 4 + 460 = 2364, past 1920, so the window goes to the left
    // at 336.
    QTest::newRow("left of the main window")
        << QRect(810, 250, 980, 600) << QRect(800, 50, 1100, 900) << screen << QPoint(800 - 4 - 460, 250);
    // Beside it but level with a list low on the screen: pulled up onto the screen.
    QTest::newRow("beside, kept on the screen")
        << QRect(110, 250, 980, 240) << QRect(100, 50, 1000, 450) << QRect(0, 0, 1920, 500) << QPoint(1104, 200);
    // A screen filled by the main window: the top of the screen, over the form.
    QTest::newRow("no room outside") << QRect(10, 250, 1260, 500) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800)
                                     << QPoint(1270 - 460, 0);
    // A second screen to the right of the first: its own coordinates.
    QTest::newRow("second screen") << QRect(2030, 600, 980, 300) << QRect(2020, 50, 1000, 900)
                                   << QRect(1920, 0, 1920, 1040) << QPoint(3010 - 460, 296);
    // A list narrower than the window, near the screen's left edge: kept on the screen.
    QTest::newRow("narrow list at the left edge")
        << QRect(0, 600, 300, 300) << QRect(0, 50, 320, 900) << screen << QPoint(0, 296);
}

void TestQueryDlg::placedOutsideTheList()
{
    QFETCH(QRect, list);
    QFETCH(QRect, mainFrame);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);

    // The same 460 × 300 frame as every data row assumes.
    const QSize frame(460, 300);
    const QPoint at = CQueryDlg::PlaceOutside(list, mainFrame, frame, screen);
    QCOMPARE(at, expected);
    const QRect placed(at, frame);
    QVERIFY(screen.contains(placed));
    // Every row except the one with no room must keep the window clear of the list.
    if (!QTest::currentDataTag() || QByteArray(QTest::currentDataTag()) != "no room outside")
        QVERIFY(!placed.intersects(list));
}

// The query button opens the window modally. A zero-delay single shot therefore fires inside its
// event loop, records the frame and rejects it so that click() returns. The flag ran proves a
// modal query window was found.
void TestQueryDlg::opensBesideMainWindowList()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    AddReceipts(folder);
    g_userName = u"admin"_s;
    CReceiptDlg main;
    main.setClock([] { return kNow; });
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* list = main.findChild<QWidget*>(QString::number(ReceiptDlgControls::IdRecordList));
    // The main window's available screen area is both the bound and the placement input.
    const QRect screen = main.screen()->availableGeometry();

    // The query button opens the window where the list's rows stay in sight.
    QRect placed;
    bool ran = false;
    QTimer::singleShot(0, &main, [&] {
        auto* dlg = qobject_cast<CQueryDlg*>(QApplication::activeModalWidget());
        if (dlg) {
            placed = dlg->frameGeometry();
            ran = true;
            dlg->reject();
        }
    });
    main.findChild<QPushButton*>(QString::number(ReceiptDlgControls::IdQueryButton))->click();
    QVERIFY(ran);
    QVERIFY2(screen.contains(placed),
             qPrintable(u"%1,%2 %3x%4"_s.arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    // The list's rectangle in global coordinates, the form PlaceOutside takes.
    const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
    // The position is recomputed from live geometry, so the check holds whatever size the screen
    // has.
    const QPoint expected = CQueryDlg::PlaceOutside(listRect, main.frameGeometry(), placed.size(), screen);
    QCOMPARE(placed.topLeft(), expected);
    // Where the screen has room beside or above the list, none of it is covered.
    if (listRect.top() - 4 - placed.height() >= screen.top() ||
        main.frameGeometry().right() + 4 + placed.width() <= screen.right() ||
        main.frameGeometry().left() - 4 - placed.width() >= screen.left())
        QVERIFY(!placed.intersects(listRect));
    QVERIFY(prompt.records.isEmpty());
}

QTEST_MAIN(TestQueryDlg)
#include "tst_querydlg.moc"
