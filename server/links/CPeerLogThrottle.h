#pragma once

#include "CLogThrottle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// A log throttle per peer address, shared by every connection of that peer:
// a peer that reconnects for each bad message still costs one line per
// interval, not one per connection.  The number of addresses kept is
// bounded; addresses beyond it share one throttle, so a peer with many
// addresses cannot grow the table.  An address whose interval is over is
// let go (a new throttle would do the same for it): once a crowd has gone,
// its addresses neither hold the memory nor leave every later peer to share
// the one throttle.  The lines of all addresses together are bounded too,
// kMaxLinesPerInterval per interval: a crowd of addresses costs no more log
// than a few.  What the bound leaves out, and what an address let go had
// not told yet, is counted and told with the next line written.
class CPeerLogThrottle
{
public:
    static const int kMaxPeers = 1024;
    static const int kMaxLinesPerInterval = 10;
    static const int kDefaultIntervalMs = 10000;

    explicit CPeerLogThrottle(qint64 intervalMs = kDefaultIntervalMs);

    // True when this occurrence for the peer should be written now.
    bool admit(const QString &peer);
    // The occurrences left out since the peer's last line (and those of any
    // address the bound of all left out); resets the count.
    int takeSuppressed(const QString &peer);
    // Addresses with a throttle of their own.
    int peerCount() const { return int(m_peers.size()); }

private:
    CLogThrottle &throttleFor(const QString &peer);
    bool withinTotal();
    void letGoOfSettled();
    void addLeftOut(qint64 count);

    qint64 m_intervalMs;
    QHash<QString, CLogThrottle> m_peers;
    CLogThrottle m_others;
    QElapsedTimer m_totalSince;
    QElapsedTimer m_sinceLetGo;
    int m_nLinesInInterval = 0;
    int m_nLeftOutByTotal = 0;
};
