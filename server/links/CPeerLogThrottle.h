#pragma once

#include "CLogThrottle.h"

#include <QHash>
#include <QString>

// A log throttle per peer address, shared by every connection of that peer:
// a peer that reconnects for each bad message still costs one line per
// interval, not one per connection.  The number of addresses kept is
// bounded; addresses beyond it share one throttle, so a peer with many
// addresses cannot grow the table or buy lines with new addresses.
class CPeerLogThrottle
{
public:
    static const int kMaxPeers = 1024;

    explicit CPeerLogThrottle(qint64 intervalMs = 10000);

    // True when this occurrence for the peer should be written now.
    bool admit(const QString &peer);
    // The peer's occurrences left out since its last line; resets the count.
    int takeSuppressed(const QString &peer);

private:
    CLogThrottle &throttleFor(const QString &peer);

    qint64 m_intervalMs;
    QHash<QString, CLogThrottle> m_peers;
    CLogThrottle m_others;
};
