// A storm through the real server, killed in the middle of it: 32 fake UDP
// controllers (each with many numbered messages in flight, sending again
// what is not acknowledged) and 50 logged-in fake clients.  Every device
// goes through its own order of fire, fault, fault's end, isolation and
// isolation's end.  The controllers' clocks run an hour fast; a quarter of
// the way in, while each controller has lost two messages that it will send
// again, an operator's 控制器对时 (one 0x95 to every controller) sets them
// back.  Halfway the server is ended with SIGKILL; the controllers go on
// numbering the storm's third quarter while it is down (from --scale 3 on,
// more than the 64 messages a controller keeps in flight: its window fills
// and the rest wait), then it is started again, a second time set goes out
// amid the resends of those windows, and the clients log in again.
// Printed: the latency of the storm's faults at the clients (from the
// controller's send to the client's message), before the kill and after
// the restart, next to a lone fault on the quiet site; the faults the kill
// caught on their way and those numbered while the server was down, until
// every client had them again; resends; the messages in flight at the
// restart; the time the pictures took to settle after the restart.
// Checked (the bench fails otherwise): every message acknowledged in the
// end; both time sets reached every controller; every client's picture
// (fires, faults, isolations by device) is the one this bench works out
// from what the controllers sent, so no ended event is shown anywhere and
// no active one is missing (each counted and named).  A full run also
// fails when a fault before the kill or after the restart takes longer than
// 10 s to reach the clients: a bound on each fault at any rate, judged at
// every scale.
// --quick: 8 controllers, 10 clients, 2 devices each.
// --scale N: N times the devices of each controller (20 at 1, a hundred to
// a loop) and so the messages, sent over N times the storm's 8 s, at the
// same rate: the picture the restart must tell again grows.  The
// controllers and clients stay as they are (a site's clients are bounded).
// --rate N: the storm's messages sent at N a second, all controllers
// together (its own is some 370: 2,976 messages over 8 s), so a storm as
// dense as a site's worst can be asked for; the 10 s bound holds at any.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CStormControllers.h"
#include "StormPlan.h"
#include "SystemPorts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
using namespace StormPlan;
// A device's state as the clients are told it.
using State = StormState;
using Step = StormStep;

int kControllers = 32;
int kClients = 50;
int kDevicesPerController = 20;
// The storm's messages go out over this time, half before the kill.
int kStormMs = 8000;
const int kPatienceMs = 60000;
const int kMarkerNumber = -1;

QString describe(const QSet<State> &states)
{
    QStringList texts;
    for (const State &state : states)
        texts << QStringLiteral("%1@%2/%3/%4").arg(state.number).arg(state.controller).arg(state.loop).arg(state.address);
    texts.sort();
    return texts.join(QLatin1Char(',')).left(600);
}

// One client's picture, and when its faults came, from the messages it
// was sent: a list opens on a clean screen, an occurrence adds its state, an
// end removes it.
struct ClientPicture
{
    std::unique_ptr<CFakeMonitorClient> link{new CFakeMonitorClient};
    QSet<State> states;
    int scanned = 0;
    int listsClosed = 0;

    // A fault is counted as it comes live; with listed given, also as the
    // login list brings it.
    void scan(double nowMs, QHash<State, double> &faultsArrived, QHash<State, double> *listed = nullptr)
    {
        const QList<QJsonObject> messages = link->messages();
        for (; scanned < messages.size(); ++scanned) {
            const QJsonObject &message = messages.at(scanned);
            if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
                continue;
            const int number = message.value(QStringLiteral("g")).toInt();
            const int property = message.value(QStringLiteral("h")).toInt();
            if (number == kMarkerNumber) {
                if (property == 1)
                    states.clear();
                else
                    ++listsClosed;
                continue;
            }
            if (number != kFireNumber && number != kFaultNumber && number != kIsolationNumber)
                continue;
            const State state{number, message.value(QStringLiteral("d")).toInt(),
                              message.value(QStringLiteral("i")).toInt(), message.value(QStringLiteral("j")).toInt()};
            if (property % 2 == 0) {
                states.remove(state);
                continue;
            }
            states.insert(state);
            if (number == kFaultNumber && listsClosed > 0)
                faultsArrived.insert(state, nowMs);
            else if (number == kFaultNumber && listed)
                listed->insert(state, nowMs);
        }
    }
};

struct Site
{
    CAlarmSite site;
    CStormControllers controllers;
    std::vector<ClientPicture> clients;

