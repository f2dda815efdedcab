// The receipt template page and its two small dialogs: loading, the key
// filters, the title and length checks, storing into the settings rows and
// the application state, and the print style taking a save at once.
#include "PrintTestData.h"
#include "app/AppState.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CSettingsDlg.h"
#include "desk/ui/CSettingsTab.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "print/PaperKind.h"
#include "print/ui/CLineWidthDlg.h"
#include "print/ui/CPaperSizeDlg.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/CTemplatePage.h"
#include "print/ui/FontSetDlgControls.h"
#include "print/ui/LineWidthDlgControls.h"
#include "print/ui/PaperSizeDlgControls.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/PrinterDlgControls.h"
#include "print/ui/TemplatePageControls.h"
#include "tests/support/DeskFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace TemplatePageControls;

namespace {

// Finds the child whose object name is the decimal control number, as a line edit unless another
// type is asked for. findChild returns null when no child has that name or its type differs, so
// callers that dereference the result rely on the page having built that control with that type.
template <class W = QLineEdit>
W* Control(QWidget& w, int id)
{
    return w.findChild<W*>(QString::number(id));
}

// A program folder whose table2 holds its row, as the start-up writes it.
void AddTable2Row(ProgramFolder& folder)
{
    // The insert runs only when the count query returns "0", so calling this twice still leaves
    // one row. Its values put row3 and row4 at 0 and row6 and row7 at 10, which the refusal tests
    // later check are still there.
    if (folder.value(u"select count(*) from table2 where row1 = '1'"_s) == "0"_L1)
        folder.exec(u"insert into table2 values ('1','1','0','0','0','10','10')"_s);
}

// The column name is pasted into the query text, so only the fixed column names the tests pass
// should go in. The result is the text of that column in row 1.
QString Table2(ProgramFolder& folder, const char* column)
{
    return folder.value(u"select "_s + QLatin1String(column) + u" from table2 where row1 = '1'"_s);
}

// Writes the title, then the four length fields in the order offset X, offset Y, margin X, margin
// Y. QStringList::value gives an empty string past the end of the list, so a short list clears the
// remaining fields.
void Fill(CTemplatePage& page, const QString& title, const QStringList& lengths)
{
    Control(page, IdTitle)->setText(title);
    const int ids[4] = {IdOffsetX, IdOffsetY, IdMarginX, IdMarginY};
    for (int i = 0; i < 4; ++i)
        Control(page, ids[i])->setText(lengths.value(i));
}

// click() emits clicked synchronously, so any prompt the save raises is already recorded when this
// returns.
void ClickSave(QWidget& w, int id)
{
    Control<QPushButton>(w, id)->click();
}

} // namespace

// Each _data function fills rows that its like-named slot reads with QFETCH. Most tests build a
// fresh ProgramFolder and RecordingPrompt before the widget, and set the g_ globals first, because
// the page and dialogs read that state when they are constructed.
class TestTemplatePage : public QObject {
    Q_OBJECT
private slots:
    void loadsTheStoredTemplate();
    void firstStartMarginsShownExactly();
    void titleLimitCountsCodePageBytes_data();
    void titleLimitCountsCodePageBytes();
    void lengthChecksInOrderWithFocus_data();
    void lengthChecksInOrderWithFocus();
    void lengthsStoredInQuarterMillimetres();
    void unprintableValuesRefused_data();
    void unprintableValuesRefused();
    void saveAndPrintRefusedBeforeNumbering();
    void styleTakesTheSaveAtOnce();
    void customSizeButtonFollowsThePaperKind();
    void keyFilters();
    void paperSizeDialogStores();
    void paperSizeDialogRefuses_data();
    void paperSizeDialogRefuses();
    void databaseMissing();
    void buttonsOpenTheirDialogs_data();
    void buttonsOpenTheirDialogs();
    void calibrationChecksTheTypedLengths_data();
    void calibrationChecksTheTypedLengths();
    void screenshots();
};

// The page shows row 1 of USER_SET and the lengths of the state in millimetres.
void TestTemplatePage::loadsTheStoredTemplate()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // The bottom note is stored with \r\n, but the plain text edit shows only \n. Saving must turn
    // it back into \r\n.
    folder.exec(u"update USER_SET set set4 = ?, set5 = ?, set6 = ?, set10 = ? where id = 1"_s,
                {u"房租收据"_s, u"地址：幸福路\r\n电话：123"_s, u"3"_s, u"盖章有效"_s});
    // These globals hold quarter millimetres: 22/4 = 5.5, -8/4 = -2, 40/4 = 10 and -3/4 = -0.75.
    // They must be set before the page is built, because the page shows them at construction.
    g_offsetX = 22; // 5.5 mm
    g_offsetY = -8;
    g_marginX = 40;
    g_marginY = -3; // -0.75 mm

    CTemplatePage page;
    QCOMPARE(page.objectName(), QString::number(IdPage));
    QCOMPARE(Control(page, IdTitle)->text(), u"房租收据"_s);
    QCOMPARE(Control(page, IdRightNote)->text(), u"盖章有效"_s);
    QCOMPARE(Control<QPlainTextEdit>(page, IdBottomNote)->toPlainText(), u"地址：幸福路\n电话：123"_s);
    // The stored kind "3" is expected to select Paper190Third, and the list offers every kind up
    // to PaperKindCount.
    QCOMPARE(Control<QComboBox>(page, IdPaperKind)->currentIndex(), int(Paper190Third));
    QCOMPARE(Control<QComboBox>(page, IdPaperKind)->count(), int(PaperKindCount));
    // Stored lengths shown exactly.
    QCOMPARE(Control(page, IdOffsetX)->text(), u"5.5"_s);
    QCOMPARE(Control(page, IdOffsetY)->text(), u"-2"_s);
    QCOMPARE(Control(page, IdMarginX)->text(), u"10"_s);
    QCOMPARE(Control(page, IdMarginY)->text(), u"-0.75"_s);
    // The title field holds the focus once the page is built.
    QCOMPARE(page.focusWidget(), Control(page, IdTitle));
    QVERIFY(prompt.records.isEmpty());

    // The four hints are blue.
    for (int id : {IdBottomNoteHint, IdPaperSizeHint, IdOffsetHint, IdMarginHint}) {
        QLabel* hint = Control<QLabel>(page, id);
        QVERIFY2(hint, qPrintable(QString::number(id)));
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    // Saving stores the note with the line breaks it was loaded with, and the
    // lengths as they were.
    AddTable2Row(folder);
    ClickSave(page, IdSaveButton);
    QCOMPARE(prompt.texts(), QStringList{u"保存成功!"_s});
    QCOMPARE(folder.value(u"select set5 from USER_SET where id = 1"_s), u"地址：幸福路\r\n电话：123"_s);
    QCOMPARE(folder.value(u"select set6 from USER_SET where id = 1"_s), u"3"_s);
    // The save stores the state's quarter millimetres unchanged. 22 and -3 survive the trip
    // through the shown texts "5.5" and "-0.75".
    QCOMPARE(Table2(folder, "row3"), u"22"_s);
    QCOMPARE(Table2(folder, "row7"), u"-3"_s);
    QCOMPARE(g_offsetX, 22);
    QCOMPARE(g_marginY, -3);
}

