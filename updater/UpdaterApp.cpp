#include "updater/UpdaterApp.h"

#include "updater/ProgramFiles.h"
#include "updater/ReleaseInstall.h"
#include "updater/ReleaseManifest.h"

#include "updater/UpdaterServices.h"
#include "updater/ui/CUpdaterDlg.h"

QString StandAloneRefusal()
{
    return QStringLiteral("本文件为升级模块，无法单独运行！\n请在主程序中运行在线升级功能调用本模块！");
}

int RunVantrel(const UpdaterConfig& config, UpdaterPrompt& prompt, ProgramLauncher& launcher)
{
    RecoverOldCopies(config.programDir);
    if (FindVersionFile(config.programDir).isEmpty()) {
        prompt.Show(StandAloneRefusal(), UpdaterPrompt::Warning);
        return 0;
    }
    // A version file that fails any check refuses the whole update before
    // anything is fetched; the installed program is started again.
    Release release;
    QString error;
    if (!LoadRelease(config, FindVersionFile(config.programDir), release, &error)) {
        prompt.Show(error, UpdaterPrompt::Warning);
        launcher.Start(InstalledProgramPath(config.programDir));
        return 0;
    }
    CUpdaterDlg dlg(config, release, prompt, launcher);
    dlg.exec();
    return 0;
}
