#pragma once
// The application object: a database error that escaped a handler's own guard
// is caught at event dispatch and shown with the stop icon.
#include <QApplication>

class BrennixApplication : public QApplication {
public:
    BrennixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
