#pragma once
// The tables of a server book: the same tables and columns as res/schema.sql
// (names in lower case, the user table is "user"), money and readings
// numeric, texts ordered byte by byte as SQLite orders them, the unique index
// on NO, the date-normalising triggers, and the functions that give
// SQLite's lenient casts. Receipts announce their changes on the channel
// ReceiptChannel(): "I <id>", "U <id>", "D <id>", or "reload" after a
// restore. brennix_book holds the book's version.
#include <QByteArray>
#include <QHash>
#include <QStringList>

class PgConnection;

namespace ServerSchema {
enum class State { Ready, NotABook, NewerBook };
// The version a book set up by this program has.
int Version();
// Sets up an empty database (under an advisory lock, so two desks may start
// together), brings a book of an older version up to date, and refuses a
// database with other tables or of a newer version. Throws DbError.
State Prepare(PgConnection& c);
// The book's tables in the order a copy fills them: the names in lower case,
// as both kinds of book take them (quote them: "user" is a word of the server).
QStringList Tables();
// The tables that have no key in a local book (their rows are in the order
// they were written): on the server they end with an id column of their own,
// which a copy leaves to the server and the statements read as rowid.
QStringList KeylessTables();
// Run first in a transaction that copies a whole book in: the receipts it
// writes announce nothing (the copy announces "reload" when it is done) and
// the dates are kept as they stand.
QByteArray CopyingStatement();
// After ids were written explicitly (a copy): every table's next id follows
// the highest id in it, or atLeast[table] when that is higher (the local
// book's sqlite_sequence, so ids of deleted rows are not given again).
void ResetSequences(PgConnection& c, const QHash<QString, qint64>& atLeast = {});
inline QByteArray ReceiptChannel()
{
    return QByteArrayLiteral("brennix_receipts");
}
// The advisory lock key that CTransaction takes: writers take turns.
constexpr long long kWriteLockKey = 0x4272656e6e6978; // "Brennix"
}