// The first-start margins of 2.5 mm show as 2.5, and every stored quarter
// millimetre comes back from the page unchanged.
void TestTemplatePage::firstStartMarginsShownExactly()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // 10 quarter millimetres is 2.5 mm.
    g_marginX = g_marginY = 10;
    CTemplatePage page;
    QCOMPARE(Control(page, IdMarginX)->text(), u"2.5"_s);
    QCOMPARE(Control(page, IdMarginY)->text(), u"2.5"_s);
    // StoredLength parses a shown text back to quarter millimetres, so "2.5" gives 10.
    QCOMPARE(TemplateSettings::StoredLength(Control(page, IdMarginX)->text()), 10);
    // The round trip covers odd quarters, negatives, and the values next to ±60 mm (240 quarters),
    // such as -241. It holds only if ShownLength keeps enough decimals: 1 must show as a text that
    // parses to 0.25.
    for (int q : {0, 1, 2, 3, 9, -1, -10, 240, -241})
        QCOMPARE(TemplateSettings::StoredLength(TemplateSettings::ShownLength(q)), q);
}

// The limit is 50 bytes of the Chinese code page: 25 Chinese or 50 ASCII characters.
void TestTemplatePage::titleLimitCountsCodePageBytes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("saves");
    // Every 收 counts as two bytes. So 25 of them reach 50 bytes, and the mixed rows give 24 × 2 +
    // 2 = 50 (saves) and 24 × 2 + 3 = 51 (refused).
    QTest::newRow("25 Chinese") << QString(25, u'收') << true;
    QTest::newRow("26 Chinese") << QString(26, u'收') << false;
    QTest::newRow("50 ASCII") << QString(50, u'a') << true;
    QTest::newRow("51 ASCII") << QString(51, u'a') << false;
    QTest::newRow("24 Chinese and 2 ASCII") << QString(24, u'收') + u"ab"_s << true;
    QTest::newRow("24 Chinese and 3 ASCII") << QString(24, u'收') + u"abc"_s << false;
}

void TestTemplatePage::titleLimitCountsCodePageBytes()
{
    QFETCH(QString, title);
    QFETCH(bool, saves);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;

    CTemplatePage page;
    // Offset X "3" is filled in so that a successful save can also be seen in table2: 3 × 4 = 12
    // in row3.
    Fill(page, title, {u"3"_s, u"0"_s, u"0"_s, u"0"_s});
    ClickSave(page, IdSaveButton);
    QCOMPARE(prompt.records.size(), 1);
    const PromptRecord r = prompt.records.first();
    // Every row produces exactly one prompt, either the information prompt for a save or the
    // warning for a title that is too long.
    if (saves) {
        QCOMPARE(r.text, u"保存成功!"_s);
        QCOMPARE(r.caption, u"保存成功"_s);
        QCOMPARE(r.icon, Prompt::Information);
        QCOMPARE(folder.value(u"select set4 from USER_SET where id = 1"_s), title);
        QCOMPARE(g_receiptTitle, title);
        QCOMPARE(Table2(folder, "row3"), u"12"_s);
    } else {
        QCOMPARE(r.text, u"收据的标题不可多于25个字！"_s);
        QCOMPARE(r.caption, u"注意"_s);
        QCOMPARE(r.icon, Prompt::Warning);
        // Nothing stored, not even the lengths.
        QCOMPARE(folder.value(u"select set4 from USER_SET where id = 1"_s), u"收款收据"_s);
        QCOMPARE(g_receiptTitle, u"收款收据"_s);
        // row3 keeps the 0 that AddTable2Row wrote, so the title check runs before any length is
        // stored.
        QCOMPARE(Table2(folder, "row3"), u"0"_s);
        QCOMPARE(g_offsetX, 0);
    }
}

