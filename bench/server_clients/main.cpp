// The server's path from controller to monitoring client under load, all on
// loopback: 8 fake UDP controllers send 4,000 device events within 5 s to
// the UDP links; the link manager hands them to the event routing, which
// logs every one and passes them to 20 logged-in fake clients: fire alarms
// at once, the rest paced on a 100 ms tick in batches that spread the
// backlog over a fixed number of ticks.  The controllers send a
// message again while its acknowledgement has not come, as controllers do.
// Printed: when every message was acknowledged (each after its event's
// syslog row was committed) and at what rate, the resends, and the
// datagrams the kernel dropped at the server's port; syslog rows against
// events sent, and the rows of copies against the resends; the time until
// every client has every fire alarm of the burst, next to the time the
// controllers sent the last one; the other
// events each client received in the first 30 s, their rate and closest
// spacing next to the pacing; the latency of a fire alarm from datagram to
// client (p50/p99 of 20, measured on an idle server) next to a loopback UDP
// datagram; the peak memory.
// Then each controller sends one message more while the bench holds the
// server database's write lock, as another program may, so that no commit
// can end: printed, how many were acknowledged while their rows waited, and
// when, once the bench let go, the last was.
// Checked (the bench fails otherwise): every message acknowledged; a syslog
// row for every event sent, and one marked as a copy for every resend the
// server read; no acknowledgement while its row could not be
// committed (a server killed then would lose an event its controller
// forgot), the rows waiting meanwhile, and every one acknowledged and its
// row in the log once the commit could end; every fire alarm at every client once; every
// client got each event once and those of one controller in the order it
// sent them; the router's paced sends reached every client; every
// idle-server alarm arrived.  A full run also fails when every fire alarm is
// not at every client within 10 s of the burst's start: what each operator
// is owed however many watch, so judged at every scale.
// --quick: 400 events in 1 s, watched for 3 s.
// --scale N: N times the logged-in clients (20 at 1), each with an account
// of its own, for the same burst: the fan-out grows.  The fake clients
// read their messages in the bench's own process, beside the server.  The
// clients come in through the server's own client listener, with its
// admission (the strangers' caps and deadline, the operators' cap), one
// logged in after the other as operators start their clients; past the
// listener's usual cap of operators (64) the bench raises it as a site
// does, in the settings' Limits/MaxClients, and says so.

#include "BenchChecks.h"
#include "BenchRun.h"
#include "BenchTiming.h"
#include "CClient.h"
#include "CClientListener.h"
#include "CClientPacer.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CPanelManager.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CServerSettings.h"
#include "CUdpControllerPort.h"
#include "ClientRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
const int kControllers = 8;
// The inputs: the full run's, then the quick run's.
struct Sizes
{
    BenchRun run;
    // The logged-in clients, each with an account of its own.
    const int clients = run.scaled(20, 20);
    // The burst's events, sent in batches over its time.
    const int events = run.fixed(4000, 400);
    const int burstMs = run.fixed(5000, 1000);
    const int batches = run.fixed(100, 20);
    // How long the clients' paced events are watched.
    const int watchMs = run.fixed(30000, 3000);
    // Fire alarms timed on the idle server, and datagrams on bare loopback.
    const int repeats = run.fixed(20, 5);
};
const quint8 kFireCode = 3;
const quint8 kFaultCode = 7;
// A controller's wait for an acknowledgement before it sends again; the
// server acknowledges after its 100 ms pause.
const int kResendMs = 1000;
// A full run's target: every fire alarm of the burst at every client.
const double kAllFiresTargetMs = 10000;

using BenchTiming::runEventsFor;

