// Printing saved receipts again: each is read back from the database by its
// number, and drawn from the same texts the record list shows for it.
#include "PrintTestData.h"
#include "app/Database.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "print/ui/PrintJobs.h"
#include "receipt/Fees.h"
#include "receipt/ReceiptColumns.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 15);

// The record list's rows of the folder's receipts, as the main window lists them.
QList<QStringList> ListedRows(CDatabase& db)
{
    RecordListModel m;
    const RangeStatement st = StatementForRange(AllRecords, RangeBounds{});
    m.Load(db, st.sql, st.params, true, kToday);
    QList<QStringList> rows;
    for (int r = 0; r < m.rowCount(); ++r)
        rows << m.rowTexts(r);
    return rows;
}

void CompareForms(const PrintJobs::PrintRow& a, const PrintJobs::PrintRow& b)
{
    for (QString ReceiptForm::*text :
         {&ReceiptForm::number,         &ReceiptForm::address,     &ReceiptForm::waterLast,   &ReceiptForm::waterThis,
          &ReceiptForm::waterUsed,      &ReceiptForm::waterPrice,  &ReceiptForm::waterAmount, &ReceiptForm::elecLast,
          &ReceiptForm::elecThis,       &ReceiptForm::elecUsed,    &ReceiptForm::elecPrice,   &ReceiptForm::elecAmount,
          &ReceiptForm::thirdLast,      &ReceiptForm::thirdThis,   &ReceiptForm::thirdUsed,   &ReceiptForm::thirdPrice,
          &ReceiptForm::thirdAmount,    &ReceiptForm::rent,        &ReceiptForm::cleanFee,    &ReceiptForm::depositFee,
          &ReceiptForm::manageFee,      &ReceiptForm::netFee,      &ReceiptForm::otherFee,    &ReceiptForm::remark,
          &ReceiptForm::totalWords,     &ReceiptForm::total,       &ReceiptForm::issuer,      &ReceiptForm::payee,
          &ReceiptForm::depositCaption, &ReceiptForm::thirdCaption})
        QCOMPARE(a.form.*text, b.form.*text);
    QCOMPARE(a.form.issueDate, b.form.issueDate);
    QCOMPARE(a.form.itemRowMode, b.form.itemRowMode);
    QCOMPARE(a.rowItemMode, b.rowItemMode);
    QCOMPARE(a.periodText, b.periodText);
}

} // namespace

class TestReprint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBookRows(); }
    void init()
    {
        USE_BOOK_OF_ROW();
        SetPrintTestState();
    }
    void sameTextsAsTheList_data();
    void sameTextsAsTheList();
    void storedValuesWin();
};

// However a value lies in the file, the reprint shows what the list showed
// before the reprint read the database itself: the pages do not change.
void TestReprint::sameTextsAsTheList_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("textsInNumbers"); // a local file's number columns may hold texts, a server's cannot
    // NO, Rdate, district, waterlast, waterthis, waterfee, housefee, cleanfee, TVfee, total_money, Remark,
    // waterprice, standby1, standby2, standby3, standby4, standby5, Tdate, standby6
    QTest::newRow("as saved")
        << u"'0000001', '2026-11-28 09:30:00', '3栋201', 120, 135.5, 49.6, 800, 10, 500, "
           "1359.6, '押一付三', 3.2, '10', '12', '50.00', '25.00', '1', '2026-11-30 00:00:00', '29'"_s
        << false;
    QTest::newRow("nulls and texts") << u"'0000002', '2026-01-05 10:00:00', NULL, NULL, '一百', 'x', NULL, 7.25, "
                                        "'', 7.25, NULL, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL"_s
                                     << true;
    QTest::newRow("nulls") << u"'0000002', '2026-01-05 10:00:00', NULL, NULL, NULL, NULL, NULL, 7.25, NULL, 7.25, "
                              "NULL, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL"_s
                           << false;
    QTest::newRow("two rows, old period end") << u"'0000003', '2025-02-03 00:00:00', '1栋', 99.99, 100.01, 0.03, "
                                                 "12.5, 0, -3.1, 12.53, '', 0.5283, '', '', '0.0', '', '0', "
                                                 "'1998-12-31', '30'"_s
                                              << false;
}

