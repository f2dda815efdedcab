#pragma once
// Slows down password guessing at every check of a user's password: the login,
// the change of a password, the confirmation before a user is deleted and
// before bookkeeping starts afresh. After three wrong passwords in a row for a
// name, each further try of that name waits one second longer than the one
// before (1, 2, 3 ... at most 10 seconds) after the last wrong one; a right
// password starts the count again.
//
// The count and the time of the last failure are kept per user name (exactly,
// letter case included) in the table login_failures, so a restart of the
// program or another window gives no free tries. A book that cannot be written
// (read-only file or folder, or one made before the table existed and opened
// read-only) keeps the failures of this object in memory instead: the window
// holding it still slows down, a new one starts from what the file holds.
//
// Times come from the clock given at construction (tests pass their own).
// A failing statement throws DbError.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>

class CDatabase;

class PasswordThrottle {
public:
    static constexpr int FreeTries = 3;
    static constexpr int MaxWaitSeconds = 10;
    using Clock = std::function<QDateTime()>;

    // Without a clock the system's current time is used.
    explicit PasswordThrottle(Clock clock = {});

    void SetClock(Clock clock);
    QDateTime Now() const;

    // Whole seconds (rounded up) before the name may be tried again; 0 when now.
    int SecondsToWait(CDatabase& db, const QString& user) const;
    // The same on a connection of its own, for showing the wait; never throws:
    // 0 when the database cannot be opened or read (the check that follows
    // reads it again and reports what fails).
    int SecondsToWait(const QString& user) const;
    // A wrong password for the name: one more failure, at Now().
    void Failed(CDatabase& db, const QString& user);
    // A right password: the name's count starts again.
    void Succeeded(CDatabase& db, const QString& user);

    // The wait in seconds after that many wrong passwords in a row.
    static int WaitAfter(int failures);
    // "密码错误次数过多，请等待N秒后再试。"
    static QString WaitText(int seconds);

private:
    struct Entry {
        int failures = 0;
        QDateTime last; // time of the last failure
    };
    Entry Stored(CDatabase& db, const QString& user) const;
    Clock m_clock;
    QHash<QString, Entry> m_memory; // failures that a read-only book could not keep
};
