#pragma once
// Tables that later versions added to the book. A book made by an older version
// lacks them; every writable connection creates what is missing when it opens,
// and the database maker appends the same statements to the schema script, so
// the template and a new database carry them from the start.
// Plain statements only (no data-layer types), so the maker can link this alone.
#include <QStringList>

namespace BookSchema {
// Statements that create the added tables, indexes and triggers when missing
// ("if not exists"); safe to run on every open.
QStringList UpgradeStatements();
// The statements of a schema script: separated by lines holding only ";;"
// (trigger bodies hold semicolons), comment lines dropped, empty ones skipped.
QStringList ScriptStatements(const QString& script);
// Every statement that makes a new, empty book: the schema script
// res/schema.sql (compiled into the program) and then UpgradeStatements().
// Empty when the script cannot be read.
QStringList NewBookStatements();
}
