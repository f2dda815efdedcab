#pragma once
// Stored passwords of the USER table: USER.code holds a salted Argon2id hash
// (libsodium crypto_pwhash_str, interactive limits), the empty password
// included. A code that is not a hash is a clear text from an older database
// file: it still matches when it is exactly the typed text, and the login then
// replaces it by its hash.
#include <QString>

class CDatabase;

namespace Passwords {
// Initialises libsodium once; false when the library cannot be used.
bool Init();
// The hash to store for a password. Throws std::runtime_error when hashing
// fails (out of memory).
QString Hash(const QString& password);
// True when code is a hash made by Hash() (and not a clear text).
bool IsHash(const QString& code);

enum class Check {
    Mismatch,
    Match,          // a hash that matches
    MatchClearText, // a clear-text code that matches exactly: store its hash now
};
// Compares the typed password with the stored code, exactly and case-sensitively.
Check Verify(const QString& typed, const QString& code);
// Whether a matching hash was made with weaker limits than the current ones.
bool NeedsRehash(const QString& code);

// Replaces every clear-text code of the USER table by its hash, when the
// database is opened, so none stays readable until its user next logs in.
// Returns the number of codes replaced. Throws DbError.
int HashClearTextCodes(CDatabase& db);
}
