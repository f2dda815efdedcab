// Qt's own texts and the date pickers speak Chinese whatever the system's
// language (the tests run under LC_ALL=C.UTF-8).
#include "app/ui/BrennixApplication.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

class TestChinese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void datePickerNamesMonthsAndDaysInChinese();
    void editMenuIsChinese();
};

void TestChinese::initTestCase()
{
    QCOMPARE(QLocale::system().language(), QLocale::C);
    BrennixApplication::InstallChinese();
}

void TestChinese::datePickerNamesMonthsAndDaysInChinese()
{
    QDateTimeEdit picker(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    picker.setCalendarPopup(true);
    QCalendarWidget* calendar = picker.calendarWidget();
    QVERIFY(calendar);
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("十二月"));
    QCOMPARE(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
}

void TestChinese::editMenuIsChinese()
{
    QLineEdit edit(QStringLiteral("12"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(u'\t', 0, 0);   // the text before its shortcut
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(u' ')));
    QVERIFY(texts.contains(QStringLiteral("全选")));
}

QTEST_MAIN(TestChinese)
#include "tst_chinese.moc"
