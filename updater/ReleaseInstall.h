#pragma once
// Puts a verified download in place. The file takes its new name by one
// rename, which replaces an existing file of that name in a single step, so
// the folder never lacks the old program: after a failed rename it is untouched.
#include <QString>

// Moves staged onto target. An executable is made runnable before it moves.
// False: target is as it was; *error says why.
bool InstallReleaseFile(const QString& staged, const QString& target, bool executable, QString* error);
