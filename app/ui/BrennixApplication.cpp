/*
 * Names the application and routes every event through QApplication::notify inside a try block,
 * turning a DbError into a message box showing its text.
 */
#include "app/ui/BrennixApplication.h"

#include "app/Database.h"
#include "app/Services.h"

BrennixApplication::BrennixApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Brennix"));
}

bool BrennixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        MessageBox(e.text(), QString(), Prompt::Stop, Prompt::Ok);
        // Once the error is shown, the event counts as handled.
        return true;
    }
}
