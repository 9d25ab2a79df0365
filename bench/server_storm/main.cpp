// A site's storm through the real server, next to a bare server writing
// the same bytes to the same clients in the same run.  32 fake UDP
// controllers send 320 device events each (64 devices, each through fire,
// fault, fault's end, isolation and isolation's end in an order of its
// own), with heartbeats numbered in the same count, 64 messages in flight
// and what is not acknowledged sent again; 50 raw clients read every
// message.  A quarter of the way in every controller loses its next two
// messages while an operator's time set goes out; halfway the server is
// ended with SIGKILL, the controllers go on while it is down, it is
// started again, a second time set goes out amid the resends, and the
// clients log in again.  Two bare servers, each with 50 clients of its own
// (read on a thread of their own), are handed every message the server
// sends the first client, as it is read, and write them to each of their
// connections: the
// one the server is judged against writes each message to each client on
// its own, the other each hand-over in one write (printed beside it).
// Printed: the latency of every fire alarm and every fault at every client
// (p50, p99, max), live while the server ran, from the controller's send the
// server could hear to the client's read (a datagram the network lost is
// heard from its resend; from the first send too, beside it), and apart
// from them those the kill caught on their way; the server's CPU time per event it delivered to a client (both of its
// lives), next to the bare server's per event it delivered, and their ratio.
// Checked (the bench fails otherwise): every message acknowledged; both
// time sets at every controller; every client's picture is the one this
// bench works out from what the controllers sent; every fire and fault
// sent after the clients' second login reached every client live; the bare
// servers were handed the very bytes the server sent, and every bare
// connection got them all.
// Targets of a full run, the same at every scale: every fire at every
// client within 1 s and every fault within 10 s, and the server's CPU per
// delivered event within twice the bare server's.
// --quick: 4 controllers, 5 clients, 4 devices each, over 1 s.
// --scale N: N times the devices of each controller, and so the events,
// over N times the storm's time (the same rate).
// --busy N: N busy loops (processes of their own) run beside the storm.
// --server-program PATH: the server program to run instead of this
// build's (an older build, for a comparison in the same conditions).

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CBareServer.h"
#include "CFakeMonitorClient.h"
#include "CStormClient.h"
#include "CStormControllers.h"
#include "StormPlan.h"
#include "SystemPorts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
using namespace StormPlan;

int kControllers = 32;
int kClients = 50;
int kDevicesPerController = 64;
int kStormMs = 20000;
const int kBeatMs = 1000;
const int kPatienceMs = 90000;

// CPU time a process has used, in ms; -1 when it cannot be read.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the program's name: state is the first, utime the
    // twelfth, stime the thirteenth.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