// Beyond ±60 mm the first length in the order offsets, margins gives its own
// message and takes the focus, and nothing is stored; within, a length that
// puts the frame off the sheet (241mm二等分, 241 × 140 mm) is refused naming it.
void TestTemplatePage::lengthChecksInOrderWithFocus_data()
{
    QTest::addColumn<QStringList>("lengths");
    QTest::addColumn<int>("refused");     // control number, 0 when it saves
    QTest::addColumn<QString>("message"); // empty: the range message of refused
    // The ids and the names follow the order in which the save checks the lengths.
    const int ids[4] = {IdOffsetX, IdOffsetY, IdMarginX, IdMarginY};
    const char* names[4] = {"打印偏差左右", "打印偏差上下", "纸张边距左右", "纸张边距上下"};
    // Per length: values that print, and ±60 where they leave the sheet.
    const QStringList printing[4] = {
        {u"30"_s, u"-30"_s}, {u"25"_s, u"-25"_s}, {u"60"_s, u"-26"_s}, {u"30"_s, u"-26"_s}};
    const QStringList leaving[4] = {{u"60"_s, u"-60"_s}, {u"60"_s, u"-60"_s}, {u"-60"_s}, {u"60"_s, u"-60"_s}};
    for (int i = 0; i < 4; ++i) {
        // Copies four zeros and replaces the one at position i, so every generated row changes a
        // single length.
        auto row = [&](const QString& v) {
            QStringList l{u"0"_s, u"0"_s, u"0"_s, u"0"_s};
            l[i] = v;
            return l;
        };
        for (const QString& v : printing[i])
            QTest::addRow("%d = %s", ids[i], qPrintable(v)) << row(v) << 0 << QString();
        for (const QString& v : leaving[i])
            QTest::addRow("%d = %s, off the sheet", ids[i], qPrintable(v))
                << row(v) << ids[i]
                << u"按%1的参数，收据的表格不能完整地印在所选的纸张（241mm二等分：241×140毫米）上，请重新设置！"_s.arg(
                       QString::fromUtf8(names[i]));
        // "61", "-61" and "60.25" are all beyond 60 mm, "60.25" by one quarter. These rows expect
        // the range message, signalled by the empty message column.
        for (const char* v : {"61", "-61", "60.25"})
            QTest::addRow("%d = %s", ids[i], v) << row(QString::fromLatin1(v)) << ids[i] << QString();
    }
    // With all four beyond the limit, offset X, the first in the order, is the one reported.
    QTest::newRow("all four beyond") << QStringList{u"61"_s, u"61"_s, u"61"_s, u"61"_s} << int(IdOffsetX) << QString();
    // Offset X at 60 would leave this sheet, yet offset Y's -61 is reported instead. So the range
    // check runs over all four lengths before any sheet-fit check.
    QTest::newRow("second and third beyond")
        << QStringList{u"60"_s, u"-61"_s, u"61"_s, u"0"_s} << int(IdOffsetY) << QString();
    // The empty offset X and "-0" both count as 0. Margin X's 999999999 fails the range check
    // before margin Y's 61 is reached.
    QTest::newRow("huge number") << QStringList{u""_s, u"-0"_s, u"999999999"_s, u"61"_s} << int(IdMarginX) << QString();
}

void TestTemplatePage::lengthChecksInOrderWithFocus()
{
    QFETCH(QStringList, lengths);
    QFETCH(int, refused);
    QFETCH(QString, message);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;

    CTemplatePage page;
    Fill(page, u"房租收据"_s, lengths);
    ClickSave(page, IdSaveButton);
    QCOMPARE(prompt.records.size(), 1);
    const PromptRecord r = prompt.records.first();
    // On a save every printing value is a whole number, so mm.toInt() * 4 gives the stored
    // quarters. For example "-26" gives -104, and an empty entry gives 0.
    if (refused == 0) {
        QCOMPARE(r.text, u"保存成功!"_s);
        const QStringList stored{Table2(folder, "row3"), Table2(folder, "row4"), Table2(folder, "row6"),
                                 Table2(folder, "row7")};
        QStringList expected;
        for (const QString& mm : lengths)
            expected << QString::number(mm.toInt() * 4);
        QCOMPARE(stored, expected);
        return;
    }
    // These are the range messages, keyed by control number. Only the offsets' messages speak of
    // the printer's range.
    static const QHash<int, QString> messages{
        {IdOffsetX, u"打印偏差左右的参数设置过大（不可超过60毫米），会超出打印机打印范围，请重新设置！"_s},
        {IdOffsetY, u"打印偏差上下的参数设置过大（不可超过60毫米），会超出打印机打印范围，请重新设置！"_s},
        {IdMarginX, u"纸张边距左右的参数设置过大（不可超过60毫米），请重新设置！"_s},
        {IdMarginY, u"纸张边距上下的参数设置过大（不可超过60毫米），请重新设置！"_s},
    };
    QCOMPARE(r.text, message.isEmpty() ? messages.value(refused) : message);
    QCOMPARE(r.caption, u"注意"_s);
    QCOMPARE(r.icon, Prompt::Warning);
    // The refused field takes the focus, found by the same control number.
    QCOMPARE(page.focusWidget(), Control(page, refused));
    // Nothing is stored: row3 stays 0, row7 stays 10 and the title stays unchanged.
    QCOMPARE(Table2(folder, "row3"), u"0"_s);
    QCOMPARE(Table2(folder, "row7"), u"10"_s);
    QCOMPARE(folder.value(u"select set4 from USER_SET where id = 1"_s), u"收款收据"_s);
    QCOMPARE(g_receiptTitle, u"收款收据"_s);
}

