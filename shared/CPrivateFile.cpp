#include "CPrivateFile.h"

#include <QFile>

bool CPrivateFile::keepToOwner(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
