/*
 * Installs staged files into the program folder so that a failure leaves the folder as before.
 * Install moves each existing target aside to a kept copy, then renames the staged file in, and
 * records each step. RollBack undoes the recorded steps in reverse order. Commit deletes the kept
 * copies, and the destructor rolls back whatever was not committed. RecoverOldCopies cleans up
 * kept copies left by an interrupted run.
 */
#include "updater/ReleaseInstall.h"

#include "updater/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {
bool Rename(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    // Paths go through UTF-16 so non-ASCII names reach the filesystem unchanged. Failure is
    // reported through ec rather than an exception.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message());
    return !ec;
}
} // namespace

bool InstallReleaseFile(const QString& staged, const QString& target, bool executable, QString* error)
{
    // The execute bits are set on the staged copy, so the target never appears under its name
    // without them.
    if (executable) {
        QFile f(staged);
        const auto run = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (!f.setPermissions(f.permissions() | run)) {
            if (error)
                *error = f.errorString();
            return false;
        }
    }
    return Rename(staged, target, error);
}

void RecoverOldCopies(const QString& programDir)
{
    const QDir dir(programDir);
    const QStringList kept = dir.entryList({QLatin1Char('*') + OldCopySuffix()}, QDir::Files | QDir::Hidden);
    for (const QString& name : kept) {
        // For example, "name.exe.vantrel-old" loses its suffix and gives back "name.exe".
        const QString original = name.left(name.size() - OldCopySuffix().size());
        if (!IsProgramFileName(original))
            continue;
        // An existing original means the new file is in place, so the kept copy is dropped.
        // Otherwise the kept copy is put back under the original name.
        if (QFileInfo::exists(dir.filePath(original)))
            QFile::remove(dir.filePath(name));
        else
            Rename(dir.filePath(name), dir.filePath(original), nullptr);
    }
}

ReleaseInstaller::~ReleaseInstaller()
{
    RollBack();
}

bool ReleaseInstaller::Install(const QList<Step>& steps, QString* error)
{
    for (const Step& step : steps) {
        const QFileInfo target(step.target);
        Done done{step.target, QString()};
        // exists() is false for a dangling link, so isSymLink catches that case too.
        if (target.exists() || target.isSymLink()) {
            // Only a file is ever replaced; a folder or a link under a program
            // name is left alone and the update stops.
            if (!target.isFile() || target.isSymLink()) {
                if (error)
                    *error = QStringLiteral("“%1”不是文件").arg(target.fileName());
                RollBack();
                return false;
            }
            done.oldCopy = step.target + OldCopySuffix();
            // A leftover kept copy from an earlier run is removed so the rename below can take its
            // name.
            QFile::remove(done.oldCopy);
            if (!Rename(step.target, done.oldCopy, error)) {
                RollBack();
                return false;
            }
        }
        if (!InstallReleaseFile(step.staged, step.target, step.executable, error)) {
            // This step is not yet in m_done, so its own kept copy must be put back here before
            // RollBack undoes the earlier steps.
            if (!done.oldCopy.isEmpty())
                Rename(done.oldCopy, step.target, nullptr);
            RollBack();
            return false;
        }
        m_done << done;
    }
    return true;
}

void ReleaseInstaller::Commit()
{
    for (const Done& d : std::as_const(m_done))
        if (!d.oldCopy.isEmpty())
            QFile::remove(d.oldCopy);
    // Clearing the list makes the destructor's RollBack do nothing after a commit.
    m_done.clear();
}

void ReleaseInstaller::RollBack()
{
    for (auto it = m_done.crbegin(); it != m_done.crend(); ++it) {
        QFile::remove(it->target);
        if (!it->oldCopy.isEmpty())
            Rename(it->oldCopy, it->target, nullptr);
    }
    m_done.clear();
}
