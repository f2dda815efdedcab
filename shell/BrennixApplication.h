#pragma once
// The application object: Qt's own texts in Chinese, and a database error that
// escaped a handler's own guard caught at event dispatch and shown with the
// stop icon.
#include <QApplication>

class BrennixApplication : public QApplication {
public:
    BrennixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Every text Qt itself shows (edit menus, calendars, standard buttons) in
    // Chinese, and Chinese dates and numbers, whatever the system's language.
    static void InstallChinese();
};
