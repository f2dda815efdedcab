/*
 * Sets up the Qt application: its name, a Chinese default locale with Qt's own translations
 * installed at construction, and event dispatch that catches any DbError escaping a handler, shows
 * its text with the stop icon and counts the event as handled.
 */
#include "shell/BrennixApplication.h"

#include "app/Database.h"
#include "app/Services.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

BrennixApplication::BrennixApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Brennix"));
    InstallChinese();
}

void BrennixApplication::InstallChinese()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Parented to the application, so an installed translator lives as long as the application
    // does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator; // without the translations package Qt's own texts stay English
}

bool BrennixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        MessageBox(e.text(), QString(), Prompt::Stop, Prompt::Ok);
        // The event counts as handled, so the program runs on after the message instead of the
        // exception leaving the event loop.
        return true;
    }
}