// A device message of the controller's own number (its row's, as every
// controller of a site has its own), of a device and a device code unique to the number
// (codes starting with 9 name controllers, which the routing treats apart);
// the controller numbers it with its own sequence byte.
void sendDeviceMessage(CFakeUdpController *controller, quint8 panel, quint8 code, int number)
{
    // A device is its loop and address: each number a device of its own.
    const int loop = 1 + number / 200;
    const int address = 1 + number % 200;
    QByteArray rest;
    rest.append(char(loop >> 8)).append(char(loop & 0xFF)).append(char(address >> 8)).append(char(address & 0xFF));
    rest.append(QByteArray::fromHex("05180305070809"));
    rest.append(QByteArray(40, '\0'));
    rest.append(char(number / 10000 % 100)).append(char(number / 100 % 100)).append(char(number % 100)).append(char(1));
    controller->sendNumbered(code, panel, rest);
}

// The drops column of the kernel's table of UDP sockets for a local port;
// -1 when the table cannot be read.
qint64 kernelDrops(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QString local = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    table.readLine();
    while (!table.atEnd()) {
        const QStringList columns = QString::fromLatin1(table.readLine()).simplified().split(QLatin1Char(' '));
        if (columns.size() > 2 && columns.at(1).endsWith(local))
            return columns.last().toLongLong();
    }
    return -1;
}

// The rows of messages taken and of copies of them (a controller's resend
// of a message the server had already taken: its own row, marked as one).
struct RowsWritten
{
    int taken = 0;
    int copies = 0;
};

RowsWritten rowsWritten(const QStringList &rows)
{
    RowsWritten written;
    for (const QString &row : rows) {
        if (row.contains(QLatin1String("\"copy\":true")))
            ++written.copies;
        else
            ++written.taken;
    }
    return written;
}

QString deviceCode(const QJsonObject &message)
{
    return message.value(QStringLiteral("m")).toString();
}

using BenchTiming::percentile;

// When the clients received the burst's events, in ms from its start.
struct Arrivals
{
    explicit Arrivals(int clients)
        : scanned(clients, 0)
        , fires(clients, 0)
        , seen(clients)
        , others(clients)
    {
    }

    void fireSent(int number, double ms)
    {
        sentAt.insert(number, ms);
        lastFireSentMs = ms;
    }

    // Looks at the messages that came in since the last look.
    void scan(const QList<CFakeMonitorClient *> &clients, double nowMs)
    {
        bool allFires = allFiresMs < 0 && !sentAt.isEmpty();
        for (int c = 0; c < clients.size(); ++c) {
            const QList<QJsonObject> messages = clients.at(c)->messages();
            for (int i = scanned[c]; i < messages.size(); ++i)
                take(c, messages.at(i), nowMs);
            scanned[c] = int(messages.size());
            allFires = allFires && fires[c] == sentAt.size();
        }
        if (allFires)
            allFiresMs = nowMs;
    }

    int missingFires() const
    {
        int missing = 0;
        for (int count : fires)
            missing += int(sentAt.size()) - count;
        return missing;
    }

    // The router's sends of the burst's other events.
    void routed(const QVariant &data, double nowMs)
    {
        if (faultsSent.contains(numberOf(CEvent::fromVariant(data).code)))
            othersRouted.append(nowMs);
    }

    static double meanSpacingMs(const QList<double> &times)
    {
        return times.size() > 1 ? (times.last() - times.first()) / (times.size() - 1) : -1;
    }

    static double closestMs(const QList<double> &times)
    {
        double closest = -1;
        for (int i = 1; i < times.size(); ++i) {
            const double gap = times.at(i) - times.at(i - 1);
            closest = closest < 0 ? gap : qMin(closest, gap);
        }
        return closest;
    }

