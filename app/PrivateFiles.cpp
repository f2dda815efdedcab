/*
 * Narrows an existing file to owner-only access; a missing file gives false.
 */
#include "app/PrivateFiles.h"

#include <QFile>

bool MakeOwnerOnly(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
