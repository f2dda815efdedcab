/*
 * Wraps the DataMaintenance and CsvExport work with the windows around it: file pickers, yes/no
 * questions, password confirmation, a progress window and result messages. Each action picks a
 * path, runs the work inside a block holding a LazyProgress and passes its callback to the worker,
 * then reports the returned outcome. Restore and restart are refused to normal users, and after a
 * success they end the program with exit code 0. Each action sets the current directory back to
 * g_workDir after its dialogs and work.
 */
#include "desk/ui/DataMaintenanceActions.h"

#include "app/AppState.h"
#include "app/DailySnapshot.h"
#include "app/Database.h"
#include "app/Services.h"
#include "controls/CFileExportDialog.h"
#include "desk/CsvExport.h"
#include "desk/DataMaintenance.h"
#include "users/ui/CDeleteUserDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

namespace DataMaintenanceActions {
namespace {

// A progress window that appears only when the work takes longer than half
// a second; until then the work runs with the window repainting, afterwards
// the progress window (modal to the main window) can stop it.
class LazyProgress {
public:
    LazyProgress(QWidget* parent, const QString& label)
        : m_parent(parent)
        , m_label(label)
    {
        m_clock.start();
    }
    // Closes the progress window when the block around the work ends, before any result message.
    ~LazyProgress() { delete m_dialog; }
    LazyProgress(const LazyProgress&) = delete;
    LazyProgress& operator=(const LazyProgress&) = delete;

