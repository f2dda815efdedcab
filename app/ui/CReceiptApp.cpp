#include "app/ui/CReceiptApp.h"

#include "app/AppState.h"
#include "app/IniSettings.h"
#include "app/Services.h"
#include "desk/ui/CReceiptDlg.h"
#include "users/Passwords.h"
#include "users/ui/CLoginDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

CReceiptApp::CReceiptApp()
    : m_exeDir(QCoreApplication::applicationDirPath())
{
}

bool CReceiptApp::InitInstance()
{
    // 1. One instance at a time.
    switch (m_lock.Acquire()) {
    case Startup::LockState::CannotCreate:
        MessageBox(QStringLiteral("创建Mutex失败! "), QStringLiteral("系统提示"), Prompt::NoIcon, Prompt::Ok);
        return false;
    case Startup::LockState::AlreadyRunning:
        MessageBox(QStringLiteral("Kelvaro已运行！"), Prompt::AppCaption(), Prompt::NoIcon, Prompt::Ok);
        return false;
    case Startup::LockState::Acquired:
        break;
    }

    // 2. No automation objects exist: the server switches end the program, and so
    // does an automation start, which would otherwise run on without a window.
    const QStringList args = QCoreApplication::arguments();
    if (Startup::HasServerSwitch(args) || Startup::HasAutomationSwitch(args))
        return false;

    Passwords::Init();
    // Windows close themselves; only the modal runs decide when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brennix.png")));

    // 4, 5. One program folder: the executable's directory, also the working directory.
    Startup::TakeProgramFolder(m_exeDir);
    IniSettings::EnsureExists();

    // 6. The data source, at every start.
    Startup::RegisterDataSource(m_exeDir);

    // 7. Fonts, remembered user, rights.
    const Startup::Settings s = Startup::LoadStartupSettings();
    m_strLastUser = s.lastUser;
    m_nAutoLogin = s.autoLogin;
    m_bUserFound = s.userFound;

    // 8. The first window.
    RunFirstWindow();

    // 9. The modal window has returned: the program ends.
    return false;
}

void CReceiptApp::RunFirstWindow()
{
    if (m_nAutoLogin != 0 && m_bUserFound) {
        CReceiptDlg dlg;
        dlg.exec();
    } else {
        CLoginDlg dlg;
        dlg.m_strUser = m_strLastUser;
        dlg.exec();
    }
}

int CReceiptApp::ExitInstance()
{
    return 0;
}

int CReceiptApp::Run()
{
    InitInstance();
    return ExitInstance();
}
