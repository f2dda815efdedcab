#pragma once
// The application object of Brennix: start-up runs one modal window, the login
// window (followed, after a successful login, by the main window) or, with
// direct login, the main window, and the program ends when it returns. There is
// no message loop apart from the modal windows' own.
#include "app/Services.h"
#include "app/Startup.h"

#include <QString>
#include <memory>

namespace DailySnapshot {
class Runner;
}

class CReceiptApp {
public:
    CReceiptApp();
    ~CReceiptApp();

    // Start-up; false in every case in which the program is to end afterwards
    // (including the normal case, after the modal window has returned).
    bool InitInstance();
    // Shutdown; the process's exit code.
    int ExitInstance();
    // InitInstance, then ExitInstance.
    int Run();

    // Runs the first window: the main window when direct login is set and the
    // remembered user still exists, otherwise the login window with the
    // remembered user filled in.
    void RunFirstWindow();
    // The login window with the remembered user filled in; a successful login
    // closes it and runs the main window. Returns when the main window has
    // returned, or when the login window was left without logging in.
    void RunLoginThenMainWindow();

    // A server book whose server wants a password nobody gave: asks for it
    // (CServerPasswordDlg) until the server takes it. False when the user
    // cancelled; the start then ends as with a book that cannot be opened.
    // True at once for a local book.
    bool LogInToServerBook();

    // The remembered user and the log-in-directly choice, as start-up loaded them.
    void SetStartupSettings(const Startup::Settings& s);

private:
    QString m_strLastUser;     // set2 of USER_SET row 1
    int m_nAutoLogin = 0;      // set3 of USER_SET row 1 as a number
    bool m_bUserFound = false; // the remembered user is still in USER
    QString m_exeDir;          // the executable's folder

    // One copy of the program per database: the lock lies beside the database
    // file, or in the temporary folder where the program folder is read-only.
    Startup::LockState AcquireInstanceLock();
    // What start-up does to the database file itself: owner-only permissions,
    // unique receipt numbers, no clear-text passwords left.
    void PrepareDataFiles();

    std::unique_ptr<Startup::InstanceLock> m_lock;

    // The day's snapshot, made beside the login window; stopped (its copy
    // removed) when the program ends before it is done.
    std::unique_ptr<DailySnapshot::Runner> m_snapshot;
    void StopSnapshot();
    // Ending the process at once (closing the main window, a restore) stops
    // the snapshot first, then ends it as the service in place before did.
    class StopSnapshotThenExit : public ExitService {
    public:
        explicit StopSnapshotThenExit(CReceiptApp& app)
            : m_app(app)
        {
        }
        void ExitNow(int code) override;
        ExitService* m_next = nullptr;

    private:
        CReceiptApp& m_app;
    };
    StopSnapshotThenExit m_exit{*this};
};
