#pragma once
// A room's meters over the months: what each receipt of the room says was
// used of water, electricity and the third metered item since the receipt
// before it (this reading - last reading on the receipt).
#include "month/MonthStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

class CDatabase;

namespace Month {

enum Meter { Water = 0, Elec = 1, Third = 2 };
constexpr int kMeterCount = 3;

struct MeterReading {
    QDate issued;    // the day the receipt was made (the meters were read)
    YearMonth month; // the month of that day
    QString number;  // the receipt's number
    // Per meter, in thousandths: this reading - last reading. Empty when the
    // receipt carries no reading of that meter (a fee-only receipt, or two
    // item rows for the third item), so it draws no point at zero.
    std::array<std::optional<qint64>, kMeterCount> used;
};

// The receipts of the room issued in the months lastMonth-months+1 ..
// lastMonth, oldest first (by issue date, then as stored). Throws DbError.
QList<MeterReading> LoadMeterHistory(CDatabase& db, const QString& address, const YearMonth& lastMonth, int months);

// The captions of the meters for a chart: "水(吨)", "电(度)" and the third
// item's caption as the settings keep it (default "热水费(吨)"), each without
// "费", since the chart shows what was used, not what it cost.
std::array<QString, kMeterCount> MeterCaptions(CDatabase& db);

} // namespace Month
