/*
 * Carries out the user-administration steps for the window. Each public function opens a CDatabase
 * of its own, runs its checks in a fixed order and collects Notices instead of showing anything.
 * Password checks share one path: MustWait asks the caller's PasswordThrottle first, StoredCode
 * reads the code, and Matches compares through Passwords::Verify. The throttle is then told of the
 * failure or success on the same connection. Current-user refusals compare with g_userName
 * exactly. Failing statements throw DbError, and HashOf turns a hash that cannot be made into one.
 */
#include "users/UserAdmin.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/PlainText.h"
#include "app/Settings.h"
#include "users/Passwords.h"

namespace {
// Captions shared by the warnings below.
const QString kAttention = QStringLiteral("注意");
const QString kWrongPassword = QStringLiteral("密码错误");

Notice CannotOpen()
{
    return {CannotOpenDatabaseText(), QString(), Prompt::NoIcon};
}

Notice Warning(const QString& text, const QString& caption)
{
    return {text, caption, Prompt::Warning};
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

// The stored code of a user; empty when there is no such row. Stays inside
// this file: callers learn only whether a typed password matches it.
std::optional<QString> StoredCode(CDatabase& db, const QString& user)
{
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [code] from [USER] where [userName] = ?"), {user});
    // An empty optional means no row, while a row with an empty code gives an empty text.
    std::optional<QString> code;
    if (!rs.IsEOF())
        code = rs.GetFieldValue(0);
    rs.Close();
    return code;
}

bool Matches(const QString& typed, const QString& code)
{
    // A matching clear-text code also counts as a match; unlike the login, nothing here replaces
    // it by its hash.
    return Passwords::Verify(typed, code) != Passwords::Check::Mismatch;
}

// The refusal while the name must still wait after wrong passwords (saying how
// long); nothing when it need not wait.
std::optional<Notice> MustWait(CDatabase& db, const PasswordThrottle& throttle, const QString& user)
{
    // Asked before the code is read, so a waiting name is refused without a password comparison or
    // a new failure.
    const int seconds = throttle.SecondsToWait(db, user);
    if (seconds == 0)
        return std::nullopt;
    return Warning(PasswordThrottle::WaitText(seconds), kWrongPassword);
}
} // namespace

namespace UserAdmin {

UserList LoadUsers()
{
    UserList list;
    CDatabase db;
    if (!db.Open()) {
        list.notices << CannotOpen();
        return list;
    }
    list.opened = true;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [userName], [power] from [USER] order by [id]"));
    for (; !rs.IsEOF(); rs.MoveNext())
        list.users.append({rs.GetFieldValue(0), rs.GetFieldValue(1)});
    rs.Close();
    return list;
}

QString NewRightFor(const QString& power)
{
    // Only "0" turns into "1": "0" gives "1", while "1" or any other power gives "0".
    return power == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

QString RightButtonText(const QString& newRight)
{
    return newRight == QLatin1String("1") ? QStringLiteral("设为管理员") : QStringLiteral("取消管理员");
}

Step SetRight(const std::optional<QString>& marked, const QString& newRight)
{
    Step r;
    if (!marked) {
        r.notices << Warning(QStringLiteral("请选择您要修改的行!"), kAttention);
        return r;
    }
    // Refused before any connection is opened, so this warning comes even when the database cannot
    // be opened.
    if (*marked == g_userName) {
        r.notices << Warning(QStringLiteral("不可取消用户自己的管理员权限！"), QStringLiteral("警告"));
        return r;
    }
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        return r;
    }
    db.ExecuteSQL(QStringLiteral("update [USER] set [power] = ? where [userName] = ?"), {newRight, *marked});
    r.ok = true;
    return r;
}

AddResult AddUser(const QString& typedName, const QString& password, const QString& confirm, int right)
{
    AddResult r;
    // Control characters are dropped first, so the duplicate test and the insert use the same
    // cleaned name.
    const QString name = WithoutControlChars(typedName);
    bool exists = false;
    {
        CDatabase db;
        // This first connection is closed at the end of the block, before the second one is opened
        // for the insert.
        if (db.Open()) {
            CRecordset rs(db);
            rs.Open(QStringLiteral("select [userName] from [USER] where [userName] = ?"), {name});
            exists = !rs.IsEOF();
            rs.Close();
        } else {
            // The duplicate test is skipped but the step goes on. With a valid name and equal
            // passwords, the insert's own open then fails too, giving two cannot-open notices and
            // CannotOpen.
            r.notices << CannotOpen();
        }
    }
    if (name.isEmpty()) {
        r.notices << Warning(QStringLiteral("用户名不能为空!"), kAttention);
        r.outcome = AddOutcome::EmptyName;
        return r;
    }
    if (exists) {
        r.notices << Warning(QStringLiteral("此用户名已存在,请选择其它用户名!"), kAttention);
        r.outcome = AddOutcome::Duplicate;
        return r;
    }
    if (password != confirm) {
        r.notices << Warning(QStringLiteral("两次输入的密码不同!"), kAttention);
        r.outcome = AddOutcome::Mismatch;
        return r;
    }
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        r.outcome = AddOutcome::CannotOpen;
        return r;
    }
    db.ExecuteSQL(QStringLiteral("insert into [USER] ([userName],[power],[code]) values(?, ?, ?)"),
                  {name, QString::number(right), HashOf(password)});
    r.outcome = AddOutcome::Added;
    return r;
}

Existence CheckUserExists(const QString& user)
{
    Existence r;
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        return r;
    }
    // A row counts as existing even when its code is empty.
    r.exists = StoredCode(db, user).has_value();
    db.Close();
    if (!*r.exists)
        r.notices << Notice{QStringLiteral("不存在此用户"), QString(), Prompt::NoIcon};
    return r;
}