// 5 mm is stored as "20" quarter millimetres and shown as 5 again by the next
// page; empty lengths are stored as 0.
void TestTemplatePage::lengthsStoredInQuarterMillimetres()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;
    {
        CTemplatePage page;
        // These become 5 × 4 = 20, -7 × 4 = -28, the empty field 0 and -10 × 4 = -40.
        Fill(page, u"收款收据"_s, {u"5"_s, u"-7"_s, u""_s, u"-10"_s});
        // The test expects PaperA4 to be stored in set6 as "4" and to come back in g_paperSize.
        Control<QComboBox>(page, IdPaperKind)->setCurrentIndex(PaperA4);
        ClickSave(page, IdSaveButton);
        QCOMPARE(prompt.lastText(), u"保存成功!"_s);
    }
    QCOMPARE(Table2(folder, "row3"), u"20"_s);
    QCOMPARE(Table2(folder, "row4"), u"-28"_s);
    QCOMPARE(Table2(folder, "row6"), u"0"_s);
    QCOMPARE(Table2(folder, "row7"), u"-40"_s);
    // The save must not touch row2; it keeps the 1 that AddTable2Row wrote.
    QCOMPARE(Table2(folder, "row2"), u"1"_s); // the printer column is left alone
    QCOMPARE(folder.value(u"select set6 from USER_SET where id = 1"_s), u"4"_s);
    QCOMPARE(g_offsetX, 20);
    QCOMPARE(g_offsetY, -28);
    QCOMPARE(g_marginX, 0);
    QCOMPARE(g_marginY, -40);
    QCOMPARE(g_paperSize, int(PaperA4));

    // The new page reads the globals that the save updated and shows them in millimetres again.
    CTemplatePage again;
    QCOMPARE(Control(again, IdOffsetX)->text(), u"5"_s);
    QCOMPARE(Control(again, IdOffsetY)->text(), u"-7"_s);
    QCOMPARE(Control(again, IdMarginX)->text(), u"0"_s);
    QCOMPARE(Control(again, IdMarginY)->text(), u"-10"_s);
    QCOMPARE(Control<QComboBox>(again, IdPaperKind)->currentIndex(), int(PaperA4));
}

// What cannot print is refused with a message naming the field, and the
// field takes the focus; nothing is stored. Pasted text goes through the same
// filter as the form's number fields: letters never reach the field, full-width
// digits arrive as digits.
void TestTemplatePage::unprintableValuesRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("how"); // "set": the text as it stands, "paste": through the clipboard
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");   // the field's text after the input
    QTest::addColumn<QString>("message"); // empty: saves
    QTest::addColumn<int>("focus");
    // The "not a number" message, with %1 filled by the field's name.
    const QString notANumber = u"%1的参数不是有效的数字，请重新设置！"_s;
    // A margin of 60 mm is within range, but it leaves too little of the 93.3 mm high sheet, so
    // the row expects the fit message. A margin of 20 mm fits.
    QTest::newRow("margin 60 on 190mm三等分")
        << int(Paper190Third) << int(IdMarginY) << u"set"_s << u"60"_s << u"60"_s
        << u"按纸张边距上下的参数，收据的表格不能完整地印在所选的纸张（190mm三等分：190×93.3毫米）上，请重新设置！"_s
        << int(IdMarginY);
    QTest::newRow("margin 20 on 190mm三等分")
        << int(Paper190Third) << int(IdMarginY) << u"set"_s << u"20"_s << u"20"_s << QString() << 0;
    // The test sets the custom size to 0 × 0, so the custom kind is refused over the paper size
    // before any length, and the focus goes to the kind list.
    QTest::newRow("custom 0 x 0")
        << int(PaperCustom) << int(IdMarginY) << u"set"_s << u"0"_s << u"0"_s
        << u"自定义纸张的大小（宽0、高0，单位0.1毫米）不在打印机可用的范围内（50至500毫米），请点击“自定义”重新设置！"_s
        << int(IdPaperKind);
    // The "set" rows use setText and so bypass the key filter. Letters, a lone sign and full-width
    // text reach the field and are refused only when saving.
    QTest::newRow("letters as they stand") << int(PaperA4) << int(IdOffsetY) << u"set"_s << u"abc"_s << u"abc"_s
                                           << notANumber.arg(u"打印偏差上下"_s) << int(IdOffsetY);
    QTest::newRow("a sign alone") << int(PaperA4) << int(IdMarginX) << u"set"_s << u"-"_s << u"-"_s
                                  << notANumber.arg(u"纸张边距左右"_s) << int(IdMarginX);
    QTest::newRow("full-width letters as they stand")
        << int(PaperA4) << int(IdOffsetX) << u"set"_s << u"５ｍｍ"_s << u"５ｍｍ"_s << notANumber.arg(u"打印偏差左右"_s)
        << int(IdOffsetX);
    // A paste whose text the filter cannot take is rejected whole. After selectAll the field still
    // shows the "3" that Fill put there, both for letters and for "1.125", which has three
    // decimals.
    QTest::newRow("pasted letters") << int(PaperA4) << int(IdOffsetX) << u"paste"_s << u"abc"_s << u"3"_s << QString()
                                    << 0;
    // Full-width minus and digits are turned into ASCII, so the pasted text arrives as "-12".
    QTest::newRow("pasted full-width digits")
        << int(PaperA4) << int(IdOffsetX) << u"paste"_s << u"－１２"_s << u"-12"_s << QString() << 0;
    QTest::newRow("pasted three decimals")
        << int(PaperA4) << int(IdOffsetX) << u"paste"_s << u"1.125"_s << u"3"_s << QString() << 0;
    // 2.3 mm is not a multiple of 0.25 and is refused. -2.75 mm is exactly -11 quarters and saves.
    QTest::newRow("not a quarter millimetre")
        << int(PaperA4) << int(IdMarginY) << u"set"_s << u"2.3"_s << u"2.3"_s
        << u"纸张边距上下的参数只能精确到0.25毫米（如2.25、2.5），请重新设置！"_s << int(IdMarginY);
    QTest::newRow("quarter millimetres") << int(PaperA4) << int(IdMarginY) << u"set"_s << u"-2.75"_s << u"-2.75"_s
                                         << QString() << 0;
}

