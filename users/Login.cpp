/*
 * Does the login window's database work. LoadUsers reads the USER names and seeds "admin" when
 * there are none. Confirm checks a name and password, and the small helpers find and order names
 * and word the wait. Confirm keeps a fixed order on one connection: the empty-name test, the
 * throttle's wait, the row lookup, the password check, the throttle update and a possible rehash.
 * Only after that connection is closed does a second one store the remembered user, and the
 * current user is set last. Each path returns its notices instead of showing them; failing
 * statements and failed hashing throw DbError.
 */
#include "users/Login.h"

#include "app/Database.h"
#include "app/Settings.h"
#include "users/Passwords.h"

#include <algorithm>

namespace {
// Names come in ascending id order; SortNames gives the display order.
QStringList ReadNames(CDatabase& db)
{
    QStringList names;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [userName] from [USER] order by [id]"));
    for (; !rs.IsEOF(); rs.MoveNext())
        names << rs.GetFieldValue(0);
    rs.Close();
    return names;
}

// A hash that cannot be made (out of memory) ends the step like a failing
// statement: the message is shown and the window stays open.
QString HashOf(const QString& password)
{
    try {
        return Passwords::Hash(password);
    } catch (const std::exception&) {
        throw DbError(QStringLiteral("密码加密失败：内存不足"));
    }
}
} // namespace

namespace Login {

UserList LoadUsers()
{
    UserList list;
    CDatabase db;
    if (!db.Open()) {
        list.notices << Notice{CannotOpenDatabaseText(), QString(), Prompt::NoIcon};
        return list;
    }
    list.opened = true;
    list.names = ReadNames(db);
    // Only an empty table is seeded; the second ReadNames returns the new admin, so the window has
    // one name to offer.
    if (list.names.isEmpty()) {
        db.ExecuteSQL(QStringLiteral("insert into [USER] ([userName],[code]) values(?, ?)"),
                      {QStringLiteral("admin"), HashOf(QString())});
        db.ExecuteSQL(QStringLiteral("update [USER_SET] set [set2] = ?, [set3] = ?,[set4] = ?,[set5] = ? where id = 1"),
                      {QStringLiteral("admin"), QStringLiteral("0"), QStringLiteral("收款收据"),
                       QString(QLatin1String(""))});
        list.createdAdmin = true;
        list.names = ReadNames(db);
    }
    return list;
}

Result Confirm(const QString& user, const QString& password, bool loginDirectly)
{
    // A throttle made here lives only for this call, so failures it could keep only in memory are
    // gone when it returns; a window keeping its own throttle uses the overload below.
    PasswordThrottle throttle;
    return Confirm(user, password, loginDirectly, throttle);
}

Result Confirm(const QString& user, const QString& password, bool loginDirectly, PasswordThrottle& throttle)
{
    Result r;
    if (user.isEmpty()) {
        r.notices << Notice{QStringLiteral("用户名不能为空!"), QStringLiteral("错误"), Prompt::Warning};
        r.outcome = Outcome::EmptyName;
        return r;
    }
    QString code;
    {
        CDatabase db;
        if (!db.Open()) {
            r.notices << Notice{CannotOpenDatabaseText(), QString(), Prompt::NoIcon};
            r.outcome = Outcome::CannotOpen;
            return r;
        }
        // Asked before the user row is read, so a waiting name gets MustWait whether or not it
        // exists, and no password is verified while it waits.
        r.waitSeconds = throttle.SecondsToWait(db, user);
        if (r.waitSeconds > 0) {
            r.outcome = Outcome::MustWait;
            return r;
        }
        CRecordset rs(db);
        rs.Open(QStringLiteral("select [power],[code] from [USER] where [userName] = ?"), {user});
        if (rs.IsEOF()) {
            rs.Close();
            db.Close();
            r.notices << Notice{user + QStringLiteral("  此用户名不存在!可能已被删除"), QStringLiteral("用户名错误"),
                                Prompt::Warning};
            r.outcome = Outcome::NoSuchUser;
            return r;
        }
        r.power = rs.GetFieldValue(0);
        code = rs.GetFieldValue(1);
        rs.Close();

        // Verify gives Mismatch for a hash when libsodium cannot be initialised, so that case is
        // also counted as a failure.
        const Passwords::Check check = Passwords::Verify(password, code);
        if (check == Passwords::Check::Mismatch) {
            // Counted on the same connection that was read, before it is closed.
            throttle.Failed(db, user);
            db.Close();
            r.notices << Notice{QStringLiteral("请输入正确的密码!"), QStringLiteral("密码错误"), Prompt::Warning};
            r.outcome = Outcome::WrongPassword;
            return r;
        }
        // Cleared before the rehash, so the count is already gone if hashing then throws.
        throttle.Succeeded(db, user);
        // A clear text from an older file (or a hash of weaker limits) is replaced
        // by a current hash now that the password is known.
        if ((check == Passwords::Check::MatchClearText || Passwords::NeedsRehash(code)) && !db.IsReadOnly())
            db.ExecuteSQL(QStringLiteral("update [USER] set [code] = ? where [userName] = ? and [code] = ?"),
                          {HashOf(password), user, code});
    }

    {
        // A second connection, opened after the first block closed its own; failing to open it
        // only adds a notice, and the login still succeeds.
        CDatabase db;
        if (!db.Open()) {
            r.notices << Notice{CannotOpenDatabaseText(), QString(), Prompt::NoIcon};
        } else if (!db.IsReadOnly()) { // a read-only database still lets the user in
            Settings::StoreLastLogin(db, user, loginDirectly);
        }
    }
    // Set only after every check has passed; power is the text read from the user's row.
    Settings::SetCurrentUser(user, r.power);
    r.outcome = Outcome::Success;
    return r;
}

int FindRemembered(const QStringList& names, const QString& remembered)
{
    // Exact comparison only; indexOf gives -1 when the name is absent and the first index when it
    // repeats.
    return int(names.indexOf(remembered));
}

void SortNames(QStringList& names)
{
    // Names equal apart from case fall back to an ordinary comparison, so their order does not
    // depend on the input: "clerk" and "Clerk" compare as 0 ignoring case, then "Clerk" comes
    // first because 'C' (67) is below 'c' (99).
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QString WaitText(int seconds)
{
    // The same text the throttle gives, so login and administration refusals read alike.
    return PasswordThrottle::WaitText(seconds);
}

} // namespace Login
