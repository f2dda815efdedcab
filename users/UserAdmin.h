#pragma once
// The administration of login users, without a window: the user list with the
// rights, giving and taking administrator rights, adding a user, changing a
// password, deleting a user, and cancelling the direct login of the next start.
// Every step opens its own connection and closes it again, returns the
// messages it has for the user in the order they are to be shown (the window
// shows them; nothing here shows a message box) and throws DbError when a
// statement fails (the window's handler shows it). Passwords are stored as their hashes (users/Passwords.h) and only
// ever compared with the hash; no stored code leaves this file. User names are
// compared exactly, letter case included: "Admin" and "admin" are two users.
#include "app/Notice.h"
#include "users/PasswordThrottle.h"

#include <QList>
#include <QString>

#include <optional>

namespace UserAdmin {

struct User {
    QString name;  // userName
    QString power; // "0" a normal user, anything else an administrator
};

struct UserList {
    bool opened = false; // false: notices holds "不能打开数据库"
    QList<User> users;   // every USER row, in the database's order
    QList<Notice> notices;
};

// A step that is done or refused, with what it has to say.
struct Step {
    bool ok = false;
    QList<Notice> notices;
};

// Reads every user with the rights. A connection that cannot be opened says
// "不能打开数据库".
UserList LoadUsers();

// The power that the rights button writes after a click on a row showing
// power: "1" for a normal user, "0" for an administrator.
QString NewRightFor(const QString& power);
// The rights button's caption for the power it writes: "设为管理员" for "1",
// "取消管理员" otherwise.
QString RightButtonText(const QString& newRight);

// Writes newRight into the power of the marked user (std::nullopt: no row is
// marked). Refuses, with its message, when no row is marked or the marked user
// is the current user (g_userName). ok when the row was written.
Step SetRight(const std::optional<QString>& marked, const QString& newRight);

enum class AddOutcome { Added, EmptyName, Duplicate, Mismatch, CannotOpen };

// Adds a user with the rights right (0 normal user, 1 administrator), its
// password stored as a hash. The checks run in this order, each with its
// message: the duplicate test (a connection that cannot be opened there is
// reported and the test skipped), an empty name, an existing name (exactly the
// same, letter case included), a confirmation that differs from the password.
// Control characters typed or pasted into the name are dropped first.
struct AddResult {
    AddOutcome outcome = AddOutcome::CannotOpen;
    QList<Notice> notices;
};
AddResult AddUser(const QString& name, const QString& password, const QString& confirm, int right);

enum class PasswordOutcome { Match, Mismatch, CannotOpen, MustWait };
struct PasswordResult {
    PasswordOutcome outcome = PasswordOutcome::CannotOpen;
    QList<Notice> notices;
};

// Whether a user of that name exists; "不存在此用户" when not. A connection that
// cannot be opened says "不能打开数据库" and gives std::nullopt.
struct Existence {
    std::optional<bool> exists;
    QList<Notice> notices;
};
Existence CheckUserExists(const QString& user);

// Every password check below goes through the throttle: while the name must
// still wait after wrong passwords the password is not checked and the
// refusal says how long ("密码错误次数过多，请等待N秒后再试。", caption "密码错误");
// a wrong password counts against the name, a right one clears its count.

// Checks the password typed for a user against its stored hash; a wrong one
// says "密码错误!" (caption "密码错误"). A user without a row has no password:
// only the empty one matches.
PasswordResult VerifyPassword(const QString& user, const QString& typed, PasswordThrottle& throttle);

enum class ChangeOutcome { Changed, NoSuchUser, WrongOldPassword, Mismatch, CannotOpen, MustWait };
struct ChangeResult {
    ChangeOutcome outcome = ChangeOutcome::CannotOpen;
    QList<Notice> notices;
};

// Changes a user's password after checking the old one against the stored hash
// and the confirmation against the new one, each refusal with its message.
// Stores the new password's hash; the success message is the caller's.
ChangeResult ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword,
                            const QString& confirm, PasswordThrottle& throttle);
// "用户信息修改成功!" with the caption "修改成功" and the information icon.
Notice PasswordChangedNotice();

// The checks before a user is deleted, each refusal with its message: the
// database can be opened, a row is marked, the list holds more than one row,
// the marked user is not the current user. When they pass, the window asks
// question ("真的要删除用户…吗？", Yes or No) and deletes on Yes.
struct DeleteCheck {
    bool mayAsk = false;
    QList<Notice> notices;
    Notice question;
};
DeleteCheck CheckDelete(const std::optional<QString>& marked, int listRows);

// Deletes the rows of exactly that user name. Refused, saying so, when the
// connection cannot be opened.
Step DeleteUser(const QString& user);

// Sets set3 of USER_SET row 1 to "0", so the next start shows the login
// window, and says "设置成功！" (or "不能打开数据库").
Step CancelDirectLogin();

} // namespace UserAdmin
