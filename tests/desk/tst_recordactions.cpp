// What the operator does with saved receipts in the main window: opening one
// from the list into the form, deleting one or several with the selection the
// list keeps afterwards, the context menu's rights, and saving receipts as PDF.
#include "controls/CSortListCtrl.h"
#include "desk/RecordListModel.h"
#include "print/PaperKind.h"
#include "print/ui/PrintJobs.h"
#include "receipt/Fees.h"
#include "search/ui/CClientDlg.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/ClientDlgControls.h"
#include "search/ui/QueryDlgControls.h"
#include "shell/WidgetServices.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace ReceiptDlgControls;
using namespace Qt::StringLiterals;

namespace {
// A fully written receipt; NO, issue date and period end vary.
void InsertReceipt(ProgramFolder& f, const QString& no, const QString& issued, const QString& periodEnd,
                   const QString& address = u"3栋201"_s)
{
    // The doubled quote in the Remark literal is SQL escaping, so the stored remark holds a single
    // apostrophe (三月'租金), as openingFillsEveryField checks. The four placeholders bind in order to
    // NO, Rdate, district and Tdate. Each receipt gets standby6 '31', so an end date of 2024-03-31
    // gives a period start of 2024-02-29.
    f.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, waterfee, eleclast, electhis, elecfee, "
           u"housefee, cleanfee, TVfee, netfee, managefee, otherfee, total_money, Remark, accountant, payee, "
           u"waterprice, elecprice, standby1, standby2, standby3, standby4, standby5, Tdate, standby6) values "
           u"(?, ?, ?, 10, 16.5, 29.7, 100, 180, 96, 800, 20, 0, 30, 15, 5, 1012.7, '三月''租金', '王会计', '李四', "
           u"5.4, 1.2, '3', '5', '24', '12', '1', ?, '31')"_s,
           {no, issued, address, periodEnd});
}

// Clicks the NO cell of the given row the way a user would, so the list's own double-click
// handling runs. The window is shown and exposed first because visualRect and the mouse events
// need a laid-out viewport. A QVERIFY failure here returns only from this helper.
void DoubleClickRow(Desk& d, int row)
{
    CSortListCtrl* list = d.dlg->recordList();
    d.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.dlg.get()));
    // Any earlier selection is cleared, so the double-clicked row is the only selected one.
    list->SelectOnlyRow(row);
    const QRect rect = list->visualRect(d.dlg->recordModel()->index(row, RecordListModel::ColNo));
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Shows the unsaved-input question on the real message box and presses Enter
// there, as a hand used to confirming does; every other message is answered OK.
class EnterOnTheQuestion : public PromptService {
public:
    // Installs itself as the global prompt for its own lifetime. The destructor hands the prompt
    // back to the recording prompt, so later prompts are queued and recorded again.
    explicit EnterOnTheQuestion(RecordingPrompt& recorded)
        : m_recorded(recorded)
    {
        Services::SetPrompt(this);
    }
    ~EnterOnTheQuestion() override { Services::SetPrompt(&m_recorded); }
    // Each call is added to the recorded list first, so the test can still compare texts and
    // buttons. An OkCancel question, such as the delete confirmation, is accepted at once without
    // a box. Any other question goes to the real widget prompt with a Return key press armed for
    // its modal box.
    int Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons) override
    {
        m_recorded.records << PromptRecord{text, caption, icon, buttons};
        if (buttons == Prompt::OkCancel)
            return Prompt::AnswerOk;
        // Passed to WhenModal as owner. It is a local object that is destroyed when Show returns.
        QObject owner;
        WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, &owner);
        return WidgetPrompt().Show(text, caption, icon, buttons);
    }

private:
    RecordingPrompt& m_recorded;
};

// Collects the NO column of every model row in model order, so comparisons see both which receipts
// are listed and how they are ordered.
QStringList ListedNumbers(const Desk& d)
{
    QStringList out;
    for (int r = 0; r < d.dlg->recordModel()->rowCount(); ++r)
        out << d.dlg->recordModel()->rowTexts(r).value(RecordListModel::ColNo);
    return out;
}
} // namespace

