#include "app/Startup.h"

#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/DataSource.h"
#include "app/Database.h"
#include "app/PgConnection.h"
#include "app/Services.h"
#include "app/Settings.h"

#include <QDir>
#include <QRegularExpression>

namespace Startup {

namespace {
// The temporary folder; Qt gives an empty path when TMPDIR names no folder.
QString TempFolder()
{
    const QString t = QDir::tempPath();
    return t.isEmpty() ? QStringLiteral("/tmp") : t;
}
} // namespace

InstanceLock::InstanceLock(const QString& name, const QString& dir)
    // Absolute, so that moving into the program folder later changes nothing.
    : m_path(QDir(dir.isEmpty() ? TempFolder() : dir).absoluteFilePath(name + QStringLiteral(".lock")))
{
}

InstanceLock::~InstanceLock() = default;

LockState InstanceLock::Acquire()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    // Held for as long as the instance runs: never stale by age, only when the
    // process named in the file has gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return LockState::Acquired;
    const QLockFile::LockError err = m_lock->error();
    m_lock.reset();
    return err == QLockFile::LockFailedError ? LockState::AlreadyRunning : LockState::CannotCreate;
}

namespace {
bool HasSwitch(const QStringList& args, std::initializer_list<const char*> names)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.size() < 2 || (a[0] != QLatin1Char('-') && a[0] != QLatin1Char('/')))
            continue;
        const QString word = a.mid(1);
        for (const char* n : names)
            if (word.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}
} // namespace

bool HasServerSwitch(const QStringList& args)
{
    return HasSwitch(args, {"RegServer", "UnregServer"});
}

bool HasAutomationSwitch(const QStringList& args)
{
    return HasSwitch(args, {"Embedding", "Automation"});
}

void TakeProgramFolder(const QString& exeDir)
{
    ::Settings::SetProgramFolder(QDir::cleanPath(exeDir));
    QDir::setCurrent(g_workDir);
}

void RegisterDataSource(const QString& exeDir)
{
    DataSource::Register(g_dsnName, exeDir, g_workDir);
}

BookLocation TakeBook(const QString& exeDir)
{
    const QString local = QDir::cleanPath(QDir(exeDir).absoluteFilePath(g_dsnName + QStringLiteral(".ksj")));
    const BookLocation book = BookChoice::ReadFromIni(local);
    BookChoice::SetProcessBook(book);
    return book;
}

ServerLogin CheckProcessBook()
{
    ServerLogin login;
    const BookLocation book = BookChoice::ProcessBook();
    if (!book.server)
        return login;
    const ServerCheck check = CheckServerBook(*book.server);
    switch (check.result) {
    case ServerCheck::Ok:
    case ServerCheck::EmptyDatabase: // set up when it is opened
        break;
    case ServerCheck::PasswordMissing: login.next = ServerLogin::AskPassword; break;
    case ServerCheck::PasswordRefused:
        // Also a remembered password that has gone stale: asking is the only
        // way back into the book, as the data-source page lies behind the login.
        login.next = ServerLogin::AskPassword;
        login.reason = check.text;
        break;
    default: login.notices << Notice{check.text, ServerBookCaption(), Prompt::Stop}; break;
    }
    return login;
}

int LeadingInt(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const int v = m.captured(1).toInt(&ok);
    return ok ? v : 1; // too many digits: still a non-zero number
}

Settings LoadStartupSettings()
{
    Settings s;
    ::Settings::LoadFonts();
    CDatabase db;
    if (!db.Open()) {
        s.notices << Notice{CannotOpenDatabaseText(), QString(), Prompt::NoIcon};
        ::Settings::ClearCurrentUser();
        return s;
    }
    try {
        const ::Settings::LastLogin last = ::Settings::ReadLastLogin(db);
        s.lastUser = last.user;
        s.autoLogin = LeadingInt(last.autoLogin);
        QString power = g_userRight;
        CRecordset rs(db);
        rs.Open(QStringLiteral("select [power] from [USER] where [userName] = ?"), {s.lastUser});
        if (!rs.IsEOF()) {
            power = rs.GetFieldValue(0);
            s.userFound = true;
        }
        rs.Close();
        s.opened = true;
        ::Settings::SetCurrentUser(s.lastUser, power);
    } catch (const DbError& e) {
        // A file that is not a Brennix database: say what the database said and
        // go on to the login window with no remembered user.
        s = Settings();
        s.notices << Notice{e.text(), QString(), Prompt::Stop};
        ::Settings::ClearCurrentUser();
    }
    return s;
}

} // namespace Startup
