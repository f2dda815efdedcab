// The auto-complete and full-text combo boxes, driven by keys.
#include "controls/CAutoFillComboBox.h"
#include "controls/CFullTextComboBox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Turns UTF-8 bytes into a QString for the Chinese entries and texts.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Each character is sent as its own key click with Key_unknown and the character as the event
// text, so the field gets typed input one key at a time, the way the completion handles it.
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

class TestAutoFillCombo : public QObject {
    Q_OBJECT
private slots:
    void completesWithFirstEntryAndSelectsRest();
    void backspaceDoesNotComplete();
    void typingInTheMiddleKeepsCaret();
    void unknownTextStaysAsTyped();
    void entriesStaySorted();
    void lookupReplacesTheListBeforeCompleting();
    void fullTextTipOnlyWhenTruncated();
};

void TestAutoFillCombo::completesWithFirstEntryAndSelectsRest()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("abcx"));
    combo.AddSortedItem(QStringLiteral("abdy"));
    QLineEdit* e = combo.lineEdit();
    QSignalSpy edited(&combo, &CAutoFillComboBox::textEditedByUser);
    TypeText(e, QStringLiteral("ab"));
    // After "ab" the first sorted entry beginning with it is filled in, and the added part is
    // selected so the next key overwrites it.
    QCOMPARE(e->text(), QStringLiteral("abcx"));
    QCOMPARE(e->selectedText(), QStringLiteral("cx"));
    // The next character replaces the suggestion with the second entry.
    TypeText(e, QStringLiteral("d"));
    QCOMPARE(e->text(), QStringLiteral("abdy"));
    QCOMPARE(e->selectedText(), QStringLiteral("y"));
    // One signal per typed character (a, b, d), each carrying the field's text after any
    // completion.
    QCOMPARE(edited.size(), 3);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("abdy"));
    // Letter case does not matter; the entry is shown as listed.
    e->clear();
    TypeText(e, QStringLiteral("AB"));
    // Typed in capitals, the match ignores case, and the field shows the entry as it is spelled in
    // the list.
    QCOMPARE(e->text(), QStringLiteral("abcx"));
}

void TestAutoFillCombo::backspaceDoesNotComplete()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(S("幸福路3号"));
    QLineEdit* e = combo.lineEdit();
    TypeText(e, S("幸福"));
    QCOMPARE(e->text(), S("幸福路3号"));
    // The first backspace deletes only the selected completion; the second removes a typed
    // character and does not complete again.
    QTest::keyClick(e, Qt::Key_Backspace); // removes the selected completion
    QCOMPARE(e->text(), S("幸福"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), S("幸"));
    // Typing after the backspaces completes again, so only a deletion skips completion.
    TypeText(e, S("福")); // typing completes again
    QCOMPARE(e->text(), S("幸福路3号"));
}

void TestAutoFillCombo::typingInTheMiddleKeepsCaret()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("axbc"));
    QLineEdit* e = combo.lineEdit();
    e->setText(QStringLiteral("abc"));
    e->setCursorPosition(1);
    // The caret is inside the text: the result matches an entry, yet nothing is selected and the
    // caret stays right after the typed character.
    TypeText(e, QStringLiteral("x"));
    QCOMPARE(e->text(), QStringLiteral("axbc"));
    QCOMPARE(e->cursorPosition(), 2);
    QVERIFY(!e->hasSelectedText());
    e->setText(QStringLiteral("abc"));
    e->setCursorPosition(1);
    // No entry matches "aqbc", so the character is simply inserted and the caret moves past it.
    TypeText(e, QStringLiteral("q"));
    QCOMPARE(e->text(), QStringLiteral("aqbc"));
    QCOMPARE(e->cursorPosition(), 2);
}

void TestAutoFillCombo::unknownTextStaysAsTyped()
{
    CAutoFillComboBox combo;
    combo.AddSortedItem(QStringLiteral("abc"));
    QLineEdit* e = combo.lineEdit();
    // No entry starts with "zz": the text stays as typed, caret at its end, with no selection.
    TypeText(e, QStringLiteral("zz"));
    QCOMPARE(e->text(), QStringLiteral("zz"));
    QCOMPARE(e->cursorPosition(), 2);
    QVERIFY(!e->hasSelectedText());
}

void TestAutoFillCombo::entriesStaySorted()
{
    CAutoFillComboBox combo;
    // The edit text is set before the entries are added, so the check shows that adding entries
    // does not replace the current text.
    combo.setEditText(QStringLiteral("keep"));
    for (const char* t : {"b", "C", "a"})
        combo.AddSortedItem(QString::fromLatin1(t));
    QCOMPARE(combo.itemText(0), QStringLiteral("a"));
    QCOMPARE(combo.itemText(1), QStringLiteral("b"));
    // The order ignores case: "C" comes after "b" although capitals sort before small letters by
    // code.
    QCOMPARE(combo.itemText(2), QStringLiteral("C"));
    QCOMPARE(combo.currentText(), QStringLiteral("keep"));
}

