#pragma once

#include <QtGlobal>

// The UDP controllers' port is bound the moment the server starts, before
// its window, catalogue and log are ready: a datagram a controller sends
// meanwhile waits in the kernel's receive room (bounded) instead of being
// dropped, which would cost it the controller's resend interval.  The link
// port that opens later takes the socket so bound; one nobody takes is
// closed once the server has started.
class CControllerPortClaim
{
public:
    // Every controller goes on sending while the server is busy (a database
    // write, a burst of client sends, its own start); the kernel keeps their
    // datagrams in the meantime.  Its default room, a few hundred small
    // datagrams, is gone in a fraction of a second of a site-wide burst.
    // The kernel may grant less than asked (net.core.rmem_max); what is lost
    // then the controllers send again.
    static constexpr int ReceiveRoomAsked = 8 * 1024 * 1024;

    // A non-blocking socket bound to every IPv4 address on the port (0: one
    // the system picks), with the receive room asked; -1 on failure, errno
    // set.
    static int open(quint16 port);
    // The receive room the system granted a socket, in bytes of data.
    static int receiveRoom(int descriptor);
    // Binds the port now, when it is a fixed one; a failure (a server
    // already running holds it) is left for the link port to meet and
    // report.
    static void claimAtStart(quint16 port);
    // The socket claimed at start for this port, or a new one.
    static int take(quint16 port);
    // Closes a socket claimed at start that no link port took.
    static void releaseUnclaimed();
};
