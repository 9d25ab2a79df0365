#pragma once

#include <QList>
#include <QtGlobal>

// The TCP ports the stations and the remote centre connect to are listened
// on the moment the server starts, before its log is read back: a station
// that reconnects while the server restores its state is queued by the
// system (within the listen backlog) and its login is read as soon as the
// server runs, instead of being refused and trying again only at its next
// reconnect.  The port that opens later adopts the socket so claimed; one
// nobody adopts is closed once the server has started.
class CListenPortClaim
{
public:
    // The system's queue of connections it completed and the program has not
    // yet taken (up to the system's own limit).
    static constexpr int kBacklog = 4096;

    // Listens on each fixed port now, on every address; a port that cannot be
    // listened on (a server already running holds it) is left for the port
    // that opens later to meet and report.
    static void claimAtStart(const QList<quint16> &ports);
    // The listening socket claimed at start for this port; -1 when none was.
    static qintptr take(quint16 port);
    // Closes the sockets claimed at start that no port adopted.
    static void releaseUnclaimed();
};
