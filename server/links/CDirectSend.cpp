/*
 * Writes to the socket's descriptor in a loop until everything is taken, the system's buffer is
 * full or an error comes; elsewhere than on Unix it takes nothing, so all the bytes stay with the
 * caller.
 */
#include "CDirectSend.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>
#endif

qint64 CDirectSend::send(qintptr descriptor, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (descriptor < 0)
        return 0;
#ifdef MSG_NOSIGNAL
    // Without MSG_NOSIGNAL a write to a connection the peer closed raises SIGPIPE, which by
    // default ends the process.
    const int flags = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
    const int flags = MSG_DONTWAIT;
#endif
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t taken = ::send(int(descriptor), bytes.constData() + sent, size_t(bytes.size() - sent), flags);
        if (taken > 0) {
            sent += taken;
            continue;
        }
        if (taken < 0 && errno == EINTR)
            continue;
        break;
    }
    return sent;
#else
    Q_UNUSED(descriptor)
    Q_UNUSED(bytes)
    return 0;
#endif
}
