/*
 * Runs one update in a modal window. The constructor lists the release's files and clears the
 * staging folder, and showEvent starts the worker thread and the progress timer. The thread
 * reports back through queued signals: a failure of the main download, or the list of downloaded
 * files. Installing checks each staged file against the signed release and its signature, then
 * replaces the program files all at once. Every path out, by button, Esc or the close box, ends in
 * StartAndEnd or OnInstall, which set m_ended so that a second call does nothing, start a program
 * and close the window.
 */
#include "updater/ui/CUpdaterDlg.h"

#include "updater/DownloadThread.h"
#include "updater/ProgramFiles.h"
#include "updater/ReleaseInstall.h"
#include "updater/ReleaseSignature.h"
#include "updater/UpdaterServices.h"
#include "updater/ui/UpdaterDlgControls.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace UpdaterDlgControls;

namespace {
constexpr int kProgressMax = 200;
constexpr int kProgressStep = 10;
constexpr int kFirstPeriodMs = 500;
constexpr int kEndPeriodMs = 200;
const QColor kHighlight(85, 26, 139);

// The blanks let the coloured text background run across the label.
QString Padded(const QString& text)
{
    // 39 blanks before and 47 after the text.
    return QString(39, QLatin1Char(' ')) + text + QString(47, QLatin1Char(' '));
}
}

CUpdaterDlg::CUpdaterDlg(UpdaterConfig config, Release release, UpdaterPrompt& prompt, ProgramLauncher& launcher,
                         QWidget* parent)
    : QDialog(parent)
    , m_config(std::move(config))
    , m_release(std::move(release))
    , m_prompt(prompt)
    , m_launcher(launcher)
{
    setWindowTitle(QStringLiteral("升级程序"));
    setWindowIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto makeLabel = [this](int id, const QString& text) {
        auto* label = new QLabel(Padded(text), this);
        label->setObjectName(QString::number(id));
        label->setAutoFillBackground(true);
        return label;
    };
    m_downloadLabel = makeLabel(IdDownloadLabel, QStringLiteral("下载升级文件"));
    m_finishLabel = makeLabel(IdFinishLabel, QStringLiteral("完成升级操作"));
    auto iconLabel = [this](QStyle::StandardPixmap which) {
        auto* label = new QLabel(this);
        label->setPixmap(style()->standardIcon(which).pixmap(32, 32));
        return label;
    };
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(IdProgress));
    m_progress->setRange(0, kProgressMax);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_install = new QPushButton(QStringLiteral("确定"), this);
    m_install->setObjectName(QString::number(IdInstallButton));
    m_install->setDefault(true);
    m_install->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QString::number(IdCancelButton));

    auto* steps = new QGridLayout;
    steps->addWidget(iconLabel(QStyle::SP_ArrowDown), 0, 0);
    steps->addWidget(m_downloadLabel, 0, 1);
    steps->addWidget(iconLabel(QStyle::SP_DialogApplyButton), 1, 0);
    steps->addWidget(m_finishLabel, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_install);
    buttons->addWidget(m_cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(steps);
    top->addWidget(m_progress);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    Highlight(m_downloadLabel, true);
    Highlight(m_finishLabel, false);

    connect(m_install, &QPushButton::clicked, this, &CUpdaterDlg::OnInstall);
    connect(m_cancel, &QPushButton::clicked, this, &CUpdaterDlg::OnCancel);
    connect(&m_timer, &QTimer::timeout, this, &CUpdaterDlg::OnTimer);

    // The release named by the signed version file; a leftover download is dropped.
    ReleaseDownload mainFile;
    QList<ReleaseDownload> extras;
    // Until a file with a download name is seen, each file becomes the main download; every later
    // file is an extra.
    for (const ReleaseFile& file : std::as_const(m_release.files)) {
        const ReleaseDownload d{file.url, file.installName, file.size};
        if (m_downloadName.isEmpty()) {
            m_downloadName = file.downloadName;
            mainFile = d;
        } else {
            extras << d;
        }
    }
    // A leftover staging folder is emptied before the thread is made, so no stale file can be
    // installed.
    QDir(StagingDir(m_config.programDir)).removeRecursively();
    m_thread = new DownloadThread(StagingDir(m_config.programDir), mainFile, extras,
                                  TransferTimeouts{m_config.idleTimeoutMs, m_config.deadlineMs}, this);
    // Queued connections, because the thread emits these from its own thread.
    connect(m_thread, &DownloadThread::mainFailed, this, &CUpdaterDlg::OnMainFailed, Qt::QueuedConnection);
    connect(m_thread, &DownloadThread::downloaded, this, &CUpdaterDlg::OnDownloaded, Qt::QueuedConnection);
}

CUpdaterDlg::~CUpdaterDlg()
{
    // The thread is stopped and waited for before the window and its child thread object are
    // destroyed.
    StopDownload();
}

QString CUpdaterDlg::programPath() const
{
    return InstalledProgramPath(m_config.programDir);
}

bool CUpdaterDlg::downloadOk() const
{
    return m_thread->downloadOk();
}
bool CUpdaterDlg::downloadFailed() const
{
    return m_thread->downloadFailed();
}

void CUpdaterDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window shown again does not start the thread a second time.
    if (m_started)
        return;
    m_started = true;
    m_stepInterval = kEndPeriodMs;
    // The first tick comes after 500 ms; later periods start from m_stepInterval, 200 ms.
    m_timer.start(kFirstPeriodMs);
    m_thread->start();
}