PasswordResult VerifyPassword(const QString& user, const QString& typed, PasswordThrottle& throttle)
{
    PasswordResult r;
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        r.outcome = PasswordOutcome::CannotOpen;
        return r;
    }
    if (const std::optional<Notice> wait = MustWait(db, throttle, user)) {
        r.notices << *wait;
        r.outcome = PasswordOutcome::MustWait;
        return r;
    }
    // A missing row gives an empty code, which Verify treats as a clear text: only an empty typed
    // password matches it.
    const QString code = StoredCode(db, user).value_or(QString());
    if (!Matches(typed, code)) {
        // Counted on the same connection, before it is closed.
        throttle.Failed(db, user);
        db.Close();
        r.notices << Warning(QStringLiteral("密码错误!"), kWrongPassword);
        r.outcome = PasswordOutcome::Mismatch;
        return r;
    }
    throttle.Succeeded(db, user);
    r.outcome = PasswordOutcome::Match;
    return r;
}

ChangeResult ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword,
                            const QString& confirm, PasswordThrottle& throttle)
{
    ChangeResult r;
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        r.outcome = ChangeOutcome::CannotOpen;
        return r;
    }
    if (const std::optional<Notice> wait = MustWait(db, throttle, user)) {
        r.notices << *wait;
        r.outcome = ChangeOutcome::MustWait;
        return r;
    }
    const std::optional<QString> code = StoredCode(db, user);
    // Checked after the wait but before the password, so a missing user adds no failure.
    if (!code) {
        // Deleted meanwhile (another window or copy): nothing would be changed.
        r.notices << Notice{QStringLiteral("不存在此用户"), QString(), Prompt::NoIcon};
        r.outcome = ChangeOutcome::NoSuchUser;
        return r;
    }
    // A wrong old password counts against the name, as at the login.
    if (!Matches(oldPassword, *code)) {
        throttle.Failed(db, user);
        r.notices << Warning(QStringLiteral("旧密码错误!"), kWrongPassword);
        r.outcome = ChangeOutcome::WrongOldPassword;
        return r;
    }
    // Cleared as soon as the old password is right, so a confirmation that differs afterwards
    // still leaves the name with no failures.
    throttle.Succeeded(db, user);
    if (newPassword != confirm) {
        r.notices << Warning(QStringLiteral("两次输入的新密码不同!"), kWrongPassword);
        r.outcome = ChangeOutcome::Mismatch;
        return r;
    }
    // The new password is always stored as a fresh hash, whatever form the old code had.
    db.ExecuteSQL(QStringLiteral("update [USER] set [code] = ? where [userName] = ?"), {HashOf(newPassword), user});
    r.outcome = ChangeOutcome::Changed;
    return r;
}

Notice PasswordChangedNotice()
{
    return {QStringLiteral("用户信息修改成功!"), QStringLiteral("修改成功"), Prompt::Information};
}

DeleteCheck CheckDelete(const std::optional<QString>& marked, int listRows)
{
    DeleteCheck r;
    {
        // Opened only so an unusable database is reported before the other refusals; the
        // connection closes at the end of this block.
        CDatabase db;
        if (!db.Open()) {
            r.notices << CannotOpen();
            return r;
        }
    }
    if (!marked) {
        r.notices << Warning(QStringLiteral("请选择您要删除的行!"), kAttention);
        return r;
    }
    // Only a count of exactly 1 is refused; listRows is the row count the caller passes.
    if (listRows == 1) {
        r.notices << Warning(QStringLiteral("当前只有一个用户不能再删除了!"), kAttention);
        return r;
    }
    // Exact comparison with g_userName, letter case included.
    if (*marked == g_userName) {
        r.notices << Warning(QStringLiteral("当前用户“ %1 ”正在使用无法删除!").arg(*marked), kAttention);
        return r;
    }
    r.mayAsk = true;
    r.question = Warning(QStringLiteral("真的要删除用户“ %1 ”吗？").arg(*marked), kAttention);
    return r;
}

Step DeleteUser(const QString& user)
{
    Step r;
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        return r;
    }
    // Removes every row of exactly that name; the marked-row, last-user and current-user checks
    // belong to CheckDelete.
    db.ExecuteSQL(QStringLiteral("delete from [USER] where [userName] = ?"), {user});
    r.ok = true;
    return r;
}

Step CancelDirectLogin()
{
    Step r;
    CDatabase db;
    if (!db.Open()) {
        r.notices << CannotOpen();
        return r;
    }
    Settings::StoreLoginDirectly(db, false);
    // Closed before the success notice is added; a failing statement throws before the notice is
    // added.
    db.Close();
    r.notices << Notice{QStringLiteral("设置成功！"), QString(), Prompt::NoIcon};
    r.ok = true;
    return r;
}

} // namespace UserAdmin
