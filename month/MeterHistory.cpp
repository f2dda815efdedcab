/*
 * Reads a room's receipts over a window of months and turns each into per-meter usage. Readings
 * are parsed into fixed-point thousandths with ReadScaled. Also reads the third metered item's
 * caption from USER_SET and strips "费" from each caption.
 */
#include "month/MeterHistory.h"

#include "app/Database.h"
#include "app/Numbers.h"
#include "app/SqliteReader.h"

namespace Month {

namespace {

// Readings are kept to the thousandth, so differences are exact.
constexpr int kReadingDecimals = 3;

// A meter was read when the receipt carries a this-reading other than zero,
// as the form takes a room's last readings.
std::optional<qint64> Used(const QString& last, const QString& current)
{
    // E.g. last "12.5" and this "15.25" give 15250 - 12500 = 2750 thousandths; the difference is
    // kept as it is, also when negative.
    const qint64 now = ReadScaled(current, kReadingDecimals);
    if (now == 0)
        return std::nullopt;
    return now - ReadScaled(last, kReadingDecimals);
}

QString WithoutFee(QString caption)
{
    // Every "费" is removed, e.g. "水费(吨)" becomes "水(吨)".
    caption.remove(QStringLiteral("费"));
    return caption.trimmed();
}

} // namespace

QList<MeterReading> LoadMeterHistory(CDatabase& db, const QString& address, const YearMonth& lastMonth, int months)
{
    QList<MeterReading> history;
    // A non-positive count or an invalid month gives an empty list without a query.
    if (months < 1 || !lastMonth.IsValid())
        return history;
    // E.g. months 3 starts the window two months before lastMonth.
    const YearMonth first = lastMonth.Plus(-(months - 1));
    SqliteReader r(db,
                   QStringLiteral("select Rdate, NO, waterlast, waterthis, eleclast, electhis, standby1, standby2"
                                  " from RECEIPT where district = ? and Rdate >= ? and Rdate < ?"
                                  " order by Rdate, id"),
                   {address.trimmed(), DayText(first.First()), DayText(lastMonth.Last().addDays(1))});
    while (r.Next()) {
        MeterReading reading;
        reading.issued = StoredDate(r.Utf8(0));
        // Rows whose Rdate does not parse are skipped.
        if (!reading.issued.isValid())
            continue;
        reading.month = YearMonth::Of(reading.issued);
        reading.number = r.String(1);
        reading.used[Water] = Used(r.String(2), r.String(3));
        reading.used[Elec] = Used(r.String(4), r.String(5));
        reading.used[Third] = Used(r.String(6), r.String(7));
        history << reading;
    }
    return history;
}

std::array<QString, kMeterCount> MeterCaptions(CDatabase& db)
{
    QString third;
    SqliteReader r(db, QStringLiteral("select set3 from USER_SET where id = 3"));
    // A missing row or a blank caption falls back to the default.
    if (r.Next())
        third = r.String(0).trimmed();
    if (third.isEmpty())
        third = QStringLiteral("热水费(吨)");
    third = WithoutFee(third);
    // A caption made only of "费" ends up empty and becomes "热水".
    if (third.isEmpty())
        third = QStringLiteral("热水");
    return {WithoutFee(QStringLiteral("水费(吨)")), WithoutFee(QStringLiteral("电费(度)")), third};
}

} // namespace Month
