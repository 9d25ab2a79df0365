#include "CPeerLogThrottle.h"

#include <limits>

CPeerLogThrottle::CPeerLogThrottle(qint64 intervalMs)
    : m_intervalMs(intervalMs)
    , m_others(intervalMs)
{
}

CLogThrottle &CPeerLogThrottle::throttleFor(const QString &peer)
{
    auto it = m_peers.find(peer);
    if (it != m_peers.end())
        return it.value();
    if (m_peers.size() >= kMaxPeers)
        return m_others;
    return m_peers.insert(peer, CLogThrottle(m_intervalMs)).value();
}

bool CPeerLogThrottle::withinTotal()
{
    if (!m_totalSince.isValid() || m_totalSince.elapsed() >= m_intervalMs) {
        m_totalSince.start();
        m_nLinesInInterval = 0;
    }
    if (m_nLinesInInterval >= kMaxLinesPerInterval)
        return false;
    ++m_nLinesInInterval;
    return true;
}

bool CPeerLogThrottle::admit(const QString &peer)
{
    CLogThrottle &throttle = throttleFor(peer);
    if (!throttle.admit())
        return false;
    if (withinTotal())
        return true;
    // The peer's own count would be lost with the line: it joins the count
    // told with the next line of any address.
    const qint64 leftOut = qint64(m_nLeftOutByTotal) + 1 + throttle.takeSuppressed();
    m_nLeftOutByTotal = int(qMin<qint64>(leftOut, std::numeric_limits<int>::max()));
    return false;
}

int CPeerLogThrottle::takeSuppressed(const QString &peer)
{
    const qint64 count = qint64(throttleFor(peer).takeSuppressed()) + m_nLeftOutByTotal;
    m_nLeftOutByTotal = 0;
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}
