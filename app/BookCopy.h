#pragma once
// Whole-book copies between a local book (SQLite file) and a server book:
//   MoveToServer   a local book into an empty server book, in one transaction,
//                  counts and the five sums checked before commit;
//   BackupServer   a consistent copy of a server book into a new local book
//                  file (the same format as a local book: it opens anywhere);
//   RestoreServer  a local book file loaded into the server book (the other
//                  desks are told to reload).
// Results carry their Chinese text; nothing here shows a message.
#include "app/BookLocation.h"

#include <QString>
#include <functional>

class CDatabase;

namespace BookCopy {
struct Result {
    bool ok = false;
    bool cancelled = false;
    QString text; // what to tell the user, success or failure
};
// Called now and then with the rows copied so far and the rows in all;
// returning false stops the copy, which then changes nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;

Result MoveToServer(const QString& localFile, const ServerBook& server, const Progress& progress = {});
Result BackupServer(CDatabase& server, const QString& targetFile, const Progress& progress = {});
Result RestoreServer(const QString& sourceFile, CDatabase& server, const Progress& progress = {});
}
