#include "CPeerLogThrottle.h"

#include <limits>

CPeerLogThrottle::CPeerLogThrottle(qint64 intervalMs)
    : m_intervalMs(intervalMs)
    , m_others(intervalMs)
{
}

// Once an interval: a settled address's throttle is no different from a
// new one, but for the count it has not told, which the next line of any
// address tells.  Newcomers to a full table share the one throttle until
// then.
void CPeerLogThrottle::letGoOfSettled()
{
    if (m_sinceLetGo.isValid() && m_sinceLetGo.elapsed() < m_intervalMs)
        return;
    m_sinceLetGo.start();
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        if (it->isSettled()) {
            addLeftOut(it->untold());
            it = m_peers.erase(it);
        } else {
            ++it;
        }
    }
    if (m_others.isSettled()) {
        addLeftOut(m_others.untold());
        m_others = CLogThrottle(m_intervalMs);
    }
}

void CPeerLogThrottle::addLeftOut(qint64 count)
{
    m_nLeftOutByTotal = int(qMin<qint64>(qint64(m_nLeftOutByTotal) + count, std::numeric_limits<int>::max()));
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
    letGoOfSettled();
    CLogThrottle &throttle = throttleFor(peer);
    if (!throttle.admit())
        return false;
    if (withinTotal())
        return true;
    // The peer's own count would be lost with the line: it joins the count
    // told with the next line of any address.
    addLeftOut(qint64(1) + throttle.takeSuppressed());
    return false;
}

int CPeerLogThrottle::takeSuppressed(const QString &peer)
{
    const qint64 count = qint64(throttleFor(peer).takeSuppressed()) + m_nLeftOutByTotal;
    m_nLeftOutByTotal = 0;
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}
