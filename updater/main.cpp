// Vantrel: downloads, verifies and installs a new release of Brennix.
#include "updater/UpdaterApp.h"
#include "updater/UpdaterServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(UpdaterCaption());
    MessageBoxPrompt prompt;
    DetachedLauncher launcher;
    return RunVantrel(LoadUpdaterConfig(QCoreApplication::applicationDirPath()), prompt, launcher);
}
