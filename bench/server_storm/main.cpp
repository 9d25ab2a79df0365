// A site's storm through the real server, next to a bare server writing
// the same bytes to the same clients in the same run.  32 fake UDP
// controllers send 320 device events each (64 devices, each through fire,
// fault, fault's end, isolation and isolation's end in an order of its
// own), with heartbeats numbered in the same count, 64 messages in flight
// a link and what is not acknowledged sent again; half the controllers
// are alone on their links, the other half two behind a link whose number
// is neither's.  50 raw clients read every message, on eight threads of
// their own, each message timed as it is read.  A quarter of the way
// in every link loses its next two messages while an operator's time set
// goes out; halfway the server is ended with SIGKILL, the controllers go
// on while it is down, it is started again, the clients log in again as
// soon as it is up, and a second time set goes out amid the resends.  After the storm the
// faults still active end and come again, some 1,200 events, between two
// logins of one client, which then asks the history from before them.
// Two bare servers, each with 50 clients of its own (read on a thread of
// their own), are handed every message the server sent the first client,
// hand-over by hand-over as it was read, after the storm (CBareReplay: run
// beside the storm, their work timed itself into the server's latencies),
// and write them to each of their connections: the one the server is
// judged against writes each message to each client on its own; the other
// each hand-over in one write (printed beside it).
// Printed: the latency of every fire alarm and every fault at every client
// (p50, p99, max), from the send the server could hear (a datagram the
// network lost is heard from its resend; one sent while the server was
// down, its new process included until its controller port is surely
// bound, from its first send after that) to the client's read: all of
// them, and apart those told live while the server ran, those the kill
// caught on their way (from the bind, when the server could know them
// again) and those sent while it was down (the last two told live or in
// the second login's list); the slowest fire and fault counted from the
// restart instead, as if the new process heard from its first moment; the
// server's CPU time per event it delivered to a client (both of its
// lives), next to the bare server's per event it delivered, and their
// ratio; how long after the restart the
// server's controller port was bound again, how many fires and faults were
// first sent again before that (a datagram that finds no port is lost, and
// the message is heard from the controller's next resend), and the sends
// after the restart of the slowest fire the kill caught and of the slowest
// sent while the server was down.
// Checked (the bench fails otherwise): every message acknowledged; both
// time sets at every controller; every client's picture is the one this
// bench works out from what the controllers sent; every fire and fault
// sent after the clients' second login reached every client live; every
// fire the kill caught or sent while the server was down reached every
// client; no latency below zero (read before the server could hear it);
// no message numbered ("a") as one shortly before it on its
// connection; the bare servers were handed the very bytes the server
// sent, and every bare connection got them all; after the storm, a login
// list tells every fault that came again with the time of its last send,
// and the history, page by page, tells each event sent since the cursor
// once, in its controller's order; after the second login every client
// names the same first alarm.  On a wrong picture or a fire or fault
// missed live, what names the cause is kept in a folder the bench prints
// (see CStormFailureReport).
// Targets of a full run, the same at every scale: every fire at every
// client within 1 s and every fault within 10 s, the kill's and the
// outage's included, and the server's CPU per delivered event within 1.5
// times the bare server's writing each message on its own (see kCpuTarget
// for why not the one writing each hand-over).
// --quick: 4 controllers on 3 links, 5 clients, 4 devices each, over 1 s.
// --scale N: N times the devices of each controller, and so the events,
// over N times the storm's time (the same rate).
// --seconds N: the storm over N s instead of 20 (times the scale); 10 is an
// operator's site at twice the bench's pace.
// --busy N: N busy loops (processes of their own) run beside the storm.
// --server-program PATH: the server program to run instead of this
// build's (an older build, for a comparison in the same conditions).
// --reader-threads N: the clients read on N threads (8); 0 reads them on
// the bench's own loop, to show how far a reader that falls behind moves
// the figures.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CAlarmSite.h"
#include "CBareReplay.h"
#include "CBareServer.h"
#include "CFakeMonitorClient.h"
#include "CStormClient.h"
#include "CStormControllers.h"
#include "CStormFailureReport.h"
#include "CStormLatencies.h"
#include "CStormReaders.h"
#include "CLoopLateness.h"
#include "CRestartHearing.h"
#include "CFakeUdpController.h"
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
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <tuple>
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
// The server's CPU per delivered event against the bare server writing each
// message on its own.  The bare server writing each hand-over at once is no
// like-for-like side: a hand-over is what the first client read at once,
// several of the server's turns joined by the reader's lag (printed), which
// the server cannot know when it writes; and the bare side neither
// receives, acknowledges, orders, logs nor encodes an event, nor starts
// twice and tells 50 login lists.  Writing each message on its own is the
// same bytes in the writes a server makes without turns; the server may
// take half as much again for all of its own work.
const double kCpuTarget = 1.5;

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