void TestTemplatePage::unprintableValuesRefused()
{
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(int, focus);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;
    // Zeroing the custom size makes the custom-kind row fail. The other rows do not use the custom
    // kind.
    g_customPaperWidth = 0;
    g_customPaperHeight = 0;

    CTemplatePage page;
    page.show();
    Fill(page, u"房租收据"_s, {u"3"_s, u"0"_s, u"0"_s, u"0"_s});
    // The paper kind is chosen after Fill, so each row can use its own sheet.
    Control<QComboBox>(page, IdPaperKind)->setCurrentIndex(kind);
    QLineEdit* e = Control(page, field);
    if (how == u"paste"_s) {
        QGuiApplication::clipboard()->setText(input);
        e->setFocus();
        e->selectAll();
        e->paste();
    } else {
        e->setText(input);
    }
    // Checks what actually reached the field, as a paste or as typed text, before the save runs.
    QCOMPARE(e->text(), shown);
    ClickSave(page, IdSaveButton);
    if (message.isEmpty()) {
        QCOMPARE(prompt.texts(), QStringList{u"保存成功!"_s});
        const int ids[4] = {IdOffsetX, IdOffsetY, IdMarginX, IdMarginY};
        const char* columns[4] = {"row3", "row4", "row6", "row7"};
        // Each stored column must equal StoredLength of the text the field shows, for example
        // "-2.75" gives -11.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Table2(folder, columns[i]),
                     QString::number(TemplateSettings::StoredLength(Control(page, ids[i])->text())));
        // set6 stores the chosen kind's index as text.
        QCOMPARE(folder.value(u"select set6 from USER_SET where id = 1"_s), QString::number(kind));
        return;
    }
    QCOMPARE(prompt.texts(), QStringList{message});
    QCOMPARE(prompt.records.first().caption, u"注意"_s);
    QCOMPARE(prompt.records.first().icon, Prompt::Warning);
    // The focus target may be the kind list, which is not a line edit, so the lookup asks only for
    // a QWidget.
    QCOMPARE(page.focusWidget(), Control<QWidget>(page, focus));
    QCOMPARE(Table2(folder, "row3"), u"0"_s);
    QCOMPARE(Table2(folder, "row7"), u"10"_s);
    QCOMPARE(folder.value(u"select set4 from USER_SET where id = 1"_s), u"收款收据"_s);
    QCOMPARE(g_offsetX, 0);
}

// Stored values that cannot print (saved before they were checked) stop
// "保存并打印" before the receipt is numbered or saved, and the preview, the
// batch print and the PDF with the same message.
void TestTemplatePage::saveAndPrintRefusedBeforeNumbering()
{
    Desk d;
    // These are set after the desk is built, so they are the values in effect when printing is
    // asked for.
    g_paperSize = Paper190Third;
    g_marginY = 240; // 60 mm on a 93.3 mm sheet
    const QString message =
        u"按纸张边距上下的参数，收据的表格不能完整地印在所选的纸张（190mm三等分：190×93.3毫米）上，请在“设置模版”中重新设置！"_s;
    d.type(ReceiptDlgControls::IdRent, u"800"_s);
    // The receipt number is read beforehand to show that the refused print does not use it up.
    const QString number = d.text(ReceiptDlgControls::IdReceiptNumber);
    d.triggerMenu(ReceiptDlgControls::IdCmdSaveAndPrint);
    QCOMPARE(d.prompt.texts(), QStringList{message});
    QCOMPARE(d.prompt.records.first().icon, Prompt::Warning);
    QCOMPARE(d.folder.value(u"select count(*) from RECEIPT"_s), u"0"_s);
    QCOMPARE(d.text(ReceiptDlgControls::IdReceiptNumber), number);
    QCOMPARE(d.text(ReceiptDlgControls::IdRent), u"800"_s);

    // Saving alone still saves: only the paper is refused.
    d.prompt.clear();
    // Saving without printing adds one RECEIPT row even though the paper is refused.
    d.triggerMenu(ReceiptDlgControls::IdCmdSaveOnly);
    QCOMPARE(d.folder.value(u"select count(*) from RECEIPT"_s), u"1"_s);

    d.prompt.clear();
    // The preview and the batch print each raise the message once, and the batch print returns
    // false, giving two identical texts.
    PrintJobs::ShowPrintPreview(PrintTestForm(1), d.dlg.get());
    QVERIFY(!PrintJobs::PrintSelectedRecords(QList<QStringList>{d.dlg->recordModel()->rowTexts(0)}, PrintTestForm(1),
                                             nullptr));
    QCOMPARE(d.prompt.texts(), (QStringList{message, message}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"r.pdf"_s);
    // The PDF path returns the message as its result instead of prompting, and writes no file.
    QCOMPARE(PrintJobs::SaveRecordsAsPdf(QList<QStringList>{d.dlg->recordModel()->rowTexts(0)}, PrintTestForm(1), pdf,
                                         nullptr),
             message);
    QVERIFY(!QFileInfo::exists(pdf));
}

// The print jobs build their style from the state each time: a save on the
// page or in the line width dialog is in the very next style.
void TestTemplatePage::styleTakesTheSaveAtOnce()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;

    CTemplatePage page;
    // These lengths become 1 × 4 = 4, 2 × 4 = 8, -3 × 4 = -12 and 4 × 4 = 16 quarter millimetres
    // in the style below.
    Fill(page, u"房租收据"_s, {u"1"_s, u"2"_s, u"-3"_s, u"4"_s});
    Control(page, IdRightNote)->setText(u"盖章有效"_s);
    Control<QPlainTextEdit>(page, IdBottomNote)->setPlainText(u"电话：123"_s);
    ClickSave(page, IdSaveButton);

    // The line width dialog stores into set4 and set5 of USER_SET row 3.
    CLineWidthDlg lines;
    Control(lines, LineWidthDlgControls::IdOuter)->setText(u"5"_s);
    Control(lines, LineWidthDlgControls::IdInner)->setText(u"1"_s);
    ClickSave(lines, LineWidthDlgControls::IdSaveButton);
    QCOMPARE(prompt.records.last().text, u"保存成功!"_s);
    QCOMPARE(prompt.records.last().caption, u"保存成功"_s);
    QCOMPARE(prompt.records.last().icon, Prompt::Information);
    QCOMPARE(folder.value(u"select set4 from USER_SET where id = 3"_s), u"5"_s);
    QCOMPARE(folder.value(u"select set5 from USER_SET where id = 3"_s), u"1"_s);

    // The style is built after both saves, with no page or dialog reopened, and must already carry
    // every saved value.
    const ReceiptStyle s = PrintJobs::CurrentReceiptStyle();
    QCOMPARE(s.title, u"房租收据"_s);
    QCOMPARE(s.rightNote, u"盖章有效"_s);
    QCOMPARE(s.bottomNote, u"电话：123"_s);
    QCOMPARE(s.offsetX, 4);
    QCOMPARE(s.offsetY, 8);
    QCOMPARE(s.marginX, -12);
    QCOMPARE(s.marginY, 16);
    QCOMPARE(s.outerLine, 5);
    QCOMPARE(s.innerLine, 1);

    // The dialog opens with the widths now in use.
    CLineWidthDlg reopened;
    QCOMPARE(Control(reopened, LineWidthDlgControls::IdOuter)->text(), u"5"_s);
    QCOMPARE(Control(reopened, LineWidthDlgControls::IdInner)->text(), u"1"_s);
}