void CUpdaterDlg::Highlight(QLabel* label, bool on)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, on ? kHighlight : QColor(Qt::white));
    pal.setColor(QPalette::WindowText, on ? QColor(Qt::white) : QColor(Qt::black));
    label->setPalette(pal);
}

void CUpdaterDlg::OnTimer()
{
    // Once the download is over, either way, the bar is filled and stops.
    if (downloadOk() || downloadFailed()) {
        m_progress->setValue(kProgressMax);
        m_timer.stop();
        return;
    }
    // Past half way the bar slows down, its period doubling at every step.
    if (m_progress->value() >= kProgressMax / 2) {
        // From value 100 the period doubles on each tick: 400 ms at 100, 800 ms at 110, and so on;
        // the longer period stays after the bar wraps.
        m_stepInterval *= 2;
        m_timer.start(m_stepInterval);
    }
    int next = m_progress->value() + kProgressStep;
    // The bar wraps instead of stopping: 200 + 10 gives 10.
    if (next > kProgressMax)
        next -= kProgressMax;
    m_progress->setValue(next);
}

void CUpdaterDlg::OnMainFailed(const QString& message)
{
    m_timer.start(kEndPeriodMs);
    // After a failure the install button is enabled, and pressing it gives up through OnCancel.
    m_install->setEnabled(true);
    m_prompt.Show(message, UpdaterPrompt::Warning);
}

void CUpdaterDlg::OnDownloaded(const QStringList& names)
{
    m_downloaded = names;
    m_downloadDone = true;
    m_timer.start(kEndPeriodMs);
    Highlight(m_downloadLabel, false);
    Highlight(m_finishLabel, true);
    update();
    // The buttons change 200 ms after the labels do.
    QTimer::singleShot(kEndPeriodMs, this, [this] {
        m_install->setEnabled(true);
        m_cancel->setEnabled(false);
    });
}

void CUpdaterDlg::OnInstall()
{
    if (m_ended)
        return;
    // Without a download list (the main download failed), OK gives up just as Cancel does.
    if (!m_downloadDone) {
        OnCancel();
        return;
    }
    // Every file must be the one the signed version file names, byte for byte,
    // and carry the publisher's signature.
    const QDir staging(StagingDir(m_config.programDir));
    QList<ReleaseInstaller::Step> steps;
    for (const ReleaseFile& file : std::as_const(m_release.files)) {
        // Files not in the downloaded list are skipped, so they are neither checked nor installed.
        if (!m_downloaded.contains(file.installName))
            continue;
        const QString staged = staging.filePath(file.installName);
        if (!MatchesRelease(staged, file) || !VerifyReleaseFile(staged, SignatureFileFor(staged), m_config.publicKey)) {
            // A single bad file deletes that file and drops the whole release.
            QFile::remove(staged);
            m_prompt.Show(QStringLiteral("升级文件“%1”与发布者签名的版本文件不符或没有有效签名，已删除！升级不成功！")
                              .arg(file.downloadName),
                          UpdaterPrompt::Warning);
            OnCancel();
            return;
        }
        steps << ReleaseInstaller::Step{staged, QDir(m_config.programDir).filePath(file.installName),
                                        IsProgramExecutable(file.installName)};
    }

    // All files or none: a failure midway puts back what was replaced.
    ReleaseInstaller installer;
    QString error;
    if (!installer.Install(steps, &error)) {
        m_prompt.Show(QStringLiteral("不能用升级文件替换程序：%1\n原程序保持不变。").arg(error), UpdaterPrompt::Stop);
        // The user may try again or give the release up and keep the old program.
        m_cancel->setEnabled(true);
        return;
    }
    // The replaced files are kept until the new program has started.
    if (m_launcher.Start(programPath())) {
        // Only a started program commits the swap and records the release number; otherwise the
        // old files are restored and the old program is started instead.
        installer.Commit();
        WriteInstalledRelease(m_config.programDir, m_release.number);
    } else {
        installer.RollBack();
        m_prompt.Show(QStringLiteral("新版本的程序无法启动，已恢复原来的程序。"), UpdaterPrompt::Warning);
        m_launcher.Start(programPath());
    }
    QDir(staging).removeRecursively();
    m_ended = true;
    m_timer.stop();
    done(0);
}

void CUpdaterDlg::OnCancel()
{
    if (m_ended)
        return;
    StopDownload();
    // A failed or cancelled update leaves no staged files behind.
    QDir(StagingDir(m_config.programDir)).removeRecursively();
    StartAndEnd(programPath());
}

void CUpdaterDlg::StopDownload()
{
    if (m_thread) {
        m_thread->requestInterruption();
        m_thread->wait();
    }
}

void CUpdaterDlg::StartAndEnd(const QString& program)
{
    m_ended = true;
    m_timer.stop();
    // A program that cannot be started is not reported; the updater ends anyway.
    if (!program.isEmpty())
        m_launcher.Start(program);
    done(0);
}

void CUpdaterDlg::closeEvent(QCloseEvent* e)
{
    e->ignore();
    // Closing goes through reject, which ends the window with done(0) after starting a program.
    reject();
}

void CUpdaterDlg::reject()
{
    // Once the files are downloaded, Esc and the close box install them, just as OK does.
    if (m_downloadDone)
        OnInstall();
    else
        OnCancel();
}
