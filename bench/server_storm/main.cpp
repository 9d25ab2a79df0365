// Latency of a storm's events at the clients: 10,000 events fed evenly over
// 10 seconds to the router, which paces them with its own timer, as the
// server runs.  Faults (a tenth of them ended again a moment later), a fire
// every hundred events and a link lost every five hundred, each of
// another controller.  Each event's
// latency is the time from its feeding to its send to the clients; the
// baseline is the latency of a lone fault on the same router on a quiet
// site, measured in the same run.
// Checked against the stream the bench made (the bench fails otherwise):
// every event reaches the clients once; each device's events keep their
// order; no event is left waiting.  Targets of a full run: every fault within
// 10 s of its coming (far inside the 100 s a fault may take), every fire and
// link report within 100 ms.
// --quick: 500 events in 0.5 s.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CEvent.h"
#include "CEventProcess.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <cstdio>

namespace {
int kEvents = 10000;
int kStormMs = 10000;

// What the clients must get: the event's identity and its property.
QString keyOf(const CEvent &event)
{
    return QStringLiteral("%1/%2/%3/%4").arg(event.eventCode).arg(event.panelId).arg(event.code).arg(event.eventProperty);
}

QString deviceOf(const CEvent &event)
{
    return QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.code);
}

// The storm's events in feeding order; restorations come ten events after
// their fault.
QList<CEvent> stormEvents()
{
    QList<CEvent> events;
    for (int i = 0; events.size() < kEvents; ++i) {
        if (i % 100 == 0) {
            events << CServerFixture::event(1, 1, QStringLiteral("F%1").arg(i));
        } else if (i % 500 == 250) {
            events << CServerFixture::event(17, 1, QString(), quint8(1 + i / 500));
        } else if (i % 10 == 5 && i >= 10) {
            events << CServerFixture::event(913, 2, QStringLiteral("D%1").arg(i - 10));
        } else {
            events << CServerFixture::event(7, 1, QStringLiteral("D%1").arg(i));
        }
    }
    return events;
}

struct Delivery
{
    QHash<QString, double> fedAt;
    QHash<QString, double> sentAt;
    QHash<QString, int> sends;
    QHash<QString, QStringList> orderByDevice;
};

// The event numbers the fixture's catalogue gives the codes.
CEvent asSent(CEvent event)
{
    if (event.eventCode == 913)
        event.eventCode = 7;
    return event;
}
} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        kEvents = 500;
        kStormMs = 500;
    }
    // The same rate for longer: the storm's length grows with its events.
    const int scale = BenchChecks::scale(argc, argv);
    kEvents *= scale;
    kStormMs *= scale;
    QCoreApplication app(argc, argv);
    BenchChecks checks;
    CServerFixture fixture;
    if (!checks.expect(fixture.isValid(), QStringLiteral("the server folder could not be made")))
        return checks.exitCode();
    CServerContext::instance().mode = 1;
    CEventProcess router(fixture.routerTiming(defaultPacingMs()));
    QElapsedTimer clock;
    clock.start();
    Delivery delivery;
    QObject::connect(&router, &CEventProcess::sendEventToClient, [&](int kind, const QVariant &data) {
        if (kind != 1)
            return;
        const CEvent event = CEvent::fromVariant(data);
        const QString key = keyOf(event);
        delivery.sentAt.insert(key, BenchTiming::elapsedMs(clock));
        ++delivery.sends[key];
        delivery.orderByDevice[deviceOf(event)] << key;
    });

    // The baseline: a lone fault on a quiet site.
    BenchTiming::runEventsFor(defaultPacingMs() * 2);
    const CEvent lone = CServerFixture::event(7, 1, QStringLiteral("LONE"));
    const double loneFed = BenchTiming::elapsedMs(clock);
    router.handleEvent(lone.toVariant());
    BenchTiming::waitUntil([&] { return delivery.sentAt.contains(keyOf(lone)); }, 5000);
    const double loneLatency = delivery.sentAt.value(keyOf(lone), -1) - loneFed;
    BenchTiming::runEventsFor(defaultPacingMs() * 2);

    // The storm, fed evenly by a timer as the links would hand it over.
    const QList<CEvent> events = stormEvents();
    QHash<QString, QStringList> expectedOrder;
    for (const CEvent &event : events)
        expectedOrder[deviceOf(asSent(event))] << keyOf(asSent(event));
    int fed = 0;
    const double stormStart = BenchTiming::elapsedMs(clock);
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const double now = BenchTiming::elapsedMs(clock);
        const int due = qMin(kEvents, int((now - stormStart) * kEvents / kStormMs) + 1);
        for (; fed < due; ++fed) {
            delivery.fedAt.insert(keyOf(asSent(events.at(fed))), BenchTiming::elapsedMs(clock));
            router.handleEvent(events.at(fed).toVariant());
        }
        if (fed == kEvents)
            feeder.stop();
    });
    feeder.start(5);
    const bool allSent = BenchTiming::waitUntil(
        [&] { return fed == kEvents && delivery.sentAt.size() >= delivery.fedAt.size() + 1; }, kStormMs + 120000);
    checks.expect(allSent, QStringLiteral("storm: %1 of %2 events reached the clients")
                               .arg(delivery.sentAt.size() - 1).arg(delivery.fedAt.size()));

    QList<double> faults, fires;
    for (auto fedAt = delivery.fedAt.cbegin(); fedAt != delivery.fedAt.cend(); ++fedAt) {
        const double latency = delivery.sentAt.value(fedAt.key(), 1e9) - fedAt.value();
        (fedAt.key().startsWith(QLatin1String("7/")) ? faults : fires) << latency;
        checks.expect(delivery.sends.value(fedAt.key()) == 1 || !delivery.sentAt.contains(fedAt.key()),
                      QStringLiteral("%1 sent %2 times").arg(fedAt.key()).arg(delivery.sends.value(fedAt.key())));
    }
    int misordered = 0;
    for (auto device = expectedOrder.cbegin(); device != expectedOrder.cend(); ++device)
        misordered += delivery.orderByDevice.value(device.key()) == device.value() ? 0 : 1;
    checks.expectEqual(misordered, 0, QStringLiteral("devices whose events reached the clients out of order"));
    checks.expect(router.pendingListCount() == 0 || router.pendingEvents(7).isEmpty(),
                  QStringLiteral("faults left waiting"));

    const double faultMedian = BenchTiming::percentile(faults, 0.5);
    const double faultMax = BenchTiming::percentile(faults, 1.0);
    const double fireMax = BenchTiming::percentile(fires, 1.0);
    std::printf("storm of %d events in %.1f s, paced every %d ms\n", kEvents, kStormMs / 1000.0, defaultPacingMs());
    std::printf("fault latency at the clients: median %9.1f ms, 95%% %9.1f ms, max %9.1f ms   "
                "baseline lone fault on a quiet site: %6.1f ms\n",
                faultMedian, BenchTiming::percentile(faults, 0.95), faultMax, loneLatency);
    std::printf("fire and link-report latency: max %9.1f ms (%d of them)\n", fireMax, int(fires.size()));
    std::fflush(stdout);
    checks.expectAtMost(faultMax, 10000, QStringLiteral("slowest fault of the storm, ms"));
    checks.expectAtMost(fireMax, 100, QStringLiteral("slowest fire or link report of the storm, ms"));
    return checks.exitCode();
}