    bool prepare() { return prepareSite(site, kClients) && controllers.add(site, kControllers); }

    // New connections of every client, each logged in, each list through;
    // the faults the lists bring go into listed.
    bool logInAll(QHash<State, double> *listed = nullptr, const QElapsedTimer *clock = nullptr)
    {
        clients.clear();
        clients.resize(size_t(kClients));
        for (int i = 0; i < kClients; ++i) {
            if (!clients[size_t(i)].link->connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("op%1").arg(i),
                                                         QStringLiteral("pw"), 30000))
                return false;
        }
        QHash<State, double> ignored;
        return BenchTiming::waitUntil([&] {
            for (ClientPicture &client : clients) {
                client.scan(clock ? BenchTiming::elapsedMs(*clock) : 0, ignored, listed);
                if (client.listsClosed == 0)
                    return false;
            }
            return true;
        }, kPatienceMs);
    }

    // Every connected client beats as the monitoring client does, its
    // login list through or not (a busy server can take longer over a list
    // than the four heartbeats after which it drops a silent client).
    void beatAll()
    {
        for (ClientPicture &client : clients) {
            if (client.link->isConnected())
                client.link->send(CFakeMonitorClient::message(QStringLiteral("BEAT")));
        }
    }

    void scanAll(double nowMs, QHash<State, double> &arrived, QHash<State, double> *listed = nullptr)
    {
        for (ClientPicture &client : clients)
            client.scan(nowMs, arrived, listed);
    }
};

// Sends the steps evenly over the time given, watching the clients; the
// faults' send times go into sentAt.  A fault's time is the moment it
// happens at the controller, also when the controller's window (messages
// awaiting acknowledgements) holds it back a while: a window kept full is
// the server acknowledging late, which the operator waits for too.  (While
// the server runs the windows stay far from full: some 50 messages in
// flight at the kill across the 32 controllers.)
void sendSteps(Site &site, const QList<Step> &steps, int ms, QElapsedTimer &clock, QHash<State, double> &sentAt,
               QHash<State, double> &arrived)
{
    QElapsedTimer phase;
    phase.start();
    int sent = 0;
    BenchTiming::waitUntil([&] {
        const int due = qMin(int(steps.size()), int(phase.elapsed() * steps.size() / qMax(1, ms)) + 1);
        for (; sent < due; ++sent) {
            const Step &step = steps.at(sent);
            if (step.code == kFault)
                sentAt.insert(State{kFaultNumber, step.controller, step.loop, step.address},
                              BenchTiming::elapsedMs(clock));
            site.controllers.send(step);
        }
        site.scanAll(BenchTiming::elapsedMs(clock), arrived);
        return sent == steps.size();
    }, ms + kPatienceMs);
}

// The faults sent before the kill that no client was shown before it: from
// their send until the last client had them again, live or in its login
// list, the server's restart and the clients' logins included.
QList<double> crossedKill(const QHash<State, double> &sentBefore, const QHash<State, double> &arrivedBefore,
                          const QHash<State, double> &listedAfter, const QHash<State, double> &arrivedAfter)
{
    QList<double> result;
    for (auto sent = sentBefore.cbegin(); sent != sentBefore.cend(); ++sent) {
        if (arrivedBefore.contains(sent.key()))
            continue;
        const double shown = qMax(listedAfter.value(sent.key(), -1), arrivedAfter.value(sent.key(), -1));
        if (shown >= 0)
            result << shown - sent.value();
    }
    return result;
}

