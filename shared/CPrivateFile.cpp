/*
 * Reads and replaces owner-only files. replace() writes and syncs a temporary file completely
 * before renaming it, so a failure before the rename leaves the old file untouched.
 */
#include "CPrivateFile.h"

#include "CRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CPrivateFile::keepToOwner(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray CPrivateFile::read(const QString &path, qint64 maxBytes)
{
    QFile file;
    if (!CRegularFile::open(path, file, false))
        return QByteArray();
    return file.read(maxBytes);
}

bool CPrivateFile::replace(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // In the target's own folder, because rename() cannot cross file systems.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // The mode is set on the open file, not by its name: nothing put in the
    // name's place meanwhile is followed.
    if (!file.open() || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 || file.write(bytes) != bytes.size()
        || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        return false;
    // The temporary name no longer exists after the rename. On the earlier returns the destructor
    // still removes the unfinished file.
    file.setAutoRemove(false);
    return true;
}
