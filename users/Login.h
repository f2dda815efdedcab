#pragma once
// The login's work on the database, without a window: the user list (with the
// first user "admin" on an empty USER table), the check of a name and password
// with every message of the login window, and storing the remembered user.
// Every step opens its own connection and closes it again and returns its
// messages for the window to show, in order; a failing statement throws
// DbError (the window's handler shows it).
#include "app/Notice.h"
#include "users/PasswordThrottle.h"

#include <QString>
#include <QStringList>

namespace Login {

struct UserList {
    bool opened = false;       // false: notices holds "不能打开数据库"
    bool createdAdmin = false; // the USER table was empty and "admin" was added
    QStringList names;         // userName of every row, in the database's order
    QList<Notice> notices;
};

// Fills the user list. On an empty USER table adds "admin" with an empty
// password (stored as its hash) and no power, and writes USER_SET row 1:
// remembered user "admin", no direct login, receipt title "收款收据", empty
// bottom note; then reads the list again.
UserList LoadUsers();

enum class Outcome { Success, EmptyName, CannotOpen, NoSuchUser, WrongPassword, MustWait };

struct Result {
    Outcome outcome = Outcome::EmptyName;
    QString power;         // the user's power on success
    int waitSeconds = 0;   // MustWait: seconds before the name may be tried again
    QList<Notice> notices; // what to tell the user, in order
};

// Checks a login, with the message of each failure. On success stores the
// choices in USER_SET row 1 (set2 = user, set3 = "0"/"1"; a connection that
// cannot be opened there is reported and the login still succeeds) and sets
// g_userName and g_userRight. A matching clear-text code is replaced by its hash.
// While the name must still wait after wrong passwords (throttle) the password
// is not checked at all and the result is MustWait, without a message: the
// login window shows the wait itself. A wrong password counts against the name,
// a right one clears its count.
Result Confirm(const QString& user, const QString& password, bool loginDirectly, PasswordThrottle& throttle);
// The same with a throttle on the system's clock.
Result Confirm(const QString& user, const QString& password, bool loginDirectly);

// "密码错误次数过多，请等待N秒后再试。"
QString WaitText(int seconds);

// The remembered user in the user list: the index of the name that equals it
// exactly (letter case included: "clerk" and "Clerk" are two users), or -1.
// Another name is never chosen in its place, so a password typed for the
// remembered user is never checked (and counted) against someone else.
int FindRemembered(const QStringList& names, const QString& remembered);

// The list order: alphabetical, letter case ignored.
void SortNames(QStringList& names);
}