class TestRecordActions : public QObject {
    Q_OBJECT
private slots:
    // The global data rows make each test function run once per row added by AddBookRows. init
    // applies the current row before each run.
    void initTestCase_data() { AddBookRows(); }
    void init() { USE_BOOK_OF_ROW(); }
    void openingFillsEveryField_data();
    void openingFillsEveryField();
    void openingWithoutPeriodEndTakesToday();
    void doubleClickWithoutSelectionWarns();
    void deletingKeepsTheSelection_data();
    void deletingKeepsTheSelection();
    void unsavedInputAskedBeforeTheFormIsReplaced_data();
    void unsavedInputAskedBeforeTheFormIsReplaced();
    void receiptBeyondTheBoxesIsNotReprinted_data();
    void receiptBeyondTheBoxesIsNotReprinted();
    void contextMenuFollowsRights_data();
    void contextMenuFollowsRights();
    void selectedReceiptsSavedAsOnePdf_data();
    void selectedReceiptsSavedAsOnePdf();
    void queryListsIntoTheMainWindow();
    void tenantLookupOpensOnTheReceiptsAddress();
};

void TestRecordActions::openingFillsEveryField_data()
{
    QTest::addColumn<QString>("right");
    QTest::newRow("administrator") << u"1"_s;
    QTest::newRow("normal user") << u"0"_s;
}

// Opens a single saved receipt and compares every form field with the inserted values. Derived
// fields are checked against worked numbers: water used 16.5 − 10 = 6.50, electricity used 180 −
// 100 = 80.00, third meter 5 − 3 = 2.00. g_userRight is set before LoadRecordList, because the
// test expects the loaded form's editability to follow it.
void TestRecordActions::openingFillsEveryField()
{
    QFETCH(QString, right);
    Desk d([](ProgramFolder& f) { InsertReceipt(f, u"0000007"_s, u"2024-03-05 14:22:09"_s, u"2024-03-31"_s); });
    g_userRight = right;
    d.dlg->LoadRecordList();
    QCOMPARE(d.dlg->recordModel()->rowCount(), 1);
    DoubleClickRow(d, 0);

    QVERIFY(d.dlg->IsOpenedMode());
    QCOMPARE(d.dlg->editRow(), 0);
    const QList<std::pair<int, QString>> expected = {
        {IdReceiptNumber, u"0000007"_s},
        {IdWaterLast, u"10"_s},
        {IdWaterThis, u"16.5"_s},
        {IdWaterAmount, u"29.70"_s},
        {IdWaterUsed, u"6.50"_s},
        {IdWaterPrice, u"5.4"_s},
        {IdElecLast, u"100"_s},
        {IdElecThis, u"180"_s},
        {IdElecAmount, u"96.00"_s},
        {IdElecUsed, u"80.00"_s},
        {IdElecPrice, u"1.2"_s},
        {IdThirdLast, u"3"_s},
        {IdThirdThis, u"5"_s},
        {IdThirdUsed, u"2.00"_s},
        {IdThirdAmount, u"24"_s},
        {IdThirdPrice, u"12"_s},
        {IdRent, u"800"_s},
        {IdCleanFee, u"20"_s},
        {IdDepositFee, u"0"_s},
        {IdNetFee, u"30"_s},
        {IdManageFee, u"15"_s},
        {IdOtherFee, u"5"_s},
        {IdTotal, u"1012.70"_s},
        {IdTotalWords, u"壹仟零壹拾贰元柒角"_s},
    };
    // QVERIFY2 is used instead of QCOMPARE so the failure message names the control id together
    // with its actual text.
    for (const auto& [id, text] : expected)
        QVERIFY2(d.text(id) == text, qPrintable(u"%1: %2"_s.arg(id).arg(d.text(id))));
    QCOMPARE(d.w<QComboBox>(IdAddress)->currentText(), u"3栋201"_s);
    QCOMPARE(d.w<QComboBox>(IdRemark)->currentText(), u"三月'租金"_s);
    QCOMPARE(d.w<QComboBox>(IdIssuer)->currentText(), u"王会计"_s);
    QCOMPARE(d.w<QComboBox>(IdPayee)->currentText(), u"李四"_s);
    // The inserted standby5 is '1', and the item-rows combo is expected at index 1.
    QCOMPARE(d.w<QComboBox>(IdItemRows)->currentIndex(), 1);
    // The issue date without the time it was saved with; the period from its end and length.
    QCOMPARE(d.w<QDateTimeEdit>(IdIssueDate)->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(d.w<QDateTimeEdit>(IdPeriodEnd)->dateTime(), QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    // The period start is 31 days (standby6) before the end: 2024-03-31 minus 31 days is
    // 2024-02-29, because 2024 is a leap year.
    QCOMPARE(d.w<QDateTimeEdit>(IdPeriodStart)->dateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));

    // A normal user sees the receipt but cannot change it until "新建(&N)".
    const bool normal = right == u"0"_s;
    QCOMPARE(d.edit(IdRent)->isEnabled(), !normal);
    QCOMPARE(d.w<QPushButton>(IdSaveButton)->isEnabled(), !normal);
    // After 新建 the form leaves opened mode and becomes editable for either right. The next number
    // is one past the highest saved NO: 0000007 gives 0000008.
    d.w<QPushButton>(IdNewButton)->click();
    QVERIFY(!d.dlg->IsOpenedMode());
    QVERIFY(d.edit(IdRent)->isEnabled());
    QCOMPARE(d.text(IdReceiptNumber), u"0000008"_s);
}

// Both an empty Tdate and a 1998-12-31 end are expected to open with the injected clock's date as
// the period end. The start is 31 days earlier, 2026-11-16.
void TestRecordActions::openingWithoutPeriodEndTakesToday()
{
    Desk d([](ProgramFolder& f) {
        InsertReceipt(f, u"0000001"_s, u"2024-03-05 14:22:09"_s, QString());
        InsertReceipt(f, u"0000002"_s, u"2024-03-06 08:00:00"_s, u"1998-12-31"_s);
    });
    const QDate today(2026, 12, 17);
    // The clock is injected, so "today" is fixed and the expected dates do not depend on when the
    // test runs.
    d.dlg->setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 30)); });
    d.dlg->LoadRecordList();
    for (int row : {0, 1}) {
        DoubleClickRow(d, row);
        QCOMPARE(d.w<QDateTimeEdit>(IdPeriodEnd)->dateTime(), QDateTime(today, QTime(0, 0)));
        QCOMPARE(d.w<QDateTimeEdit>(IdPeriodStart)->dateTime(), QDateTime(today.addDays(-31), QTime(0, 0)));
    }
}

