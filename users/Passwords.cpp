/*
 * Wraps libsodium's Argon2id string hashing for the USER codes. Every entry point first goes
 * through InitOnce, so the library is initialised a single time and that one result is shared.
 * Hash makes a salted string with the interactive limits. Verify and NeedsRehash tell a hash from
 * a clear text by its prefix, and HashClearTextCodes uses Hash to convert a whole table.
 */
#include "users/Passwords.h"

#include "app/Database.h"

#include <sodium.h>

#include <QByteArray>
#include <mutex>
#include <stdexcept>

namespace {
// Codes without this prefix are taken as clear text by IsHash, Verify and NeedsRehash.
const char kPrefix[] = "$argon2id$";

bool InitOnce()
{
    static std::once_flag flag;
    static bool ok = false;
    // call_once makes concurrent first calls wait for a single sodium_init; its result 1 (already
    // initialised) counts as usable, like 0.
    std::call_once(flag, [] { ok = sodium_init() >= 0; });
    return ok;
}
} // namespace

namespace Passwords {

bool Init()
{
    return InitOnce();
}

QString Hash(const QString& password)
{
    if (!InitOnce())
        throw std::runtime_error("libsodium cannot be initialised");
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    const QString h = QString::fromLatin1(out);
    // Clears the stack buffer once its text has been copied into h.
    sodium_memzero(out, sizeof out);
    return h;
}

bool IsHash(const QString& code)
{
    return code.startsWith(QLatin1String(kPrefix));
}

Check Verify(const QString& typed, const QString& code)
{
    if (IsHash(code)) {
        if (!InitOnce())
            return Check::Mismatch;
        const QByteArray pw = typed.toUtf8();
        const QByteArray h = code.toLatin1();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0
                   ? Check::Match
                   : Check::Mismatch;
    }
    // A clear text from an older file: exact, case-sensitive comparison.
    return typed == code ? Check::MatchClearText : Check::Mismatch;
}

bool NeedsRehash(const QString& code)
{
    // A clear text, or a library that cannot be used, reports true.
    if (!IsHash(code) || !InitOnce())
        return true;
    const QByteArray h = code.toLatin1();
    return crypto_pwhash_str_needs_rehash(h.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

int HashClearTextCodes(CDatabase& db)
{
    QList<std::pair<QString, QString>> clear; // user, code
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [userName], [code] from [USER]"));
    for (; !rs.IsEOF(); rs.MoveNext())
        if (!IsHash(rs.GetFieldValue(1)))
            clear.append({rs.GetFieldValue(0), rs.GetFieldValue(1)});
    rs.Close();
    // Codes are collected and the recordset closed before any update. Each update also requires
    // the code that was read, so a code changed meanwhile is left alone. The count returned is
    // that of the clear codes read: two users with clear codes give 2.
    for (const auto& [user, code] : clear) {
        QString hash;
        try {
            hash = Hash(code);
        } catch (const std::exception&) {
            throw DbError(QStringLiteral("密码加密失败：内存不足"));
        }
        db.ExecuteSQL(QStringLiteral("update [USER] set [code] = ? where [userName] = ? and [code] = ?"),
                      {hash, user, code});
    }
    return int(clear.size());
}

} // namespace Passwords