// "自定义(&U)..." starts as the state's paper kind says and then follows the list.
void TestTemplatePage::customSizeButtonFollowsThePaperKind()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // Stored kind "6" is expected to select PaperCustom in the list.
    folder.exec(u"update USER_SET set set6 = '6' where id = 1"_s);

    // In this scope the list shows the stored custom kind, but the button stays disabled, because
    // it starts from the state's Paper241Third.
    g_paperSize = Paper241Third;
    {
        CTemplatePage page; // the stored kind is custom, the state's is not
        QCOMPARE(Control<QComboBox>(page, IdPaperKind)->currentIndex(), int(PaperCustom));
        QVERIFY(!Control<QPushButton>(page, IdCustomSizeButton)->isEnabled());
    }
    g_paperSize = PaperCustom;
    CTemplatePage page;
    auto* button = Control<QPushButton>(page, IdCustomSizeButton);
    auto* kinds = Control<QComboBox>(page, IdPaperKind);
    QVERIFY(button->isEnabled());
    // Every change of the list's index re-evaluates the button, which is enabled only at
    // PaperCustom.
    for (int kind = 0; kind < PaperKindCount; ++kind) {
        kinds->setCurrentIndex(kind);
        QCOMPARE(button->isEnabled(), kind == PaperCustom);
    }
    QCOMPARE(kinds->itemText(PaperCustom), u"自定义尺寸"_s);
}

// The lengths take a sign, digits and two decimals, the line widths and the
// paper size digits only; the title anything.
void TestTemplatePage::keyFilters()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    CTemplatePage page;
    for (int id : {IdOffsetX, IdOffsetY, IdMarginX, IdMarginY}) {
        QLineEdit* e = Control(page, id);
        e->clear();
        // The input "a-1.5 x9-7" becomes "-1.59". Letters and the space are dropped, a minus is
        // kept only in front, and after "9" fills the two decimals the later "-" and "7" are
        // dropped.
        QTest::keyClicks(e, u"a-1.5 x9-7"_s);
        QCOMPARE(e->text(), u"-1.59"_s);
        // Backspace is not filtered, so it removes the last digit.
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), u"-1.5"_s);
    }
    QLineEdit* title = Control(page, IdTitle);
    title->clear();
    // The title field has no filter, so the same keys arrive unchanged.
    QTest::keyClicks(title, u"a-1.5 x"_s);
    QCOMPARE(title->text(), u"a-1.5 x"_s);

    CLineWidthDlg lines;
    for (int id : {LineWidthDlgControls::IdOuter, LineWidthDlgControls::IdInner}) {
        QLineEdit* e = Control(lines, id);
        e->clear();
        // The input "-3.a2 " becomes "32": the sign, the dot, the letter and the space are all
        // dropped.
        QTest::keyClicks(e, u"-3.a2 "_s);
        QCOMPARE(e->text(), u"32"_s);
    }

    CPaperSizeDlg paper;
    QLineEdit* width = Control(paper, PaperSizeDlgControls::IdWidth);
    width->clear();
    // The input "-2x.5" becomes "25"; the paper size takes digits only.
    QTest::keyClicks(width, u"-2x.5"_s);
    QCOMPARE(width->text(), u"25"_s);
}

// The custom size: shown from the state, stored as typed in row 2 and as
// numbers in the state.
void TestTemplatePage::paperSizeDialogStores()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // The size is held in tenths of a millimetre, 2410 × 933 here, which the dialog shows as it
    // stands.
    g_customPaperWidth = 2410;
    g_customPaperHeight = 933;

    namespace P = PaperSizeDlgControls;
    CPaperSizeDlg dlg;
    QCOMPARE(dlg.objectName(), QString::number(P::IdDialog));
    QCOMPARE(Control(dlg, P::IdWidth)->text(), u"2410"_s);
    QCOMPARE(Control(dlg, P::IdHeight)->text(), u"933"_s);
    Control(dlg, P::IdWidth)->setText(u"2000"_s);
    Control(dlg, P::IdHeight)->setText(u"1005"_s);
    ClickSave(dlg, P::IdSaveButton);
    QCOMPARE(prompt.records.size(), 1);
    // This dialog's success prompt differs from the page's: a full-width exclamation mark, an
    // empty caption and no icon.
    QCOMPARE(prompt.records.first().text, u"保存成功！"_s);
    QCOMPARE(prompt.records.first().caption, QString());
    QCOMPARE(prompt.records.first().icon, Prompt::NoIcon);
    // Width and height go into set6 and set7 of USER_SET row 2 as the typed text.
    QCOMPARE(folder.value(u"select set6 from USER_SET where id = 2"_s), u"2000"_s);
    QCOMPARE(folder.value(u"select set7 from USER_SET where id = 2"_s), u"1005"_s);
    QCOMPARE(g_customPaperWidth, 2000);
    QCOMPARE(g_customPaperHeight, 1005);
    // The style reads the new size at once, as a QSize in tenths of a millimetre.
    QCOMPARE(PrintJobs::CurrentReceiptStyle().customPaperTenthMm, QSize(2000, 1005));
}

