#pragma once

#include "CListenPortClaim.h"

#include <QHostAddress>
#include <QTcpServer>

#include <sys/socket.h>
#include <unistd.h>

// Qt listens with a backlog of 50 connections the system has completed and
// the program not yet taken: strangers reconnecting from many addresses fill
// that at once, and an operator's connection then waits a second or more in
// the system before the server even sees it.  Listening again on the same
// socket raises the backlog (up to the system's own limit).  It holds more
// than the strangers that can be waiting at once, so a crowd that comes back
// each time it is closed waits in the queue beside an operator's connection
// instead of filling it: a full queue drops the operator's connection, which
// the system then tries again only a second or more later.  A port the server
// claimed at its start (CListenPortClaim) is adopted with the connections
// the system queued on it meanwhile.
inline bool listenWithLargeBacklog(QTcpServer &server, const QHostAddress &address, quint16 port)
{
    const qintptr claimed = address == QHostAddress::Any ? CListenPortClaim::take(port) : -1;
    if (claimed >= 0) {
        if (server.setSocketDescriptor(claimed))
            return true;
        ::close(int(claimed));
    }
    if (!server.QTcpServer::listen(address, port))
        return false;
    ::listen(int(server.socketDescriptor()), CListenPortClaim::kBacklog);
    return true;
}
