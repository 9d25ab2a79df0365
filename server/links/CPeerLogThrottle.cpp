#include "CPeerLogThrottle.h"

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

bool CPeerLogThrottle::admit(const QString &peer)
{
    return throttleFor(peer).admit();
}

int CPeerLogThrottle::takeSuppressed(const QString &peer)
{
    return throttleFor(peer).takeSuppressed();
}