void TestRecordActions::doubleClickWithoutSelectionWarns()
{
    Desk d;
    // Emits doubleClicked with an invalid index directly, which stands for a double click that hit
    // no row. Only the warning is expected, and the form must not enter opened mode.
    QMetaObject::invokeMethod(d.dlg->recordList(), "doubleClicked", Q_ARG(QModelIndex, QModelIndex()));
    QCOMPARE(d.prompt.lastText(), u"请选择需要查看的项!"_s);
    QVERIFY(!d.dlg->IsOpenedMode());
}

// Each row gives the selected rows, the answer to the confirmation, the NO values left afterwards,
// the single row expected selected after a confirmed delete, and the question text. selectedAfter
// is ignored when the answer is Cancel. For example, deleting the last row (3) leaves the new last
// row, index 2, selected.
void TestRecordActions::deletingKeepsTheSelection_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("question");
    const QStringList all = {u"0000001"_s, u"0000002"_s, u"0000003"_s, u"0000004"_s};
    const QString one = u"确定要删除此项交易记录吗?"_s;
    const QString several = u"确定要删除选中的多条交易记录吗?"_s;
    QTest::newRow("middle row") << QList<int>{1} << int(Prompt::AnswerOk) << QStringList{all[0], all[2], all[3]} << 1
                                << one;
    QTest::newRow("last row") << QList<int>{3} << int(Prompt::AnswerOk) << QStringList{all[0], all[1], all[2]} << 2
                              << one;
    QTest::newRow("several") << QList<int>{0, 2} << int(Prompt::AnswerOk) << QStringList{all[1], all[3]} << 1
                             << several;
    QTest::newRow("one, cancelled") << QList<int>{1} << int(Prompt::AnswerCancel) << all << 1 << one;
    QTest::newRow("several, cancelled") << QList<int>{0, 3} << int(Prompt::AnswerCancel) << all << -1 << several;
}

