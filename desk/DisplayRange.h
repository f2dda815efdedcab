#pragma once
// The display ranges of the record list and the statements that list them.
// Issue dates are kept as "yyyy-mm-dd hh:mm:ss" text, so ranges compare the
// normalised texts (which orders them as dates).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

enum DisplayRange {
    AllRecords = 0,   // "所有记录"
    Last20 = 1,       // "最近20条记录"
    LastMonth = 2,    // "最近一个月记录"
    CurrentMonth = 3, // "当前月记录"
    Today = 4,        // "当天记录"
};

// The combo texts in index order.
QStringList DisplayRangeTexts();

struct RangeBounds {
    QString from; // "yyyy-mm-dd 00:00:00": the same day one month back (the previous month's length in days)
    QString to;   // "yyyy-mm-dd 23:59:59": end of today
};
// The bounds computed once when the main window is created.
RangeBounds ComputeRangeBounds(const QDateTime& now);

struct RangeStatement {
    QString sql; // empty for an index outside 0..4
    QVariantList params;
};
RangeStatement StatementForRange(int range, const RangeBounds& bounds);
