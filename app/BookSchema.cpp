#include "app/BookSchema.h"

#include <QFile>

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

QStringList ScriptStatements(const QString& script)
{
    QStringList statements;
    for (const QString& raw : script.split(QStringLiteral("\n;;"), Qt::SkipEmptyParts)) {
        QStringList lines;
        for (const QString& line : raw.split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        const QString sql = lines.join(u'\n').trimmed();
        if (!sql.isEmpty())
            statements << sql;
    }
    return statements;
}

QStringList NewBookStatements()
{
    QFile script(QStringLiteral(":/brennix/schema.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    return ScriptStatements(QString::fromUtf8(script.readAll())) + UpgradeStatements();
}

} // namespace BookSchema
