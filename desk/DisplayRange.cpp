/*
 * Supplies the record list's range choices and turns a chosen range into a select over RECEIPT
 * with its bound parameters. ComputeRangeBounds fixes the one-month window and the end of the day
 * once. StatementForRange takes its reference day from the first ten characters of that end bound,
 * so the current-month and today ranges follow the day the bounds were computed, not the clock at
 * query time.
 */
#include "desk/DisplayRange.h"

#include "receipt/ReceiptColumns.h"

QStringList DisplayRangeTexts()
{
    return {QStringLiteral("所有记录"), QStringLiteral("最近20条记录"), QStringLiteral("最近一个月记录"),
            QStringLiteral("当前月记录"), QStringLiteral("当天记录")};
}

RangeBounds ComputeRangeBounds(const QDateTime& now)
{
    const QDate today = now.date();
    const QDate first(today.year(), today.month(), 1);
    // The previous month's length in days: on day 10 after a 28-day month, from goes 28 days back
    // to day 10 of that month.
    const int previousLength = first.addDays(-1).day();
    const QDate from = today.addDays(-previousLength);
    RangeBounds b;
    b.from = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    b.to = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    return b;
}

RangeStatement StatementForRange(int range, const RangeBounds& b)
{
    const QDate ref = QDate::fromString(b.to.left(10), QStringLiteral("yyyy-MM-dd"));
    // Every RECEIPT column in the table's order: the list reads them by position.
    const QString all = ReceiptColumns::SelectList();
    RangeStatement s;
    switch (range) {
    case AllRecords: s.sql = QStringLiteral("select ") + all + QStringLiteral(" from RECEIPT order by id asc"); break;
    case Last20:
        // The inner query keeps the 20 highest ids, and the outer one puts them back in ascending
        // order.
        s.sql = QStringLiteral("select ") + all + QStringLiteral(" from (select ") + all +
                QStringLiteral(" from RECEIPT order by id desc limit 20) order by id asc");
        break;
    case LastMonth:
        s.sql = QStringLiteral("select ") + all +
                QStringLiteral(" from RECEIPT where Rdate between ? and ? order by id asc");
        s.params = {b.from, b.to};
        break;
    case CurrentMonth: {
        const QDate first(ref.year(), ref.month(), 1);
        // Half-open range from the first of the reference month to the first of the next, which
        // works because the stored texts sort as dates.
        s.sql = QStringLiteral("select ") + all +
                QStringLiteral(" from RECEIPT where Rdate >= ? and Rdate < ? order by id asc");
        s.params = {first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
                    first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")};
        break;
    }
    case Today:
        s.sql = QStringLiteral("select ") + all +
                QStringLiteral(" from RECEIPT where Rdate >= ? and Rdate <= ? order by id asc");
        s.params = {ref.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"), b.to};
        break;
    // Any other index leaves sql and params empty.
    default: break;
    }
    return s;
}