void TestRecordActions::deletingKeepsTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);
    QFETCH(QString, question);
    Desk d([](ProgramFolder& f) {
        for (int i = 1; i <= 4; ++i)
            InsertReceipt(f, u"000000%1"_s.arg(i), u"2024-03-0%1 10:00:00"_s.arg(i), u"2024-03-31"_s);
    });
    d.dlg->LoadRecordList();
    CSortListCtrl* list = d.dlg->recordList();
    list->clearSelection();
    for (int row : selected)
        list->SelectRow(row, true);
    const QString summaryBefore = d.w<QLabel>(IdSummary)->text();

    // Queues the answer for the next prompt only. The checks below require exactly one prompt, so
    // deleting must ask once whether one row or several are selected.
    d.prompt.AnswerNext(answer);
    d.triggerMenu(IdCmdDeleteRecords);
    QCOMPARE(d.prompt.records.size(), 1);
    QCOMPARE(d.prompt.records[0].text, question);
    QCOMPARE(d.prompt.records[0].caption, u"确认"_s);

    QCOMPARE(ListedNumbers(d), remaining);
    // The database count must match the list, so the list is not merely hidden rows.
    QCOMPARE(d.folder.rows(u"select NO from RECEIPT order by NO"_s).size(), remaining.size());
    // The others keep their 序号.
    if (answer == Prompt::AnswerOk) {
        QCOMPARE(list->SelectedRows(), QList<int>{selectedAfter});
        QVERIFY(d.w<QLabel>(IdSummary)->text() != summaryBefore);
        // The 序号 column is not renumbered. When row 0 (0000001) is deleted, the new first row
        // 0000002 still shows 2.
        QCOMPARE(d.dlg->recordModel()->rowTexts(0).value(RecordListModel::ColSeq),
                 selected.contains(0) ? u"2"_s : u"1"_s);
    } else {
        // On Cancel the selection and the summary label stay exactly as they were.
        QCOMPARE(list->SelectedRows(), selected);
        QCOMPARE(d.w<QLabel>(IdSummary)->text(), summaryBefore);
    }
}

void TestRecordActions::unsavedInputAskedBeforeTheFormIsReplaced_data()
{
    // For both delete and double-click there are four cases: nothing typed, typed and answered 是,
    // typed and answered 否, and typed with Enter pressed on a real message box. Only the first two
    // replace the form.
    QTest::addColumn<bool>("remove"); // delete the first row, else open the second
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer"); // to the unsaved-input question; 0: Enter on the real box
    QTest::addColumn<bool>("replaced");
    for (const bool remove : {false, true}) {
        const char* what = remove ? "delete" : "double-click";
        QTest::addRow("%s, nothing typed", what) << remove << false << int(Prompt::AnswerYes) << true;
        QTest::addRow("%s, typed, 是", what) << remove << true << int(Prompt::AnswerYes) << true;
        QTest::addRow("%s, typed, 否", what) << remove << true << int(Prompt::AnswerNo) << false;
        QTest::addRow("%s, typed, Enter", what) << remove << true << 0 << false;
    }
}

