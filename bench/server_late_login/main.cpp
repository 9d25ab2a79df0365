// A client that logs in late, while 10,000 events are active: 500 fire
// alarms and 9,500 faults of distinct devices, with a client logged in all
// along.  Right before the login, faults of devices of their own come and
// end, and faults of the list end: changes older than the late client's
// list, still waiting in the router's pacing when it logs in.  While its
// list goes out, new fire alarms come and faults end.
// Printed: the time from the login until the late client holds every
// active event, next to a baseline that writes the same messages on a plain
// loopback socket to the same kind of client; when its last fire alarm came;
// how long the live fire alarms of that time took to reach the client
// logged in all along, next to the same on an idle server.
// Checked (the bench fails otherwise): once its list is closed, and the live
// changes of its time have had 5 s to arrive, the late client holds exactly
// the active events, worked out here from what was fed (fire alarms, faults,
// less the faults that ended), each told once, every fire alarm of the list
// before its first fault, and the list closed; the client logged in all
// along got every live fire alarm once; and once its list opened, the late
// client was told no change older than its list: no occurrence of a state
// not active at its login nor raised since, no end of a state not ended
// since (the list holds what those changes left).  A full run also fails
// when the whole picture takes longer than its 5 s target, less the time
// the bench's thread (the server's and the clients') waited for a core
// other programs held: that wait is the shared machine's load, printed
// beside it, and flipped the verdict from one run to the next.
// --quick: 1,000 events.  --scale N: N times the events, fire alarms and
// changes before the login.

#include "BenchChecks.h"
#include "BenchRun.h"
#include "BenchTiming.h"
#include "CClient.h"
#include "CClientProtocol.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerFixture.h"
#include "ClientRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

