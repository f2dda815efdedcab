#pragma once
// What a landlord reads when the database fails: a Chinese sentence that says
// what happened and what to do, for the results SQLite commonly gives, with
// the database's own text after it for whoever helps them.
#include <QString>

// The message for an SQLite result code (primary or extended) and the
// database's text; other results give the database's text alone.
QString DbErrorMessage(int sqliteCode, const QString& databaseText);