// Checks that typed but unsaved input is guarded by a Yes/No question, default No, before a delete
// or an opening replaces the form.
void TestRecordActions::unsavedInputAskedBeforeTheFormIsReplaced()
{
    QFETCH(bool, remove);
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Desk d([](ProgramFolder& f) {
        InsertReceipt(f, u"0000001"_s, u"2024-03-01 10:00:00"_s, u"2024-03-31"_s);
        InsertReceipt(f, u"0000002"_s, u"2024-03-02 10:00:00"_s, u"2024-03-31"_s);
    });
    d.dlg->LoadRecordList();
    d.showActive();
    if (typed)
        d.type(IdRent, u"1234"_s);
    QCOMPARE(d.dlg->HasUnsavedInput(), typed);

    // With answer 0 the real box is used. EnterOnTheQuestion then also accepts the OkCancel delete
    // question, so nothing is queued.
    std::unique_ptr<EnterOnTheQuestion> enter;
    if (answer == 0)
        enter = std::make_unique<EnterOnTheQuestion>(d.prompt);
    else if (remove)
        d.prompt.AnswerNext(Prompt::AnswerOk); // to the delete question
    // Answers are consumed in prompt order: the delete confirmation first, then the unsaved-input
    // question. When nothing is typed, the second answer is never asked for.
    if (answer != 0)
        d.prompt.AnswerNext(answer);
    if (remove) {
        d.dlg->recordList()->SelectOnlyRow(0);
        d.triggerMenu(IdCmdDeleteRecords);
    } else {
        DoubleClickRow(d, 1);
    }
    // Restores the recording prompt before the checks. The recorded list still holds what
    // EnterOnTheQuestion saw.
    enter.reset();

    QStringList asked;
    if (remove)
        asked << u"确定要删除此项交易记录吗?"_s;
    if (typed)
        asked << u"当前收据尚未保存，确定退出吗？"_s;
    // The delete question always comes first, and the unsaved-input question appears only when
    // something was typed. A double click with nothing typed asks nothing.
    QCOMPARE(d.prompt.texts(), asked);
    // Enter must choose 否 (Enter on the real box leaves the form unchanged), which matches the
    // YesNoDefaultNo buttons checked here.
    if (typed)
        QCOMPARE(d.prompt.records.last().buttons, Prompt::YesNoDefaultNo);

    if (replaced) {
        // A confirmed delete clears the form and leaves opened mode. A double click opens the
        // second receipt, whose rent is 800.
        QCOMPARE(d.text(IdRent), remove ? QString() : u"800"_s);
        QCOMPARE(d.dlg->IsOpenedMode(), !remove);
        QVERIFY(!d.dlg->HasUnsavedInput());
    } else {
        // The typing is kept, and nothing else happened.
        QCOMPARE(d.text(IdRent), u"1234"_s);
        QVERIFY(d.dlg->HasUnsavedInput());
        QVERIFY(!d.dlg->IsOpenedMode());
    }
    QCOMPARE(ListedNumbers(d),
             remove && replaced ? QStringList{u"0000002"_s} : (QStringList{u"0000001"_s, u"0000002"_s}));
    QCOMPARE(d.folder.value(u"select count(*) from RECEIPT"_s), remove && replaced ? u"1"_s : u"2"_s);
}

void TestRecordActions::receiptBeyondTheBoxesIsNotReprinted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("print selected") << u"print"_s;
    QTest::newRow("save as PDF") << u"pdf"_s;
    QTest::newRow("preview of the opened receipt") << u"preview"_s;
    QTest::newRow("save and print the opened receipt") << u"save and print"_s;
}

