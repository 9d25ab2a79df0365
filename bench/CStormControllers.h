#pragma once

#include "StormPlan.h"

#include <QPair>

#include <memory>
#include <vector>

class CAlarmSite;
class CFakeUdpController;

// A storm's fake UDP controllers, 1 to count, each on an address of its
// own (127.0.0.<number>) and on the site's controller rows: their sends,
// beats and lost datagrams, what waits for an acknowledgement, and the
// time sets they heard.
class CStormControllers
{
public:
    CStormControllers();
    ~CStormControllers();

    // Binds the controllers and adds each to the site; their clocks run an
    // hour ahead and they send again what is not acknowledged.
    bool add(CAlarmSite &site, int count);
    int count() const { return int(m_controllers.size()); }
    CFakeUdpController &at(int controller) const { return *m_controllers.at(size_t(controller - 1)); }

    // A step as its controller sends it, stamped with its clock, which goes
    // on a second a message.
    void send(const StormStep &step);
    void beat();
    // Each controller loses the first datagram of its next messages.
    void loseNextSends(int count);
    int unacknowledged() const;
    int resends() const;
    // The fewest and the most messages a controller has in flight.
    QPair<int, int> inFlight() const;

    // The time commands the controller that heard fewest of them heard.
    // Each controller's datagrams are read once: the waits ask after every
    // event, and reading them all again each time would slow the bench's
    // own loop, and so its reading of the clients, in a storm.
    int timeSetsAtEveryController();
    // An operator's 控制器对时 from a station of its own: the server sends
    // its time (0x95) to every controller.  True once every controller had
    // it.
    bool setTimeFromAStation(quint16 clientPort, int patienceMs);

private:
    std::vector<std::unique_ptr<CFakeUdpController>> m_controllers;
    std::vector<int> m_timeSets;
    std::vector<int> m_scannedDatagrams;
};
