#pragma once
// Start-up of Brennix without its windows: the single-instance lock, the
// automation switches, the program folder, the data-source registration and the
// remembered user. CReceiptApp (shell/) runs these steps and then the first window.
#include "app/BookLocation.h"
#include "app/Notice.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace Startup {

// The name of the single-instance lock.
inline QString InstanceLockName()
{
    return QStringLiteral("Pellorin");
}

enum class LockState { Acquired, AlreadyRunning, CannotCreate };

// One running instance at a time: a lock file in the temporary folder that the
// process holds until it ends. A crashed instance leaves its file behind, but
// the file names a process that no longer runs, so the next start takes it over.
class InstanceLock {
public:
    // dir: folder of the lock file (default: the system's temporary folder).
    explicit InstanceLock(const QString& name = InstanceLockName(), const QString& dir = QString());
    ~InstanceLock();
    LockState Acquire();
    QString FilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// True when the command line holds RegServer or UnregServer (after '-' or '/',
// letter case ignored). No automation objects exist, so the program then ends.
bool HasServerSwitch(const QStringList& args);
// True for the automation start switches Embedding and Automation.
bool HasAutomationSwitch(const QStringList& args);

// The program folder: g_workDir becomes the executable's directory and the
// working directory moves there, so FontSet.ini, Brennix.ini, Brennix.reg and
// the database all live in one folder whatever folder the program was started from.
void TakeProgramFolder(const QString& exeDir);

// Registers the data source g_dsnName for exeDir/Brennix.ksj (at every start),
// with the fallback file Brennix.reg in g_workDir. Reports nothing. From here
// on every connection of this process opens exactly exeDir/Brennix.ksj, even
// after a program started from another folder has registered its own file.
void RegisterDataSource(const QString& exeDir);

// The book of this process, as Brennix.ini chooses it: exeDir/<g_dsnName>.ksj
// unless a server book is chosen there. Made the process's book (BookChoice).
BookLocation TakeBook(const QString& exeDir);

// What start-up does before it opens a server book: a login the server refuses
// for want of a password asks for one (the window asks, then calls this again
// with the typed password as the session's). Other failures are told and
// start-up goes on as with a book that cannot be opened.
struct ServerLogin {
    enum Next { GoOn, AskPassword };
    Next next = GoOn;
    QString reason;        // AskPassword: why (empty when none was given yet)
    QList<Notice> notices; // GoOn: what to tell first, in order
};
ServerLogin CheckProcessBook();
// The caption of the server book's messages and password window.
inline QString ServerBookCaption()
{
    return QStringLiteral("服务器账本");
}

// A text read as a decimal integer: its leading digits (with an optional sign);
// anything else counts as 0.
int LeadingInt(const QString& text);

struct Settings {
    QList<Notice> notices;  // what start-up has to say, in order (the caller shows it)
    QString lastUser;       // m_strLastUser
    int autoLogin = 0;      // m_nAutoLogin
    bool userFound = false; // the remembered user is still in USER
    bool opened = false;    // the database could be read
};

// Loads the print fonts, the remembered user, the log-in-directly flag and the
// current user's rights (g_userName, g_userRight). A database that cannot be
// opened says "不能打开数据库" and leaves no remembered user; a statement error
// is said with the stop icon and start-up goes on the same way.
Settings LoadStartupSettings();

// The main window opens at once only when direct login is set and the
// remembered user still exists.
inline bool OpensMainWindowDirectly(const Settings& s)
{
    return s.autoLogin != 0 && s.userFound;
}
}