// Each way of printing or exporting must refuse a receipt whose rent is too large for the amount
// boxes. The refusal is one warning prompt, no file dialog, no file written, and the stored amount
// left untouched.
void TestRecordActions::receiptBeyondTheBoxesIsNotReprinted()
{
    QFETCH(QString, how);
    // Saved before the limit existed: the boxes would show 234 567.89.
    Desk d([](ProgramFolder& f) {
        InsertReceipt(f, u"0000001"_s, u"2024-03-01 10:00:00"_s, u"2024-03-31"_s);
        f.exec(
            u"insert into RECEIPT (NO, Rdate, district, housefee, total_money, standby5, Tdate, standby6) "
            u"values ('0000002', '2020-01-05 10:00:00', '1栋101', 1234567.89, 1234567.89, '1', '2020-01-31', '30')"_s);
    });
    d.dlg->LoadRecordList();
    CSortListCtrl* list = d.dlg->recordList();
    // The refusal text is built from the same helper the program uses, keyed by the field's label
    // 房租, so the test follows its wording.
    const QString refusal = UnprintableAmountMessage(u"房租"_s);
    // files.shown counts save dialogs. It must stay 0, because the refusal comes before any path
    // is asked for.
    RecordingFileDialogs files;
    files.nextSave = d.folder.file(u"收据.pdf"_s);

    if (how == u"print"_s || how == u"pdf"_s) {
        list->clearSelection();
        list->SelectRow(0, true);
        list->SelectRow(1, true);
        d.triggerMenu(how == u"print"_s ? IdCmdPrintSelected : IdCmdSavePdf);
        // The PDF writer refuses too, whoever calls it.
        const QList<QStringList> rows = {d.dlg->recordModel()->rowTexts(0), d.dlg->recordModel()->rowTexts(1)};
        // The direct call returns the refusal text without prompting, since only one prompt is
        // recorded overall. The second call shows that the first row alone passes: an empty text
        // means it is printable.
        QCOMPARE(PrintJobs::SaveRecordsAsPdf(rows, d.dlg->form(), files.nextSave, nullptr), refusal);
        QCOMPARE(PrintJobs::UnprintableRowsText(rows.mid(0, 1), d.dlg->form()), QString());
    } else {
        DoubleClickRow(d, 1);
        // Opening shows the full stored amount in the form, with no truncation.
        QCOMPARE(d.text(IdRent), u"1234567.89"_s);
        if (how == u"preview"_s)
            d.w<QPushButton>(IdPreviewButton)->click();
        else
            d.triggerMenu(IdCmdSaveAndPrint);
        QVERIFY(d.dlg->isVisible()); // the preview hides the main window
    }
    // Exactly one prompt, so opening the receipt and the direct PrintJobs calls add none.
    QCOMPARE(d.prompt.texts(), QStringList{refusal});
    QCOMPARE(d.prompt.records[0].icon, Prompt::Warning);
    QCOMPARE(files.shown, 0);
    QVERIFY(!QFileInfo::exists(files.nextSave));
    QCOMPARE(d.folder.value(u"select total_money from RECEIPT where NO = '0000002'"_s).toDouble(), 1234567.89);
}

void TestRecordActions::contextMenuFollowsRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::newRow("administrator") << u"1"_s;
    QTest::newRow("normal user") << u"0"_s;
}

// Admin-only commands must be greyed for a normal user in the record list's context menu and in
// the data menu, and the PDF handler must refuse on its own.
void TestRecordActions::contextMenuFollowsRights()
{
    QFETCH(QString, right);
    Desk d([](ProgramFolder& f) { InsertReceipt(f, u"0000001"_s, u"2024-03-05 10:00:00"_s, u"2024-03-31"_s); });
    g_userRight = right;
    d.dlg->LoadRecordList();
    d.dlg->show();
    // Menus and actions are found by an object name equal to their numeric id.
    QMenu* menu = d.dlg->findChild<QMenu*>(QString::number(IdRecordMenu));
    QVERIFY(menu);

    // Without a selected row there is no menu.
    d.dlg->recordList()->clearSelection();
    // The signal is emitted directly at a fixed point instead of right-clicking, so the check
    // depends only on whether a row is selected.
    emit d.dlg->recordList()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!menu->isVisible());

    d.dlg->recordList()->SelectOnlyRow(0);
    emit d.dlg->recordList()->customContextMenuRequested(QPoint(5, 5));
    // QTRY_VERIFY waits, because the popup may only become visible after events are processed.
    QTRY_VERIFY(menu->isVisible());
    const bool admin = right != u"0"_s;
    const auto enabled = [&](int id) { return d.dlg->findChild<QAction*>(QString::number(id))->isEnabled(); };
    QCOMPARE(enabled(IdCmdDeleteRecords), admin);
    QCOMPARE(enabled(IdCmdPrintSelected), admin);
    QVERIFY(enabled(IdCmdQueryTenant));
    QCOMPARE(enabled(IdCmdSavePdf), admin); // the same copy as printing
    menu->hide();
    if (!admin) {
        // Past the greyed entry (a shortcut, a stale enabled state) the handler refuses too.
        d.dlg->findChild<QAction*>(QString::number(IdCmdSavePdf))->setEnabled(true);
        RecordingFileDialogs files;
        files.nextSave = d.folder.file(u"copy.pdf"_s);
        d.triggerMenu(IdCmdSavePdf);
        QCOMPARE(files.shown, 0);
        QVERIFY(!QFileInfo::exists(files.nextSave));
    }

    // The data menu: restore and a fresh start are an administrator's.
    d.w<QPushButton>(IdDataButton)->click();
    QCOMPARE(enabled(IdCmdRestore), admin);
    QCOMPARE(enabled(IdCmdRestart), admin);
    QVERIFY(enabled(IdCmdBackup));
    d.dlg->findChild<QMenu*>(QString::number(IdDataMenu))->hide();
}