// Each fault's latency at the clients that got it while logged in.
QList<double> latencies(const QHash<State, double> &sentAt, const QHash<State, double> &arrived)
{
    QList<double> result;
    for (auto sent = sentAt.cbegin(); sent != sentAt.cend(); ++sent)
        if (arrived.contains(sent.key()))
            result << arrived.value(sent.key()) - sent.value();
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        kControllers = 8;
        kClients = 10;
        kDevicesPerController = 2;
        kStormMs = 1000;
    }
    const int scale = BenchChecks::scale(argc, argv);
    kDevicesPerController *= scale;
    kStormMs *= scale;
    const int rate = BenchChecks::intOption(argc, argv, "--rate", 0, 1, 100000);
    QCoreApplication app(argc, argv);
    BenchChecks checks;
    Site site;
    if (!checks.expect(site.prepare(), QStringLiteral("the site could not be prepared"))
        || !checks.expect(site.site.startServer(), QStringLiteral("the server did not start: ") + site.site.diagnostics())
        || !checks.expect(site.logInAll(), QStringLiteral("the clients could not log in: ") + site.site.diagnostics()))
        return checks.exitCode();
    QTimer beats;
    QObject::connect(&beats, &QTimer::timeout, [&site] { site.beatAll(); });
    beats.start(5000);

    QElapsedTimer clock;
    clock.start();
    // The baseline: a lone fault on the quiet site, to every client.
    QHash<State, double> loneSent, loneArrived;
    sendSteps(site, {Step{1, 9, 99, kFault}}, 0, clock, loneSent, loneArrived);
    BenchTiming::waitUntil([&] {
        site.scanAll(BenchTiming::elapsedMs(clock), loneArrived);
        return loneArrived.size() == 1 && site.controllers.unacknowledged() == 0;
    }, kPatienceMs);
    const QList<double> lone = latencies(loneSent, loneArrived);
    QSet<State> expected;
    apply(expected, Step{1, 9, 99, kFault});

    // The storm's first quarter; a time set while every controller has
    // lost two messages it will send again; the second quarter; then
    // SIGKILL while messages are in flight.
    const QList<Step> steps = StormPlan::steps({kControllers, kDevicesPerController, 4242, true});
    if (rate > 0)
        kStormMs = int(qint64(steps.size()) * 1000 / rate);
    for (const Step &step : steps)
        apply(expected, step);
    const int quarter = int(steps.size()) / 4;
    const int half = 2 * quarter;
    QHash<State, double> sentBefore, arrivedBefore, sentDown, sentAfter, arrivedAfter, listedAfter;
    sendSteps(site, steps.mid(0, quarter), kStormMs / 4, clock, sentBefore, arrivedBefore);
    site.controllers.loseNextSends(2);
    checks.expect(site.controllers.setTimeFromAStation(SystemPorts::clientProtocol, kPatienceMs), QStringLiteral("the time set in the storm reached no controller"));
    sendSteps(site, steps.mid(quarter, quarter), kStormMs / 4, clock, sentBefore, arrivedBefore);
    const int inFlightAtKill = site.controllers.unacknowledged();
    site.site.killServerHard();
    const int resendsBefore = site.controllers.resends();
    // The controllers go on while the server is down: the third quarter
    // fills their windows.
    QHash<State, double> arrivedWhileDown;
    sendSteps(site, steps.mid(half, quarter), kStormMs / 4, clock, sentDown, arrivedWhileDown);
    const QPair<int, int> inFlightAtRestart = site.controllers.inFlight();
    const bool restarted = site.site.startServer();
    checks.expect(restarted, QStringLiteral("the server did not start again: ") + site.site.diagnostics());
    if (!restarted)
        return checks.exitCode();
    const double restartMs = BenchTiming::elapsedMs(clock);
    checks.expect(site.controllers.setTimeFromAStation(SystemPorts::clientProtocol, kPatienceMs), QStringLiteral("the time set after the restart reached no controller"));
    checks.expect(site.logInAll(&listedAfter, &clock), QStringLiteral("the clients could not log in again"));
    sendSteps(site, steps.mid(3 * quarter), kStormMs / 4, clock, sentAfter, arrivedAfter);

    // Every message acknowledged and every client showing the site's state.
    const bool acknowledged = BenchTiming::waitUntil([&] {
        site.scanAll(BenchTiming::elapsedMs(clock), arrivedAfter);
        return site.controllers.unacknowledged() == 0;
    }, kPatienceMs);
    const auto allShowIt = [&] {
        site.scanAll(BenchTiming::elapsedMs(clock), arrivedAfter);
        for (const ClientPicture &client : site.clients)
            if (client.states != expected)
                return false;
        return true;
    };
    BenchTiming::waitUntil(allShowIt, kPatienceMs);
    const double settledMs = BenchTiming::elapsedMs(clock) - restartMs;
    // Nothing overturns the picture a moment later.
    BenchTiming::runEventsFor(2000);
    site.scanAll(BenchTiming::elapsedMs(clock), arrivedAfter);

    const int timeSets = site.controllers.timeSetsAtEveryController();
    int wrongClients = 0;
    int endedShown = 0;
    int activeMissing = 0;
    // A client the server cut off keeps the picture it had then.
    int cutOff = 0;
    QString firstWrong;
    for (const ClientPicture &client : site.clients) {
        cutOff += client.link->isConnected() ? 0 : 1;
        if (client.states == expected)
            continue;
        ++wrongClients;
        endedShown += int((client.states - expected).size());
        activeMissing += int((expected - client.states).size());
        if (firstWrong.isEmpty())
            firstWrong = QStringLiteral("%1shown but ended: %2 | active but not shown: %3")
                             .arg(client.link->isConnected() ? QString() : QStringLiteral("cut off by the server; "),
                                  describe(client.states - expected), describe(expected - client.states));
    }

    const QList<double> before = latencies(sentBefore, arrivedBefore);
    const QList<double> after = latencies(sentAfter, arrivedAfter);
    const QList<double> crossed = crossedKill(sentBefore, arrivedBefore, listedAfter, arrivedAfter);
    const QList<double> down = crossedKill(sentDown, {}, listedAfter, arrivedAfter);
    std::printf("%s\n", BenchTiming::buildKind());
    std::printf("storm: %d messages of %d devices from %d controllers to %d clients in %.1f s (%.0f a second%s); "
                "SIGKILL after %d with %d unacknowledged; %d numbered while it was down, then %d-%d in flight "
                "at each controller (its window: 64); %d sent again by the controllers; time sets heard by every "
                "controller: %d (after %d messages, and at the restart)\n",
                int(steps.size()), kControllers * kDevicesPerController, kControllers, kClients, kStormMs / 1000.0,
                steps.size() * 1000.0 / qMax(1, kStormMs), rate > 0 ? ", asked for by --rate" : "",
                half, inFlightAtKill, quarter, inFlightAtRestart.first, inFlightAtRestart.second, site.controllers.resends(),
                timeSets, quarter);
    std::printf("fault latency at the clients before the kill: median %8.1f ms, 95%% %8.1f ms, max %8.1f ms (%d)   "
                "baseline lone fault on the quiet site: %6.1f ms\n",
                BenchTiming::percentile(before, 0.5), BenchTiming::percentile(before, 0.95),
                BenchTiming::percentile(before, 1.0), int(before.size()), BenchTiming::percentile(lone, 1.0));
    std::printf("fault latency at the clients after the restart: median %8.1f ms, 95%% %8.1f ms, max %8.1f ms (%d)\n",
                BenchTiming::percentile(after, 0.5), BenchTiming::percentile(after, 0.95),
                BenchTiming::percentile(after, 1.0), int(after.size()));
    std::printf("faults sent before the kill and shown at no client before it, at every client after the restart "
                "(restart and logins included): median %8.1f ms, max %8.1f ms (%d)\n",
                BenchTiming::percentile(crossed, 0.5), BenchTiming::percentile(crossed, 1.0), int(crossed.size()));
    std::printf("faults sent while the server was down, at every client after the restart: median %8.1f ms, "
                "max %8.1f ms (%d)\n",
                BenchTiming::percentile(down, 0.5), BenchTiming::percentile(down, 1.0), int(down.size()));
    std::printf("pictures: %d active states expected; %d of %d clients show them %.0f ms after the restart "
                "(resends after the kill: %d); ended events shown: %d, active events missing: %d, over all clients; "
                "clients cut off by the server: %d\n",
                int(expected.size()), kClients - wrongClients, kClients, settledMs, site.controllers.resends() - resendsBefore,
                endedShown, activeMissing, cutOff);
    std::fflush(stdout);

    checks.expect(acknowledged, QStringLiteral("messages never acknowledged: %1").arg(site.controllers.unacknowledged()));
    checks.expectEqual(lone.size(), 1, QStringLiteral("the lone fault at the clients"));
    // The hourly set at minute 0 may add one.
    checks.expect(timeSets >= 2, QStringLiteral("time sets heard by every controller: %1, 2 sent").arg(timeSets));
    checks.expectEqual(wrongClients, 0,
                       QStringLiteral("clients whose picture is not the site's (%1 ended events shown, %2 active "
                                      "missing; first: %3)")
                           .arg(endedShown).arg(activeMissing).arg(firstWrong));
    checks.expect(!after.isEmpty(), QStringLiteral("no fault of the storm after the restart reached a client live"));
    checks.expectAtMost(BenchTiming::percentile(before, 1.0), 10000, QStringLiteral("slowest fault before the kill, ms"));
    checks.expectAtMost(BenchTiming::percentile(after, 1.0), 10000, QStringLiteral("slowest fault after the restart, ms"));
    return checks.exitCode();
}
