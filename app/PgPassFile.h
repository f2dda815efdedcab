#pragma once
// libpq's password file, where a desk keeps the server book's password when the
// user chose to remember it: one line host:port:database:user:password per
// login, ':' and '\' escaped with '\'. libpq reads it only when nobody else
// may (owner-only), so it is written that way from its first byte.
#include "app/BookLocation.h"

#include <QString>

namespace PgPassFile {
// PGPASSFILE when set, else %APPDATA%\postgresql\pgpass.conf on Windows and
// ~/.pgpass elsewhere, as libpq looks for it.
QString Path();

// The line of book's host:port:database:user takes the password (in the place
// of the line it had, others kept as they are); the file is written beside and
// renamed over the old one. False with why (Chinese) when it cannot be
// written; the file is then as it was.
bool StorePassword(const ServerBook& book, QString* why);
// Drops the line of book's login, others kept. True when there was none.
bool RemovePassword(const ServerBook& book, QString* why);
// As the data-source page's "记住密码" says: remember stores the typed
// password (none typed keeps what the file has); otherwise the login's line
// is dropped, so a password kept before is forgotten. False with why when the
// file cannot be written.
bool RememberPassword(const ServerBook& book, bool remember, QString* why);
// True when libpq would find a password for book's login in the file
// (fields of '*' match anything, as libpq reads them).
bool HasPassword(const ServerBook& book);

// One field as it is written in the file.
QString Escaped(const QString& field);
}
