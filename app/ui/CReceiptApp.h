#pragma once
// The application object of Brennix: start-up runs one modal window, the login
// window or (with direct login) the main window, and the program ends when it
// returns. There is no message loop apart from the modal windows' own.
#include "app/Startup.h"

#include <QString>

class CReceiptApp {
public:
    CReceiptApp();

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

    QString m_strLastUser;      // set2 of USER_SET row 1
    int m_nAutoLogin = 0;       // set3 of USER_SET row 1 as a number
    bool m_bUserFound = false;  // the remembered user is still in USER

    // The executable's folder (default: where the running program lives).
    QString m_exeDir;

private:
    Startup::InstanceLock m_lock;
};
