#pragma once
// The About window: product name and version, the help page, and the online
// upgrade, which checks the update server on a worker thread while the status
// line at the bottom animates.
#include <QDialog>

class QLabel;
class QTimer;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The status line's text for animation tick n: one to three dots.
    static QString StatusText(int tick);

private:
    void OnInitDialog();
    void OnHelp();
    void OnUpgrade();
    void OnTimer();

    int m_nTick = 0;
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
};
