/*
 * Keeps at most one UDP socket, bound early, in process-wide state until its owner asks for it.
 * claimAtStart fills the slot, take hands the socket over or opens a new one, and releaseUnclaimed
 * closes what is left, so it belongs after the last take that should find the early socket.
 */
#include "CControllerPortClaim.h"

#include <cerrno>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int s_claimed = -1;
quint16 s_claimedPort = 0;
} // namespace

int CControllerPortClaim::receiveRoom(int descriptor)
{
    int granted = 0;
    socklen_t size = sizeof(granted);
    ::getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &granted, &size);
    // The system reports twice what it keeps for the data itself.
    return granted / 2;
}

// The room is asked before the bind: the first datagrams already have it.
int CControllerPortClaim::open(quint16 port)
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    int asked = ReceiveRoomAsked;
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof(local)) != 0) {
        // close may overwrite errno, and the caller is to see why bind failed.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

void CControllerPortClaim::claimAtStart(quint16 port)
{
    // With port 0 the system picks the port, so there is no fixed one to hold early. A second
    // claim leaves the first in place.
    if (port == 0 || s_claimed >= 0)
        return;
    s_claimed = open(port);
    s_claimedPort = port;
}

int CControllerPortClaim::take(quint16 port)
{
    // A failed early claim also ends here: the port is tried again, and the caller gets that
    // attempt's errno.
    if (s_claimed < 0 || port != s_claimedPort)
        return open(port);
    const int descriptor = s_claimed;
    // The caller owns the descriptor from here on; emptying the slot keeps releaseUnclaimed from
    // closing it.
    s_claimed = -1;
    return descriptor;
}

void CControllerPortClaim::releaseUnclaimed()
{
    if (s_claimed >= 0)
        ::close(s_claimed);
    s_claimed = -1;
}
