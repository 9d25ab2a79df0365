/*
 * Estimates a TCP peer's backlog on Linux from unacknowledged output plus the shrinkage of its
 * advertised window; elsewhere the zero defaults are returned.
 */
#include "CPeerUnread.h"

#ifdef Q_OS_LINUX
#include <cstddef>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

CPeerUnread::Reading CPeerUnread::read(qintptr descriptor)
{
    Reading reading;
#ifdef Q_OS_LINUX
    if (descriptor < 0)
        return reading;
    int unacknowledged = 0;
    if (::ioctl(int(descriptor), SIOCOUTQ, &unacknowledged) == 0)
        reading.bytes = unacknowledged;
    tcp_info info{};
    // getsockopt overwrites this with the size actually filled in, which shows whether the window
    // field was reached.
    socklen_t length = sizeof(info);
    // A system older than the window's field tells only the
    // unacknowledged bytes.
    if (::getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || length < socklen_t(offsetof(tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd)))
        return reading;
    const qint64 window = info.tcpi_snd_wnd;
    m_largestWindow = qMax(m_largestWindow, window);
    // Never negative, as the maximum was just raised: 65536 seen before, 50000 now and 1000
    // unacknowledged give 16536.
    reading.bytes += m_largestWindow - window;
    reading.sinceHeardMs = info.tcpi_last_ack_recv;
#else
    Q_UNUSED(descriptor)
#endif
    return reading;
}
