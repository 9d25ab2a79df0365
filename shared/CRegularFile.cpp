/*
 * Opens a path without waiting and judges the file by its open descriptor, so the file checked is
 * the one later read, even if the name is replaced meanwhile.
 */
#include "CRegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CRegularFile::open(const QString &path, QFile &file, bool followLinks, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A pipe opened for reading without O_NONBLOCK waits for its writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags);
    if (descriptor < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail(QStringLiteral("not a regular file"));
    }
    // Only the opening had to be non-blocking; reads get the usual blocking mode back.
    const int current = ::fcntl(descriptor, F_GETFL);
    if (current >= 0)
        ::fcntl(descriptor, F_SETFL, current & ~O_NONBLOCK);
    // On success file owns the descriptor and closes it; on failure it is still ours to close.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(file.errorString());
    }
    return true;
}

bool CRegularFile::isMissingOrRegular(const QString &path)
{
    struct stat status {};
    // stat() follows links, so a link to nothing counts as missing.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}
