#pragma once
// Statements are written once, in SQLite's flavour; a server book runs them
// translated to PostgreSQL's. Only the few forms the program's statements use
// are translated:
//   [x] -> "x" (lower case; [USER] -> "user"), bare table/column names are
//   folded by the server itself;  ? -> $1, $2, ... (outside quotes);
//   ifnull( -> coalesce(;  max(a, b)/min(a, b) -> greatest/least;
//   cast(x as integer|real) -> brennix_int(x)/brennix_real(x) (SQLite's lenient casts);
//   total(x) -> coalesce(sum(brennix_num(x)), 0);
//   like -> ilike (SQLite's like ignores the case of A-Z);
//   insert or ignore into ... -> insert into ... on conflict do nothing;
//   indexed by <name> / not indexed -> dropped;  last_insert_rowid() -> lastval();
//   rowid -> id;  a subquery in FROM without a name gets one;
//   cast(x as numeric) -> brennix_num(x);  a == b -> a = b;
//   a bare user (the table; the server's USER is current_user) -> "user";
//   insert ... on conflict do update set c = c + 1: the columns in the set
//   list's values are qualified with the table (the server finds c ambiguous);
//   sqlite_master -> brennix_master, pragma_table_info( -> brennix_table_info(
//   (the book's make-up, ServerSchema);  alter table ... text -> text collate "C".
// No statement of the program applies like to a number column (the server
// would want a cast to text there).
#include <QByteArray>
#include <QString>

namespace SqlDialect {
// The statement for the server, UTF-8; paramCount (when given) receives the
// number of '?' that were numbered.
QByteArray ToServer(const QString& sql, int* paramCount = nullptr);
}