    QVector<int> scanned;
    QVector<int> fires;
    QVector<QSet<QString>> seen;
    QVector<QList<double>> others;
    QList<double> othersRouted;
    // The last event number received, per client, controller and kind (fire
    // alarms go at once, the rest paced: only events of one kind keep order).
    QHash<int, int> lastReceived;
    QStringList outOfOrder;
    QHash<int, double> sentAt;
    QSet<int> faultsSent;
    double lastFireSentMs = -1;
    double allFiresMs = -1;
    double slowestFireMs = 0;
    int duplicates = 0;

private:
    void take(int client, const QJsonObject &message, double nowMs)
    {
        if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
            return;
        const QString code = deviceCode(message);
        const QString key = code + QLatin1Char('/') + QString::number(message.value(QStringLiteral("g")).toInt());
        duplicates += seen[client].contains(key) ? 1 : 0;
        seen[client].insert(key);
        // The number tells the burst's events apart: the router numbers
        // events by its own catalogue, and the links add their own.
        const int number = numberOf(code);
        if (sentAt.contains(number) || faultsSent.contains(number)) {
            const int stream = (client * kControllers + number % kControllers) * 2 + (sentAt.contains(number) ? 1 : 0);
            const int last = lastReceived.value(stream, -1);
            if (number < last && outOfOrder.size() < 10)
                outOfOrder << QStringLiteral("client %1: event %2 after %3").arg(client).arg(number).arg(last);
            lastReceived.insert(stream, qMax(last, number));
        }
        const auto sent = sentAt.constFind(number);
        if (sent == sentAt.cend()) {
            if (faultsSent.contains(number))
                others[client].append(nowMs);
            return;
        }
        ++fires[client];
        slowestFireMs = qMax(slowestFireMs, nowMs - sent.value());
    }

    // The number a device message was made with: its code's first six digits.
    static int numberOf(const QString &code)
    {
        return code.midRef(0, 2).toInt() * 10000 + code.midRef(2, 2).toInt() * 100 + code.midRef(4, 2).toInt();
    }
};

struct Server
{
    CServerFixture fixture;
    CEventProcess router{fixture.routerTiming(100, CServerFixture::kManualMs)};
    CPanelManager manager;
    CClientListener clientPort{&router, nullptr};
    QList<CFakeUdpController *> controllers;
    QList<CFakeMonitorClient *> clients;

    bool start(int operators)
    {
        // The bench's fire alarm arrives as a device message.
        EventCatalogEntry fire = eventCatalog->byCode.value(1);
        fire.comData = kFireCode;
        eventCatalog->byCode.insert(kFireCode, fire);
        QObject::connect(&manager, &CPanelManager::sendEvent, &router, &CEventProcess::handleEvent);
        quint16 controllerPort = 0;
        for (int i = 0; i < kControllers; ++i) {
            auto *controller = new CFakeUdpController;
            if (!controller->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 1)), controllerPort))
                return false;
            controller->setResendMs(kResendMs);
            controllerPort = controller->port();
            controllers << controller;
        }
        OrvxLinkSettings settings;
        settings.localPort = 0;
        settings.controllerPort = controllerPort;
        settings.beaconTarget = QHostAddress::LocalHost;
        settings.beaconPort = controllerPort;
        manager.setOrvxSettings(settings);
        for (int i = 0; i < kControllers; ++i) {
            auto *info = new ControllerLinkInfo;
            info->m_nControllerId = i + 1;
            info->m_nType = 240;
            info->m_strCommValue = controllers.at(i)->commValue();
            manager.createLink(info);
            controllers.at(i)->setServerPort(manager.udpPort()->localPort());
        }
        clientPort.setMaxClients(CServerSettings(fixture.folder()).maxClients(CClientListener::kDefaultMaxClients));
        if (!clientPort.listen(QHostAddress::LocalHost, 0))
            return false;
        // Wired as the server's window wires each client it accepts.
        QObject::connect(&clientPort, &CClientListener::clientAccepted, [](CClient *client) {
            QObject::connect(client, &CClient::eSetUserConnState, [](const QString &user, int state) {
                if (ClientAccount *account = clientAccounts.value(user))
                    account->m_bLoggedIn = state == 1;
            });
            clientSessions.insert(client->sessionKey(), client);
        });
        for (int i = 0; i < operators; ++i) {
            auto *account = new ClientAccount;
            account->m_strUserName = QStringLiteral("user%1").arg(i);
            account->m_strPassword = QStringLiteral("pw");
            account->m_strUserType = QStringLiteral("Local");
            clientAccounts.insert(account->m_strUserName, account);
            auto *client = new CFakeMonitorClient;
            clients << client;
            if (!client->connectAndLogIn(clientPort.serverPort(), account->m_strUserName, QStringLiteral("pw"), 3000))
                return false;
        }
        runEventsFor(200);
        for (CFakeMonitorClient *client : qAsConst(clients))
            client->clear();
        return true;
    }

    int unacknowledged() const
    {
        int count = 0;
        for (const CFakeUdpController *controller : controllers)
            count += controller->unacknowledged();
        return count;
    }

    int resends() const
    {
        int count = 0;
        for (const CFakeUdpController *controller : controllers)
            count += controller->resends();
        return count;
    }
};