const char *stringOption(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

struct Site
{
    CAlarmSite site;
    CStormControllers controllers;
    std::vector<std::unique_ptr<CStormClient>> clients;
    // The judged bare side writes each message on its own; the other shows
    // what writing a hand-over at once costs.
    CBareServer bare{CBareServer::Writes::EachMessage};
    CBareServer bareJoined{CBareServer::Writes::EachHandOver};
    qint64 handedToBare = 0;
    qint64 messagesToBare = 0;
    // Each controller's messages whose first datagram the network loses.
    QHash<int, int> toLose;

    bool prepare(const QElapsedTimer &clock, const char *serverProgram)
    {
        if (!prepareSite(site, kClients))
            return false;
        if (serverProgram) {
            const QString target = site.folder().filePath(QStringLiteral("ZynServer"));
            QFile::remove(target);
            if (!QFile::copy(QString::fromLocal8Bit(serverProgram), target)
                || !QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner))
                return false;
        }
        if (!controllers.add(site, kControllers))
            return false;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(std::make_unique<CStormClient>(clock, QStringLiteral("op%1").arg(i)));
        if (!bare.connectClients(kClients) || !bareJoined.connectClients(kClients))
            return false;
        // The bare servers are handed what the server sends the first client.
        clients.front()->setTap([this](const QList<QByteArray> &messages) {
            for (const QByteArray &message : messages)
                handedToBare += message.size();
            messagesToBare += messages.size();
            bare.deliver(messages);
            bareJoined.deliver(messages);
        });
        return BenchTiming::waitUntil([this] {
            return bare.connections() == kClients && bareJoined.connections() == kClients;
        }, 10000);
    }

    bool logInAll()
    {
        for (auto &client : clients) {
            if (!client->logIn(SystemPorts::clientProtocol))
                return false;
        }
        return BenchTiming::waitUntil([this] {
            return std::all_of(clients.cbegin(), clients.cend(), [](const auto &client) { return client->listClosed(); });
        }, kPatienceMs);
    }

    void beatClients()
    {
        for (auto &client : clients)
            client->beat();
    }

    // True when the network loses the step's first datagram.
    bool send(const StormStep &step)
    {
        controllers.send(step);
        int &losing = toLose[step.controller];
        if (losing == 0)
            return false;
        --losing;
        return true;
    }

    void loseNextSends(int count)
    {
        controllers.loseNextSends(count);
        for (int c = 1; c <= kControllers; ++c)
            toLose[c] = count;
    }

    bool setTimeFromAStation() { return controllers.setTimeFromAStation(SystemPorts::clientProtocol, kPatienceMs); }

    qint64 serverDeliveries() const
    {
        qint64 count = 0;
        for (const auto &client : clients)
            count += client->eventsReceived();
        return count;
    }
};

// When a fire or a fault was sent, ms on the bench's clock, and when the
// server could first hear it: a datagram the network lost is heard from
// its resend, the controller's resend interval later.
struct Sends
{
    QHash<StormState, double> sentAt;
    QHash<StormState, double> audibleAt;
};

// Sends the steps evenly over the time given, the controllers beating
// meanwhile.
void sendSteps(Site &site, const QList<StormStep> &steps, int ms, const QElapsedTimer &clock, Sends &sends)
{
    QElapsedTimer phase;
    phase.start();
    qint64 lastBeat = 0;
    int sent = 0;
    BenchTiming::waitUntil([&] {
        const int due = qMin(int(steps.size()), int(phase.elapsed() * steps.size() / qMax(1, ms)) + 1);
        for (; sent < due; ++sent) {
            const StormStep &step = steps.at(sent);
            const double now = BenchTiming::elapsedMs(clock);
            const bool lost = site.send(step);
            if (step.code == kFire || step.code == kFault) {
                const StormState state = stateOf(step, step.code == kFire ? kFireNumber : kFaultNumber);
                sends.sentAt.insert(state, now);
                sends.audibleAt.insert(state, lost ? now + kResendMs : now);
            }
        }
        if (phase.elapsed() - lastBeat >= kBeatMs) {
            lastBeat = phase.elapsed();
            site.controllers.beat();
        }
        return sent == steps.size();
    }, ms + kPatienceMs);
}

struct Latencies
{
    // From the moment the server could hear each one.
    QList<double> fires;
    QList<double> faults;
    // From the first send, lost datagrams included.
    QList<double> firesFromFirstSend;
    QList<double> faultsFromFirstSend;
    int missing = 0;
    // The slowest fire: when it was sent, ms on the bench's clock.
    double slowestFire = -1;
    double slowestFireSent = -1;

    // Every client's latency for each occurrence sent; those that came
    // after the given moment (or never) are counted apart in later.
    void collect(const Site &site, const Sends &sends, double until, Latencies *later)
    {
        for (const auto &client : site.clients) {
            for (auto sent = sends.sentAt.cbegin(); sent != sends.sentAt.cend(); ++sent) {
                const double arrived = client->arrivedLive().value(sent.key(), -1);
                Latencies &into = arrived >= 0 && arrived <= until ? *this : *later;
                if (arrived < 0) {
                    ++into.missing;
                    continue;
                }
                const bool fire = sent.key().number == kFireNumber;
                const double latency = arrived - sends.audibleAt.value(sent.key());
                (fire ? into.fires : into.faults) << latency;
                (fire ? into.firesFromFirstSend : into.faultsFromFirstSend) << arrived - sent.value();
                if (fire && latency > into.slowestFire) {
                    into.slowestFire = latency;
                    into.slowestFireSent = sent.value();
                }
            }
        }
    }
};

