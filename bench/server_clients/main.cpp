// The server's path from controller to monitoring client under load, all on
// loopback: 8 fake UDP controllers send 4,000 device events within 5 s to
// the UDP links; the link manager hands them to the event routing, which
// logs every one and passes them, paced, to 20 logged-in fake clients.
// Printed: syslog rows against events sent, events each client received in
// the first 30 s (duplicates and order checked), the latency of a fire alarm
// from datagram to client (p50/p99 of 20, measured on an idle server) and
// the peak memory.  Baseline in the same run: a loopback UDP round trip.

#include "CClient.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CPanelManager.h"
#include "CServerFixture.h"
#include "CUdpControllerPort.h"
#include "ClientRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
const int kControllers = 8;
const int kClients = 20;
const int kEvents = 4000;
const int kBurstMs = 5000;
const int kBatches = 100;
const int kWatchMs = 30000;
const int kRepeats = 20;
const quint8 kFireCode = 3;
const quint8 kFaultCode = 7;

void runEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A device message with a device code unique to the number (codes starting
// with 9 name controllers, which the routing treats apart).
QByteArray deviceMessage(quint8 code, quint8 panel, int number)
{
    QByteArray rest = QByteArray::fromHex("0001000205180305070809");
    rest.append(QByteArray(40, '\0'));
    rest.append(char(number / 10000 % 100)).append(char(number / 100 % 100)).append(char(number % 100)).append(char(1));
    return CFakeUdpController::message(code, panel, quint8(number), rest);
}

QString deviceCode(const QJsonObject &message)
{
    return message.value(QStringLiteral("m")).toString();
}

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(values.size() * share)));
}

struct Server
{
    CServerFixture fixture;
    CEventProcess router{fixture.routerTiming(100, CServerFixture::kManualMs)};
    CPanelManager manager;
    QTcpServer clientPort;
    QList<CFakeUdpController *> controllers;
    QList<CFakeMonitorClient *> clients;

    bool start()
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
        if (!clientPort.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&clientPort, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = clientPort.nextPendingConnection()) {
                auto *client = new CClient(nullptr, &router);
                client->setSocket(socket);
                QObject::connect(client, &CClient::eSetUserConnState, [](const QString &user, int state) {
                    if (ClientAccount *account = clientAccounts.value(user))
                        account->m_bLoggedIn = state == 1;
                });
                clientSessions.insert(client->sessionKey(), client);
            }
        });
        for (int i = 0; i < kClients; ++i) {
            auto *account = new ClientAccount;
            account->m_strUserName = QStringLiteral("user%1").arg(i);
            account->m_strPassword = QStringLiteral("pw");
            account->m_strUserType = QStringLiteral("Local");
            clientAccounts.insert(account->m_strUserName, account);
            auto *client = new CFakeMonitorClient;
            if (!client->connectTo(clientPort.serverPort()))
                return false;
            client->login(account->m_strUserName, QStringLiteral("pw"));
            clients << client;
        }
        for (CFakeMonitorClient *client : qAsConst(clients)) {
            if (!client->waitForMessages(1))
                return false;
        }
        runEvents(200);
        for (CFakeMonitorClient *client : qAsConst(clients))
            client->clear();
        return true;
    }
};

// Datagram to the first client's "NewEvent", on an otherwise idle server.
QList<double> fireAlarmLatencies(Server &server)
{
    QList<double> latencies;
    CFakeMonitorClient *client = server.clients.first();
    for (int i = 0; i < kRepeats; ++i) {
        const int before = client->messages().size();
        QElapsedTimer timer;
        timer.start();
        server.controllers.at(i % kControllers)->sendDatagram(deviceMessage(kFireCode, 1, 500000 + i));
        while (client->messages().size() == before && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        latencies << timer.nsecsElapsed() / 1e6;
        runEvents(150);
    }
    return latencies;
}

double udpRoundTripMs()
{
    CFakeUdpController a, b;
    a.bind();
    b.bind();
    a.setServerPort(b.port());
    QList<double> times;
    for (int i = 0; i < kRepeats; ++i) {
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
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg && !message.contains(QLatin1String("Event catalogue")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    const QList<double> latencies = fireAlarmLatencies(server);
    for (CFakeMonitorClient *client : qAsConst(server.clients))
        client->clear();

    // The burst: one batch every 50 ms, spread over the controllers; one
    // event in ten is a fire alarm.
    QElapsedTimer burst;
    burst.start();
    int sent = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int i = 0; i < kEvents / kBatches; ++i, ++sent) {
            const quint8 code = sent % 10 == 0 ? kFireCode : kFaultCode;
            server.controllers.at(sent % kControllers)->sendDatagram(deviceMessage(code, 1, sent));
        }
        while (burst.elapsed() < (batch + 1) * kBurstMs / kBatches)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    }
    const qint64 burstMs = burst.elapsed();
    runEvents(2000);
    server.router.flushLog();
    const int rows = server.fixture.syslogRows().size();
    while (burst.elapsed() < kWatchMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);

    int least = kEvents, most = 0, duplicates = 0, fireAfterFault = 0;
    for (CFakeMonitorClient *client : qAsConst(server.clients)) {
        QSet<QString> seen;
        bool faultSeen = false;
        int events = 0;
        for (const QJsonObject &message : client->messages()) {
            if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
                continue;
            ++events;
            const QString key = deviceCode(message) + QLatin1Char('/') + QString::number(message.value("g").toInt());
            duplicates += seen.contains(key) ? 1 : 0;
            seen.insert(key);
            const bool fire = message.value(QStringLiteral("g")).toInt() == kFireCode;
            fireAfterFault += fire && faultSeen ? 1 : 0;
            faultSeen = faultSeen || !fire;
        }
        least = qMin(least, events);
        most = qMax(most, events);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef NDEBUG
    std::printf("optimised build\n");
#else
    std::printf("UNOPTIMISED build: figures are not representative\n");
#endif
    std::printf("burst: %d events from %d controllers in %lld ms\n", sent, kControllers, burstMs);
    const int logged = sent + kRepeats;
    std::printf("syslog rows 2 s after the burst: %d (events sent %d: burst and latency alarms) %s\n", rows, logged,
                rows == logged ? "OK" : "ROWS DIFFER");
    std::printf("events per client in the first %d s: %d to %d (%d clients; duplicates %d; fire alarms after a fault "
                "%d)\n",
                kWatchMs / 1000, least, most, kClients, duplicates, fireAfterFault);
    std::printf("pacing: one event per 100 ms tick, so a burst of N events takes about N x 0.1 s to reach the "
                "clients (%d events: about %d s)\n",
                sent, sent / 10);
    std::printf("fire alarm latency, datagram to client: p50 %.1f ms, p99 %.1f ms (%d repeats)   baseline loopback "
                "UDP datagram: %.3f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), kRepeats, udpRoundTripMs());
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