// Datagram to the first client's "NewEvent", on an otherwise idle server.
QList<double> fireAlarmLatencies(Server &server, int repeats, int &arrived)
{
    QList<double> latencies;
    arrived = 0;
    CFakeMonitorClient *client = server.clients.first();
    for (int i = 0; i < repeats; ++i) {
        const int before = client->messages().size();
        QElapsedTimer timer;
        timer.start();
        sendDeviceMessage(server.controllers.at(i % kControllers), quint8(i % kControllers + 1), kFireCode, 500000 + i);
        arrived += BenchTiming::waitUntil([&] { return client->messages().size() > before; }, 3000) ? 1 : 0;
        latencies << BenchTiming::elapsedMs(timer);
        runEventsFor(150);
    }
    return latencies;
}

// Acknowledgements against commits: what came of the messages sent while
// no commit could end.
struct HeldCommit
{
    int sent = 0;
    int acknowledgedWhileHeld = -1;
    int rowsWaiting = 0;
    int unacknowledgedAfter = -1;
    int rowsAdded = 0;
    double lastAcknowledgedMs = -1;
};

int committedSyslogRows(QSqlQuery &read)
{
    return read.exec(QStringLiteral("Select count(*) From syslog")) && read.next() ? read.value(0).toInt() : -1;
}

// Each controller sends one device message while the bench holds the
// server database's write lock, as another program writing to it may: the
// system log cannot commit, so a controller must not have its
// acknowledgement (it would forget the message, and a server killed then
// would lose the event).  Held for less than a controller's resend time.
HeldCommit acknowledgementsAgainstCommits(Server &server, int holdMs)
{
    HeldCommit held;
    // The server's commit gives up at once instead of waiting for the lock;
    // the log tries again later.
    server.router.systemLog().setBusyTimeoutMs(0);
    const int unacknowledgedBefore = server.unacknowledged();
    const QString connection = QStringLiteral("bench lock holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        holder.setDatabaseName(server.fixture.appFolder().filePath(QStringLiteral("ZynServerSet.db")));
        const bool opened = holder.open();
        QSqlQuery lock(holder);
        const int rowsBefore = opened && lock.exec(QStringLiteral("Begin Immediate")) ? committedSyslogRows(lock) : -1;
        if (rowsBefore >= 0) {
            for (int i = 0; i < kControllers; ++i, ++held.sent)
                sendDeviceMessage(server.controllers.at(i), quint8(i + 1), kFaultCode, 700000 + i);
            runEventsFor(holdMs);
            held.acknowledgedWhileHeld = unacknowledgedBefore + held.sent - server.unacknowledged();
            held.rowsWaiting = server.router.systemLog().pendingCount();
            lock.finish();
            lock.exec(QStringLiteral("Commit"));
            QElapsedTimer released;
            released.start();
            BenchTiming::waitUntil([&] { return server.unacknowledged() == 0; }, 5000);
            held.lastAcknowledgedMs = BenchTiming::elapsedMs(released);
            held.unacknowledgedAfter = server.unacknowledged();
            held.rowsAdded = committedSyslogRows(lock) - rowsBefore;
            lock.finish();
        }
        holder.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return held;
}

double udpRoundTripMs(int repeats)
{
    CFakeUdpController a, b;
    a.bind();
    b.bind();
    a.setServerPort(b.port());
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        a.sendDatagram("ping");
        b.waitForDatagrams(i + 1);
        times << timer.nsecsElapsed() / 1e6;
    }
    return percentile(times, 0.5);
}
} // namespace

