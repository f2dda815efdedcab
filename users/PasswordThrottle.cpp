#include "users/PasswordThrottle.h"

#include "app/Database.h"

#include <algorithm>

namespace {
// Times are kept in UTC with milliseconds, so a change of the time zone or of
// daylight saving time neither lengthens nor shortens a wait.
QString TimeText(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime ReadTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// A book made before the table existed and opened read-only lacks it.
bool HasTable(CDatabase& db)
{
    return db.HasTable(QStringLiteral("login_failures"));
}

bool CanStore(CDatabase& db)
{
    return !db.IsReadOnly() && HasTable(db);
}
} // namespace

PasswordThrottle::PasswordThrottle(Clock clock)
{
    SetClock(std::move(clock));
}

void PasswordThrottle::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QDateTime PasswordThrottle::Now() const
{
    return m_clock();
}

int PasswordThrottle::WaitAfter(int failures)
{
    return std::clamp(failures - FreeTries + 1, 0, MaxWaitSeconds);
}

QString PasswordThrottle::WaitText(int seconds)
{
    return QStringLiteral("密码错误次数过多，请等待%1秒后再试。").arg(seconds);
}

PasswordThrottle::Entry PasswordThrottle::Stored(CDatabase& db, const QString& user) const
{
    Entry e = m_memory.value(user);
    if (!HasTable(db))
        return e;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select failures, last_failure from login_failures where userName = ?"), {user});
    if (!rs.IsEOF()) {
        const int failures = rs.GetFieldValue(0).toInt();
        // The longer of the two counts: memory holds what a read-only file could not.
        if (failures >= e.failures) {
            e.failures = failures;
            e.last = ReadTime(rs.GetFieldValue(1));
        }
    }
    return e;
}

int PasswordThrottle::SecondsToWait(CDatabase& db, const QString& user) const
{
    const Entry e = Stored(db, user);
    const qint64 waitMs = qint64(WaitAfter(e.failures)) * 1000;
    if (waitMs == 0)
        return 0;
    // A failure without a readable time counts as just now.
    const qint64 sinceMs = e.last.isValid() ? e.last.msecsTo(Now()) : 0;
    // A clock set back never makes the wait longer than the wait itself.
    const qint64 leftMs = waitMs - std::max<qint64>(sinceMs, 0);
    return leftMs > 0 ? int((leftMs + 999) / 1000) : 0;
}

int PasswordThrottle::SecondsToWait(const QString& user) const
{
    CDatabase db;
    if (!db.Open())
        return 0;
    try {
        return SecondsToWait(db, user);
    } catch (const DbError&) {
        return 0; // the check itself reads again and reports the error
    }
}

void PasswordThrottle::Failed(CDatabase& db, const QString& user)
{
    const QDateTime now = Now();
    if (CanStore(db)) {
        db.ExecuteSQL(QStringLiteral("insert into login_failures (userName, failures, last_failure) values (?, 1, ?)"
                                     " on conflict (userName) do update set failures = failures + 1,"
                                     " last_failure = excluded.last_failure"),
                      {user, TimeText(now)});
        m_memory.remove(user);
        return;
    }
    Entry e = Stored(db, user);
    ++e.failures;
    e.last = now;
    m_memory.insert(user, e);
}

void PasswordThrottle::Succeeded(CDatabase& db, const QString& user)
{
    m_memory.remove(user);
    // Nothing is written for a name without failures: most checks succeed.
    if (CanStore(db) && Stored(db, user).failures > 0)
        db.ExecuteSQL(QStringLiteral("delete from login_failures where userName = ?"), {user});
}