// A size a printer cannot take, or that is not a number, is refused naming
// the side, with the focus there; nothing is stored. With the custom kind in
// use the table must also fit on the new sheet.
void TestTemplatePage::paperSizeDialogRefuses_data()
{
    QTest::addColumn<int>("kindInUse");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("message");
    const int w = PaperSizeDlgControls::IdWidth, h = PaperSizeDlgControls::IdHeight;
    // The range is 500 to 5000 tenths; %1 takes the name of the side.
    const QString range = u"自定义纸张的%1须在500至5000之间（单位0.1毫米，即50至500毫米），请重新设置！"_s;
    // With both sides 0 the width is reported, so the width is checked before the height.
    QTest::newRow("0 x 0") << int(Paper241Third) << u"0"_s << u"0"_s << w << range.arg(u"宽度"_s);
    QTest::newRow("height 4 m") << int(Paper241Third) << u"2410"_s << u"40000"_s << h << range.arg(u"高度"_s);
    // 499 is one tenth below the lower bound.
    QTest::newRow("width 49.9 mm") << int(Paper241Third) << u"499"_s << u"933"_s << w << range.arg(u"宽度"_s);
    QTest::newRow("letters") << int(Paper241Third) << u"2410"_s << u"abc"_s << h
                             << u"自定义纸张的高度不是有效的数字，请重新设置！"_s;
    // An empty width is refused as not a number rather than treated as 0.
    QTest::newRow("empty") << int(Paper241Third) << u""_s << u"933"_s << w
                           << u"自定义纸张的宽度不是有效的数字，请重新设置！"_s;
    // 500 tenths is within range. It is refused only because the custom kind is in use and the
    // table, with the current offsets and margins, does not fit a 50 mm high sheet.
    QTest::newRow("in use, too low for the table")
        << int(PaperCustom) << u"2410"_s << u"500"_s << h
        << u"按现在的打印偏差和纸张边距，收据的表格不能完整地印在宽2410、高500（单位0.1毫米）的纸张上，请重新设置自定义纸张的高度！"_s;
}

void TestTemplatePage::paperSizeDialogRefuses()
{
    QFETCH(int, kindInUse);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, focus);
    QFETCH(QString, message);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // The kind in use decides whether the fit check runs at all.
    g_paperSize = kindInUse;
    g_customPaperWidth = 2410;
    g_customPaperHeight = 933;

    namespace P = PaperSizeDlgControls;
    CPaperSizeDlg dlg;
    dlg.show();
    Control(dlg, P::IdWidth)->setText(width);
    Control(dlg, P::IdHeight)->setText(height);
    ClickSave(dlg, P::IdSaveButton);
    QCOMPARE(prompt.texts(), QStringList{message});
    QCOMPARE(prompt.records.first().caption, u"注意"_s);
    QCOMPARE(prompt.records.first().icon, Prompt::Warning);
    QCOMPARE(dlg.focusWidget(), Control(dlg, focus));
    // A refusal leaves set6 of row 2 empty and the custom size in the state unchanged.
    QCOMPARE(folder.value(u"select set6 from USER_SET where id = 2"_s), QString());
    QCOMPARE(g_customPaperWidth, 2410);
    QCOMPARE(g_customPaperHeight, 933);
}

// Without the database: the page keeps its initial values, and saving or the
// dialogs store nothing, in the state neither.
void TestTemplatePage::databaseMissing()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Removing the database file makes every open fail from here on.
    QVERIFY(QFile::remove(folder.databasePath()));
    RecordingPrompt prompt;
    // Offset X is set in the state to show that the page does not display it once the database
    // cannot be opened.
    g_offsetX = 20;

    CTemplatePage page;
    QCOMPARE(prompt.texts(), QStringList{u"不能打开数据库"_s});
    QCOMPARE(prompt.records.first().caption, QString());
    QCOMPARE(Control(page, IdTitle)->text(), QString());
    // The page keeps its control defaults, "0" and kind index 1, instead of the state's 20.
    QCOMPARE(Control(page, IdOffsetX)->text(), u"0"_s);
    QCOMPARE(Control<QComboBox>(page, IdPaperKind)->currentIndex(), 1);

    prompt.clear();
    Fill(page, u"房租收据"_s, {u"9"_s, u"0"_s, u"0"_s, u"0"_s});
    ClickSave(page, IdSaveButton);
    // A save reports the failure again and changes nothing in the state.
    QCOMPARE(prompt.texts(), QStringList{u"不能打开数据库"_s});
    QCOMPARE(g_receiptTitle, u"收款收据"_s);
    QCOMPARE(g_offsetX, 20);

    prompt.clear();
    CLineWidthDlg lines;
    Control(lines, LineWidthDlgControls::IdOuter)->setText(u"7"_s);
    ClickSave(lines, LineWidthDlgControls::IdSaveButton);
    CPaperSizeDlg paper;
    Control(paper, PaperSizeDlgControls::IdWidth)->setText(u"1000"_s);
    ClickSave(paper, PaperSizeDlgControls::IdSaveButton);
    // The two dialogs give exactly two failure messages in total, and neither the line width nor
    // the typed width of 1000 reaches the state.
    QCOMPARE(prompt.texts(), (QStringList{u"不能打开数据库"_s, u"不能打开数据库"_s}));
    QCOMPARE(g_outerLine, QString());
    QCOMPARE(g_customPaperWidth, 2410);
}

// Each button runs its dialog modally.
void TestTemplatePage::buttonsOpenTheirDialogs_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("dialog");
    QTest::newRow("font") << int(IdFontButton) << int(FontSetDlgControls::IdDialog);
    QTest::newRow("line widths") << int(IdLineWidthButton) << int(LineWidthDlgControls::IdDialog);
    QTest::newRow("paper size") << int(IdCustomSizeButton) << int(PaperSizeDlgControls::IdDialog);
    QTest::newRow("printer") << int(IdPrinterButton) << int(PrinterDlgControls::IdDialog);
}

