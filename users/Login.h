#pragma once
// The login's work on the database, without a window: the user list (with the
// first user "admin" on an empty USER table), the check of a name and password
// with every message of the login window, and storing the remembered user.
// Every step opens its own connection and closes it again; a failing statement
// throws DbError (the window's handler shows it).
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Login {

struct UserList {
    bool opened = false;        // false: "不能打开数据库" has been shown
    bool createdAdmin = false;  // the USER table was empty and "admin" was added
    QStringList names;          // userName of every row, in the database's order
};

// Fills the user list. On an empty USER table adds "admin" with an empty
// password (stored as its hash) and no power, and writes USER_SET row 1:
// remembered user "admin", no direct login, receipt title "收款收据", empty
// bottom note; then reads the list again.
UserList LoadUsers();

enum class Outcome { Success, EmptyName, CannotOpen, NoSuchUser, WrongPassword };

struct Result {
    Outcome outcome = Outcome::EmptyName;
    QString power;              // the user's power on success
};

// Checks a login and shows the message of each failure. On success stores the
// choices in USER_SET row 1 (set2 = user, set3 = "0"/"1"; a connection that
// cannot be opened there is reported and the login still succeeds) and sets
// g_userName and g_userRight. A matching clear-text code is replaced by its hash.
Result Confirm(const QString& user, const QString& password, bool loginDirectly);

// Slows down guessing: after three wrong passwords in a row for a name, each
// further try of that name waits one second longer than the one before (1, 2,
// 3 ... at most 10 seconds); a right password starts the count again.
class Throttle {
public:
    static constexpr int FreeTries = 3;
    static constexpr int MaxWaitSeconds = 10;

    // Whole seconds (rounded up) before the name may be tried again; 0 when now.
    int SecondsToWait(const QString& user, const QDateTime& now) const;
    void Failed(const QString& user, const QDateTime& now);
    void Succeeded(const QString& user);

private:
    struct Entry {
        int failures = 0;
        QDateTime nextTry;
    };
    QHash<QString, Entry> m_entries;
};

// "密码错误次数过多，请等待N秒后再试。"
QString WaitText(int seconds);

// Case-insensitive prefix choice of the user list: index of the first name (in
// list order) that begins with prefix, or -1.
int FindPrefix(const QStringList& names, const QString& prefix);

// The list order: alphabetical, letter case ignored.
void SortNames(QStringList& names);
}
