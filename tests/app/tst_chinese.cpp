// Qt's own texts, the date pickers, the file and font dialogs speak Chinese
// whatever the system's language (the tests run under LC_ALL=C.UTF-8), and the
// main window's list shows its hint and its numbers whole.
#include "controls/FileDialogTexts.h"
#include "desk/RecordListModel.h"
#include "desk/ui/ReceiptDlgControls.h"
#include "shell/BrennixApplication.h"
#include "tests/support/DeskFixture.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

// QtTest runs initTestCase once before every other slot, so each check below sees the translators
// it installs and none installs its own.
class TestChinese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void datePickerNamesMonthsAndDaysInChinese();
    void editMenuIsChinese();
    void fileDialogListIsChinese();
    void fontDialogSampleIsChinese();
    void listHintAndNumberColumn();
};

void TestChinese::initTestCase()
{
    // Requiring the C locale first proves that the Chinese texts checked below come from
    // InstallChinese and not from the machine's language; under any other locale the whole run
    // stops here.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    BrennixApplication::InstallChinese();
}

void TestChinese::datePickerNamesMonthsAndDaysInChinese()
{
    // The twelfth month is chosen so that the month button must show a month name rather than a
    // bare number.
    QDateTimeEdit picker(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    picker.setCalendarPopup(true);
    QCalendarWidget* calendar = picker.calendarWidget();
    QVERIFY(calendar);
    // The month button is found by the object name the calendar gives it; if no child matches, the
    // QVERIFY below stops the slot.
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("十二月"));
    // In QLocale's numbering 1 is Monday and 7 is Sunday; the calendar's own locale is asked, not
    // the system's, which stays C.
    QCOMPARE(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
}

void TestChinese::editMenuIsChinese()
{
    QLineEdit edit(QStringLiteral("12"));
    // createStandardContextMenu hands back a menu the caller owns, so the unique_ptr deletes it
    // when the slot ends.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Separators carry no text and are skipped; for an entry such as "全选\tCtrl+A", section keeps
    // "全选".
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(u'\t', 0, 0); // the text before its shortcut
    // The joined texts go into the failure message, so a mismatch shows what the menu really held.
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(u' ')));
    QVERIFY(texts.contains(QStringLiteral("全选")));
}

void TestChinese::fileDialogListIsChinese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One folder and one file give exactly two rows, the count the QTRY_COMPARE below waits for.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    QFile file(dir.filePath(QStringLiteral("Brennix.ksj")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, '\0'));
    // If the buffered bytes were written only at close, that write would move the modification
    // time past 09:05.
    QVERIFY(file.flush()); // written before the time is set
    const QDateTime modified(QDate(2026, 12, 17), QTime(9, 5));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    const auto dialog = FileDialogTexts::MakeFileDialog(nullptr, QStringLiteral("打开"), dir.path(),
                                                        QStringLiteral("数据库文件 (*.ksj)"), false);
    // Only the widget-based dialog has the tree view and model that are looked up by name below.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    // The dialog's model fills in after it is shown, so the count is retried until both entries
    // appear or the wait times out.
    QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
    // Rows are keyed by name, so the model's sort order does not matter; columns 1 to 3 hold size,
    // type and date.
    QMap<QString, QStringList> rows; // name: size, type, date
    for (int r = 0; r < 2; ++r) {
        QStringList cells;
        for (int c = 1; c < 4; ++c)
            cells << model->index(r, c, view->rootIndex()).data().toString();
        rows.insert(model->index(r, 0, view->rootIndex()).data().toString(), cells);
    }
    QCOMPARE(rows.value(QStringLiteral("备份")).value(1), QStringLiteral("文件夹"));
    QCOMPARE(rows.value(QStringLiteral("Brennix.ksj")).value(2), QStringLiteral("2026-12-17 09:05"));
    // The size text only has to be non-empty; the loop below still rejects the English word
    // "bytes" in it.
    QVERIFY(!rows.value(QStringLiteral("Brennix.ksj")).value(0).isEmpty());
    for (const QStringList& cells : rows)
        for (const QString& cell : cells)
            QVERIFY2(!cell.contains(QStringLiteral("Folder")) && !cell.contains(QStringLiteral("Dec")) &&
                         !cell.contains(QStringLiteral("bytes")),
                     qPrintable(cell));
    // Column 3 is the date column, whose header must also be translated.
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
}

void TestChinese::fontDialogSampleIsChinese()
{
    const auto dialog = FileDialogTexts::MakeFontDialog(QFont(), nullptr, QStringLiteral("设置收据标题字体"));
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("设置收据标题字体"));
    QStringList samples;
    // Each line edit inside any group box adds one "title:text" entry; the compare demands exactly
    // one, the sample field.
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
        for (QLineEdit* edit : group->findChildren<QLineEdit*>())
            samples << group->title() + u':' + edit->text();
    QCOMPARE(samples, QStringList{QStringLiteral("示例:收款收据 AaBb 123")});
}

void TestChinese::listHintAndNumberColumn()
{
    Desk desk;
    desk.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.dlg.get()));
    QCOMPARE(desk.w<QLabel>(ReceiptDlgControls::IdListHint)->text(),
             QStringLiteral("[鼠标双击查看修改，可按住Shift或Ctrl键选中多条记录批量打印]"));
    // The 序号 column shows seven digits whole (no "11…" from row 10 000 on).
    auto* list = desk.w<QTableView>(ReceiptDlgControls::IdRecordList);
    const int width = list->columnWidth(RecordListModel::ColSeq);
    // The focus frame's horizontal margin plus one pixel is taken off both sides, and one more
    // pixel besides; for example, a width of 80 and a margin of 3 leave 73 pixels.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QString seven = QStringLiteral("9999999");
    // elidedText returns the string unchanged only if it fits; otherwise it ends in "…".
    QCOMPARE(list->fontMetrics().elidedText(seven, Qt::ElideRight, width - 2 * margin - 1), seven);
    QVERIFY(width <= 2 * list->fontMetrics().horizontalAdvance(seven)); // and not much more
}

QTEST_MAIN(TestChinese)
#include "tst_chinese.moc"
