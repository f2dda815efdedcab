#pragma once
// The book this process works on, chosen per program folder in Brennix.ini:
//   [Book]
//   Kind=local|server
//   Host=..  Port=..  Database=..  User=..  SslMode=..
// The password is never written there: it is in libpq's password file or was
// typed at start-up for this session only.
#include "app/BookLocation.h"

#include <QString>
#include <QStringList>

namespace BookChoice {
// Reads [Book] of Brennix.ini in the program folder; a local book is the
// file exeDir/Brennix.ksj. An unknown SSL mode means "prefer", a port that is
// no number in 1..65535 means 5432; a server choice without host or database
// falls back to the local book.
BookLocation ReadFromIni(const QString& localFile);
// Writes the choice to Brennix.ini (never the password). False with why set
// when the file cannot be written; memory is not changed.
bool StoreInIni(const BookLocation& location, QString* why);
// The server fields stored in Brennix.ini, with the same defaults, also while
// the local book is chosen (the data-source page offers them again).
ServerBook StoredServer();
// libpq's SSL modes, weakest first.
const QStringList& SslModes();

// The book of this process, taken at start-up. CDatabase::Open() opens it.
void SetProcessBook(const BookLocation& location);
BookLocation ProcessBook();
// The password typed at start-up for the process's server book (session only).
void SetSessionPassword(const QString& password);
}
