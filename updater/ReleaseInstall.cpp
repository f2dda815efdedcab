#include "updater/ReleaseInstall.h"

#include <QFile>
#include <filesystem>
#include <system_error>

bool InstallReleaseFile(const QString& staged, const QString& target, bool executable, QString* error)
{
    if (executable) {
        QFile f(staged);
        const auto run = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (!f.setPermissions(f.permissions() | run)) {
            if (error)
                *error = f.errorString();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(staged.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), ec);
    if (ec) {
        if (error)
            *error = QString::fromLocal8Bit(ec.message());
        return false;
    }
    return true;
}
