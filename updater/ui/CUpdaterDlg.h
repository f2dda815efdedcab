#pragma once
// The updater's only window: shows the download of a checked release, then
// installs it or, on cancel, drops it and starts the program that was
// installed before. Every way out starts the installed program (its own name
// in the program folder, never a name from the server) and ends the window.
#include "updater/ReleaseManifest.h"
#include "updater/UpdaterConfig.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class DownloadThread;
class QLabel;
class QProgressBar;
class QPushButton;
class ProgramLauncher;
class UpdaterPrompt;

class CUpdaterDlg : public QDialog {
    Q_OBJECT
public:
    CUpdaterDlg(UpdaterConfig config, Release release, UpdaterPrompt& prompt, ProgramLauncher& launcher,
                QWidget* parent = nullptr);
    ~CUpdaterDlg() override;

    // File name of the main download, and the program that is started at the end.
    QString downloadName() const { return m_downloadName; }
    QString programPath() const;
    int stepInterval() const { return m_stepInterval; }
    bool downloadOk() const;
    bool downloadFailed() const;
    // The progress timer's tick; the timer calls it, tests may too.
    void OnTimer();

    void reject() override; // Esc: as the close box

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnMainFailed(const QString& message);
    void OnDownloaded(const QStringList& names);
    void OnInstall();
    void OnCancel();
    void Highlight(QLabel* label, bool on);
    void StartAndEnd(const QString& program);
    void StopDownload();

    UpdaterConfig m_config;
    Release m_release;
    UpdaterPrompt& m_prompt;
    ProgramLauncher& m_launcher;
    QString m_downloadName;
    QStringList m_downloaded;
    DownloadThread* m_thread = nullptr;
    QTimer m_timer;
    int m_stepInterval = 200;
    bool m_started = false;
    bool m_ended = false;
    bool m_downloadDone = false; // the window has the list of downloaded files

    QLabel* m_downloadLabel = nullptr;
    QLabel* m_finishLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_cancel = nullptr;
};
