#pragma once

#include <QtGlobal>

// What a connection's peer has not read yet of the bytes already handed to
// the system, as far as this machine can tell without a word from the
// peer: the bytes it has not acknowledged (still in the send buffer or on
// their way), and those it acknowledged but left in its receive buffer.
// The latter show only in the window the peer advertises, which shrinks as
// its buffer fills: the largest window seen is its buffer empty.  The peer
// tells its window with each acknowledgement, and otherwise only once the
// window has at least doubled: after it read a little with nothing more
// sent to it, the figure stays as it was.  Where the system tells neither
// figure, nothing is known: 0 unread, heard just now.
class CPeerUnread
{
public:
    struct Reading
    {
        qint64 bytes = 0;
        // Since the peer's last acknowledgement: how old the window is.
        qint64 sinceHeardMs = 0;
    };

    Reading read(qintptr descriptor);
    // A new connection: the windows seen so far say nothing of it.
    void forget() { m_largestWindow = 0; }

private:
    qint64 m_largestWindow = 0;
};
