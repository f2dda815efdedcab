#pragma once
// A trigger that makes a write fail, on the folder's book of either kind: the
// way a test makes the database refuse in the middle of a piece of work.
#include "tests/support/TestSupport.h"

#include <QString>

// Adds the trigger `name`, run before `event` ("insert", "update") on `table`,
// that fails with `text` for the rows where `condition` (on NEW, empty: every
// row) holds. name, table and condition come from the test, never from input.
inline void AddFailingTrigger(ProgramFolder& folder, const QString& name, const QString& event, const QString& table,
                              const QString& condition, const QString& text)
{
    if (!folder.isServer()) {
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when ") + condition;
        folder.exec(QStringLiteral("create trigger %1 before %2 on %3%4 begin select raise(abort, '%5'); end")
                        .arg(name, event, table, when, text));
        return;
    }
    // The text reaches the function as the trigger's argument.
    folder.exec(QStringLiteral("create function %1() returns trigger language plpgsql as "
                               "$$ begin raise exception '%', tg_argv[0]; end $$")
                    .arg(name));
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when (") + condition + QStringLiteral(")");
    folder.exec(QStringLiteral("create trigger %1 before %2 on %3 for each row%4 execute function %1('%5')")
                    .arg(name, event, table, when, text));
}

// Takes the trigger away again.
inline void DropFailingTrigger(ProgramFolder& folder, const QString& name, const QString& table)
{
    if (!folder.isServer()) {
        folder.exec(QStringLiteral("drop trigger %1").arg(name));
        return;
    }
    folder.exec(QStringLiteral("drop trigger %1 on %2").arg(name, table));
    folder.exec(QStringLiteral("drop function %1()").arg(name));
}