void printLatencies(const char *what, const QList<double> &values)
{
    std::printf("%s at every client: p50 %8.1f ms, p99 %8.1f ms, max %8.1f ms (%d)\n", what,
                BenchTiming::percentile(values, 0.5), BenchTiming::percentile(values, 0.99),
                BenchTiming::percentile(values, 1.0), int(values.size()));
}

// Busy loops of their own, beside the storm, until the bench ends.
struct BusyLoops
{
    std::vector<std::unique_ptr<QProcess>> loops;

    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            loops.push_back(std::make_unique<QProcess>());
            loops.back()->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loops.back()->waitForStarted();
        }
    }
    ~BusyLoops()
    {
        for (auto &loop : loops) {
            loop->kill();
            loop->waitForFinished();
        }
    }
};
} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        kControllers = 4;
        kClients = 5;
        kDevicesPerController = 4;
        kStormMs = 1000;
    }
    const int scale = BenchChecks::scale(argc, argv);
    kDevicesPerController *= scale;
    kStormMs *= scale;
    const int busy = BenchChecks::intOption(argc, argv, "--busy", 0, 0, 64);
    const char *serverProgram = stringOption(argc, argv, "--server-program");
    QCoreApplication app(argc, argv);
    BenchChecks checks;
    QElapsedTimer clock;
    clock.start();
    Site site;
    if (!checks.expect(site.prepare(clock, serverProgram), QStringLiteral("the site could not be prepared"))
        || !checks.expect(site.site.startServer(), QStringLiteral("the server did not start: ") + site.site.diagnostics())
        || !checks.expect(site.logInAll(), QStringLiteral("the clients could not log in: ") + site.site.diagnostics()))
        return checks.exitCode();
    QTimer beats;
    QObject::connect(&beats, &QTimer::timeout, [&site] { site.beatClients(); });
    beats.start(5000);
    BusyLoops loops(busy);

    const QList<StormStep> steps = StormPlan::steps({kControllers, kDevicesPerController, 2112, false});
    QSet<StormState> expected;
    for (const StormStep &step : steps)
        apply(expected, step);
    const int quarter = int(steps.size()) / 4;
    const int half = 2 * quarter;
    Sends sentBefore, sentDown, sentAfter;
    const double serverCpuAtStart = processCpuMs(site.site.server()->processId());
    const double bareCpuAtStart = site.bare.cpuMs();
    const double joinedCpuAtStart = site.bareJoined.cpuMs();
    const qint64 deliveriesAtStart = site.serverDeliveries();
    const qint64 bareEventsAtStart = site.clients.front()->eventsReceived();

    const double stormStartMs = BenchTiming::elapsedMs(clock);
    sendSteps(site, steps.mid(0, quarter), kStormMs / 4, clock, sentBefore);
    site.loseNextSends(2);
    const double timeSetMs = BenchTiming::elapsedMs(clock);
    checks.expect(site.setTimeFromAStation(), QStringLiteral("the time set in the storm reached no controller"));
    sendSteps(site, steps.mid(quarter, quarter), kStormMs / 4, clock, sentBefore);
    const int inFlightAtKill = site.controllers.unacknowledged();
    const double firstLifeCpu = processCpuMs(site.site.server()->processId()) - serverCpuAtStart;
    const double killMs = BenchTiming::elapsedMs(clock);
    site.site.killServerHard();
    sendSteps(site, steps.mid(half, quarter), kStormMs / 4, clock, sentDown);
    const bool restarted = site.site.startServer();
    checks.expect(restarted, QStringLiteral("the server did not start again: ") + site.site.diagnostics());
    if (!restarted)
        return checks.exitCode();
    checks.expect(site.setTimeFromAStation(), QStringLiteral("the time set after the restart reached no controller"));
    checks.expect(site.logInAll(), QStringLiteral("the clients could not log in again"));
    const double loggedInAgainMs = BenchTiming::elapsedMs(clock);
    sendSteps(site, steps.mid(3 * quarter), kStormMs - 3 * (kStormMs / 4), clock, sentAfter);

    const bool acknowledged = BenchTiming::waitUntil([&] { return site.controllers.unacknowledged() == 0; }, kPatienceMs);
    const auto allShowIt = [&] {
        return std::all_of(site.clients.cbegin(), site.clients.cend(),
                           [&](const auto &client) { return client->picture() == expected; });
    };
    BenchTiming::waitUntil(allShowIt, kPatienceMs);
    // Nothing overturns the picture a moment later.
    BenchTiming::runEventsFor(2000);
    const double serverCpu = firstLifeCpu + processCpuMs(site.site.server()->processId());
    site.bare.drain();
    site.bareJoined.drain();
    BenchTiming::waitUntil([&] {
        return site.bare.fewestBytesRead() >= site.handedToBare && site.bareJoined.fewestBytesRead() >= site.handedToBare;
    }, 10000);
    const double bareCpu = site.bare.cpuMs() - bareCpuAtStart;
    const double joinedCpu = site.bareJoined.cpuMs() - joinedCpuAtStart;
    const qint64 deliveries = site.serverDeliveries() - deliveriesAtStart;
    const qint64 bareDeliveries = (site.clients.front()->eventsReceived() - bareEventsAtStart) * kClients;

    Latencies live, crossed, after, late;
    live.collect(site, sentBefore, killMs, &crossed);
    after.collect(site, sentAfter, 1e12, &late);
    const QList<double> fires = live.fires + after.fires;
    const QList<double> faults = live.faults + after.faults;
    const double fireMaxFromFirstSend = BenchTiming::percentile(live.firesFromFirstSend + after.firesFromFirstSend, 1.0);
    const double faultMaxFromFirstSend =
        BenchTiming::percentile(live.faultsFromFirstSend + after.faultsFromFirstSend, 1.0);
    int wrongClients = 0;
    int endedShown = 0;
    int activeMissing = 0;
    const int bareShort = (site.bare.fewestBytesRead() == site.handedToBare ? 0 : 1)
                          + (site.bareJoined.fewestBytesRead() == site.handedToBare ? 0 : 1);
    for (const auto &client : site.clients) {
        if (client->picture() == expected)
            continue;
        ++wrongClients;
        endedShown += int((client->picture() - expected).size());
        activeMissing += int((expected - client->picture()).size());
    }
    const double serverPerEvent = deliveries > 0 ? serverCpu * 1000.0 / double(deliveries) : -1;
    const double barePerEvent = bareDeliveries > 0 ? bareCpu * 1000.0 / double(bareDeliveries) : -1;
    const double ratio = barePerEvent > 0 ? serverPerEvent / barePerEvent : -1;
    const double joinedPerEvent = bareDeliveries > 0 ? joinedCpu * 1000.0 / double(bareDeliveries) : -1;

    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().left(14).trimmed() : QByteArray();
    std::printf("%s\n", BenchTiming::buildKind());
    std::printf("storm: %d events of %d devices from %d controllers, with their heartbeats, to %d clients in %.1f s "
                "(%.0f a second); SIGKILL after %d with %d unacknowledged, %d sent while it was down; %d sent again "
                "by the controllers; time sets heard by every controller: %d; %d busy loops beside it, load %s at "
                "the end%s\n",
                int(steps.size()), kControllers * kDevicesPerController, kControllers, kClients, kStormMs / 1000.0,
                steps.size() * 1000.0 / qMax(1, kStormMs), half, inFlightAtKill, quarter, site.controllers.resends(),
                site.controllers.timeSetsAtEveryController(), busy, load.constData(),
                serverProgram ? qPrintable(QStringLiteral("; server program ") + QString::fromLocal8Bit(serverProgram))
                              : "");
    printLatencies("fire latency, live, from the send the server could hear", fires);
    printLatencies("fault latency, live, from the send the server could hear", faults);
    std::printf("from the first send, the network's lost datagrams included (%d of the storm's, heard from their "
                "resend %d ms later): slowest fire %.1f ms, slowest fault %.1f ms\n",
                2 * kControllers, kResendMs, fireMaxFromFirstSend, faultMaxFromFirstSend);
    std::printf("slowest before the kill: fire %.1f ms (sent %.1f s into the storm), fault %.1f ms; after the "
                "restart: fire %.1f ms (sent %.1f s into the storm), fault %.1f ms\n",
                live.slowestFire, (live.slowestFireSent - stormStartMs) / 1000.0, BenchTiming::percentile(live.faults, 1.0),
                after.slowestFire, (after.slowestFireSent - stormStartMs) / 1000.0,
                BenchTiming::percentile(after.faults, 1.0));
    std::printf("caught by the kill (sent before it, shown live after the restart or never live): %d fires and "
                "faults at clients, %d of them only in the login list\n",
                int(crossed.fires.size() + crossed.faults.size() + crossed.missing), crossed.missing);
    std::printf("server CPU %.0f ms for %lld events delivered to the clients: %.2f us an event   bare server "
                "writing each message the server sent to each client on its own: %.0f ms for %lld: %.2f us an "
                "event   ratio %.2f   (a bare server writing each hand-over to each client at once: %.2f us an "
                "event)\n",
                serverCpu, static_cast<long long>(deliveries), serverPerEvent, bareCpu,
                static_cast<long long>(bareDeliveries), barePerEvent, ratio, joinedPerEvent);
    std::printf("phases, s into the storm: time set %.1f, SIGKILL %.1f, clients logged in again %.1f\n",
                (timeSetMs - stormStartMs) / 1000.0, (killMs - stormStartMs) / 1000.0,
                (loggedInAgainMs - stormStartMs) / 1000.0);
    std::printf("pictures: %d active states expected, %d of %d clients show them; ended shown %d, active missing %d; "
                "clients logged in again %.0f ms after the kill\n",
                int(expected.size()), kClients - wrongClients, kClients, endedShown, activeMissing,
                loggedInAgainMs - killMs);
    std::fflush(stdout);

    checks.expect(acknowledged, QStringLiteral("messages never acknowledged: %1").arg(site.controllers.unacknowledged()));
    checks.expect(site.controllers.timeSetsAtEveryController() >= 2,
                  QStringLiteral("time sets heard by every controller: %1, 2 sent").arg(site.controllers.timeSetsAtEveryController()));
    checks.expectEqual(wrongClients, 0,
                       QStringLiteral("clients whose picture is not the site's (%1 ended shown, %2 active missing)")
                           .arg(endedShown).arg(activeMissing));
    checks.expectEqual(late.missing + late.fires.size() + late.faults.size(), 0,
                       QStringLiteral("fires and faults sent after the second login that missed a client live"));
    checks.expectEqual(bareShort, 0, QStringLiteral("bare servers a client of which did not get every byte handed over"));
    checks.expectEqual(site.handedToBare, site.clients.front()->serverBytes(),
                       QStringLiteral("bytes handed to the bare servers against the bytes the server sent"));
    checks.expect(deliveries > 0 && bareDeliveries > 0, QStringLiteral("no event delivered"));
    checks.expectAtMost(BenchTiming::percentile(fires, 1.0), 1000, QStringLiteral("slowest fire at a client, ms"));
    checks.expectAtMost(BenchTiming::percentile(faults, 1.0), 10000, QStringLiteral("slowest fault at a client, ms"));
    checks.expectAtMost(ratio, 2.0, QStringLiteral("server CPU per delivered event over the bare server's"));
    return checks.exitCode();
}
