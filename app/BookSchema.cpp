#include "app/BookSchema.h"

namespace BookSchema {

QStringList UpgradeStatements()
{
    return {
        // The highest receipt number ever issued (one row, id 1): numbering
        // continues after it even when the newest receipts have been deleted.
        QStringLiteral("create table if not exists receipt_counter ("
                       " id integer primary key check (id = 1),"
                       " last_no integer not null default 0)"),
        // Failed password checks per user name (compared exactly, letter case
        // included), kept across restarts so that every password check slows a
        // guesser the same way.
        QStringLiteral("create table if not exists login_failures ("
                       " userName text primary key,"
                       " failures integer not null default 0,"
                       " last_failure text)"),
        // The month board finds the receipts whose charge period reaches into
        // a month by the period's end, no later than the month's last day plus
        // the longest period in the book.
        QStringLiteral("create index if not exists receipt_tdate on RECEIPT(Tdate)"),
        QStringLiteral("create index if not exists receipt_period_days on RECEIPT(cast(standby6 as integer))"),
        // A room's newest receipts (its last readings, its usual consumption).
        QStringLiteral("create index if not exists receipt_district_rdate on RECEIPT(district, Rdate)"),
    };
}

} // namespace BookSchema
