#include "CTrustedStations.h"

bool CTrustedStations::isTrusted(const QString &account, const QString &address) const
{
    const auto it = m_stations.constFind(address);
    return it != m_stations.cend() && it->accounts.contains(account);
}

void CTrustedStations::loggedIn(const QString &account, const QString &address)
{
    if (!m_stations.contains(address) && m_stations.size() >= kMaxStations)
        makeRoom();
    Station &station = m_stations[address];
    station.accounts.insert(account);
    station.lastLogin = ++m_nLogins;
}

void CTrustedStations::makeRoom()
{
    auto oldest = m_stations.begin();
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        if (it->lastLogin < oldest->lastLogin)
            oldest = it;
    }
    if (oldest != m_stations.end())
        m_stations.erase(oldest);
}
