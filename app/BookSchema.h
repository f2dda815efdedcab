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
}
