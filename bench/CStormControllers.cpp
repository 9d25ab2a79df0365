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

CStormControllers::CStormControllers() = default;
CStormControllers::~CStormControllers() = default;

bool CStormControllers::add(CAlarmSite &site, int count)
{
    for (int c = 1; c <= count; ++c) {
        auto controller = std::make_unique<CFakeUdpController>();
        if (!controller->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(c)), CAlarmSite::NetworkControllerPort))
            return false;
        controller->setServerPort(SystemPorts::serverLocalPort);
        controller->setResendMs(StormPlan::kResendMs);
        controller->setClock(QDateTime::currentDateTime().addSecs(StormPlan::kClockAheadSecs));
        if (!site.addNetworkController(c, controller->address().toString()))
            return false;
        m_controllers.push_back(std::move(controller));
    }
    return true;
}

void CStormControllers::send(const StormStep &step)
{
    CFakeUdpController &controller = at(step.controller);
    controller.sendNumbered(step.code, quint8(step.controller), StormPlan::deviceRest(step, controller.clock()));
    controller.setClock(controller.clock().addSecs(1));
}

void CStormControllers::beat()
{
    for (int c = 1; c <= count(); ++c)
        at(c).sendBeat(quint8(c));
}

void CStormControllers::loseNextSends(int count)
{
    for (const auto &controller : m_controllers)
        controller->loseNextSends(count);
}

int CStormControllers::unacknowledged() const
{
    int total = 0;
    for (const auto &controller : m_controllers)
        total += controller->unacknowledged();
    return total;
}

int CStormControllers::resends() const
{
    int total = 0;
    for (const auto &controller : m_controllers)
        total += controller->resends();
    return total;
}

QPair<int, int> CStormControllers::inFlight() const
{
    QPair<int, int> range{INT_MAX, 0};
    for (const auto &controller : m_controllers) {
        range.first = qMin(range.first, controller->inFlight());
        range.second = qMax(range.second, controller->inFlight());
    }
    return range;
}

int CStormControllers::timeSetsAtEveryController()
{
    m_timeSets.resize(m_controllers.size(), 0);
    m_scannedDatagrams.resize(m_controllers.size(), 0);
    int fewest = INT_MAX;
    for (size_t i = 0; i < m_controllers.size(); ++i) {
        const QList<QByteArray> datagrams = m_controllers[i]->datagrams();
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
    const int before = timeSetsAtEveryController();
    station.send(CFakeMonitorClient::message(QStringLiteral("SetTime")));
    return BenchTiming::waitUntil([&] { return timeSetsAtEveryController() > before; }, patienceMs);
}