    bool Step(int done, int total)
    {
        // The window is created at the first step after 500 ms, so a job that finishes in 300 ms
        // never shows one.
        if (!m_dialog && m_clock.elapsed() >= 500) {
            m_dialog = new QProgressDialog(m_label, QStringLiteral("取消"), 0, total, m_parent);
            m_dialog->setWindowTitle(Prompt::AppCaption());
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setMinimumDuration(0);
            // With auto close and auto reset off, reaching the maximum neither hides nor resets
            // the window, so wasCanceled stays readable.
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            m_dialog->show();
        }
        if (m_dialog) {
            // total is taken again on each step, since a worker may pass a different total later.
            m_dialog->setMaximum(total);
            m_dialog->setValue(done);
            // Full event processing lets the Cancel button be clicked; the step returns false once
            // it has been.
            QCoreApplication::processEvents();
            return !m_dialog->wasCanceled();
        }
        // Before the window exists, paints are still processed but input is held back, so no click
        // reaches other windows during the work.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }

    std::function<bool(int, int)> Callback()
    {
        // The lambda captures this, so it may be called only while the LazyProgress lives; each
        // caller keeps the work inside the LazyProgress's block.
        return [this](int done, int total) { return Step(done, total); };
    }

private:
    // QPointer becomes null if the parent is destroyed before the window is made.
    QPointer<QWidget> m_parent;
    QString m_label;
    QElapsedTimer m_clock;
    QProgressDialog* m_dialog = nullptr;
};

void RestoreWorkDir()
{
    // When g_workDir holds the text "null", the current directory is left as it is.
    if (g_workDir != QLatin1String("null"))
        QDir::setCurrent(g_workDir);
}

QString Attention()
{
    return QStringLiteral("注意");
}

// Restore and restart replace the database: administrators only.
bool RefuseNormalUser()
{
    if (!IsNormalUser())
        return false;
    MessageBox(DataMaintenance::AdministratorsOnlyText(), Attention(), Prompt::Warning, Prompt::Ok);
    return true;
}
} // namespace

void BackupDatabase(QWidget* parent, CDatabase& mainDb)
{
    CFileExportDialog dlg(QStringLiteral("导出"), QStringLiteral("数据库文件(*.ksj)"),
                          DataMaintenance::BackupFileName());
    dlg.SetTitle(QStringLiteral("导出备份数据库"));
    dlg.SetFilter(QStringLiteral("数据库文件(.ksj)"), QStringLiteral("*.ksj"));
    if (dlg.DoModal(g_workDir)) {
        DataMaintenance::Outcome o;
        {
            // The inner block ends the LazyProgress, and with it the progress window, before the
            // message.
            LazyProgress progress(parent, QStringLiteral("正在备份数据库……"));
            o = DataMaintenance::Backup(mainDb, dlg.PathName(), progress.Callback());
        }
        // A cancelled backup shows nothing; success and failure both show o.message.
        if (!o.cancelled)
            MessageBox(o.message, QString(), Prompt::Information, Prompt::Ok);
    }
    RestoreWorkDir();
}

void RestoreDatabase(QWidget* parent, CDatabase& mainDb)
{
    if (RefuseNormalUser())
        return;
    const QString live = DataMaintenance::LiveDatabasePath(mainDb);
    // The daily snapshots are the likeliest files to restore; a server
    // book's are in the program folder.
    const QString snapshots =
        DailySnapshot::FolderPath(live.isEmpty() ? QDir(g_workDir).filePath(g_dsnName + QStringLiteral(".ksj")) : live);
    // Falls back to g_workDir when the snapshot folder does not exist.
    const QString dir = QFileInfo(snapshots).isDir() ? snapshots : g_workDir;
    const QString chosen = Services::fileDialogs().OpenFileName(QStringLiteral("导入恢复数据库"), dir,
                                                                QStringLiteral("数据库文件(.ksj) (*.ksj)"));
    // Runs at once, also when the choice was cancelled.
    RestoreWorkDir();
    if (chosen.isEmpty())
        return;

    // The file is checked before the question, so the user is never asked about a file that cannot
    // be restored.
    const DataMaintenance::Outcome check = DataMaintenance::CheckRestoreSource(chosen, live);
    if (!check.ok) {
        MessageBox(check.message, Attention(), Prompt::Warning, Prompt::Ok);
        return;
    }
    if (MessageBox(DataMaintenance::RestoreQuestionText(), Attention(), Prompt::Warning, Prompt::YesNo) !=
        Prompt::AnswerYes)
        return;

    DataMaintenance::Outcome o;
    {
        LazyProgress progress(parent, QStringLiteral("正在恢复数据库……"));
        o = DataMaintenance::Restore(mainDb, chosen, progress.Callback());
    }
    RestoreWorkDir();
    if (!o.ok) {
        MessageBox(o.message, Attention(), Prompt::Warning, Prompt::Ok);
        return;
    }
    MessageBox(o.message, QString(), Prompt::Information, Prompt::Ok);
    // The program ends right after the success message.
    Services::exit().ExitNow(0);
}

void RestartBookkeeping(QWidget* parent, CDatabase& mainDb)
{
    if (RefuseNormalUser())
        return;
    // Nothing is asked when the empty database to start from is not there.
    const bool server = mainDb.IsServer();
    const DataMaintenance::Outcome check =
        server ? DataMaintenance::CheckServerRestart() : DataMaintenance::CheckRestart();
    if (!check.ok) {
        MessageBox(check.message, Attention(), Prompt::Warning, Prompt::Ok);
        return;
    }
    // Each refusal below returns without change: the check, then the question (No by default),
    // then this confirmation for g_userName.
    CDeleteUserDlg confirm(parent);
    confirm.setUser(g_userName);
    // 否 is the default: Enter out of habit keeps the book.
    const QString question =
        server ? DataMaintenance::ServerRestartQuestionText() : DataMaintenance::RestartQuestionText();
    if (MessageBox(question, QStringLiteral("重新记账"), Prompt::Warning, Prompt::YesNoDefaultNo) != Prompt::AnswerYes)
        return;
    if (confirm.exec() != QDialog::Accepted)
        return;

    // Runs without a progress window, since no callback is passed.
    const DataMaintenance::Outcome o = DataMaintenance::RestartBookkeeping(mainDb);
    RestoreWorkDir();
    if (!o.ok) {
        MessageBox(o.message, Attention(), Prompt::Warning, Prompt::Ok);
        return;
    }
    MessageBox(o.message, QString(), Prompt::NoIcon, Prompt::Ok);
    Services::exit().ExitNow(0);
}

void ExportCsv(QWidget* parent, const QAbstractItemModel& model)
{
    CFileExportDialog dlg(QStringLiteral("导出"), QStringLiteral("表格文件(*.csv)"), DataMaintenance::ExportFileName());
    dlg.SetTitle(QStringLiteral("导出备份表格"));
    dlg.SetFilter(QStringLiteral("表格文件(.csv)"), QStringLiteral("*.csv"));
    if (dlg.DoModal(g_workDir)) {
        CsvExport::Result r;
        {
            LazyProgress progress(parent, QStringLiteral("正在导出记录表……"));
            r = CsvExport::Write(model, dlg.PathName(), progress.Callback());
        }
        // Three results: saved, cancelled (no message), or failed with r.error.
        if (r.ok)
            MessageBox(CsvExport::SavedText(dlg.PathName()), CsvExport::SavedCaption(), Prompt::Information,
                       Prompt::Ok);
        else if (!r.cancelled)
            MessageBox(r.error, QStringLiteral("导出失败"), Prompt::Warning, Prompt::Ok);
    }
    RestoreWorkDir();
}
} // namespace DataMaintenanceActions