void TestRecordActions::selectedReceiptsSavedAsOnePdf_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("pageMm");
    // Three selected receipts need two A4 pages at two receipts a sheet, or three pages at one a
    // sheet on 241 × 93.3 mm paper.
    QTest::newRow("A4, two a sheet") << int(PaperA4) << 2 << QSizeF(210, 297);
    QTest::newRow("241 mm thirds") << int(Paper241Third) << 3 << QSizeF(241, 93.3);
}

// Saves three of four receipts into one PDF, then inspects it with the external pdfinfo and
// pdftotext tools. The checks cover page count, sheet size, which receipts are present and in what
// order, and the suggested file name.
void TestRecordActions::selectedReceiptsSavedAsOnePdf()
{
    QFETCH(int, paper);
    QFETCH(int, pages);
    QFETCH(QSizeF, pageMm);
    Desk d([](ProgramFolder& f) {
        for (int i = 1; i <= 4; ++i)
            InsertReceipt(f, u"000012%1"_s.arg(i), u"2024-03-0%1 10:00:00"_s.arg(i), u"2024-03-31"_s);
    });
    // g_paperSize is set before the save, because the page count and sheet size are expected to
    // follow it.
    g_paperSize = paper;
    d.dlg->LoadRecordList();
    CSortListCtrl* list = d.dlg->recordList();
    list->clearSelection();
    for (int row : {0, 1, 2})
        list->SelectRow(row, true);

    RecordingFileDialogs files;
    const QString path = d.folder.file(u"收据.pdf"_s);
    files.nextSave = path;
    d.triggerMenu(IdCmdSavePdf);
    QCOMPARE(d.prompt.lastText(), path + u"已经成功保存！"_s);
    QVERIFY(QFileInfo::exists(path));
    // No leftover .part file next to the finished PDF.
    QVERIFY(!QFileInfo::exists(path + u".part"_s));

    QProcess info;
    info.start(u"pdfinfo"_s, {path});
    // waitForFinished returns false after 30 s or when the tool does not run, which fails the
    // test.
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages)).match(infoText).hasMatch(), qPrintable(infoText));
    // "Page size: w x h pts": the sheet of the paper kind (portrait or landscape).
    const QRegularExpression sizeRe(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s);
    const QRegularExpressionMatch m = sizeRe.match(infoText);
    QVERIFY(m.hasMatch());
    // PDF points convert to millimetres as pt × 25.4 / 72. An A4 width of 595.28 pt gives 210.0
    // mm.
    const double w = m.captured(1).toDouble() * 25.4 / 72, h = m.captured(2).toDouble() * 25.4 / 72;
    // Shorter sides and longer sides are compared separately with a 0.5 mm tolerance, so either
    // orientation passes.
    const double a = std::min(w, h), b = std::max(w, h);
    QVERIFY2(std::abs(a - std::min(pageMm.width(), pageMm.height())) < 0.5 &&
                 std::abs(b - std::max(pageMm.width(), pageMm.height())) < 0.5,
             qPrintable(infoText));

    QProcess text;
    // The "-" argument makes pdftotext write the text to standard output.
    text.start(u"pdftotext"_s, {path, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& no : {u"0000121"_s, u"0000122"_s, u"0000123"_s})
        QVERIFY2(printed.contains(no), qPrintable(no));
    // The unselected fourth receipt must not be in the file.
    QVERIFY(!printed.contains(u"0000124"_s));
    // The pages in the order "打印选中记录" prints them: the list's rows from the
    // last selected up (on A4 the upper half of a sheet first).
    QVERIFY2(printed.indexOf(u"0000123"_s) < printed.indexOf(u"0000122"_s) &&
                 printed.indexOf(u"0000122"_s) < printed.indexOf(u"0000121"_s),
             qPrintable(printed));
    // The name offered keeps the list's order.
    QCOMPARE(files.lastDir, u"收据0000121-0000123.pdf"_s);
}