void TestAutoFillCombo::lookupReplacesTheListBeforeCompleting()
{
    const QStringList all{QStringLiteral("abcx"), QStringLiteral("abdy"), QStringLiteral("b")};
    QStringList asked;
    bool unavailable = false;
    CAutoFillComboBox combo;
    // The lookup records each text it is asked about; unless unavailable, it returns a leading "
    // all" entry and every entry starting with the text, ignoring case, and it returns nullopt to
    // mean no answer.
    combo.SetLookup([&](const QString& text) -> std::optional<QStringList> {
        asked << text;
        if (unavailable)
            return std::nullopt;
        QStringList l{QStringLiteral(" all")};
        for (const QString& e : all)
            if (e.startsWith(text, Qt::CaseInsensitive))
                l << e;
        return l;
    });
    auto entries = [&] {
        QStringList l;
        for (int i = 0; i < combo.count(); ++i)
            l << combo.itemText(i);
        return l;
    };
    QLineEdit* e = combo.lineEdit();
    QSignalSpy edited(&combo, &CAutoFillComboBox::textEditedByUser);
    TypeText(e, QStringLiteral("ab"));
    // One lookup per typed character, each with the text typed so far and made before completing,
    // so the second call sees "ab", not "abcx".
    QCOMPARE(asked, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    // The list becomes the lookup's answer for "ab": "b" is dropped because it does not start with
    // "ab".
    QCOMPARE(entries(), (QStringList{QStringLiteral(" all"), QStringLiteral("abcx"), QStringLiteral("abdy")}));
    QCOMPARE(e->text(), QStringLiteral("abcx"));
    QCOMPARE(e->selectedText(), QStringLiteral("cx"));
    // Two signals for two typed characters; the last one carries the completed text.
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("abcx"));

    // Backspace: the list follows the text, which is not completed.
    QTest::keyClick(e, Qt::Key_Backspace);
    // The backspace that removes the completion still asks the lookup, with the remaining text
    // "ab".
    QCOMPARE(asked.last(), QStringLiteral("ab"));
    QCOMPARE(e->text(), QStringLiteral("ab"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), QStringLiteral("a"));
    QCOMPARE(e->cursorPosition(), 1);
    // The lookup for "a" returns " all", "abcx" and "abdy", three entries; "b" does not start with
    // "a".
    QCOMPARE(entries().size(), 3);

    // No entries to be had: the list stays, the completion works on it.
    unavailable = true;
    // With nullopt the earlier three entries stay, and the completion works on them: "abd" becomes
    // "abdy" with "y" selected.
    TypeText(e, QStringLiteral("bd"));
    QCOMPARE(entries().size(), 3);
    QCOMPARE(e->text(), QStringLiteral("abdy"));
    QCOMPARE(e->selectedText(), QStringLiteral("y"));

    // Replacing the entries leaves the field alone, selection included.
    e->setText(QStringLiteral("zzz"));
    // A negative length selects backwards from position 3, which leaves "zz" selected and the
    // caret at 1; ReplaceItems must keep both, as well as the text.
    e->setSelection(3, -2);
    combo.ReplaceItems({QStringLiteral("q")});
    QCOMPARE(entries(), QStringList{QStringLiteral("q")});
    QCOMPARE(e->text(), QStringLiteral("zzz"));
    QCOMPARE(e->selectedText(), QStringLiteral("zz"));
    QCOMPARE(e->cursorPosition(), 1);
}

void TestAutoFillCombo::fullTextTipOnlyWhenTruncated()
{
    CFullTextComboBox combo;
    combo.addItems({QStringLiteral("ab"), S("一个非常非常非常非常非常长的房间地址名称")});
    // 120 pixels is narrower than the long entry but wide enough for "ab", so only the second
    // entry is cut off.
    combo.resize(120, 26);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    // A point inside the text field, well away from the drop button at the right edge.
    const QPoint inField(10, 13);
    combo.setCurrentIndex(0);
    // UpdateTipAt reports whether a tip is shown; the short text fits, so there is none.
    QVERIFY(!combo.UpdateTipAt(inField));
    combo.setCurrentIndex(1);
    QVERIFY(combo.UpdateTipAt(inField));
    QCOMPARE(combo.tipText(), combo.currentText());
    // Over the drop button no tip.
    QVERIFY(!combo.UpdateTipAt(QPoint(combo.width() - 4, 13)));
    QVERIFY(!combo.tipShown());
}

QTEST_MAIN(TestAutoFillCombo)
#include "tst_autofillcombo.moc"
