// The number fields' one filter: typed, pasted and input-method text alike.
#include "desk/NumberValidator.h"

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

// Each row gives a raw string, whether validate must call it Acceptable, and the text it must
// leave behind when it does; for refused rows the result cell is never compared, so "" there only
// fills the column.
void TestNumberValidator::validate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("digits") << "1234.5" << true << "1234.5";
    QTest::newRow("bare point") << "." << true << ".";
    QTest::newRow("trailing point") << "12." << true << "12.";
    // Rows 29 and 30 pin the integer-part limit: nine digits before the point are accepted, ten
    // are refused whole. The next row shows the validator itself puts no cap on decimals.
    QTest::newRow("nine integer digits") << "999999999.99" << true << "999999999.99";
    QTest::newRow("ten integer digits") << "1234567890" << false << "";
    QTest::newRow("many decimals") << "1.123456789012" << true << "1.123456789012";
    // Full-width digits, the full-width point and the ideographic full stop must come back as
    // ASCII, so validate has to rewrite the text it is given, not only judge it.
    QTest::newRow("full-width digits and point") << u"１２３．５"_qs << true << "123.5";
    QTest::newRow("ideographic full stop") << u"８。５"_qs << true << "8.5";
    QTest::newRow("letters") << "abc" << false << "";
    // The minus sign, comma, second point and blank in the rows below are refused outright rather
    // than stripped.
    QTest::newRow("minus") << "-300" << false << "";
    QTest::newRow("thousands separator") << "1,000.50" << false << "";
    QTest::newRow("second point") << "1.2.3" << false << "";
    QTest::newRow("blank") << "12 5" << false << "";
    QTest::newRow("Chinese numeral") << u"五"_qs << false << "";
}

// The cursor is put after the last character, as if the whole string had just been typed. The
// input is copied into text because validate takes it by reference and may rewrite it.
void TestNumberValidator::validate()
{
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    CNumberValidator v;
    int pos = int(input.size());
    QString text = input;
    const QValidator::State state = v.validate(text, pos);
    // Only Acceptable counts as accepted, so an Intermediate answer fails a row marked true and
    // passes a row marked false.
    QCOMPARE(state == QValidator::Acceptable, accepted);
    if (accepted)
        QCOMPARE(text, result);
}

// Every input refused as a whole leaves the field at "1000", so the filter never keeps a valid
// part of a rejected insertion.
void TestNumberValidator::lineEditInput_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");   // the field held "1000" before
    QTest::newRow("paste letters") << "paste" << "abc" << "1000";
    QTest::newRow("paste negative") << "paste" << "-300" << "1000";
    QTest::newRow("paste separators") << "paste" << "1,000.50" << "1000";
    QTest::newRow("paste number") << "paste" << ".5" << "1000.5";
    QTest::newRow("Shift+Insert letters") << "shift-insert" << "abc" << "1000";
    // Shift+Insert goes through QLineEdit's own key handling and must reach the same filter as
    // paste(); "25" appended to "1000" gives "100025".
    QTest::newRow("Shift+Insert number") << "shift-insert" << "25" << "100025";
    QTest::newRow("typed letter") << "type" << "x" << "1000";
    QTest::newRow("typed digit") << "type" << "7" << "10007";
    // The field shows "1000" plus the converted "123.5", so the ASCII form, not the committed
    // full-width text, is what gets inserted.
    QTest::newRow("input method full width") << "im" << u"１２３．５"_qs << u"1000123.5"_qs;
    QTest::newRow("input method letters") << "im" << "abc" << "1000";
    // "1000" followed by "123456" would make ten integer digits, one past the nine allowed, so the
    // whole insertion is dropped.
    QTest::newRow("dropped beyond nine digits") << "insert" << "123456" << "1000";
}

void TestNumberValidator::lineEditInput()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QLineEdit edit;
    // The validator is parented to the edit, so it is deleted with it.
    edit.setValidator(new CNumberValidator(&edit));
    edit.setText(QStringLiteral("1000"));
    edit.show();
    edit.setFocus();
    // end(false) puts the cursor after "1000" without selecting, so every accepted input is
    // appended rather than replacing text.
    edit.end(false);
    if (how == QLatin1String("paste") || how == QLatin1String("shift-insert")) {
        // Both paste paths read the system clipboard, so the text has to be placed there first.
        QGuiApplication::clipboard()->setText(input);
        if (how == QLatin1String("paste"))
            edit.paste();
        else
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == QLatin1String("type")) {
        QTest::keyClicks(&edit, input);
    } else if (how == QLatin1String("im")) {
        // An input-method event carrying only a commit string inserts that string at the cursor,
        // as when an input method finishes a composition.
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QCoreApplication::sendEvent(&edit, &commit);
    } else {
        edit.insert(input);   // what a drop does
    }
    QCOMPARE(edit.text(), shown);
}

QTEST_MAIN(TestNumberValidator)
#include "tst_numbervalidator.moc"
