#pragma once
// Whole-book copies between a local book (SQLite file) and a server book:
//   MoveToServer   a local book into an empty server book, in one transaction,
//                  counts and the five sums checked before commit;
//   BackupServer   a consistent copy of a server book into a new local book
//                  file (the same format as a local book: it opens anywhere);
//   RestoreServer  a local book file loaded into the server book (the other
//                  desks are told to reload);
//   RestartServer  the server book's receipts, highest number and failed
//                  logins emptied, as starting a new local book does.
// Rows travel with their ids, by COPY, columns named. Results carry their
// Chinese text; nothing here shows a message.
#include "app/BookLocation.h"

#include <QString>
#include <functional>
#include <vector>

class CDatabase;

namespace BookCopy {
struct Result {
    bool ok = false;
    bool cancelled = false;
    QString text;   // what to tell the user, success or failure
    QString keptAt; // restore, restart: the copy of the server book taken before
};
// Called now and then with the rows copied so far and the rows in all;
// returning false stops the copy, which then changes nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;

Result MoveToServer(const QString& localFile, const ServerBook& server, const Progress& progress = {});
// On a connection of its own, in one REPEATABLE READ, READ ONLY transaction;
// the file is built in a temporary file beside targetFile and renamed over it
// only when whole and checked (rows and sums).
Result BackupServer(CDatabase& server, const QString& targetFile, const Progress& progress = {});
Result BackupServer(const ServerBook& server, const QString& targetFile, const Progress& progress = {});
// Checks sourceFile as a local restore does (an SQLite file that passes the
// quick check and holds the program's tables) and reads it without changing
// it. Under the write lock, in one transaction: the server book is backed up
// into SafetyCopyPath("恢复前"), emptied and loaded; the other desks get
// "reload".
Result RestoreServer(const QString& sourceFile, CDatabase& server, const Progress& progress = {});
// Under the write lock, in one transaction: the server book is backed up into
// SafetyCopyPath("重新记账前"), then its receipts, the highest number issued
// and the failed logins are emptied; users, settings, prices, tenants and item
// lists stay. The other desks get "reload".
Result RestartServer(CDatabase& server, const Progress& progress = {});

// Where a restore or a restart keeps the server book first: the program
// folder's "备份", "Brennix-<what>-yyyy-MM-dd-HHmmss.ksj" (a local book, so the
// restore window lists it), "-2", "-3" ... before ".ksj" when taken.
QString SafetyCopyPath(const QString& what);

// The exact sum of decimal texts, as the move's and the backup's checks take
// it: a value counts when, without its outer spaces, it is a plain decimal
// number ("12", "-0.5", ".5", "1.0e+15"); anything else counts nothing.
// ToString() gives the sum without trailing zeros ("100", "-0.25").
class DecimalSum {
public:
    // False (and nothing added) for a number whose exponent is beyond +-4000.
    bool Add(const char* text, int size);
    bool Add(const QByteArray& text) { return Add(text.constData(), int(text.size())); }
    QString ToString() const;

private:
    void Scale(int scale);
    std::vector<quint32> m_plus, m_minus; // base 10^9, lowest limb first
    int m_scale = 0;                      // decimal digits after the point
};
}
