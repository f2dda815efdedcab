#include "users/UserAdmin.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/PlainText.h"
#include "app/Services.h"
#include "users/Passwords.h"

namespace {
const QString kAttention = QStringLiteral("注意");
const QString kWrongPassword = QStringLiteral("密码错误");

bool OpenOrTell(CDatabase& db)
{
    if (db.Open())
        return true;
    MessageBox(CannotOpenDatabaseText());
    return false;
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
    std::optional<QString> code;
    if (!rs.IsEOF())
        code = rs.GetFieldValue(0);
    rs.Close();
    return code;
}

bool Matches(const QString& typed, const QString& code)
{
    return Passwords::Verify(typed, code) != Passwords::Check::Mismatch;
}

// True (after saying how long) when the name must still wait after wrong passwords.
bool MustWait(CDatabase& db, const PasswordThrottle& throttle, const QString& user)
{
    const int seconds = throttle.SecondsToWait(db, user);
    if (seconds == 0)
        return false;
    MessageBox(PasswordThrottle::WaitText(seconds), kWrongPassword, Prompt::Warning);
    return true;
}
} // namespace

namespace UserAdmin {

UserList LoadUsers()
{
    UserList list;
    CDatabase db;
    if (!OpenOrTell(db))
        return list;
    list.opened = true;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [userName], [power] from [USER]"));
    for (; !rs.IsEOF(); rs.MoveNext())
        list.users.append({rs.GetFieldValue(0), rs.GetFieldValue(1)});
    rs.Close();
    return list;
}

QString NewRightFor(const QString& power)
{
    return power == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

QString RightButtonText(const QString& newRight)
{
    return newRight == QLatin1String("1") ? QStringLiteral("设为管理员") : QStringLiteral("取消管理员");
}

bool SetRight(const std::optional<QString>& marked, const QString& newRight)
{
    if (!marked) {
        MessageBox(QStringLiteral("请选择您要修改的行!"), kAttention, Prompt::Warning);
        return false;
    }
    if (*marked == g_userName) {
        MessageBox(QStringLiteral("不可取消用户自己的管理员权限！"), QStringLiteral("警告"), Prompt::Warning);
        return false;
    }
    CDatabase db;
    if (!OpenOrTell(db))
        return false;
    db.ExecuteSQL(QStringLiteral("update [USER] set [power] = ? where [userName] = ?"), {newRight, *marked});
    return true;
}

AddOutcome AddUser(const QString& typedName, const QString& password, const QString& confirm, int right)
{
    const QString name = WithoutControlChars(typedName);
    bool exists = false;
    {
        CDatabase db;
        if (OpenOrTell(db)) {
            CRecordset rs(db);
            rs.Open(QStringLiteral("select [userName] from [USER] where [userName] = ?"), {name});
            exists = !rs.IsEOF();
            rs.Close();
        }
    }
    if (name.isEmpty()) {
        MessageBox(QStringLiteral("用户名不能为空!"), kAttention, Prompt::Warning);
        return AddOutcome::EmptyName;
    }
    if (exists) {
        MessageBox(QStringLiteral("此用户名已存在,请选择其它用户名!"), kAttention, Prompt::Warning);
        return AddOutcome::Duplicate;
    }
    if (password != confirm) {
        MessageBox(QStringLiteral("两次输入的密码不同!"), kAttention, Prompt::Warning);
        return AddOutcome::Mismatch;
    }
    CDatabase db;
    if (!OpenOrTell(db))
        return AddOutcome::CannotOpen;
    db.ExecuteSQL(QStringLiteral("insert into [USER] ([userName],[power],[code]) values(?, ?, ?)"),
                  {name, QString::number(right), HashOf(password)});
    return AddOutcome::Added;
}

std::optional<bool> CheckUserExists(const QString& user)
{
    CDatabase db;
    if (!OpenOrTell(db))
        return std::nullopt;
    const bool exists = StoredCode(db, user).has_value();
    db.Close();
    if (!exists)
        MessageBox(QStringLiteral("不存在此用户"));
    return exists;
}

PasswordOutcome VerifyPassword(const QString& user, const QString& typed, PasswordThrottle& throttle)
{
    CDatabase db;
    if (!OpenOrTell(db))
        return PasswordOutcome::CannotOpen;
    if (MustWait(db, throttle, user))
        return PasswordOutcome::MustWait;
    const QString code = StoredCode(db, user).value_or(QString());
    if (!Matches(typed, code)) {
        throttle.Failed(db, user);
        db.Close();
        MessageBox(QStringLiteral("密码错误!"), kWrongPassword, Prompt::Warning);
        return PasswordOutcome::Mismatch;
    }
    throttle.Succeeded(db, user);
    return PasswordOutcome::Match;
}

ChangeOutcome ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword,
                             const QString& confirm, PasswordThrottle& throttle)
{
    CDatabase db;
    if (!OpenOrTell(db))
        return ChangeOutcome::CannotOpen;
    if (MustWait(db, throttle, user))
        return ChangeOutcome::MustWait;
    const std::optional<QString> code = StoredCode(db, user);
    if (!code) {
        // Deleted meanwhile (another window or copy): nothing would be changed.
        MessageBox(QStringLiteral("不存在此用户"));
        return ChangeOutcome::NoSuchUser;
    }
    if (!Matches(oldPassword, *code)) {
        throttle.Failed(db, user);
        MessageBox(QStringLiteral("旧密码错误!"), kWrongPassword, Prompt::Warning);
        return ChangeOutcome::WrongOldPassword;
    }
    throttle.Succeeded(db, user);
    if (newPassword != confirm) {
        MessageBox(QStringLiteral("两次输入的新密码不同!"), kWrongPassword, Prompt::Warning);
        return ChangeOutcome::Mismatch;
    }
    db.ExecuteSQL(QStringLiteral("update [USER] set [code] = ? where [userName] = ?"), {HashOf(newPassword), user});
    return ChangeOutcome::Changed;
}

void ShowPasswordChanged()
{
    MessageBox(QStringLiteral("用户信息修改成功!"), QStringLiteral("修改成功"), Prompt::Information);
}

bool ConfirmDelete(const std::optional<QString>& marked, int listRows)
{
    {
        CDatabase db;
        if (!OpenOrTell(db))
            return false;
    }
    if (!marked) {
        MessageBox(QStringLiteral("请选择您要删除的行!"), kAttention, Prompt::Warning);
        return false;
    }
    if (listRows == 1) {
        MessageBox(QStringLiteral("当前只有一个用户不能再删除了!"), kAttention, Prompt::Warning);
        return false;
    }
    if (*marked == g_userName) {
        MessageBox(QStringLiteral("当前用户“ %1 ”正在使用无法删除!").arg(*marked), kAttention, Prompt::Warning);
        return false;
    }
    return MessageBox(QStringLiteral("真的要删除用户“ %1 ”吗？").arg(*marked), kAttention, Prompt::Warning,
                      Prompt::YesNo)
        == Prompt::AnswerYes;
}

bool DeleteUser(const QString& user)
{
    CDatabase db;
    if (!OpenOrTell(db))
        return false;
    db.ExecuteSQL(QStringLiteral("delete from [USER] where [userName] = ?"), {user});
    return true;
}

bool CancelDirectLogin()
{
    CDatabase db;
    if (!OpenOrTell(db))
        return false;
    db.ExecuteSQL(QStringLiteral("update [USER_SET] set [set3] = ? where id = 1"), {QStringLiteral("0")});
    db.Close();
    MessageBox(QStringLiteral("设置成功！"));
    return true;
}

} // namespace UserAdmin
