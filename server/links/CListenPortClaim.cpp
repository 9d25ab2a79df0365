/*
 * Opens listening sockets early and keeps them in a table by port until someone takes them.
 * claimAtStart() fills the table, take() hands a socket over, and releaseUnclaimed() closes what
 * is left, so it has to come after the last take().
 */
#include "CListenPortClaim.h"

#include <QHash>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QHash<quint16, int> &claimed()
{
    static QHash<quint16, int> sockets;
    return sockets;
}

// A listening socket on every address of both families where the machine
// has IPv6, as a port Qt opens on QHostAddress::Any is; -1 on failure.
int listenOn(int family, quint16 port)
{
    const int descriptor = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // SO_REUSEADDR lets the bind succeed while connections of an earlier run still linger in
    // TIME_WAIT.
    const int on = 1;
    const int off = 0;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    int bound;
    // With IPV6_V6ONLY off, whatever the system's default, the one socket also accepts IPv4
    // connections.
    if (family == AF_INET6) {
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_addr = in6addr_any;
        local.sin6_port = htons(port);
        bound = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof(local));
    } else {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(port);
        bound = ::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof(local));
    }
    if (bound != 0 || ::listen(descriptor, CListenPortClaim::kBacklog) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}
} // namespace

void CListenPortClaim::claimAtStart(const QList<quint16> &ports)
{
    for (const quint16 port : ports) {
        // Port 0 would let the system choose a port, which nobody could ask for by number. A port
        // listed twice keeps its first socket.
        if (port == 0 || claimed().contains(port))
            continue;
        // IPv4 alone is the fallback for a machine without IPv6. When both fail, nothing is
        // entered and take() answers -1.
        int descriptor = listenOn(AF_INET6, port);
        if (descriptor < 0)
            descriptor = listenOn(AF_INET, port);
        if (descriptor >= 0)
            claimed().insert(port, descriptor);
    }
}

qintptr CListenPortClaim::take(quint16 port)
{
    // The entry is removed so that releaseUnclaimed() does not close a socket that now belongs to
    // the caller; a second take() of the port gets -1.
    const int descriptor = claimed().value(port, -1);
    claimed().remove(port);
    return descriptor;
}

void CListenPortClaim::releaseUnclaimed()
{
    for (const int descriptor : qAsConst(claimed()))
        ::close(descriptor);
    claimed().clear();
}
