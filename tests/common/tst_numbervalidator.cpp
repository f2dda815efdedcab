// The number fields' one filter: typed, pasted and input-method text alike.
#include "common/NumberValidator.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

class TestNumberValidator : public QObject {
    Q_OBJECT
private slots:
    void validate_data();
    void validate();
    void lineEditInput_data();
    void lineEditInput();
};

void TestNumberValidator::validate_data()
{
    QTest::addColumn<int>("decimals"); // the decimals the field keeps
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");
    // With AnyDecimals only the integer part is limited; rows that pass 2 or 4 also limit the
    // decimals.
    const int any = CNumberValidator::AnyDecimals;
    QTest::newRow("empty") << any << "" << true << "";
    QTest::newRow("digits") << any << "1234.5" << true << "1234.5";
    QTest::newRow("bare point") << any << "." << true << ".";
    QTest::newRow("trailing point") << any << "12." << true << "12.";
    QTest::newRow("nine integer digits") << any << "999999999.99" << true << "999999999.99";
    // At most nine integer digits: 999999999 passes, and a tenth digit is refused.
    QTest::newRow("ten integer digits") << any << "1234567890" << false << "";
    QTest::newRow("many decimals") << any << "1.123456789012" << true << "1.123456789012";
    // Full-width digits, the full-width point and the ideographic full stop are changed to ASCII,
    // so the result differs from the input.
    QTest::newRow("full-width digits and point") << any << u"１２３．５"_qs << true << "123.5";
    QTest::newRow("ideographic full stop") << any << u"８。５"_qs << true << "8.5";
    QTest::newRow("letters") << any << "abc" << false << "";
    QTest::newRow("minus") << any << "-300" << false << "";
    QTest::newRow("second point") << any << "1.2.3" << false << "";
    QTest::newRow("Chinese numeral") << any << u"五"_qs << false << "";
    // Blanks and thousands separators carry no value: dropped, not refused.
    QTest::newRow("thousands separator") << 2 << "1,000.50" << true << "1000.50";
    QTest::newRow("full-width separator") << 2 << u"1，234，567"_qs << true << "1234567";
    QTest::newRow("blanks around") << 2 << " 42 " << true << "42";
    QTest::newRow("blank inside, tab, ideographic space") << 2 << u"1 000\t\u3000"_qs << true << "1000";
    // A separator after the point is refused rather than dropped.
    QTest::newRow("separator after the point") << 2 << "1.000,5" << false << "";
    // Text made only of separators and blanks becomes empty, which is accepted like the empty row.
    QTest::newRow("separators only") << 2 << ", ," << true << "";
    QTest::newRow("letters beside blanks") << 2 << " 4x2 " << false << "";
    // Each field takes the decimals it keeps; more are refused like a letter.
    QTest::newRow("money, two decimals") << 2 << "2.67" << true << "2.67";
    QTest::newRow("money, third decimal") << 2 << "2.675" << false << "";
    QTest::newRow("money, 3471.475") << 2 << "3471.475" << false << "";
    QTest::newRow("money, pasted with separator and third decimal") << 2 << "3,471.475" << false << "";
    QTest::newRow("unit price, four decimals") << 4 << "0.0937" << true << "0.0937";
    QTest::newRow("unit price, fifth decimal") << 4 << "0.09372" << false << "";
    // Separators are dropped before the digits are counted, so nine digits written with commas
    // still pass.
    QTest::newRow("nine integer digits and a separator") << 2 << "999,999,999" << true << "999999999";
}

void TestNumberValidator::validate()
{
    QFETCH(int, decimals);
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    CNumberValidator v(decimals, nullptr);
    QCOMPARE(v.maxDecimals(), decimals);
    // The caret starts at the end, as after the whole input was given. When characters are dropped
    // it must move back to the end of the result: " 42 " with the caret at 4 gives "42" with the
    // caret at 2.
    int pos = int(input.size());
    QString text = input;
    const QValidator::State state = v.validate(text, pos);
    // Any state other than Acceptable counts as refused, so Intermediate fails an accepted row.
    QCOMPARE(state == QValidator::Acceptable, accepted);
    if (accepted) {
        QCOMPARE(text, result);
        QCOMPARE(pos, int(result.size())); // the caret stays behind what was given
    }
}

void TestNumberValidator::lineEditInput_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown"); // the field held "1000" before, two decimals kept
    QTest::newRow("paste letters") << "paste"
                                   << "abc"
                                   << "1000";
    QTest::newRow("paste negative") << "paste"
                                    << "-300"
                                    << "1000";
    QTest::newRow("paste with separator behind") << "paste"
                                                 << ",500"
                                                 << "1000500";
    QTest::newRow("paste number") << "paste"
                                  << ".5"
                                  << "1000.5";
    QTest::newRow("paste over, separators") << "paste over"
                                            << "1,000.50"
                                            << "1000.50";
    QTest::newRow("paste over, blanks") << "paste over"
                                        << " 42 "
                                        << "42";
    QTest::newRow("paste over, three decimals") << "paste over"
                                                << "2.675"
                                                << "1000";
    QTest::newRow("paste over, still not a number") << "paste over"
                                                    << "1,0a0"
                                                    << "1000";
    QTest::newRow("Shift+Insert letters") << "shift-insert"
                                          << "abc"
                                          << "1000";
    QTest::newRow("Shift+Insert number") << "shift-insert"
                                         << "25"
                                         << "100025";
    QTest::newRow("typed letter") << "type"
                                  << "x"
                                  << "1000";
    // Typed keys arrive one at a time, so the comma and the blank are each dropped on their own,
    // leaving 1000.
    QTest::newRow("typed comma and blank") << "type"
                                           << ", "
                                           << "1000";
    QTest::newRow("typed digit") << "type"
                                 << "7"
                                 << "10007";
    // Typing ".255" reaches ".25" at two decimals; the last 5 is refused, leaving 1000.25.
    QTest::newRow("typed third decimal") << "type"
                                         << ".255"
                                         << "1000.25";
    QTest::newRow("input method full width") << "im" << u"１２３．５"_qs << u"1000123.5"_qs;
    QTest::newRow("input method letters") << "im"
                                          << "abc"
                                          << "1000";
    QTest::newRow("dropped beyond nine digits") << "insert"
                                                << "123456"
                                                << "1000";
}

void TestNumberValidator::lineEditInput()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QLineEdit edit;
    edit.setValidator(new CNumberValidator(2, &edit));
    edit.setText(QStringLiteral("1000"));
    edit.show();
    edit.setFocus();
    // end(false) moves the caret to the end without selecting, so the input is added after 1000.
    edit.end(false);
    if (how.startsWith(QLatin1String("paste")) || how == QLatin1String("shift-insert")) {
        QGuiApplication::clipboard()->setText(input);
        if (how == QLatin1String("paste over"))
            edit.selectAll();
        if (how.startsWith(QLatin1String("paste")))
            edit.paste();
        else
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == QLatin1String("type")) {
        QTest::keyClicks(&edit, input);
    } else if (how == QLatin1String("im")) {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        // An event carrying only a commit string, as an input method sends when it commits its
        // text.
        QCoreApplication::sendEvent(&edit, &commit);
    } else {
        edit.insert(input); // what a drop does
    }
    QCOMPARE(edit.text(), shown);
    // Whether the input was taken or refused, the caret ends behind the shown text.
    QCOMPARE(edit.cursorPosition(), int(shown.size()));
}

QTEST_MAIN(TestNumberValidator)
#include "tst_numbervalidator.moc"