namespace {
// The inputs: the full run's, then the quick run's.
struct Sizes
{
    BenchRun run;
    // Active at the late login, the fire alarms among them.
    const int events = run.scaled(10000, 1000);
    const int fires = run.scaled(500, 50);
    // Fed while the late client's list goes out, 20 ms apart.
    const int liveSteps = run.fixed(40, 10);
    // Faults of devices of their own raised and ended, and faults of the
    // list ended, right before the late login.
    const int changesBeforeLogin = run.scaled(20, 10);
};
const int kPatienceMs = 120000;
// The active events fed between two turns of the event loop.
const int kEventsATurn = 500;
// Once the list is closed only the live changes of its time may still be on
// their way (the router paces the ends of faults); anything later is missing.
const int kSettleMs = 5000;
// The goal for the whole picture at the late client.
const double kGoalMs = 5000;
// The fixture's catalogue: fire alarm, fault and the fault's end.
const qint32 kFireCode = 1;
const qint32 kFaultCode = 7;
const qint32 kFaultEndCode = 913;
const int kFireNumber = 1;
const int kFaultNumber = 7;

using State = QPair<int, QString>;

QString fireDevice(int i)
{
    return QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString faultDevice(int i)
{
    return QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString passingFaultDevice(int i)
{
    return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
}

// What a client may be told live once its list opened: the states active
// at its login and raised since may occur, the states ended since may end.
// Anything else is a change older than its list.
struct SinceLogin
{
    QSet<State> activeAtLogin;
    QSet<State> raised;
    QSet<State> ended;
    int older = 0;
    QStringList sample;

    void judge(const State &state, bool occurs)
    {
        const bool allowed = occurs ? activeAtLogin.contains(state) || raised.contains(state) : ended.contains(state);
        if (allowed)
            return;
        if (++older <= 5)
            sample << QStringLiteral("%1 of %2/%3").arg(occurs ? QStringLiteral("occurrence") : QStringLiteral("end"))
                          .arg(state.first).arg(state.second);
    }
};

// What a client holds after its messages, read from the last opening of a
// list on; occurrences told while held are counted twice.
struct ClientView
{
    QSet<State> held;
    int twice = 0;
    int listsClosed = 0;
    bool fireAfterFault = false;
    int scanned = 0;
    bool listOpen = false;
    bool faultInList = false;
    // Of the late client: what it may be told once its list opened.
    SinceLogin *sinceLogin = nullptr;
    bool listOpened = false;

    int firesHeld() const
    {
        return int(std::count_if(held.cbegin(), held.cend(), [](const State &state) { return state.first == kFireNumber; }));
    }

    void scan(const CFakeMonitorClient &client)
    {
        const QList<QJsonObject> messages = client.messages();
        for (; scanned < messages.size(); ++scanned)
            take(messages.at(scanned));
    }

    void take(const QJsonObject &message)
    {
        if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
            return;
        const int number = message.value(QStringLiteral("g")).toInt();
        const int property = message.value(QStringLiteral("h")).toInt();
        if (number == -1) {
            listOpen = property == 1;
            listsClosed += listOpen ? 0 : 1;
            listOpened = listOpened || listOpen;
            if (listOpen) {
                held.clear();
                faultInList = false;
            }
            return;
        }
        const State state{number, message.value(QStringLiteral("m")).toString()};
        if (sinceLogin && listOpened)
            sinceLogin->judge(state, property % 2 == 1);
        if (property % 2 == 0) {
            held.remove(state);
            return;
        }
        if (held.contains(state))
            ++twice;
        held.insert(state);
        if (listOpen && number == kFaultNumber)
            faultInList = true;
        // Live fire alarms of the same moments come between the list's entries.
        if (listOpen && number == kFireNumber && faultInList && !state.second.startsWith(QLatin1Char('L')))
            fireAfterFault = true;
    }
};

struct Server
{
    CServerFixture fixture;
    CEventProcess router{fixture.routerTiming(100, CServerFixture::kManualMs)};
    QTcpServer clientPort;

    bool start()
    {
        if (!fixture.isValid() || !clientPort.listen(QHostAddress::LocalHost, 0))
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
        for (const QString &name : {QStringLiteral("duty"), QStringLiteral("late")}) {
            auto *account = new ClientAccount;
            account->m_strUserName = name;
            account->m_strPassword = QStringLiteral("pw");
            account->m_strUserType = QStringLiteral("Local");
            clientAccounts.insert(name, account);
        }
        return true;
    }

    void feed(qint32 code, qint32 property, const QString &device)
    {
        router.handleEvent(CServerFixture::variant(code, property, device));
    }

    // The events that are active at the late login come as a server hears
    // them, its event loop running between them: the client logged in all
    // along reads them on this thread, and a server fed tens of thousands
    // at once with no turn of the loop queued more than it lets a client
    // leave unread and dropped that client, which a loaded machine made
    // likelier by stretching the router's pacing over the feed.
    void feedAsHeard(qint32 code, qint32 property, const QString &device, int index)
    {
        feed(code, property, device);
        if (index % kEventsATurn == kEventsATurn - 1)
            QCoreApplication::processEvents();
    }
};

// Each client beats as the monitoring client does: on a loaded machine the
// run can last longer than the server lets a silent client stay (four of its
// heartbeats), and a client it dropped would miss the rest of the run.
bool loginClient(CFakeMonitorClient &client, quint16 port, const QString &user)
{
    if (!client.connectTo(port))
        return false;
    client.login(user, QStringLiteral("pw"));
    client.keepBeating();
    return true;
}

// The same messages the late client is sent, written on a plain loopback
// socket as fast as it takes them; ms until the client has them all.
double plainSocketMs(const QList<QByteArray> &documents)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return -1;
    CFakeMonitorClient client;
    if (!client.connectTo(server.serverPort()) || !(server.hasPendingConnections() || server.waitForNewConnection(3000)))
        return -1;
    QTcpSocket *socket = server.nextPendingConnection();
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &document : documents) {
        socket->write(document);
        socket->flush();
    }
    const bool done =
        BenchTiming::waitUntil([&] { return client.messages().size() >= documents.size(); }, kPatienceMs);
    if (!done)
        std::fprintf(stderr, "baseline: %d of %d messages\n", int(client.messages().size()), int(documents.size()));
    return done ? BenchTiming::elapsedMs(timer) : -1;
}

// Feeds a fire alarm and waits until the client has it; ms, -1 when it did not come.
double liveFireMs(Server &server, CFakeMonitorClient &client, const QString &device)
{
    // Every message since the feed is looked at, once: however many came
    // meanwhile, the fire is found when it is there.
    int scanned = int(client.messages().size());
    const auto has = [&] {
        const QList<QJsonObject> messages = client.messages();
        for (; scanned < messages.size(); ++scanned) {
            if (messages.at(scanned).value(QStringLiteral("m")).toString() == device)
                return true;
        }
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    server.feed(kFireCode, 1, device);
    return BenchTiming::waitUntil(has, 5000) ? BenchTiming::elapsedMs(timer) : -1;
}
} // namespace

int main(int argc, char **argv)
{
    const Sizes size{BenchRun(argc, argv)};
    QCoreApplication app(argc, argv);
    BenchChecks::printWarningsExcept(QStringLiteral("System log closes"));
    Server server;
    if (!server.start())
        return BenchRun::setUpFailed(QStringLiteral("the server's client port or its database"));
    BenchChecks checks;
    const quint16 port = server.clientPort.serverPort();
    CFakeMonitorClient duty;
    ClientView dutyList;
    if (!loginClient(duty, port, QStringLiteral("duty")) || !BenchTiming::waitUntil([&] {
            dutyList.scan(duty);
            return dutyList.listsClosed > 0;
        }, 5000)) {
        std::fprintf(stderr, "the client logged in all along did not get its list\n");
        return 1;
    }
    QList<double> idleFires;
    for (int i = 0; i < 10; ++i)
        idleFires << liveFireMs(server, duty, QStringLiteral("I%1").arg(i));

    // The active events, and what the late client must end up holding.
    QSet<State> expected;
    for (int i = 0; i < 10; ++i)
        expected.insert({kFireNumber, QStringLiteral("I%1").arg(i)});
    for (int i = 0; i < size.fires; ++i) {
        server.feedAsHeard(kFireCode, 1, fireDevice(i), i);
        expected.insert({kFireNumber, fireDevice(i)});
    }
    // As many faults more as end right before the login: the login finds
    // as many events active as its size says.
    const int faults = size.events - int(expected.size()) + size.changesBeforeLogin;
    for (int i = 0; i < faults; ++i) {
        server.feedAsHeard(kFaultCode, 1, faultDevice(i), i);
        expected.insert({kFaultNumber, faultDevice(i)});
    }
    // Right before the login, changes the pacing still holds when it comes:
    // faults that come and end, and faults of the list that end.
    for (int i = 0; i < size.changesBeforeLogin; ++i) {
        server.feed(kFaultCode, 1, passingFaultDevice(i));
        server.feed(kFaultEndCode, 2, passingFaultDevice(i));
        server.feed(kFaultEndCode, 2, faultDevice(i));
        expected.remove({kFaultNumber, faultDevice(i)});
    }
    const int active = int(expected.size());

    // The late login, and while its list goes out new fire alarms come and
    // faults end, 20 ms apart, one of them a list entry not sent yet.
    CFakeMonitorClient late;
    ClientView lateView;
    SinceLogin sinceLogin;
    sinceLogin.activeAtLogin = expected;
    lateView.sinceLogin = &sinceLogin;
    QElapsedTimer login;
    login.start();
    const BenchTiming::ThreadCoreTimes coreBefore = BenchTiming::threadCoreTimes();
    if (!loginClient(late, port, QStringLiteral("late")))
        return 1;
    double lastFireMs = -1;
    const auto watchLate = [&] {
        lateView.scan(late);
        if (lastFireMs < 0 && lateView.firesHeld() >= size.fires + 10)
            lastFireMs = BenchTiming::elapsedMs(login);
    };
    QList<double> busyFires;
    for (int step = 0; step < size.liveSteps; ++step) {
        watchLate();
        if (step % 2 == 0) {
            const QString device = QStringLiteral("L%1").arg(step);
            expected.insert({kFireNumber, device});
            sinceLogin.raised.insert({kFireNumber, device});
            busyFires << liveFireMs(server, duty, device);
            watchLate();
        } else {
            const QString device = faultDevice(faults - 1 - step);
            server.feed(kFaultEndCode, 2, device);
            expected.remove({kFaultNumber, device});
            sinceLogin.ended.insert({kFaultNumber, device});
        }
        BenchTiming::runEventsFor(20);
    }
    const bool closed = BenchTiming::waitUntil([&] {
        watchLate();
        return lateView.listsClosed > 0;
    }, kPatienceMs);
    const bool held = closed && BenchTiming::waitUntil([&] {
        watchLate();
        return lateView.held == expected;
    }, kSettleMs);
    const double lateMs = BenchTiming::elapsedMs(login);
    // The server and both clients run on this thread: what it waited for a
    // core other programs held is the machine's load, not the server's work.
    const BenchTiming::ThreadCoreTimes core = BenchTiming::threadCoreTimes().since(coreBefore);
    const double ownCoreMs = lateMs - qMax(0.0, core.waitingMs);
    lateView.scan(late);

    // The baseline: the messages of the late client's list, on a plain socket.
    QList<QByteArray> documents;
    const QList<CEvent> list = server.router.currentEventsForClient();
    for (const CEvent &event : list)
        documents << CClientProtocol::documentText(
            CClientProtocol::buildMessage(CClientProtocol::nextMessageNumber(), QStringLiteral("NewEvent"), event.toVariant()));
    const double plainMs = plainSocketMs(documents);

    ClientView dutyView;
    dutyView.scan(duty);
    std::printf("%s\n", BenchTiming::buildKind());
    std::printf("late login with %d active events (%d fire alarms): holds every one %.0f ms after its login, the "
                "fire alarms after %.0f ms   baseline: the same %d messages on a plain loopback socket %.0f ms; the "
                "list paced at one per 100 ms would take %d s   (target within %.0f s)\n",
                active, size.fires + 10, lateMs, lastFireMs, int(documents.size()), plainMs, active / 10,
                kGoalMs / 1000);
    std::printf("the bench's thread (server and clients) meanwhile: %.0f ms on a core, %.0f ms waiting for one "
                "other programs held: %.0f ms with a core of its own (judged by the target; machine load %s)\n",
                core.onCoreMs, core.waitingMs, ownCoreMs, qPrintable(BenchRun::machineLoad()));
    // Not the cost of one more event: the whole time holds a floor of its
    // own (the live feed's steps 20 ms apart, the pacing of the faults'
    // ends); the growth between --scale runs gives that cost.
    std::printf("whole time over the active events: %.3f ms each at the late client, the live feed's %d steps of "
                "20 ms and the pacing included   baseline plain socket: %.3f ms each   (%.1fx)\n",
                lateMs / active, size.liveSteps, plainMs / active, plainMs > 0 ? lateMs / plainMs : 0.0);
    std::printf("live fire alarms at the client logged in all along during the late list: p50 %.1f ms, max %.1f ms   "
                "baseline on the idle server: p50 %.1f ms, max %.1f ms\n",
                BenchTiming::percentile(busyFires, 0.5), BenchTiming::percentile(busyFires, 1.0),
                BenchTiming::percentile(idleFires, 0.5), BenchTiming::percentile(idleFires, 1.0));

    checks.expect(closed, QStringLiteral("the late client's list was never closed"));
    const QSet<State> missing = expected - lateView.held;
    const QSet<State> extra = lateView.held - expected;
    const auto sample = [](const QSet<State> &states) {
        QStringList devices;
        for (const State &state : states)
            devices << QStringLiteral("%1/%2").arg(state.first).arg(state.second);
        std::sort(devices.begin(), devices.end());
        return devices.mid(0, 5).join(QLatin1String(", "));
    };
    checks.expect(held, QStringLiteral("%1 ms after its list closed the late client holds %2 events, expected %3 "
                                       "(%4 missing: %5; %6 extra: %7)")
                            .arg(kSettleMs).arg(lateView.held.size()).arg(expected.size())
                            .arg(missing.size()).arg(sample(missing)).arg(extra.size()).arg(sample(extra)));
    checks.expectAtMost(ownCoreMs / 1000, kGoalMs / 1000,
                        QStringLiteral("late login: seconds until the whole picture with a core of its own"));
    checks.expectEqual(lateView.twice, 0, QStringLiteral("events the late client was told twice"));
    checks.expect(sinceLogin.older == 0,
                  QStringLiteral("%1 changes older than its list told the late client after its list opened: %2")
                      .arg(sinceLogin.older).arg(sinceLogin.sample.join(QLatin1String(", "))));
    checks.expect(!lateView.fireAfterFault, QStringLiteral("a fire alarm of the list came after a fault"));
    checks.expect(plainMs >= 0, QStringLiteral("the baseline client did not get every message"));
    checks.expect(!busyFires.contains(-1) && !idleFires.contains(-1),
                  QStringLiteral("a live fire alarm did not reach the client logged in all along"));
    checks.expectEqual(dutyView.twice, 0, QStringLiteral("events the client logged in all along was told twice"));
    return checks.exitCode();
}
