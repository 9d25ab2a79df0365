#pragma once

#include "StormPlan.h"

#include <QPair>

#include <memory>
#include <vector>

class CAlarmSite;
class CFakeUdpController;

// A storm's fake UDP controllers, 1 to count, and the links they send on,
// each link a fake of its own on an address of its own (127.0.0.<link>)
// and on the site's controller rows: their sends, beats and lost
// datagrams, what waits for an acknowledgement, and the time sets they
// heard.  Alone, a controller's link has its number.  Shared, the first
// half of the controllers are alone on their links, the second half two
// behind one link, numbered after every controller: a link's number is
// then no controller's, and one count numbers both controllers' messages.
class CStormControllers
{
public:
    enum class Links { Alone, Shared };

    CStormControllers();
    ~CStormControllers();

    // Binds the links and adds each to the site; their clocks run an hour
    // ahead and they send again what is not acknowledged.
    bool add(CAlarmSite &site, int count, Links links = Links::Alone);
    int count() const { return int(m_linkOfController.size()); }
    int linkCount() const { return int(m_links.size()); }
    bool has(int controller) const { return controller >= 1 && controller <= count(); }
    // The link a controller sends on.
    CFakeUdpController &at(int controller) const;
    // 0 for a number that is no storm controller's.
    int linkNumberOf(int controller) const;
    CFakeUdpController &link(int index) const { return *m_links.at(size_t(index)); }
    int linkNumber(int index) const { return m_linkNumbers.at(size_t(index)); }

    // A step as its controller sends it, stamped with its link's clock,
    // which goes on a second a message.
    void send(const StormStep &step);
    // The time the last step sent was stamped with.
    QDateTime lastStamp() const { return m_lastStamp; }
    void beat();
    // Each link loses the first datagram of its next messages.
    void loseNextSends(int count);
    int unacknowledged() const;
    int resends() const;
    // The fewest and the most messages a link has in flight.
    QPair<int, int> inFlight() const;
    // Every link keeps its numbered datagrams from now on.
    void recordTransmissions();

    // The time commands the link that heard fewest of them heard.  Each
    // link's datagrams are read once: the waits ask after every event, and
    // reading them all again each time would slow the bench's own loop, and
    // so its reading of the clients, in a storm.
    int timeSetsAtEveryController();
    // An operator's 控制器对时 from a station of its own: the server sends
    // its time (0x95) to every controller.  True once every link had it.
    bool setTimeFromAStation(quint16 clientPort, int patienceMs);

private:
    std::vector<std::unique_ptr<CFakeUdpController>> m_links;
    std::vector<int> m_linkNumbers;
    // By controller number - 1: the index of its link.
    std::vector<int> m_linkOfController;
    std::vector<int> m_timeSets;
    std::vector<int> m_scannedDatagrams;
    QDateTime m_lastStamp;
};