int main(int argc, char **argv)
{
    const Sizes size{BenchRun(argc, argv)};
    QCoreApplication app(argc, argv);
    // The held commit of the last part makes the log and its gate warn.
    BenchChecks::printWarningsExcept({QStringLiteral("Event catalogue"), QStringLiteral("database is locked"),
                                      QStringLiteral("commit failed")});
    Server server;
    Arrivals arrivals(size.clients);
    QElapsedTimer burst;
    burst.start();
    // Ahead of the clients' own connections: the router's sends are timed
    // as they leave it, not after twenty clients were written to.
    QObject::connect(&server.router, &CEventProcess::sendEventToClient, [&](int, const QVariant &data) {
        arrivals.routed(data, BenchTiming::elapsedMs(burst));
    });
    // More operators than the listener's usual cap: raised as a site raises it.
    const bool capRaised = size.clients > CClientListener::kDefaultMaxClients;
    if (capRaised) {
        QSettings settings(CServerSettings(server.fixture.folder()).configPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Limits/MaxClients"), size.clients);
    }
    if (!server.start(size.clients))
        return BenchRun::setUpFailed(QStringLiteral("the controllers, the client listener or the clients' logins"));
    if (capRaised)
        std::printf("clients: %d operators, past the listener's usual cap of %d: Limits/MaxClients raised to %d in "
                    "the settings, as a site does\n",
                    size.clients, CClientListener::kDefaultMaxClients, server.clientPort.maxClients());
    // Every client beats as the monitoring client does, every 5 s: the
    // server drops a client silent for four of its heartbeats, and the run
    // lasts longer than that.
    QTimer beats;
    QObject::connect(&beats, &QTimer::timeout, [&server] {
        for (CFakeMonitorClient *client : qAsConst(server.clients))
            client->send(CFakeMonitorClient::message(QStringLiteral("BEAT")));
    });
    beats.start(5000);
    int latencyArrived = 0;
    const QList<double> latencies = fireAlarmLatencies(server, size.repeats, latencyArrived);
    for (CFakeMonitorClient *client : qAsConst(server.clients))
        client->clear();
    const quint16 serverPort = server.manager.udpPort()->localPort();
    const qint64 dropsBefore = kernelDrops(serverPort);
    const int resendsBefore = server.resends();

    // The burst: one batch every 50 ms, spread over the controllers; one
    // event in ten is a fire alarm.
    burst.start();
    const auto runUntil = [&](qint64 ms) {
        BenchTiming::waitUntil([&] {
            arrivals.scan(server.clients, BenchTiming::elapsedMs(burst));
            return burst.elapsed() >= ms;
        }, size.watchMs);
    };
    int sent = 0;
    for (int batch = 0; batch < size.batches; ++batch) {
        for (int i = 0; i < size.events / size.batches; ++i, ++sent) {
            const bool fire = sent % 10 == 0;
            if (fire)
                arrivals.fireSent(sent, BenchTiming::elapsedMs(burst));
            else
                arrivals.faultsSent.insert(sent);
            sendDeviceMessage(server.controllers.at(sent % kControllers), quint8(sent % kControllers + 1),
                              fire ? kFireCode : kFaultCode, sent);
        }
        runUntil((batch + 1) * size.burstMs / size.batches);
    }
    const qint64 burstMs = burst.elapsed();
    BenchTiming::waitUntil([&] {
        arrivals.scan(server.clients, BenchTiming::elapsedMs(burst));
        return server.unacknowledged() == 0;
    }, size.watchMs);
    const int unacknowledged = server.unacknowledged();
    const double acknowledgedMs = BenchTiming::elapsedMs(burst);
    const int resends = server.resends() - resendsBefore;
    const qint64 dropsAfter = kernelDrops(serverPort);
    const qint64 drops = dropsBefore < 0 || dropsAfter < 0 ? -1 : dropsAfter - dropsBefore;
    runUntil(qMax(burst.elapsed(), burstMs + qMin(2000, size.watchMs / 3)));
    // Every datagram the server read has its row: the controllers' resends
    // of messages taken are copies, those the kernel dropped none.  A resend
    // still on its way as the last acknowledgement came is written after the
    // link's pause: the rows are read again until the copies account for
    // every resend, or until the watch gives up.
    RowsWritten rows;
    int resentInAll = 0;
    qint64 droppedInAll = 0;
    QElapsedTimer sinceLook;
    BenchTiming::waitUntil([&] {
        if (sinceLook.isValid() && sinceLook.elapsed() < 50)
            return false;
        sinceLook.start();
        server.router.flushLog();
        rows = rowsWritten(server.fixture.syslogRows());
        resentInAll = server.resends();
        droppedInAll = kernelDrops(serverPort);
        return rows.copies >= resentInAll - qMax<qint64>(0, droppedInAll);
    }, 2000);
    runUntil(size.watchMs);
    // The router sends a backlog in batches: what it sent by the last look
    // may still be on its way to the clients.
    const auto caughtUp = [&] {
        for (const QList<double> &times : qAsConst(arrivals.others)) {
            if (times.size() < arrivals.othersRouted.size())
                return false;
        }
        return true;
    };
    BenchTiming::waitUntil([&] {
        arrivals.scan(server.clients, BenchTiming::elapsedMs(burst));
        return caughtUp();
    }, 5000);

    // Taken now: the figures printed below run the event loop (the loopback
    // baseline), and the router goes on draining its backlog meanwhile.
    const int routedAtLook = int(arrivals.othersRouted.size());
    int least = size.events, most = 0;
    for (const QList<double> &times : qAsConst(arrivals.others)) {
        least = qMin(least, int(times.size()));
        most = qMax(most, int(times.size()));
    }
    const int fires = int(arrivals.sentAt.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\n", BenchTiming::buildKind());
    std::printf("burst: %d events (%d fire alarms) from %d controllers in %lld ms\n", sent, fires, kControllers,
                burstMs);
    const int logged = sent + size.repeats;
    // Each acknowledgement waits for the commit of its event's syslog row.
    if (unacknowledged == 0)
        std::printf("controllers: every message acknowledged %.0f ms after the burst began, %.0f per second   "
                    "baseline: the controllers sent %.0f per second",
                    acknowledgedMs, sent * 1000.0 / acknowledgedMs, sent * 1000.0 / qMax<qint64>(1, burstMs));
    else
        std::printf("controllers: %d messages still unacknowledged %.0f ms after the burst began", unacknowledged,
                    acknowledgedMs);
    std::printf("; %d sent again after %d ms without acknowledgement; %lld dropped by the kernel at the server's "
                "port\n", resends, kResendMs, drops);
    std::printf("syslog rows after the burst: %d taken (events sent %d: burst and latency alarms) %s; %d copies of "
                "them (the controllers sent %d again in all, the kernel dropped %lld datagrams at the server's port)\n",
                rows.taken, logged, rows.taken == logged ? "OK" : "ROWS DIFFER", rows.copies, resentInAll,
                droppedInAll);
    std::printf("fire alarms: all %d at all %d clients %.0f ms after the burst began   baseline: the controllers sent "
                "the last at %.0f ms   (target within %.0f s)\n",
                fires, size.clients, arrivals.allFiresMs, arrivals.lastFireSentMs, kAllFiresTargetMs / 1000);
    std::printf("fire alarms: each reached every client within %.1f ms of its datagram (the link hands the event on "
                "after its 100 ms pause); %d missing, %d duplicates\n",
                arrivals.slowestFireMs, arrivals.missingFires(), arrivals.duplicates);
    std::printf("other events, paced: the router sent %d in the first %d s, one per %.1f ms, closest two %.1f ms "
                "apart   baseline: the pacing, a tick every 100 ms spreading the backlog over %d ticks (all %d "
                "within about %.1f s of their coming)\n",
                routedAtLook, size.watchMs / 1000, Arrivals::meanSpacingMs(arrivals.othersRouted),
                Arrivals::closestMs(arrivals.othersRouted), CClientPacer::kDrainTicks, sent - fires,
                CClientPacer::kDrainTicks * 100 / 1000.0);
    std::printf("other events, paced: %d to %d per client\n", least, most);
    std::printf("fire alarm latency on an idle server, datagram to client: p50 %.1f ms, p99 %.1f ms (%d repeats)   "
                "baseline loopback UDP datagram: %.3f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), size.repeats, udpRoundTripMs(size.repeats));
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);

    BenchChecks checks;
    checks.expectEqual(sent, size.events, QStringLiteral("events sent"));
    checks.expectEqual(unacknowledged, 0, QStringLiteral("messages the controllers still await acknowledgements for"));
    checks.expectEqual(rows.taken, logged, QStringLiteral("syslog rows, copies left out, against events sent"));
    // A heartbeat the kernel dropped leaves no row to miss: only the copies
    // a drop can account for may be missing.
    checks.expect(rows.copies <= resentInAll && (droppedInAll < 0 || rows.copies >= resentInAll - droppedInAll),
                  QStringLiteral("copy rows %1 against %2 messages sent again, %3 datagrams dropped by the kernel")
                      .arg(rows.copies).arg(resentInAll).arg(droppedInAll));
    checks.expectEqual(arrivals.missingFires(), 0, QStringLiteral("fire alarms missing at the clients"));
    checks.expect(arrivals.allFiresMs >= 0, QStringLiteral("not every client had every fire alarm"));
    checks.expectEqual(arrivals.duplicates, 0, QStringLiteral("events a client received twice"));
    checks.expect(arrivals.outOfOrder.isEmpty(),
                  QStringLiteral("events of a controller out of the order sent: ") + arrivals.outOfOrder.join(QLatin1String("; ")));
    // What the router sent before the last look reached every client.
    checks.expect(!arrivals.othersRouted.isEmpty(), QStringLiteral("the router sent none of the other events"));
    checks.expect(least >= routedAtLook - 1 && most <= routedAtLook,
                  QStringLiteral("other events per client %1 to %2, the router sent %3")
                      .arg(least).arg(most).arg(routedAtLook));
    checks.expectEqual(latencyArrived, size.repeats, QStringLiteral("idle-server fire alarms that arrived"));
    // Last, once the burst's figures are taken: the messages sent while no
    // commit can end.
    const int holdMs = 700;
    const HeldCommit held = acknowledgementsAgainstCommits(server, holdMs);
    std::printf("acknowledgement after commit: %d messages sent while another connection held the database's write "
                "lock for %d ms, %d acknowledged meanwhile (%d rows waiting); all acknowledged %.0f ms after it let "
                "go, %d rows committed   baseline: none acknowledged before its row is committed\n",
                held.sent, holdMs, held.acknowledgedWhileHeld, held.rowsWaiting, held.lastAcknowledgedMs,
                held.rowsAdded);
    checks.expect(held.sent == kControllers && held.rowsWaiting >= held.sent,
                  QStringLiteral("the held commit: %1 messages sent, %2 rows waiting for it")
                      .arg(held.sent).arg(held.rowsWaiting));
    checks.expectEqual(held.acknowledgedWhileHeld, 0,
                       QStringLiteral("messages acknowledged while their rows could not be committed (a server "
                                      "killed then loses them)"));
    checks.expectEqual(held.unacknowledgedAfter, 0,
                       QStringLiteral("messages still unacknowledged once the commit could end"));
    checks.expect(held.rowsAdded >= held.sent, QStringLiteral("rows committed of the held messages: %1, expected at least %2")
                                                   .arg(held.rowsAdded).arg(held.sent));
    checks.expectAtMost(arrivals.allFiresMs, kAllFiresTargetMs,
                        QStringLiteral("every fire alarm at every client, ms after the burst began"));
    return checks.exitCode();
}