// The address of a client's station: each its own machine, as on a site
// (loopback answers for all of 127.0.0.0/8).
QHostAddress stationAddress(int client)
{
    return QHostAddress(QStringLiteral("127.0.1.%1").arg(client + 1));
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
    explicit Site(int readerThreads)
        : readers(readerThreads)
    {
    }
    ~Site()
    {
        for (auto &client : clients)
            readers.release(*client);
    }

    CAlarmSite site;
    CStormControllers controllers;
    CStormReaders readers;
    std::vector<std::unique_ptr<CStormClient>> clients;
    // The judged bare side writes each message on its own; the other shows
    // what writing a hand-over at once costs (see kCpuTarget).
    CBareServer bare{CBareServer::Writes::EachMessage};
    CBareServer bareJoined{CBareServer::Writes::EachHandOver};
    // What the server sent the first client, for the bare servers after the storm.
    CBareReplay handedToBare;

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
        if (!controllers.add(site, kControllers, CStormControllers::Links::Shared))
            return false;
        controllers.recordTransmissions();
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<CStormClient>(clock, QStringLiteral("op%1").arg(i), stationAddress(i)));
            readers.adopt(*clients.back());
        }
        if (!bare.connectClients(kClients) || !bareJoined.connectClients(kClients))
            return false;
        // The bare servers are handed what the server sends the first client.
        clients.front()->setTap([this](const QList<QByteArray> &messages) { handedToBare.keep(messages); });
        return BenchTiming::waitUntil([this] {
            return bare.connections() == kClients && bareJoined.connections() == kClients;
        }, 10000);
    }

    // The stations log in together, each from its own machine, as a site's
    // do when their server is back; the server keeps a few dozen
    // connections that have not logged in, so no more than this many wait
    // for their answer at once.
    bool logInAll()
    {
        const int kLoginsAtOnce = 24;
        int started = 0;
        const auto waiting = [&] {
            return int(std::count_if(clients.cbegin(), clients.cbegin() + started,
                                     [](const auto &client) { return !client->answered(); }));
        };
        const auto failed = [&] {
            return std::any_of(clients.cbegin(), clients.cbegin() + started,
                               [](const auto &client) { return client->loginFailed(); });
        };
        BenchTiming::waitUntil([&] {
            for (int free = kLoginsAtOnce - waiting(); free > 0 && started < int(clients.size()); --free)
                clients.at(started++)->startLogIn(SystemPorts::clientProtocol);
            return failed() || (started == int(clients.size()) && waiting() == 0);
        }, kPatienceMs);
        if (failed() || !std::all_of(clients.cbegin(), clients.cend(), [](const auto &client) { return client->answered(); }))
            return false;
        return BenchTiming::waitUntil([this] {
            return std::all_of(clients.cbegin(), clients.cend(), [](const auto &client) { return client->listClosed(); });
        }, kPatienceMs);
    }

    void beatClients()
    {
        for (auto &client : clients)
            client->beat();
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

// Sends the steps evenly over the time given (the controllers beat on a
// timer of their own).
void sendSteps(Site &site, const QList<StormStep> &steps, int ms, const QElapsedTimer &clock, Sends &sends)
{
    QElapsedTimer phase;
    phase.start();
    int sent = 0;
    BenchTiming::waitUntil([&] {
        const int due = qMin(int(steps.size()), int(phase.elapsed() * steps.size() / qMax(1, ms)) + 1);
        for (; sent < due; ++sent) {
            const StormStep &step = steps.at(sent);
            site.controllers.send(step);
            if (step.code == kFire || step.code == kFault)
                sends.sentAt.insert(stateOf(step, step.code == kFire ? kFireNumber : kFaultNumber),
                                    BenchTiming::elapsedMs(clock));
        }
        return sent == steps.size();
    }, ms + kPatienceMs);
}

// The storm's fires and faults in their three phases.
struct PhaseSends
{
    const Sends &before;
    const Sends &down;
    const Sends &after;
};

// Live before the kill and after the second login; the kill's (sent
// before it, told after the restart, live or in a list) and those sent
// while the server was down (told live or in the second login's list);
// heard as heardAt says, and nothing by the restarted server before upMs.
struct StormFigures
{
    CStormLatencies live, crossed, down, downLate, after, late, all;
};

StormFigures stormFigures(const Site &site, const PhaseSends &sends, const QHash<StormState, double> &heardAt,
                          double upMs)
{
    StormFigures figures;
    // Before the kill no list told any of the storm's states.
    const int secondLogin = 2;
    figures.live.collect(site.clients, sends.before, heardAt, &figures.crossed, true, secondLogin, upMs);
    figures.down.collect(site.clients, sends.down, heardAt, &figures.downLate, true);
    figures.after.collect(site.clients, sends.after, heardAt, &figures.late);
    figures.all = figures.live;
    figures.all.take(figures.crossed);
    figures.all.take(figures.down);
    figures.all.take(figures.after);
    return figures;
}

// How many clients name the same first alarm as the first client (or none,
// as it does): no fire ends in the storm, so after a login every client is
// first told the oldest fire the server holds, the same at each.
int clientsNamingTheFirstAlarm(const Site &site)
{
    const StormState first = site.clients.front()->firstFireSinceLogin();
    return int(std::count_if(site.clients.cbegin(), site.clients.cend(),
                             [&](const auto &client) { return client->firstFireSinceLogin() == first; }));
}

// The events of the history the epilogue asks for: more than two of the
// server's pages (500 events an answer).
const int kHistoryEvents = 1200;
const int kMostHistoryPages = 100;

// What the epilogue sent: each controller's events in the order sent (a
// state, 1 for its occurrence, 0 for its end), and each fault's time as
// its last send stamped it, as the clients are told it.
struct Repeats
{
    QHash<int, QList<QPair<StormState, int>>> sent;
    QHash<StormState, QByteArray> times;
};

// The faults still active end and come again, round after round, to some
// kHistoryEvents events; the picture ends as it was, every fault at a
// later time.
Repeats sendRepeats(Site &site, const QSet<StormState> &expected)
{
    QList<StormState> faults;
    for (const StormState &state : expected) {
        if (state.number == kFaultNumber)
            faults << state;
    }
    std::sort(faults.begin(), faults.end(), [](const StormState &a, const StormState &b) {
        return std::make_tuple(a.controller, a.loop, a.address) < std::make_tuple(b.controller, b.loop, b.address);
    });
    faults = faults.mid(0, kHistoryEvents / 2);
    Repeats repeats;
    const int rounds = faults.isEmpty() ? 0 : (kHistoryEvents / 2 + int(faults.size()) - 1) / int(faults.size());
    for (int round = 0; round < rounds; ++round) {
        for (const StormState &fault : qAsConst(faults)) {
            for (const quint8 code : {kFaultEnds, kFault}) {
                site.controllers.send(StormStep{fault.controller, fault.loop, fault.address, code});
                repeats.sent[fault.controller] << qMakePair(fault, code == kFault ? 1 : 0);
            }
            repeats.times.insert(fault,
                                 site.controllers.lastStamp().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1());
        }
    }
    return repeats;
}

// The history's pages against what the epilogue sent: each controller's
// events in its order, each once; every page but the last says more
// follow, and each counts its events.  Empty when they agree.
QString historyDifference(const QList<CStormClient::HistoryPage> &pages, const Repeats &repeats)
{
    QHash<int, QList<QPair<StormState, int>>> told;
    for (int i = 0; i < pages.size(); ++i) {
        const CStormClient::HistoryPage &page = pages.at(i);
        if (page.more != (i + 1 < pages.size()) || page.count != page.events.size())
            return QStringLiteral("page %1 of %2 says %3 events and more %4 with %5 events told")
                .arg(i + 1).arg(pages.size()).arg(page.count).arg(page.more).arg(page.events.size());
        for (const auto &event : page.events) {
            const int number = event.first.number;
            if (number == kFireNumber || number == kFaultNumber || number == kIsolationNumber)
                told[event.first.controller] << event;
        }
    }
    for (auto sent = repeats.sent.cbegin(); sent != repeats.sent.cend(); ++sent) {
        const QList<QPair<StormState, int>> &heard = told.value(sent.key());
        int same = 0;
        while (same < qMin(heard.size(), sent->size()) && heard.at(same) == sent->at(same))
            ++same;
        if (same < sent->size() || heard.size() != sent->size())
            return QStringLiteral("controller %1: %2 events told, %3 sent, the first %4 alike")
                .arg(sent.key()).arg(heard.size()).arg(sent->size()).arg(same);
    }
    if (told.size() != repeats.sent.size())
        return QStringLiteral("events told of %1 controllers, %2 sent events").arg(told.size()).arg(repeats.sent.size());
    return QString();
}

// After the storm the first client logs in again (its list must show the
// site's picture: the server's own state, not only what it told live) and
// takes the history's cursor; the faults still active end and come again;
// the client logs in once more.  Its list must show the same picture and
// every fault with the time of its last send (a frame made for an earlier list must not stand for it), and the
// history from its cursor, a page at a time, must tell what the epilogue
// sent, each event once and in order.
void checkRepeatedFaults(Site &site, const QSet<StormState> &expected, BenchChecks &checks,
                         CStormFailureReport &report)
{
    CStormClient &client = *site.clients.front();
    if (!checks.expect(client.logIn(SystemPorts::clientProtocol)
                           && BenchTiming::waitUntil([&] { return client.listClosed(); }, kPatienceMs)
                           && client.askHistory(QString(), kPatienceMs),
                       QStringLiteral("the first client could not log in again and take the history's cursor")))
        return;
    // What the server routed before the list may still be on its way.
    BenchTiming::waitUntil([&] { return client.shows(expected); }, kPatienceMs);
    if (!checks.expect(client.shows(expected),
                       QStringLiteral("the picture of a login list after the storm is not the site's")))
        report.addWrongPicture(client, expected);
    const QString cursor = client.historyPages().last().cursor;
    const Repeats repeats = sendRepeats(site, expected);
    checks.expect(!repeats.times.isEmpty(), QStringLiteral("no fault active after the storm to end and raise again"));
    checks.expect(BenchTiming::waitUntil([&] { return site.controllers.unacknowledged() == 0; }, kPatienceMs),
                  QStringLiteral("the faults raised again never acknowledged"));
    client.keepListedTimes();
    if (!checks.expect(client.logIn(SystemPorts::clientProtocol)
                           && BenchTiming::waitUntil([&] { return client.listClosed(); }, kPatienceMs),
                       QStringLiteral("the first client could not log in a fourth time")))
        return;
    int wrongTimes = 0;
    const QHash<StormState, QByteArray> listedTimes = client.listedTimes();
    for (auto time = repeats.times.cbegin(); time != repeats.times.cend(); ++time)
        wrongTimes += listedTimes.value(time.key()) == time.value() ? 0 : 1;
    checks.expectEqual(wrongTimes, 0, QStringLiteral("faults raised again that a login list told with a time other "
                                                     "than their last send's"));
    BenchTiming::waitUntil([&] { return client.shows(expected); }, kPatienceMs);
    if (!checks.expect(client.shows(expected),
                       QStringLiteral("the picture of a login list after the faults came again is not the site's")))
        report.addWrongPicture(client, expected);
    const int pagesBefore = int(client.historyPages().size());
    QString next = cursor;
    for (int page = 0; page < kMostHistoryPages; ++page) {
        if (!client.askHistory(next, kPatienceMs) || !client.historyPages().last().more)
            break;
        next = client.historyPages().last().cursor;
    }
    const QList<CStormClient::HistoryPage> pages = client.historyPages().mid(pagesBefore);
    const QString difference = historyDifference(pages, repeats);
    checks.expect(difference.isEmpty(), QStringLiteral("the history asked from before the faults came again, %1 "
                                                       "pages, against what was sent: %2")
                                            .arg(pages.size()).arg(difference));
    std::printf("after the storm: %d faults ended and came again, %d events; the history from before them in %d "
                "pages; the fourth login's list showed %d of them at another time than their last send's\n",
                int(repeats.times.size()), int(std::accumulate(repeats.sent.cbegin(), repeats.sent.cend(), 0,
                                                               [](int sum, const auto &events) { return sum + int(events.size()); })),
                int(pages.size()), wrongTimes);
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
    // --seconds N: the storm's events over N s a scale (an operator's site
    // at twice the pace: 10).
    kStormMs = BenchChecks::intOption(argc, argv, "--seconds", kStormMs / 1000, 1, 600) * 1000 * scale;
    const int busy = BenchChecks::intOption(argc, argv, "--busy", 0, 0, 64);
    const char *serverProgram = stringOption(argc, argv, "--server-program");
    const int readerThreads = BenchChecks::intOption(argc, argv, "--reader-threads", 8, 0, 16);
    QCoreApplication app(argc, argv);
    BenchChecks checks;
    QElapsedTimer clock;
    clock.start();
    Site site(readerThreads);
    if (!checks.expect(site.prepare(clock, serverProgram), QStringLiteral("the site could not be prepared"))
        || !checks.expect(site.site.startServer(), QStringLiteral("the server did not start: ") + site.site.diagnostics())
        || !checks.expect(site.logInAll(), QStringLiteral("the clients could not log in: ") + site.site.diagnostics()))
        return checks.exitCode();
    QTimer beats;
    QObject::connect(&beats, &QTimer::timeout, [&site] { site.beatClients(); });
    beats.start(5000);
    // The controllers beat all along, as a site's do: while the clients log
    // in again too, which on a busy machine takes longer than the server
    // lets a link stay silent.
    QTimer controllerBeats;
    QObject::connect(&controllerBeats, &QTimer::timeout, [&site] { site.controllers.beat(); });
    controllerBeats.start(kBeatMs);
    BusyLoops loops(busy);
    CLoopLateness loopLateness;
    loopLateness.start();

    const QList<StormStep> steps = StormPlan::steps({kControllers, kDevicesPerController, 2112, false});
    QSet<StormState> expected;
    for (const StormStep &step : steps)
        apply(expected, step);
    const int quarter = int(steps.size()) / 4;
    const int half = 2 * quarter;
    Sends sentBefore, sentDown, sentAfter;
    const double serverCpuAtStart = processCpuMs(site.site.server()->processId());
    const int handOversAtStart = site.handedToBare.count();
    const qint64 deliveriesAtStart = site.serverDeliveries();
    const qint64 bareEventsAtStart = site.clients.front()->eventsReceived();

    const double stormStartMs = BenchTiming::elapsedMs(clock);
    sendSteps(site, steps.mid(0, quarter), kStormMs / 4, clock, sentBefore);
    site.controllers.loseNextSends(2);
    const double timeSetMs = BenchTiming::elapsedMs(clock);
    checks.expect(site.setTimeFromAStation(), QStringLiteral("the time set in the storm reached no controller"));
    sendSteps(site, steps.mid(quarter, quarter), kStormMs / 4, clock, sentBefore);
    const int inFlightAtKill = site.controllers.unacknowledged();
    const double firstLifeCpu = processCpuMs(site.site.server()->processId()) - serverCpuAtStart;
    const double killMs = BenchTiming::elapsedMs(clock);
    site.site.killServerHard();
    sendSteps(site, steps.mid(half, quarter), kStormMs / 4, clock, sentDown);
    // From here the server may hear: its start is its own time.
    const double restartMs = BenchTiming::elapsedMs(clock);
    CRestartHearing hearing(clock);
    hearing.watchFrom(restartMs);
    const bool restarted = site.site.startServer();
    const double upAgainMs = BenchTiming::elapsedMs(clock);
    const double restartCpu = processCpuMs(site.site.server()->processId());
    checks.expect(restarted, QStringLiteral("the server did not start again: ") + site.site.diagnostics());
    if (!restarted)
        return checks.exitCode();
    // The stations log in again as soon as the server is back, as theirs
    // do on their own; the operator's time set comes amid the resends.
    checks.expect(site.logInAll(), QStringLiteral("the clients could not log in again"));
    const double loggedInAgainMs = BenchTiming::elapsedMs(clock);
    const double loginListsCpu = processCpuMs(site.site.server()->processId()) - restartCpu;
    QList<double> answeredAgain;
    for (const auto &client : site.clients)
        answeredAgain << client->answeredAtMs();
    const int namingTheFirstAlarm = clientsNamingTheFirstAlarm(site);
    checks.expect(site.setTimeFromAStation(), QStringLiteral("the time set after the restart reached no controller"));
    sendSteps(site, steps.mid(3 * quarter), kStormMs - 3 * (kStormMs / 4), clock, sentAfter);

    const bool acknowledged = BenchTiming::waitUntil([&] { return site.controllers.unacknowledged() == 0; }, kPatienceMs);
    const auto allShowIt = [&] {
        return std::all_of(site.clients.cbegin(), site.clients.cend(),
                           [&](const auto &client) { return client->shows(expected); });
    };
    BenchTiming::waitUntil(allShowIt, kPatienceMs);
    // Nothing overturns the picture a moment later.
    BenchTiming::runEventsFor(2000);
    const double serverCpu = firstLifeCpu + processCpuMs(site.site.server()->processId());
    const qint64 deliveries = site.serverDeliveries() - deliveriesAtStart;
    const qint64 bareDeliveries = (site.clients.front()->eventsReceived() - bareEventsAtStart) * kClients;
    // The bare servers' work is measured: they take no more.
    site.clients.front()->setTap(nullptr);
    const qint64 serverBytesToFirst = site.clients.front()->serverBytes();
    const int handOversAtEnd = site.handedToBare.count();
    const auto beat = [&site] { site.beatClients(); };
    bool bareKeptUp = site.handedToBare.writeTo(site.bare, site.bareJoined, 0, handOversAtStart, 10000, beat);
    const double bareCpuAtStart = site.bare.cpuMs();
    const double joinedCpuAtStart = site.bareJoined.cpuMs();
    bareKeptUp = bareKeptUp
                 && site.handedToBare.writeTo(site.bare, site.bareJoined, handOversAtStart, handOversAtEnd, 10000, beat);
    const double bareCpu = site.bare.cpuMs() - bareCpuAtStart;
    const double joinedCpu = site.bareJoined.cpuMs() - joinedCpuAtStart;

    // Counted from the send the server could hear: the restarted server
    // hears nothing before its port is bound.  The same counted from the
    // restart, as if it heard from the moment it was started, is printed
    // beside.
    const double upMs = hearing.surelyUnboundUntilMs();
    const StormFigures figures = stormFigures(
        site, {sentBefore, sentDown, sentAfter},
        hearing.heardFrom(site.controllers, killMs, CRestartHearing::Down::UntilBind), upMs);
    const StormFigures fromRestart = stormFigures(
        site, {sentBefore, sentDown, sentAfter},
        hearing.heardFrom(site.controllers, killMs, CRestartHearing::Down::UntilRestart), restartMs);
    const CStormLatencies &live = figures.live;
    const CStormLatencies &crossed = figures.crossed;
    const CStormLatencies &down = figures.down;
    const CStormLatencies &downLate = figures.downLate;
    const CStormLatencies &after = figures.after;
    const CStormLatencies &late = figures.late;
    const CStormLatencies &all = figures.all;
    int wrongClients = 0;
    int endedShown = 0;
    int activeMissing = 0;
    const int bareShort = (site.bare.fewestBytesRead() == site.handedToBare.bytes() ? 0 : 1)
                          + (site.bareJoined.fewestBytesRead() == site.handedToBare.bytes() ? 0 : 1);
    CStormFailureReport report(clock, site.site, site.controllers);
    for (const auto &client : site.clients) {
        for (auto sent = sentAfter.sentAt.cbegin(); sent != sentAfter.sentAt.cend(); ++sent) {
            if (client->arrivedLive(sent.key()) < 0)
                report.addMissedLive(*client, sent.key());
        }
        const QSet<StormState> picture = client->picture();
        if (picture == expected)
            continue;
        ++wrongClients;
        endedShown += int((picture - expected).size());
        activeMissing += int((expected - picture).size());
        report.addWrongPicture(*client, expected);
    }
    int numbersRepeated = 0;
    int runsMostlyRepeated = 0;
    int closedByServer = 0;
    double longestBeatGapMs = 0;
    for (const auto &client : site.clients) {
        numbersRepeated += client->numbersRepeated();
        runsMostlyRepeated += client->runsMostlyRepeated();
        closedByServer += client->closedAtMs() >= 0 ? 1 : 0;
        longestBeatGapMs = qMax(longestBeatGapMs, client->longestBeatGapMs());
    }
    const double serverPerEvent = deliveries > 0 ? serverCpu * 1000.0 / double(deliveries) : -1;
    const double barePerEvent = bareDeliveries > 0 ? bareCpu * 1000.0 / double(bareDeliveries) : -1;
    const double joinedPerEvent = bareDeliveries > 0 ? joinedCpu * 1000.0 / double(bareDeliveries) : -1;
    const double ratio = joinedPerEvent > 0 ? serverPerEvent / joinedPerEvent : -1;
    const double ratioToEachMessage = barePerEvent > 0 ? serverPerEvent / barePerEvent : -1;

    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().left(14).trimmed() : QByteArray();
    std::printf("%s\n", BenchTiming::buildKind());
    std::printf("storm: %d events of %d devices from %d controllers on %d links, with their heartbeats, to %d clients "
                "in %.1f s (%.0f a second); SIGKILL after %d with %d unacknowledged, %d sent while it was down; %d "
                "sent again by the controllers; time sets heard by every controller: %d; %d busy loops beside it, "
                "load %s at the end%s\n",
                int(steps.size()), kControllers * kDevicesPerController, kControllers, site.controllers.linkCount(),
                kClients, kStormMs / 1000.0, steps.size() * 1000.0 / qMax(1, kStormMs), half, inFlightAtKill, quarter,
                site.controllers.resends(), site.controllers.timeSetsAtEveryController(), busy, load.constData(),
                serverProgram ? qPrintable(QStringLiteral("; server program ") + QString::fromLocal8Bit(serverProgram))
                              : "");
    CStormLatencies::print("fire latency, all, from the send the server could hear", all.fires);
    CStormLatencies::print("fault latency, all, from the send the server could hear", all.faults);
    CStormLatencies::print("  fire latency, live while the server ran", live.fires + after.fires);
    CStormLatencies::print("  fault latency, live while the server ran", live.faults + after.faults);
    CStormLatencies::print("  fire latency, caught by the kill", crossed.fires);
    CStormLatencies::print("  fault latency, caught by the kill", crossed.faults);
    CStormLatencies::print("  fire latency, sent while the server was down", down.fires);
    CStormLatencies::print("  fault latency, sent while the server was down", down.faults);
    live.printSlowestFire("before the kill", stormStartMs);
    crossed.printSlowestFire("the kill caught", stormStartMs);
    down.printSlowestFire("sent while the server was down", stormStartMs);
    after.printSlowestFire("after the second login", stormStartMs);
    qint64 largestRead = 0;
    for (const auto &client : site.clients)
        largestRead = qMax(largestRead, client->largestRead());
    // A reader that falls behind leaves the server's bytes unread: they are
    // then timed late, and the server closes a client at its bound.
    const CLoopLateness &readerLateness = site.readers.latest() ? *site.readers.latest() : loopLateness;
    std::printf("the bench's own lag: the clients read on %s, at most %.0f ms late (%.1f s into the storm); the "
                "bench's own loop at most %.0f ms late (%.1f s into the storm); the largest read of a client %lld "
                "bytes\n",
                site.readers.threads() > 0 ? qPrintable(QStringLiteral("%1 threads").arg(site.readers.threads()))
                                           : "the bench's own loop",
                readerLateness.worstMs(),
                (BenchTiming::elapsedMsAt(clock, readerLateness.worstAtNs()) - stormStartMs) / 1000.0,
                loopLateness.worstMs(), (BenchTiming::elapsedMsAt(clock, loopLateness.worstAtNs()) - stormStartMs) / 1000.0,
                static_cast<long long>(largestRead));
    std::printf("from the first send, the network's lost datagrams and the outage included (%d of the storm's "
                "datagrams lost, heard from their resend %d ms later): slowest fire %.1f ms, slowest fault %.1f ms\n",
                2 * site.controllers.linkCount(), kResendMs, BenchTiming::percentile(all.firesFromFirstSend, 1.0),
                BenchTiming::percentile(all.faultsFromFirstSend, 1.0));
    std::printf("counted from the restart instead (a send before the port was bound taken as heard, the new "
                "process's own start included; the port surely bound %.0f ms after the restart): slowest fire %.1f "
                "ms, slowest fault %.1f ms\n",
                upMs - restartMs, BenchTiming::percentile(fromRestart.all.fires, 1.0),
                BenchTiming::percentile(fromRestart.all.faults, 1.0));
    std::printf("slowest before the kill: fire %.1f ms (sent %.1f s into the storm), fault %.1f ms; after the "
                "restart: fire %.1f ms (sent %.1f s into the storm), fault %.1f ms; slowest of all: fire %.1f ms (sent "
                "%.1f s into the storm)\n",
                live.slowestFire, (live.slowestFireSent - stormStartMs) / 1000.0, BenchTiming::percentile(live.faults, 1.0),
                after.slowestFire, (after.slowestFireSent - stormStartMs) / 1000.0,
                BenchTiming::percentile(after.faults, 1.0), all.slowestFire, (all.slowestFireSent - stormStartMs) / 1000.0);
    std::printf("caught by the kill (sent before it, told after the restart, live or in a list, or never): %d "
                "fires and faults at clients, %d never told (faults that ended meanwhile); sent while the server was "
                "down, never told: %d\n",
                int(crossed.fires.size() + crossed.faults.size()) + crossed.missing, crossed.missing, downLate.missing);
    std::printf("server CPU %.0f ms for %lld events delivered to the clients: %.2f us an event   bare server "
                "writing each hand-over to each client at once: %.0f ms for %lld: %.2f us an event   ratio %.2f   "
                "(a bare server writing each message to each client on its own: %.2f us an event)\n",
                serverCpu, static_cast<long long>(deliveries), serverPerEvent, joinedCpu,
                static_cast<long long>(bareDeliveries), joinedPerEvent, ratio, barePerEvent);
    std::printf("the bare side's writes: %.1f messages a hand-over (what the first client read at once, %lld "
                "reads), each written whole; the server over the bare server writing each message on its own: %.2f "
                "(target at most %.1f); of the server's CPU, its restart until its controller port was bound %.0f "
                "ms and its 50 login lists %.0f ms\n",
                handOversAtEnd > 0 ? double(site.handedToBare.messages()) / handOversAtEnd : 0.0,
                static_cast<long long>(handOversAtEnd), ratioToEachMessage, kCpuTarget, restartCpu,
                loginListsCpu);
    std::printf("phases, s into the storm: time set %.1f, SIGKILL %.1f, restart %.1f, server up again %.1f, clients "
                "logged in again %.1f\n",
                (timeSetMs - stormStartMs) / 1000.0, (killMs - stormStartMs) / 1000.0,
                (restartMs - stormStartMs) / 1000.0, (upAgainMs - stormStartMs) / 1000.0,
                (loggedInAgainMs - stormStartMs) / 1000.0);
    hearing.print(site.controllers, crossed.slowestAt ? &crossed.slowestFireState : nullptr,
                  down.slowestAt ? &down.slowestFireState : nullptr);
    std::printf("the second logins answered, s into the storm: first %.2f, median %.2f, last %.2f\n",
                (BenchTiming::percentile(answeredAgain, 0.0) - stormStartMs) / 1000.0,
                (BenchTiming::percentile(answeredAgain, 0.5) - stormStartMs) / 1000.0,
                (BenchTiming::percentile(answeredAgain, 1.0) - stormStartMs) / 1000.0);
    std::printf("messages numbered (\"a\") as one of the %d before them on their connection: %d\n",
                CStormClient::kNumbersRemembered, numbersRepeated);
    std::printf("first alarm after the second login: the first client's named by %d of %d clients\n",
                namingTheFirstAlarm, kClients);
    std::printf("pictures: %d active states expected, %d of %d clients show them; ended shown %d, active missing %d; "
                "clients logged in again %.0f ms after the kill; connections the server closed after the second "
                "login: %d; the clients' heartbeats at most %.0f ms apart\n",
                int(expected.size()), kClients - wrongClients, kClients, endedShown, activeMissing,
                loggedInAgainMs - killMs, closedByServer, longestBeatGapMs);
    std::fflush(stdout);

    checkRepeatedFaults(site, expected, checks, report);

    checks.expect(acknowledged, QStringLiteral("messages never acknowledged: %1").arg(site.controllers.unacknowledged()));
    checks.expect(site.controllers.timeSetsAtEveryController() >= 2,
                  QStringLiteral("time sets heard by every controller: %1, 2 sent").arg(site.controllers.timeSetsAtEveryController()));
    checks.expectEqual(wrongClients, 0,
                       QStringLiteral("clients whose picture is not the site's (%1 ended shown, %2 active missing)")
                           .arg(endedShown).arg(activeMissing));
    checks.expectEqual(late.missing + late.fires.size() + late.faults.size(), 0,
                       QStringLiteral("fires and faults sent after the second login that missed a client live"));
    checks.expectEqual(down.missingFires + downLate.missingFires, 0,
                       QStringLiteral("fires sent while the server was down never told to a client"));
    checks.expectEqual(crossed.missingFires, 0, QStringLiteral("fires the kill caught never told to a client"));
    checks.expectEqual(namingTheFirstAlarm, kClients,
                       QStringLiteral("clients naming the first client's first alarm after the second login"));
    checks.expectEqual(all.impossible, 0, QStringLiteral("latencies below zero, the first: ") + all.firstImpossible);
    checks.expectEqual(closedByServer, 0, QStringLiteral("clients whose connection the server closed after the second login"));
    // The epilogue's messages too.
    runsMostlyRepeated = 0;
    for (const auto &client : site.clients)
        runsMostlyRepeated += client->runsMostlyRepeated();
    checks.expectEqual(runsMostlyRepeated, 0,
                       QStringLiteral("runs of %1 messages on a connection more than half of which were numbered "
                                      "(\"a\") as one of the %1 before them (%2 messages so numbered in all)")
                           .arg(CStormClient::kNumbersRemembered)
                           .arg(numbersRepeated));
    checks.expect(bareKeptUp, QStringLiteral("a bare server's client did not read a hand-over within 10 s"));
    checks.expectEqual(bareShort, 0, QStringLiteral("bare servers a client of which did not get every byte handed over"));
    checks.expectEqual(site.handedToBare.bytes(), serverBytesToFirst,
                       QStringLiteral("bytes handed to the bare servers against the bytes the server sent"));
    checks.expect(deliveries > 0 && bareDeliveries > 0, QStringLiteral("no event delivered"));
    if (!report.isEmpty()) {
        const QString folder = report.write(site.site.diagnostics());
        std::printf("what names the wrong states is kept in %s\n",
                    folder.isEmpty() ? "no folder (it could not be written)" : qPrintable(folder));
    }
    checks.expectAtMost(BenchTiming::percentile(all.fires, 1.0), 1000,
                        QStringLiteral("slowest fire at a client, the kill's and the outage's included, ms"));
    checks.expectAtMost(BenchTiming::percentile(all.faults, 1.0), 10000,
                        QStringLiteral("slowest fault at a client, the kill's and the outage's included, ms"));
    checks.expectAtMost(ratioToEachMessage, kCpuTarget,
                        QStringLiteral("server CPU per delivered event over the bare server's writing each message "
                                       "to each client on its own"));
    return checks.exitCode();
}
