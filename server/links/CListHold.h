#pragma once

#include "CPeerUnread.h"

#include <QElapsedTimer>

class QTcpSocket;

// Whether the next page of a login list may go to its client now.  What
// the server hands the system waits there in the order it was written, and
// a fire told later waits behind it however urgent; a client that reads
// slower than the list goes would find a fire behind megabytes of list.
// So the next page waits while the client has more than a bound unread: a
// live event queued meanwhile goes straight to the system, ahead of the
// pages not yet made.  The list's fires are told first and not held: the
// client's other events wait for them (CClientWriter), and would pile up
// in its outbox while they waited for its reading.
//
// The server learns of the client's reading only from what its system
// tells (CPeerUnread).  While the client's system acknowledges what it is
// sent, the figure is fresh, and a page waits for it at most a longest
// while: a client that reads nothing for that long is handed its page as
// without the wait, and what it leaves unread counts towards the slow
// client's bound, which closes it (CClientWriter).  When the client's
// system has told nothing for a quiet while, the figure may be old (the
// client read, with nothing more sent to it, its window not yet doubled):
// the page goes, and its acknowledgement tells the window afresh.
class CListHold
{
public:
    struct Limits
    {
        // 0: pages never wait for the client's reading.
        qint64 unreadBytes = 256 * 1024;
        int quietMs = 100;
        int longestMs = 2000;
    };

    // A new connection, or new limits.
    void setLimits(const Limits &limits);
    // Whether the next page waits now; false when it may go.  The first
    // call that finds the client behind begins the wait.
    bool holds(QTcpSocket &socket);
    bool isHolding() const { return m_since.isValid(); }
    // The list ended: no page waits.
    void end() { m_since.invalidate(); }

private:
    bool waitIsOver(const CPeerUnread::Reading &reading) const;

    Limits m_limits;
    CPeerUnread m_peer;
    QElapsedTimer m_since;
};
