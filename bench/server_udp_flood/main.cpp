// A fire alarm from a UDP controller, from the datagram's send to the link's
// event, on a quiet port (the baseline) and behind a flood of junk sent from
// an address no controller row names just before it (the controller's own
// address is taken from any port).  The target is
// the alarm within 1000 ms during the flood.
// Checked (the bench fails otherwise): every alarm is the one the bench sent
// (its controller and loop).  A full run also fails when a flooded alarm
// misses the target; the target is the alarm's own, not the flood's, so it
// is judged at every scale.
// --quick: 2 rounds of a small flood.
// --scale N: N times the junk datagrams before each flooded alarm (5,000 at
// 1); past the port's receive room the system cuts the burst, the alarm's
// datagram perhaps with it, and the controller sends it again.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CEvent.h"
#include "CFakeUdpController.h"
#include "CLinkCatalog.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"
#include "ControllerOrvx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <cstdio>

namespace {
int kRounds = 10;
// What the port's receive room holds at once: a larger burst is cut by the
// system before the server sees it, the alarm's datagram included (the
// controller then sends it again).
int kFlood = 5000;
const int kTargetMs = 1000;
const int kPanel = 4;
// The fire alarm's code in the link test catalogue.
const quint8 kFireCode = 5;

// A smoke detector's fire alarm on the given loop, address 300.
QByteArray alarmRest(int loop)
{
    QByteArray rest = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                      + QByteArray::fromHex("01020304050607");
    rest[0] = char(loop >> 8);
    rest[1] = char(loop & 0xFF);
    return rest;
}

struct Alarm
{
    double ms = -1;
    int panel = -1;
    int loop = -1;
};

Alarm timeAlarm(CFakeUdpController &controller, ControllerOrvx &link, QUdpSocket *flood, quint16 serverPort,
                int loop)
{
    Alarm alarm;
    bool heard = false;
    const QMetaObject::Connection connection =
        QObject::connect(&link, &Controller::sendEvent, [&](const QVariant &data) {
            const CEvent event = CEvent::fromVariant(data);
            alarm.panel = event.panelId;
            alarm.loop = event.loop;
            heard = true;
        });
    const QByteArray junk = QByteArray::fromHex("7e01") + QByteArray(60, '\x7e');
    QElapsedTimer timer;
    timer.start();
    if (flood) {
        for (int i = 0; i < kFlood; ++i)
            flood->writeDatagram(junk, QHostAddress::LocalHost, serverPort);
    }
    controller.sendNumbered(kFireCode, kPanel, alarmRest(loop));
    if (BenchTiming::waitUntil([&] { return heard; }, 30000))
        alarm.ms = BenchTiming::elapsedMs(timer);
    QObject::disconnect(connection);
    // Whatever is left of the flood is read before the next round.
    BenchTiming::runEventsFor(200);
    return alarm;
}
} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        kRounds = 2;
        kFlood = 2000;
    }
    kFlood *= BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    CLinkCatalog catalog;
    CServerContext::instance().netAddress = QHostAddress(QHostAddress::LocalHost);
    std::printf("%s; %d rounds, %d junk datagrams before each flooded alarm\n", BenchTiming::buildKind(), kRounds,
                kFlood);
    CFakeUdpController controller;
    QUdpSocket beacons;
    QUdpSocket flood;
    BenchChecks checks;
    if (!checks.expect(controller.bind() && beacons.bind(QHostAddress(QHostAddress::LocalHost), 0)
                           && flood.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0),
                       QStringLiteral("loopback sockets bound")))
        return checks.exitCode();
    OrvxLinkSettings settings;
    settings.localPort = 0;
    settings.controllerPort = controller.port();
    settings.beaconTarget = QHostAddress::LocalHost;
    settings.beaconPort = beacons.localPort();
    CUdpControllerPort port(settings);
    ControllerOrvx link(controller.commValue(), kPanel, 240, &port);
    controller.setServerPort(port.localPort());

    // As a controller does: an alarm not acknowledged is sent again.
    controller.setResendMs(250);
    QList<double> quiet, flooded;
    for (int round = 0; round < kRounds; ++round) {
        const Alarm calm = timeAlarm(controller, link, nullptr, port.localPort(), 200 + round);
        const Alarm busy = timeAlarm(controller, link, &flood, port.localPort(), 300 + round);
        checks.expect(calm.ms >= 0 && calm.panel == kPanel && calm.loop == 200 + round,
                      QStringLiteral("quiet alarm %1 heard as sent (panel %2, loop %3)")
                          .arg(round).arg(calm.panel).arg(calm.loop));
        checks.expect(busy.ms >= 0 && busy.panel == kPanel && busy.loop == 300 + round,
                      QStringLiteral("flooded alarm %1 heard as sent (panel %2, loop %3)")
                          .arg(round).arg(busy.panel).arg(busy.loop));
        quiet << calm.ms;
        flooded << busy.ms;
    }
    const double worst = BenchTiming::percentile(flooded, 1.0);
    std::printf("fire alarm, quiet port:        median %7.1f ms, worst %7.1f ms\n",
                BenchTiming::percentile(quiet, 0.5), BenchTiming::percentile(quiet, 1.0));
    std::printf("fire alarm, behind the flood:  median %7.1f ms, worst %7.1f ms (target < %d ms)\n",
                BenchTiming::percentile(flooded, 0.5), worst, kTargetMs);
    std::printf("junk datagrams dropped at the port: %lld\n", static_cast<long long>(port.droppedDatagrams()));
    checks.expectTarget(worst < kTargetMs, QStringLiteral("flooded alarm worst %1 ms, target under %2 ms").arg(worst).arg(kTargetMs));
    return checks.exitCode();
}
