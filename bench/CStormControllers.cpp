/*
 * Maps a storm's controllers, counted from 1, onto the fake UDP links that send for them. add()
 * fills the links, their numbers and the controller-to-link index together, and send() and beat()
 * find a link through that index, so add() comes first. Resends, losses and time sets are handled
 * per link, because two controllers behind one link share its clock and its message count.
 */
#include "CStormControllers.h"

#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "SystemPorts.h"

#include <climits>

namespace {
// The server's command to a controller: head 7E 01 01 01, LEN, the command
// byte (0x95 the time).
const QByteArray kCommandHead = QByteArray::fromHex("7e010101");
const quint8 kTimeCommand = 0x95;
} // namespace

// Defined here, where CFakeUdpController is a complete type: the header only declares it, and
// destroying the unique_ptrs in m_links needs the whole class.
CStormControllers::CStormControllers() = default;
CStormControllers::~CStormControllers() = default;

bool CStormControllers::add(CAlarmSite &site, int count, Links links)
{
    const int alone = links == Links::Alone ? count : count / 2;
    for (int c = 1; c <= count; ++c) {
        // Shared with a count of 8, controllers 1 to 4 are alone, 5 and 7 open links 9 and 10, and
        // 6 and 8 join them. With 6, the last controller has link 8 to itself.
        const bool ownLink = c <= alone || (c - alone) % 2 == 1;
        if (ownLink) {
            const int number = c <= alone ? c : count + (c - alone + 1) / 2;
            auto link = std::make_unique<CFakeUdpController>();
            if (!link->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(number)), CAlarmSite::NetworkControllerPort))
                return false;
            link->setServerPort(SystemPorts::serverLocalPort);
            link->setResendMs(StormPlan::kResendMs);
            link->setClock(QDateTime::currentDateTime().addSecs(StormPlan::kClockAheadSecs));
            if (!site.addNetworkController(number, link->address().toString()))
                return false;
            m_links.push_back(std::move(link));
            m_linkNumbers.push_back(number);
        }
        // A controller that opened no link takes the newest one, which the controller just before
        // it opened.
        m_linkOfController.push_back(int(m_links.size()) - 1);
    }
    return true;
}

CFakeUdpController &CStormControllers::at(int controller) const
{
    // A number outside 1 to count() makes vector::at throw; linkNumberOf() asks has() first for
    // that reason.
    return *m_links.at(size_t(m_linkOfController.at(size_t(controller - 1))));
}

int CStormControllers::linkNumberOf(int controller) const
{
    if (!has(controller))
        return 0;
    return m_linkNumbers.at(size_t(m_linkOfController.at(size_t(controller - 1))));
}

void CStormControllers::send(const StormStep &step)
{
    CFakeUdpController &link = at(step.controller);
    m_lastStamp = link.clock();
    link.sendNumbered(step.code, quint8(step.controller), StormPlan::deviceRest(step, m_lastStamp));
    link.setClock(m_lastStamp.addSecs(1));
}

// A link beats once, in the name of its first controller.
void CStormControllers::beat()
{
    // Controllers behind one link are neighbours in number, so comparing with the previous index
    // is enough: 8 shared controllers beat as 1, 2, 3, 4, 5 and 7.
    int last = -1;
    for (int c = 1; c <= count(); ++c) {
        if (m_linkOfController.at(size_t(c - 1)) == last)
            continue;
        last = m_linkOfController.at(size_t(c - 1));
        at(c).sendBeat(quint8(c));
    }
}

void CStormControllers::loseNextSends(int count)
{
    for (const auto &link : m_links)
        link->loseNextSends(count);
}

int CStormControllers::unacknowledged() const
{
    int total = 0;
    for (const auto &link : m_links)
        total += link->unacknowledged();
    return total;
}

int CStormControllers::resends() const
{
    int total = 0;
    for (const auto &link : m_links)
        total += link->resends();
    return total;
}

QPair<int, int> CStormControllers::inFlight() const
{
    // Starts inverted, so the first link sets both ends; without links it stays INT_MAX and 0.
    QPair<int, int> range{INT_MAX, 0};
    for (const auto &link : m_links) {
        range.first = qMin(range.first, link->inFlight());
        range.second = qMax(range.second, link->inFlight());
    }
    return range;
}

void CStormControllers::recordTransmissions()
{
    for (const auto &link : m_links)
        link->recordTransmissions();
}

int CStormControllers::timeSetsAtEveryController()
{
    m_timeSets.resize(m_links.size(), 0);
    m_scannedDatagrams.resize(m_links.size(), 0);
    int fewest = INT_MAX;
    for (size_t i = 0; i < m_links.size(); ++i) {
        const QList<QByteArray> datagrams = m_links[i]->datagrams();
        // Goes on from the first datagram not yet read, which relies on the link's list only
        // growing at its end.
        for (; m_scannedDatagrams[i] < datagrams.size(); ++m_scannedDatagrams[i]) {
            const QByteArray &datagram = datagrams.at(m_scannedDatagrams[i]);
            if (datagram.size() > 5 && datagram.startsWith(kCommandHead) && quint8(datagram.at(5)) == kTimeCommand)
                ++m_timeSets[i];
        }
        fewest = qMin(fewest, m_timeSets[i]);
    }
    return fewest;
}

bool CStormControllers::setTimeFromAStation(quint16 clientPort, int patienceMs)
{
    CFakeMonitorClient station;
    if (!station.connectAndLogIn(clientPort, StormPlan::timeStation(), QStringLiteral("pw"), 30000))
        return false;
    // Counted before the command goes out, so earlier time sets do not end the wait: if each link
    // had heard one, each must reach two. The patience covers this wait only, not the log-in.
    const int before = timeSetsAtEveryController();
    station.send(CFakeMonitorClient::message(QStringLiteral("SetTime")));
    return BenchTiming::waitUntil([&] { return timeSetsAtEveryController() > before; }, patienceMs);
}
