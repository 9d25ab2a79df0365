/*
 * Compares what the client has not read with a bound before each page, and times the wait from the
 * first call that finds it exceeded.
 */
#include "CListHold.h"

#include <QTcpSocket>

void CListHold::setLimits(const Limits &limits)
{
    m_limits = limits;
    m_peer.forget();
    m_since.invalidate();
}

bool CListHold::holds(QTcpSocket &socket)
{
    if (m_limits.unreadBytes > 0) {
        CPeerUnread::Reading reading = m_peer.read(socket.socketDescriptor());
        // Bytes still in Qt's own buffer have not reached the system, so they are added to its
        // figure.
        reading.bytes += socket.bytesToWrite();
        if (reading.bytes > m_limits.unreadBytes) {
            if (!m_since.isValid())
                m_since.start();
            if (!waitIsOver(reading))
                return true;
        }
    }
    // A wait that ran out is cleared too, so the next page begins a full wait of its own.
    m_since.invalidate();
    return false;
}

bool CListHold::waitIsOver(const CPeerUnread::Reading &reading) const
{
    const qint64 waited = m_since.elapsed();
    if (waited >= m_limits.longestMs)
        return true;
    return waited >= m_limits.quietMs && reading.sinceHeardMs >= m_limits.quietMs;
}