void TestTemplatePage::buttonsOpenTheirDialogs()
{
    QFETCH(int, button);
    QFETCH(int, dialog);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    // The custom kind is in effect so that the custom size button is enabled and can be clicked.
    g_paperSize = PaperCustom;
    CTemplatePage page;

    QString opened;
    bool modal = false;
    // The zero-delay timer fires inside the modal dialog's own event loop. It records the dialog's
    // name and modality, then closes it so that click() returns. A dialog that did not run modally
    // leaves no active modal widget, so opened stays empty and the check fails.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            modal = w->isModal();
            w->close();
        }
    });
    Control<QPushButton>(page, button)->click();
    QCOMPARE(opened, QString::number(dialog));
    QVERIFY(modal);
}

// The calibration sheet takes the lengths as typed, checked as a save checks
// them: a length beyond ±60 mm gives the save's message and focus and prints
// nothing; without any printer the user is told so. Nothing is stored either way.
void TestTemplatePage::calibrationChecksTheTypedLengths_data()
{
    QTest::addColumn<QStringList>("lengths");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus"); // 0: the focus stays
    QTest::newRow("offset up/down 61")
        << QStringList{u"5"_s, u"61"_s, u"0"_s, u"0"_s}
        << u"打印偏差上下的参数设置过大（不可超过60毫米），会超出打印机打印范围，请重新设置！"_s << int(IdOffsetY);
    QTest::newRow("margin left/right -61")
        << QStringList{u"0"_s, u"0"_s, u"-61"_s, u"0"_s}
        << u"纸张边距左右的参数设置过大（不可超过60毫米），请重新设置！"_s << int(IdMarginX);
    QTest::newRow("in range, no printer") << QStringList{u"5"_s, u"-2.25"_s, u""_s, u"-0"_s}
                                          << u"获取打印机失败，请确认打印机硬件及驱动程序是否已安装好！"_s << 0;
}

void TestTemplatePage::calibrationChecksTheTypedLengths()
{
    QFETCH(QStringList, lengths);
    QFETCH(QString, message);
    QFETCH(int, focus);
    // When a printer is installed, the in-range row would really print the sheet, so it is
    // skipped.
    if (focus == 0 && !QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("a printer is installed here; the spooler tests print the sheet");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    AddTable2Row(folder);
    RecordingPrompt prompt;

    CTemplatePage page;
    auto* button = Control<QPushButton>(page, IdCalibrationButton);
    QVERIFY(button);
    // The button text carries the &C keyboard mnemonic.
    QCOMPARE(button->text(), u"打印校准页(&C)"_s);
    Fill(page, u"房租收据"_s, lengths);
    button->click();
    QCOMPARE(prompt.texts(), QStringList{message});
    // The out-of-range rows move the focus as a save would. In the printer row the focus stays
    // where it was.
    if (focus != 0)
        QCOMPARE(page.focusWidget(), Control(page, focus));
    // Neither path stores anything: row3, the offset in the state and the title all stay as they
    // were.
    QCOMPARE(Table2(folder, "row3"), u"0"_s);
    QCOMPARE(g_offsetX, 0);
    QCOMPARE(folder.value(u"select set4 from USER_SET where id = 1"_s), u"收款收据"_s);
}

// BRENNIX_SCREENSHOTS=<folder> saves the page and its two small dialogs as
// they look (docs/settings-template.png, settings-papersize.png, settings-linewidth.png),
// and the printer selection it opens (settings-printer.png).
void TestTemplatePage::screenshots()
{
    // Pictures are taken only when the environment variable names a folder; otherwise the test is
    // skipped.
    const QString dir = qEnvironmentVariable("BRENNIX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("BRENNIX_SCREENSHOTS not set");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    RecordingPrompt prompt;
    g_customPaperWidth = 2410;
    g_customPaperHeight = 933;
    g_outerLine = u"3"_s;
    g_innerLine = u"2"_s;
    g_marginX = g_marginY = 10; // the first start's 2.5 mm
    // The note is stored with \r\n, and kind "1" is stored so the captured page shows a filled
    // note and that sheet.
    folder.exec(u"update USER_SET set set5 = ?, set10 = ?, set6 = '1' where id = 1"_s,
                {u"地址：幸福路88号\r\n电话：010-12345678"_s, u"未盖章无效"_s});

    // The page as the settings window shows it, under its tab.
    CSettingsDlg settings;
    settings.show();
    // Switches the settings window to the tab that hosts the template page.
    settings.tab()->tabBar()->setCurrentIndex(CSettingsDlg::TemplatePageIndex);
    CPaperSizeDlg paper;
    paper.show();
    CLineWidthDlg lines;
    lines.show();
    // The wait lets the three windows lay out and paint before they are grabbed.
    QTest::qWait(200);
    // Confirms that the page under the tab has the calibration button before the picture is saved.
    QVERIFY(settings.tab()
                ->Page(CSettingsDlg::TemplatePageIndex)
                ->findChild<QPushButton*>(QString::number(IdCalibrationButton)));
    QVERIFY(settings.grab().save(dir + u"/settings-template.png"_s));
    QVERIFY(paper.grab().save(dir + u"/settings-papersize.png"_s));
    QVERIFY(lines.grab().save(dir + u"/settings-linewidth.png"_s));
    // The printer dialog is built and shown only after the other pictures are saved, with its own
    // short wait.
    CPrinterDlg printer;
    printer.show();
    QTest::qWait(100);
    QVERIFY(printer.grab().save(dir + u"/settings-printer.png"_s));
}

// QTEST_MAIN creates the QApplication that the widgets, the clipboard and the modal dialogs need.
// The moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTemplatePage)
#include "tst_templatepage.moc"
