#pragma once
// The data files hold tenants' ID-card numbers and the users' password hashes:
// only their owner may read them.
#include <QString>

// Narrows an existing file to owner read and write (0600). False when the
// file is missing or its permissions cannot be changed.
bool MakeOwnerOnly(const QString& path);