void TestReprint::sameTextsAsTheList()
{
    QFETCH(QString, values);
    QFETCH(bool, textsInNumbers);
    if (textsInNumbers && ServerRow())
        QSKIP("texts in number columns: a server book's number columns hold numbers only");
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    folder.exec(u"insert into RECEIPT (NO, Rdate, district, waterlast, waterthis, waterfee, housefee, cleanfee, "
                "TVfee, total_money, Remark, waterprice, standby1, standby2, standby3, standby4, standby5, Tdate, "
                "standby6) values ("_s +
                values + u')');
    CDatabase db;
    QVERIFY(db.Open());
    const QList<QStringList> rows = ListedRows(db);
    QCOMPARE(rows.size(), 1);
    ReceiptForm form = PrintTestForm(1);
    form.depositCaption = u"保证金"_s;

    const PrintJobs::PrintRow fromList = PrintJobs::LoadReceiptFromListRow(rows[0], form, &db);
    const QList<PrintJobs::PrintRow> stored = PrintJobs::LoadSelectedReceipts(rows, form, &db, true, kToday);
    QCOMPARE(stored.size(), 1);
    CompareForms(stored[0], fromList);
}

// A receipt changed since the list was read prints as it is stored now, and
// its stored amounts decide whether it can be printed at all; one deleted
// meanwhile prints as the list still shows it.
void TestReprint::storedValuesWin()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    for (const char* no : {"0000001", "0000002"})
        folder.exec(u"insert into RECEIPT (NO, Rdate, district, housefee, total_money, Remark, standby5, Tdate, "
                    "standby6) values (?, '2026-11-28 09:30:00', '3栋201', 800, 800, '押一付三', '1', "
                    "'2026-11-30', '29')"_s,
                    {QString::fromLatin1(no)});
    CDatabase db;
    QVERIFY(db.Open());
    const QList<QStringList> rows = ListedRows(db);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(ReceiptColumns::ColRent), u"800.00"_s);

    folder.exec(u"update RECEIPT set housefee = 950, total_money = 950, Remark = '押二付一' where NO = '0000001'"_s);
    folder.exec(u"delete from RECEIPT where NO = '0000002'"_s);
    const QList<PrintJobs::PrintRow> loaded =
        PrintJobs::LoadSelectedReceipts(rows, PrintTestForm(1), &db, true, kToday);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded[0].form.rent, u"950.00"_s);
    QCOMPARE(loaded[0].form.total, u"950.00"_s);
    QCOMPARE(loaded[0].form.totalWords, AmountInWords(950));
    QCOMPARE(loaded[0].form.remark, u"押二付一"_s);
    QCOMPARE(loaded[1].form.number, u"0000002"_s);
    QCOMPARE(loaded[1].form.rent, u"800.00"_s);

    // Stored beyond what the digit boxes show, while the list still shows 800:
    // the PDF and the printer both refuse it before anything is drawn.
    folder.exec(u"update RECEIPT set housefee = 1234567.89, total_money = 1234567.89 where NO = '0000001'"_s);
    QCOMPARE(PrintJobs::UnprintableRowsText(rows, PrintTestForm(1)), QString());
    const QString refusal = UnprintableAmountMessage(u"房租"_s);
    const QString pdf = folder.file(u"收据.pdf"_s);
    QCOMPARE(PrintJobs::SaveRecordsAsPdf(rows, PrintTestForm(1), pdf, &db), refusal);
    QVERIFY(!QFile::exists(pdf));
    RecordingPrompt prompt;
    QVERIFY(!PrintJobs::PrintSelectedRecords(rows, PrintTestForm(1), nullptr));
    QCOMPARE(prompt.texts(), QStringList{refusal});
}

QTEST_MAIN(TestReprint)
#include "tst_reprint.moc"
