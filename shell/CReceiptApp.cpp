#include "shell/CReceiptApp.h"

#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/DailySnapshot.h"
#include "app/Database.h"
#include "app/IniSettings.h"
#include "app/PrivateFiles.h"
#include "app/Services.h"
#include "controls/Handler.h"
#include "controls/ShowNotices.h"
#include "desk/DeskStore.h"
#include "desk/ui/CReceiptDlg.h"
#include "receipt/ReceiptStore.h"
#include "users/Passwords.h"
#include "users/ui/CLoginDlg.h"
#include "users/ui/CServerPasswordDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>

#include <memory>

CReceiptApp::CReceiptApp()
    : m_exeDir(QCoreApplication::applicationDirPath())
{
}

bool CReceiptApp::InitInstance()
{
    // 1. One instance at a time.
    switch (AcquireInstanceLock()) {
    case Startup::LockState::CannotCreate:
        MessageBox(QStringLiteral("创建Mutex失败! "), QStringLiteral("系统提示"), Prompt::NoIcon, Prompt::Ok);
        return false;
    case Startup::LockState::AlreadyRunning:
        MessageBox(QStringLiteral("Kelvaro已运行！"), Prompt::AppCaption(), Prompt::NoIcon, Prompt::Ok);
        return false;
    case Startup::LockState::Acquired: break;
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
    IniSettings::RemoveObsoleteKeys();

    // 6. The data source, at every start.
    Startup::RegisterDataSource(m_exeDir);
    // The book of this program folder: the local file, or a server book.
    Startup::TakeBook(m_exeDir);
    if (!LogInToServerBook()) {
        MessageBox(CannotOpenDatabaseText(), QString(), Prompt::NoIcon, Prompt::Ok);
        return false;
    }

    PrepareDataFiles();
    // The snapshot runs beside the login; the first window does not wait for it.
    m_snapshot = DailySnapshot::RunAtStartup(BookChoice::ProcessBook(), m_exeDir,
                                             [](const Notice& failed) { ShowNotice(failed); });
    m_exit.m_next = &Services::exit();
    Services::SetExit(&m_exit);

    // 7. Fonts, remembered user, rights.
    const Startup::Settings s = Startup::LoadStartupSettings();
    ShowNotices(s.notices);
    SetStartupSettings(s);

    // 8. The first window.
    RunFirstWindow();

    // 9. The modal window has returned: the program ends.
    StopSnapshot();
    return false;
}

CReceiptApp::~CReceiptApp()
{
    StopSnapshot();
}

void CReceiptApp::StopSnapshot()
{
    if (m_snapshot)
        m_snapshot->Stop();
    m_snapshot.reset();
    if (m_exit.m_next) {
        Services::SetExit(m_exit.m_next);
        m_exit.m_next = nullptr;
    }
}

void CReceiptApp::StopSnapshotThenExit::ExitNow(int code)
{
    // Puts the service in place before back.
    m_app.StopSnapshot();
    Services::exit().ExitNow(code);
}

void CReceiptApp::SetStartupSettings(const Startup::Settings& s)
{
    m_strLastUser = s.lastUser;
    m_nAutoLogin = s.autoLogin;
    m_bUserFound = s.userFound;
}

Startup::LockState CReceiptApp::AcquireInstanceLock()
{
    m_lock = std::make_unique<Startup::InstanceLock>(g_dsnName + QStringLiteral(".ksj"), m_exeDir);
    const Startup::LockState state = m_lock->Acquire();
    if (state != Startup::LockState::CannotCreate)
        return state;
    m_lock = std::make_unique<Startup::InstanceLock>();
    return m_lock->Acquire();
}

bool CReceiptApp::LogInToServerBook()
{
    for (;;) {
        const Startup::ServerLogin login = Startup::CheckProcessBook();
        ShowNotices(login.notices);
        if (login.next != Startup::ServerLogin::AskPassword)
            return true;
        CServerPasswordDlg dlg;
        dlg.setServer(*BookChoice::ProcessBook().server, login.reason);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        BookChoice::SetSessionPassword(dlg.password());
    }
}

void CReceiptApp::PrepareDataFiles()
{
    MakeOwnerOnly(IniSettings::FilePath());
    MakeOwnerOnly(QDir(m_exeDir).filePath(g_dsnName + QStringLiteral(".ksj")));
    CDatabase db;
    if (!db.Open() || db.IsReadOnly())
        return; // said when the settings are loaded; a read-only file is only read
    RunHandler([&db] {
        // Receipt columns added since the file was made.
        ReceiptStore::AddMissingColumns(db);
        // Said once for the file, not at every start.
        const QString told = QStringLiteral("Database/DuplicateNumbersTold");
        if (!DeskStore::EnsureUniqueReceiptNumbers(db) && IniSettings::Value(told, QString()).isEmpty()) {
            MessageBox(DeskStore::DuplicateNumbersText(), QString(), Prompt::Information, Prompt::Ok);
            IniSettings::SetValue(told, QStringLiteral("1"));
        }
        Passwords::HashClearTextCodes(db);
    });
}

void CReceiptApp::RunFirstWindow()
{
    Startup::Settings s;
    s.autoLogin = m_nAutoLogin;
    s.userFound = m_bUserFound;
    if (Startup::OpensMainWindowDirectly(s)) {
        CReceiptDlg dlg;
        dlg.exec();
    } else {
        RunLoginThenMainWindow();
    }
}

void CReceiptApp::RunLoginThenMainWindow()
{
    CLoginDlg login;
    login.setUser(m_strLastUser);
    // The main window is made while the login window is still up, so that what
    // its initialisation reports appears over the login window; the login
    // window then closes and the main window runs. The login window stays
    // (hidden) until the main window has returned.
    std::unique_ptr<CReceiptDlg> mainWindow;
    QObject::connect(&login, &CLoginDlg::loggedIn, &login,
                     [&mainWindow] { mainWindow = std::make_unique<CReceiptDlg>(); });
    if (login.exec() == QDialog::Accepted && mainWindow)
        mainWindow->exec();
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
