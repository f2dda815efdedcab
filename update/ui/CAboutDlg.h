#pragma once
// The About window: product name and version, the help page, and the online
// upgrade, which checks the update server on a worker thread while the status
// line at the bottom animates. Closing the window stops a running check.
#include <QDialog>
#include <functional>

class QLabel;
class QTimer;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // unsavedInput tells whether the main window's form holds unsaved input;
    // a newer release then asks before the program ends for the updater.
    explicit CAboutDlg(QWidget* parent = nullptr, std::function<bool()> unsavedInput = {});
    ~CAboutDlg() override;

    void done(int result) override;

    // The status line's text for animation tick n: one to three dots.
    static QString StatusText(int tick);
    // True once the check started here has ended without starting the updater.
    bool checkDone() const { return m_checkDone; }

private:
    void OnInitDialog();
    void OnHelp();
    void OnUpgrade();
    void OnTimer();

    std::function<bool()> m_unsavedInput;
    int m_nTick = 0;
    bool m_checkDone = false; // the animation stops at the next tick
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
};