// Runs check on the modal dialog of type T once it is open, then closes it.
template <class T>
void WhenOpen(const std::function<void(T*)>& check, bool* ran)
{
    // The zero-delay timer fires once the modal dialog's own event loop runs. If the active modal
    // widget is not a T, check never runs, ran stays false, and the caller's QVERIFY(ran) fails.
    QTimer::singleShot(0, [check, ran] {
        T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dlg) {
            check(dlg);
            *ran = true;
            // Closes the dialog so the click that opened it returns.
            dlg->done(0);
        }
    });
}

// A search run from the query dialog must fill the main window's list while the dialog stays open.
// The list keeps that result after the dialog closes.
void TestRecordActions::queryListsIntoTheMainWindow()
{
    Desk d([](ProgramFolder& f) {
        InsertReceipt(f, u"0000001"_s, u"2024-03-05 10:00:00"_s, u"2024-03-31"_s, u"3栋201"_s);
        InsertReceipt(f, u"0000002"_s, u"2024-03-06 10:00:00"_s, u"2024-03-31"_s, u"5栋102"_s);
    });
    d.dlg->LoadRecordList();
    QCOMPARE(d.dlg->recordModel()->rowCount(), 2);
    bool ran = false;
    WhenOpen<CQueryDlg>(
        [&](CQueryDlg* q) {
            // The partial address 5栋 is expected to match only 0000002, at 5栋102, and not 0000001
            // at 3栋201.
            q->findChild<QComboBox*>(QString::number(QueryDlgControls::IdAddress))->setEditText(u"5栋"_s);
            q->findChild<QDateTimeEdit*>(QString::number(QueryDlgControls::IdDateFrom))->setDate(QDate(2024, 1, 1));
            q->findChild<QAbstractButton*>(QString::number(QueryDlgControls::IdSearchButton))->click();
            // The result is listed behind the dialog, which stays open.
            QCOMPARE(ListedNumbers(d), QStringList{u"0000002"_s});
            QVERIFY(q->isVisible());
        },
        &ran);
    d.w<QPushButton>(IdQueryButton)->click();
    QVERIFY(ran);
    QCOMPARE(ListedNumbers(d), QStringList{u"0000002"_s});
}

// The tenant lookup from a selected receipt must open on that receipt's address. Of the two
// clients, only the one at 5栋102 is listed.
void TestRecordActions::tenantLookupOpensOnTheReceiptsAddress()
{
    Desk d([](ProgramFolder& f) {
        InsertReceipt(f, u"0000001"_s, u"2024-03-05 10:00:00"_s, u"2024-03-31"_s, u"5栋102"_s);
        f.exec(u"insert into client (name, address) values ('张三', '5栋102'), ('李四', '3栋201')"_s);
    });
    d.dlg->LoadRecordList();
    // A selected row is needed. The menu command takes its address from the selection.
    d.dlg->recordList()->SelectOnlyRow(0);
    bool ran = false;
    WhenOpen<CClientDlg>(
        [](CClientDlg* c) {
            QCOMPARE(c->findChild<QComboBox*>(QString::number(ClientDlgControls::IdAddress))->currentText(),
                     u"5栋102"_s);
            QCOMPARE(
                c->findChild<QAbstractItemView*>(QString::number(ClientDlgControls::IdTenantList))->model()->rowCount(),
                1);
        },
        &ran);
    d.triggerMenu(IdCmdQueryTenant);
    QVERIFY(ran);
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRecordActions)
#include "tst_recordactions.moc"
