#include "AwaitEvents.h"
#include "CClient.h"
#include "CClientListener.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CStrangerCrowd.h"
#include "CStrangerSockets.h"
#include "ClientRecords.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

#include <sys/ioctl.h>

namespace {
// Warnings logged while the test runs.
QStringList &warnings()
{
    static QStringList lines;
    return lines;
}

// Every line logged while the test runs, of any level.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings() << message;
    loggedLines() << message;
}

// Bytes waiting in the socket's receive queue, not yet read by Qt.
int queuedBytes(qintptr descriptor)
{
    int bytes = 0;
    return ::ioctl(int(descriptor), FIONREAD, &bytes) == 0 ? bytes : -1;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

// Hostile and greedy client connections against the real listener on
// loopback: a flood of one connection, bad input before a login, and more
// connections than the server serves at once.
class TestClientFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void floodingConnectionDoesNotHoldUpAnotherLogin();
    void badInputBeforeLoginIsLoggedOncePerInterval_data();
    void badInputBeforeLoginIsLoggedOncePerInterval();
    void connectionsBeyondTheCapRefused();
    void closedConnectionLeavesTheCountAtOnce();
    void strangerCaps_data();
    void strangerCaps();
    void strangersNeverLockOutAnOperator_data();
    void strangersNeverLockOutAnOperator();
    void stationKeepsItsPlaceBesideStrangersClosedForTheirInput_data();
    void stationKeepsItsPlaceBesideStrangersClosedForTheirInput();
    void badInputFromManyAddressesIsBoundedInTotal();
    void clientThatDoesNotReadIsClosed();
    void clientWaitingForItsAnswersIsNotSilent();
    void badInputByReconnectingIsLoggedOncePerInterval_data();
    void badInputByReconnectingIsLoggedOncePerInterval();
    void bigFloodIsServedWhole();
    void listenerGoesWithClientsConnected();
    void secondLoginOnTheConnectionIsAnswered();
    void failedLoginsSlowDown_data();
    void failedLoginsSlowDown();
    void quietGuessingEnds();
    void unknownNamesCostOnlyTheirAddress();
    void heldLoginsTakeTurnsInOrder();
    void knownStationLogsInWhileGuessed();

private:
    CFakeMonitorClient *connectClient(const QHostAddress &from = QHostAddress(QHostAddress::LocalHost));
    bool waitForLogin(CFakeMonitorClient *peer);

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CClientListener> m_listener;
    QList<QPointer<CClient>> m_clients;
    QList<CFakeMonitorClient *> m_peers;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestClientFlood::initTestCase()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.replayMs = 10;
    timing.loginSettleMs = 10;
    CClient::setDefaultTiming(timing);
}

void TestClientFlood::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    m_router.reset(new CEventProcess(m_fixture->routerTiming()));
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
    for (const char *name : {"duty", "second"}) {
        auto *account = new ClientAccount;
        account->m_strUserName = QLatin1String(name);
        account->m_strPassword = QStringLiteral("pw");
        account->m_strUserType = QStringLiteral("Local");
        clientAccounts.insert(account->m_strUserName, account);
    }
    CServerContext::instance().mode = 2;
    m_listener.reset(new CClientListener(m_router.data(), nullptr));
    QVERIFY(m_listener->listen(QHostAddress::LocalHost, 0));
    connect(m_listener.data(), &CClientListener::clientAccepted, this, [this](CClient *client) {
        connect(client, &CClient::eSetUserConnState, this, [](const QString &user, int state) {
            if (ClientAccount *account = clientAccounts.value(user))
                account->m_bLoggedIn = state == 1;
        });
        m_clients << client;
    });
    warnings().clear();
    loggedLines().clear();
    m_previousHandler = qInstallMessageHandler(recordWarning);
}

void TestClientFlood::cleanup()
{
    qInstallMessageHandler(m_previousHandler);
    qDeleteAll(m_peers);
    m_peers.clear();
    for (const QPointer<CClient> &client : qAsConst(m_clients))
        delete client.data();
    m_clients.clear();
    clientSessions.clear();
    m_listener.reset();
    m_router.reset();
    m_fixture.reset();
    // The accounts outlive the listener only until the next test.
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
}

CFakeMonitorClient *TestClientFlood::connectClient(const QHostAddress &from)
{
    auto *peer = new CFakeMonitorClient;
    m_peers << peer;
    const int before = m_clients.size();
    if (!peer->connectTo(m_listener->serverPort(), from))
        return nullptr;
    return QTest::qWaitFor([&] { return m_clients.size() > before; }, 5000) ? peer : nullptr;
}

bool TestClientFlood::waitForLogin(CFakeMonitorClient *peer)
{
    return QTest::qWaitFor([peer] { return peer->commands().contains(QStringLiteral("LogOK")); }, 10000);
}

// A connection streaming commands gets its turn like the others: a login
// waiting beside the flood is answered before the flood is through.
void TestClientFlood::floodingConnectionDoesNotHoldUpAnotherLogin()
{
    CFakeMonitorClient *flooder = connectClient();
    QVERIFY(flooder);
    CClient *flooding = m_clients.last();
    flooder->login(QStringLiteral("second"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(flooder));
    CFakeMonitorClient *watcher = connectClient();
    QVERIFY(watcher);
    CClient *watching = m_clients.last();
    int handled = 0;
    connect(flooding, &CClient::eLog, this, [&handled] { ++handled; });

    // Small enough to wait whole in the server's receive queue.
    const int commands = 2500;
    const QByteArray command = compact(CFakeMonitorClient::message(QStringLiteral("GETREMOTE")));
    flooder->sendRaw(command.repeated(commands));
    const qint64 floodBytes = qint64(command.size()) * commands;
    QElapsedTimer waited;
    waited.start();
    while (queuedBytes(flooding->socket()->socketDescriptor()) < floodBytes && waited.elapsed() < 10000)
        flooder->sendRaw(QByteArray());
    QCOMPARE(qint64(queuedBytes(flooding->socket()->socketDescriptor())), floodBytes);
    watcher->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(QTest::qWaitFor([&] { return queuedBytes(watching->socket()->socketDescriptor()) > 0; }, 5000));

    QVERIFY(waitForLogin(watcher));
    QVERIFY2(handled < commands, qPrintable(QString::number(handled)));
    // The flood is still served, only in turns.
    QTRY_COMPARE_WITH_TIMEOUT(handled, commands, 30000);
}

void TestClientFlood::badInputBeforeLoginIsLoggedOncePerInterval_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("note");
    QTest::newRow("invalid objects") << QByteArray("{bad}") << "message of 5 bytes dropped";
    QTest::newRow("stray bytes") << QByteArray("zz{\"b\":\"DATARECEIVED\"}") << "outside a JSON object";
    QTest::newRow("commands before a login")
        << compact(CFakeMonitorClient::message(QStringLiteral("SETCONTROL"))) << "before a login refused";
}

// Each bad message is dropped, but a peer repeating it costs one line, not
// one per message: the server's log cannot be filled from outside.  More
// messages than a login needs close the stranger (one line more); the
// operator after it logs in.
void TestClientFlood::badInputBeforeLoginIsLoggedOncePerInterval()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, note);
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    const int repeats = 500;
    peer->sendRaw(input.repeated(repeats));
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(peer->waitForDisconnected(5000));
    QVERIFY(!peer->commands().contains(QStringLiteral("LogOK")));
    QCOMPARE(warnings().filter(note).size(), 1);
    QCOMPARE(warnings().filter(QStringLiteral("messages before a login")).size(), 1);
    QVERIFY2(warnings().size() <= 3, qPrintable(warnings().mid(0, 5).join('\n')));
    CFakeMonitorClient *person = connectClient();
    QVERIFY(person);
    person->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(person));
}

// Beyond the cap of operators' connections a connection is closed at once
// and the others are kept; a place that frees up is taken again.
void TestClientFlood::connectionsBeyondTheCapRefused()
{
    m_listener->setMaxClients(2);
    for (const char *user : {"duty", "second"}) {
        CFakeMonitorClient *peer = connectClient();
        QVERIFY(peer);
        peer->login(QLatin1String(user), QStringLiteral("pw"));
        QVERIFY(waitForLogin(peer));
    }
    for (int i = 0; i < 3; ++i) {
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, m_listener->serverPort());
        QVERIFY(QTest::qWaitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }, 5000));
    }
    QCOMPARE(m_clients.size(), 2);
    QCOMPARE(m_listener->clientCount(), 2);
    QCOMPARE(warnings().filter(QStringLiteral("refused: 2 clients connected")).size(), 1);
    for (CFakeMonitorClient *peer : qAsConst(m_peers))
        QVERIFY(peer->isConnected());

    m_peers.first()->disconnectFromServer();
    QTRY_COMPARE(m_listener->clientCount(), 1);
    QVERIFY(connectClient());
    QCOMPARE(m_listener->clientCount(), 2);
    QVERIFY(m_peers.last()->isConnected());
}

// The object of a closed connection goes at its deleteLater, later; the
// count must not wait for it, or a churn of connections fills the cap with
// connections already gone.
void TestClientFlood::closedConnectionLeavesTheCountAtOnce()
{
    m_listener->setMaxClients(1);
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(peer));
    QCOMPARE(m_listener->operatorCount(), 1);
    CClient *client = m_clients.last();
    int countsAtClose = -1;
    int operatorsAtClose = -1;
    connect(client->socket(), &QAbstractSocket::disconnected, this, [&] {
        countsAtClose = m_listener->clientCount();
        operatorsAtClose = m_listener->operatorCount();
    });
    peer->disconnectFromServer();
    QTRY_VERIFY(countsAtClose >= 0);
    QCOMPARE(countsAtClose, 0);
    QCOMPARE(operatorsAtClose, 0);
    CFakeMonitorClient *again = connectClient();
    QVERIFY(again);
    again->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(again));
}

void TestClientFlood::strangerCaps_data()
{
    CStrangerSockets::addCapsRows();
}

// Connections that have not logged in are taken up to their caps, and the
// connections beyond them are closed at once.
void TestClientFlood::strangerCaps()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, admitted);
    CPendingPeers::Limits limits;
    limits.maxPending = 3;
    limits.maxPerAddress = 2;
    limits.deadlineMs = 20000;
    m_listener->setStrangerLimits(limits);
    CStrangerSockets strangers(m_listener->serverPort());
    for (const QString &address : qAsConst(addresses)) {
        QVERIFY(strangers.connect(QHostAddress(address)));
        // Taken in (perhaps giving up another's place), or closed at once.
        QTRY_VERIFY(m_clients.size() + strangers.closedCount() >= strangers.size());
    }
    QCOMPARE(m_listener->strangerCount(), admitted);
    QTRY_COMPARE(strangers.connectedCount(), admitted);
}

void TestClientFlood::strangersNeverLockOutAnOperator_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<bool>("churn");
    QTest::newRow("holding, one address") << 1 << 100 << false;
    QTest::newRow("churning, one address") << 1 << 100 << true;
    QTest::newRow("holding, 4 addresses") << 4 << 8 << false;
    QTest::newRow("churning, 4 addresses") << 4 << 8 << true;
    QTest::newRow("holding, 16 addresses") << 16 << 4 << false;
    QTest::newRow("holding, 199 addresses") << 199 << 1 << false;
    QTest::newRow("holding, the operator's own address") << 0 << 8 << false;
}

// Connections from other machines that never log in, holding their places
// and opening a new one whenever one is closed, or all opened and closed
// over and over, more than fill the strangers' places: an operator still
// logs in at once, the strangers hold only their own places, and each is
// closed at its deadline while the operator stays.
void TestClientFlood::strangersNeverLockOutAnOperator()
{
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    QFETCH(bool, churn);
    CPendingPeers::Limits limits = m_listener->strangerLimits();
    limits.deadlineMs = 1500;
    m_listener->setStrangerLimits(limits);
    const QList<QHostAddress> from = addresses > 0 ? CStrangerCrowd::loopbackAddresses(addresses)
                                                   : QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    CStrangerCrowd crowd(m_listener->serverPort());
    CStrangerSockets churning(m_listener->serverPort());
    QTimer churner;
    connect(&churner, &QTimer::timeout, this, [&] {
        churning.abortAll();
        for (const QHostAddress &address : from) {
            for (int i = 0; i < perAddress; ++i)
                churning.open(address);
        }
    });
    if (churn) {
        churner.start(20);
    } else {
        crowd.start(from, perAddress);
        QTRY_COMPARE(m_listener->strangerCount(),
                     qMin(limits.maxPending, int(from.size()) * qMin(perAddress, limits.maxPerAddress)));
    }

    CFakeMonitorClient *peer = new CFakeMonitorClient;
    m_peers << peer;
    QVERIFY(peer->connectAndLogIn(m_listener->serverPort(), QStringLiteral("duty"), QStringLiteral("pw"), 5000));
    QVERIFY(m_listener->strangerCount() <= limits.maxPending);
    QCOMPARE(m_listener->operatorCount(), 1);
    churner.stop();
    crowd.stopRefilling();
    QTRY_COMPARE_WITH_TIMEOUT(m_listener->strangerCount(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(crowd.connectedCount() + churning.connectedCount(), 0, 10000);
    QVERIFY(peer->isConnected());
    QCOMPARE(m_listener->operatorCount(), 1);
    // However many addresses and connections, few lines.
    QVERIFY2(warnings().size() <= 3 * CPeerLogThrottle::kMaxLinesPerInterval, qPrintable(warnings().join('\n')));
}

void TestClientFlood::stationKeepsItsPlaceBesideStrangersClosedForTheirInput_data()
{
    QTest::addColumn<QByteArray>("input");
    // Larger than a read: the stranger is closed while its message comes.
    QTest::newRow("a message over the cap") << "{\"b\":\"" + QByteArray(64 * 1024, 'a') + "\"}";
    QTest::newRow("more messages than a login needs")
        << compact(CFakeMonitorClient::message(QStringLiteral("SETCONTROL"))).repeated(10);
}

// Strangers whose connections were closed for what they sent come back
// while a new station's login waits to be read and the places are full:
// a stranger's connection gives up its place, not the station's, however
// long the station has waited.
void TestClientFlood::stationKeepsItsPlaceBesideStrangersClosedForTheirInput()
{
    QFETCH(QByteArray, input);
    CPendingPeers::Limits limits = m_listener->strangerLimits();
    limits.maxPending = 2;
    m_listener->setStrangerLimits(limits);
    const QList<QHostAddress> strangers = CStrangerCrowd::loopbackAddresses(2);
    for (const QHostAddress &from : strangers) {
        CFakeMonitorClient *stranger = connectClient(from);
        QVERIFY(stranger);
        stranger->sendRaw(input);
        QVERIFY(stranger->waitForDisconnected(5000));
    }
    QTRY_COMPARE(m_listener->strangerCount(), 0);

    CFakeMonitorClient *station = connectClient(QHostAddress(QStringLiteral("127.0.5.1")));
    QVERIFY(station);
    CFakeMonitorClient *first = connectClient(strangers.at(0));
    QVERIFY(first);
    QCOMPARE(m_listener->strangerCount(), 2);
    CFakeMonitorClient *second = connectClient(strangers.at(1));
    QVERIFY(second);
    QVERIFY(first->waitForDisconnected(5000));
    QVERIFY(station->isConnected());
    QVERIFY(second->isConnected());
    station->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(station));
}

// Bad input from 199 addresses costs a few lines in all, not one per address.
void TestClientFlood::badInputFromManyAddressesIsBoundedInTotal()
{
    // Room and time for every one of them, however slow the machine: only
    // the lines of their bad input are counted here, none of a deadline.
    CPendingPeers::Limits limits = m_listener->strangerLimits();
    limits.maxPending = 256;
    limits.deadlineMs = 600000;
    m_listener->setStrangerLimits(limits);
    QElapsedTimer sending;
    sending.start();
    const QList<QHostAddress> addresses = CStrangerCrowd::loopbackAddresses(199);
    for (const QHostAddress &address : addresses) {
        auto *peer = new CFakeMonitorClient;
        m_peers << peer;
        QVERIFY(peer->connectTo(m_listener->serverPort(), address, 30000));
        peer->sendRaw("{bad}");
    }
    QTRY_COMPARE(m_clients.size(), addresses.size());
    QTRY_VERIFY(std::all_of(m_clients.cbegin(), m_clients.cend(), [](const QPointer<CClient> &client) {
        return !client || !client->socket()
               || (client->socket()->bytesAvailable() == 0 && queuedBytes(client->socket()->socketDescriptor()) == 0);
    }));
    // The bound is per interval: a machine slow enough to spread the crowd
    // over several intervals may write that many times the bound.
    const int bound =
        CPeerLogThrottle::kMaxLinesPerInterval * int(1 + sending.elapsed() / CPeerLogThrottle::kDefaultIntervalMs);
    const int lines = warnings().filter(QStringLiteral("message of 5 bytes dropped")).size();
    QVERIFY2(lines > 0 && lines <= bound, qPrintable(QString::number(lines)));
    // What the bound left out is told with the next line, not lost.
    QVERIFY2(warnings().size() <= bound, qPrintable(warnings().join('\n')));
}

// A logged-in client that stops reading is closed once its unsent output
// passes the bound, with a line; another client gets every event at once.
void TestClientFlood::clientThatDoesNotReadIsClosed()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.loginSettleMs = 10;
    timing.maxUnsentBytes = 256 * 1024;
    CClient::setDefaultTiming(timing);
    CFakeMonitorClient *reader = connectClient();
    QVERIFY(reader);
    reader->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(reader));
    QTcpSocket hung;
    hung.setReadBufferSize(4096);
    hung.connectToHost(QHostAddress::LocalHost, m_listener->serverPort());
    QVERIFY(hung.waitForConnected(5000));
    QTRY_COMPARE(m_clients.size(), 2);
    QPointer<CClient> hungClient = m_clients.last();
    hung.write(compact(CFakeMonitorClient::message(
        QStringLiteral("Login"), {{QStringLiteral("t"), QStringLiteral("second")}, {QStringLiteral("u"), QStringLiteral("pw")},
                                  {QStringLiteral("q"), 1}, {QStringLiteral("s"), QStringLiteral("127.0.0.1")}})));
    hung.flush();
    QTRY_COMPARE(m_listener->operatorCount(), 2);
    QTRY_VERIFY(reader->messages().size() >= 3);
    reader->clear();
    int sent = 0;
    QElapsedTimer storm;
    storm.start();
    // A storm of events; the hung client's share waits in the server.
    while (hungClient && hungClient->socket() && hungClient->socket()->state() == QAbstractSocket::ConnectedState
           && sent < 200000) {
        for (int i = 0; i < 100; ++i, ++sent)
            emit m_router->sendEventToClient(1, CServerFixture::variant(1, 1, QStringLiteral("%1").arg(sent, 8, 10, QLatin1Char('0'))));
        QCoreApplication::processEvents();
    }
    QVERIFY2(sent < 200000, "the client that does not read was never closed");
    QCOMPARE(warnings().filter(QRegularExpression("Client 127.0.0.1 of user \"second\" closed: \\d+ bytes unread")).size(), 1);
    // The reader got every event of the storm, at once.
    QVERIFY(reader->waitForMessages(sent, 10000));
    qInfo("%d events in %lld ms before the close", sent, storm.elapsed());
    QVERIFY(reader->isConnected());
    QCOMPARE(m_listener->operatorCount(), 1);
    CClient::setDefaultTiming(CClientTiming());
    initTestCase();
}

// A client whose answers wait in the server has its own input held until
// it reads them (a long login list to a slow station); the heartbeats it
// keeps sending meanwhile prove it alive all the same.
void TestClientFlood::clientWaitingForItsAnswersIsNotSilent()
{
    CClientTiming timing;
    timing.heartbeatMs = 100;
    timing.loginSettleMs = 10;
    timing.maxUnsentBytes = 8 * 1024 * 1024;
    CClient::setDefaultTiming(timing);
    QTcpSocket slow;
    slow.setReadBufferSize(4096);
    slow.connectToHost(QHostAddress::LocalHost, m_listener->serverPort());
    QVERIFY(slow.waitForConnected(5000));
    QTRY_COMPARE(m_clients.size(), 1);
    QPointer<CClient> slowClient = m_clients.last();
    slow.write(compact(CFakeMonitorClient::message(
        QStringLiteral("Login"), {{QStringLiteral("t"), QStringLiteral("duty")}, {QStringLiteral("u"), QStringLiteral("pw")},
                                  {QStringLiteral("q"), 1}, {QStringLiteral("s"), QStringLiteral("127.0.0.1")}})));
    slow.flush();
    QTRY_COMPARE(m_listener->operatorCount(), 1);
    // Events until more than half the bound waits unsent: its input is held.
    // The client beats all along, as a station does, however long the
    // filling takes on a busy machine.
    const QByteArray beat = compact(CFakeMonitorClient::message(QStringLiteral("BEAT")));
    for (int sent = 0; slowClient && slowClient->unsentBytes() <= timing.maxUnsentBytes / 2 && sent < 400000; ++sent) {
        emit m_router->sendEventToClient(1, CServerFixture::variant(1, 1, QStringLiteral("%1").arg(sent, 8, 10, QLatin1Char('0'))));
        if (sent % 100 == 0) {
            slow.write(beat);
            slow.flush();
            QCoreApplication::processEvents();
        }
    }
    QVERIFY2(slowClient, "the client was closed while its answers were piling up");
    QVERIFY(slowClient->unsentBytes() > timing.maxUnsentBytes / 2);
    // Ten heartbeat periods of the client's own heartbeats, unread answers
    // still waiting.
    QElapsedTimer beating;
    beating.start();
    while (beating.elapsed() < 10 * timing.heartbeatMs && slow.state() == QAbstractSocket::ConnectedState) {
        slow.write(beat);
        slow.flush();
        QTest::qWait(timing.heartbeatMs / 4);
    }
    QVERIFY2(slowClient && slowClient->socket() && slowClient->socket()->state() == QAbstractSocket::ConnectedState,
             "a client sending its heartbeats was taken for silent");
    QVERIFY(warnings().filter(QStringLiteral("silent")).isEmpty());
    CClient::setDefaultTiming(CClientTiming());
    initTestCase();
}

void TestClientFlood::badInputByReconnectingIsLoggedOncePerInterval_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("note");
    QTest::newRow("invalid objects") << QByteArray("{bad}") << "message of 5 bytes dropped";
    QTest::newRow("stray bytes") << QByteArray("zz{\"b\":\"DATARECEIVED\"}") << "outside a JSON object";
    QTest::newRow("commands before a login")
        << compact(CFakeMonitorClient::message(QStringLiteral("SETCONTROL"))) << "before a login refused";
    QTest::newRow("logout before a login")
        << compact(CFakeMonitorClient::message(QStringLiteral("LogOut"), {{QStringLiteral("t"), QStringLiteral("duty")}}))
        << "logout of user";
}

// Reconnecting for every bad message buys no fresh line: the throttle
// follows the peer's address, not the connection.
void TestClientFlood::badInputByReconnectingIsLoggedOncePerInterval()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, note);
    const int connections = 30;
    for (int i = 0; i < connections; ++i) {
        CFakeMonitorClient *peer = connectClient();
        QVERIFY(peer);
        peer->sendRaw(input);
        CClient *client = m_clients.last();
        QVERIFY(QTest::qWaitFor([&] { return !client || client->socket()->bytesAvailable() == 0; }, 5000));
        peer->disconnectFromServer();
        QVERIFY(peer->waitForDisconnected());
    }
    QTRY_COMPARE(m_listener->clientCount(), 0);
    QCOMPARE(warnings().filter(note).size(), 1);
    QVERIFY2(warnings().size() <= 2, qPrintable(warnings().mid(0, 5).join('\n')));
}

// More than the connection's read buffer holds: the rest waits in the
// system's buffers and is still read, however long the stream.
void TestClientFlood::bigFloodIsServedWhole()
{
    CFakeMonitorClient *flooder = connectClient();
    QVERIFY(flooder);
    CClient *flooding = m_clients.last();
    flooder->login(QStringLiteral("second"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(flooder));
    int handled = 0;
    connect(flooding, &CClient::eLog, this, [&handled] { ++handled; });
    const int commands = 80000;
    flooder->sendRaw(compact(CFakeMonitorClient::message(QStringLiteral("GETREMOTE"))).repeated(commands));
    QTRY_COMPARE_WITH_TIMEOUT(handled, commands, 120000);
}

// The listener goes while clients are connected (the server stops): each
// client is told of its close while its socket is still whole, not from the
// socket's destructor.
void TestClientFlood::listenerGoesWithClientsConnected()
{
    CFakeMonitorClient *operatorPeer = connectClient();
    QVERIFY(operatorPeer);
    operatorPeer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(operatorPeer));
    QVERIFY(connectClient());
    QList<bool> whole;
    for (const QPointer<CClient> &client : qAsConst(m_clients)) {
        QTcpSocket *socket = client->socket();
        connect(socket, &QTcpSocket::disconnected, this,
                [&whole, socket] { whole << (qobject_cast<QTcpSocket *>(static_cast<QObject *>(socket)) != nullptr); });
    }
    m_listener.reset();
    QCOMPARE(whole, QList<bool>({true, true}));
}

// A client that gave up waiting for its answer logs in again on the same
// connection: it is answered as the login it is, not refused as logged in
// elsewhere.
void TestClientFlood::secondLoginOnTheConnectionIsAnswered()
{
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(peer));
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QTRY_COMPARE(peer->commands().count(QStringLiteral("LogOK")), 2);
    QVERIFY(!peer->commands().contains(QStringLiteral("LogFailed")));
    QCOMPARE(m_listener->operatorCount(), 1);
    // Another connection is still refused the account.
    CFakeMonitorClient *other = connectClient();
    QVERIFY(other);
    other->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QTRY_VERIFY(other->commands().contains(QStringLiteral("LogFailed")));
}

void TestClientFlood::failedLoginsSlowDown_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<bool>("newNames");
    QTest::newRow("one account from one connection") << 1 << false;
    QTest::newRow("one account from 8 addresses") << 8 << false;
    QTest::newRow("a new name each time from one address") << 1 << true;
}

// Guessers send a password each time the last was refused, for a few
// seconds: each failure makes the next wait longer, so only a few are
// tested, not thousands; the right one still logs in once its wait is
// over, and the run of failures is logged when it begins and ends.
void TestClientFlood::failedLoginsSlowDown()
{
    QFETCH(int, addresses);
    QFETCH(bool, newNames);
    QList<CFakeMonitorClient *> guessers;
    for (const QHostAddress &from : CStrangerCrowd::loopbackAddresses(addresses, 1)) {
        guessers << new CFakeMonitorClient;
        m_peers << guessers.last();
        QVERIFY(guessers.last()->connectTo(m_listener->serverPort(), from));
    }
    int guesses = 0;
    const auto guess = [&](CFakeMonitorClient *guesser) {
        const QString name = newNames ? QStringLiteral("name%1").arg(guesses) : QStringLiteral("duty");
        guesser->login(name, QStringLiteral("guess%1").arg(guesses++));
    };
    for (CFakeMonitorClient *guesser : qAsConst(guessers))
        guess(guesser);
    QElapsedTimer guessing;
    guessing.start();
    QHash<CFakeMonitorClient *, int> answered;
    while (guessing.elapsed() < 2500) {
        awaitEvents(5);
        for (CFakeMonitorClient *guesser : qAsConst(guessers)) {
            const int refused = guesser->commands().count(QStringLiteral("LogFailed"));
            for (; answered[guesser] < refused; ++answered[guesser])
                guess(guesser);
        }
    }
    int refused = 0;
    for (CFakeMonitorClient *guesser : qAsConst(guessers))
        refused += guesser->commands().count(QStringLiteral("LogFailed"));
    // 250 ms, then 500, 1,000 and 2,000 ms: four or five in 2.5 s, and the
    // first guesses of each further address, tested at once as the login
    // of a new station that slipped is.
    QVERIFY2(refused >= 2 && refused <= 6 + (addresses - 1) * (CTrustedStations::kSlipsKept + 1),
             qPrintable(QStringLiteral("%1 guesses answered in 2.5 s").arg(refused)));
    // The guessers give up; a person then logs in with the right password
    // from a new connection, once the wait is over.
    for (CFakeMonitorClient *guesser : qAsConst(guessers))
        guesser->disconnectFromServer();
    CFakeMonitorClient *person = connectClient();
    QVERIFY(person);
    person->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QTRY_VERIFY_WITH_TIMEOUT(person->commands().contains(QStringLiteral("LogOK")), 6000);
    const QString runOf = newNames ? QStringLiteral("address 127.0.0.1") : QStringLiteral("account \"duty\"");
    QCOMPARE(loggedLines().filter(QStringLiteral("Failed logins as %1 begin").arg(runOf)).size(), 1);
    // A login from one of many guessing addresses does not end the others'
    // run: they stay as slow as before.
    QCOMPARE(loggedLines().filter(QStringLiteral("Failed logins as %1 ended by a login").arg(runOf)).size(),
             addresses == 1 ? 1 : 0);
}

// A run of failures nobody follows with a login ends after a quiet spell,
// and the window is told both times.
void TestClientFlood::quietGuessingEnds()
{
    CLoginGuard::Timing timing;
    timing.quietMs = 300;
    CLoginGuard::setDefaultTiming(timing);
    CLoginGuard guard;
    CLoginGuard::setDefaultTiming(CLoginGuard::Timing());
    QList<QPair<int, bool>> told;
    connect(&guard, &CLoginGuard::accountGuessed, this, [&told](const QString &account, int failures, bool ongoing) {
        QCOMPARE(account, QStringLiteral("duty"));
        told << qMakePair(failures, ongoing);
    });
    for (int i = 0; i < 4; ++i)
        guard.failed({QStringLiteral("duty"), QStringLiteral("127.0.0.9"), true});
    QObject connection;
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("duty"), QStringLiteral("127.0.0.9"), true}) > 0);
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("watch"), QStringLiteral("127.0.0.9"), true}) > 0);
    // A station that failed nothing is tested at once, guessed account or not.
    QCOMPARE(guard.waitMs(&connection, {QStringLiteral("duty"), QStringLiteral("127.0.0.1"), true}), 0);
    QCOMPARE(guard.waitMs(&connection, {QStringLiteral("watch"), QStringLiteral("127.0.0.1"), true}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 5000);
    QCOMPARE(told, (QList<QPair<int, bool>>{{3, true}, {4, false}}));
    QCOMPARE(loggedLines().filter(QStringLiteral("Failed logins as account \"duty\" ended after")).size(), 1);
}

// Wrong logins under fresh names from thousands of addresses, IPv6 ones of
// one /64 among them: no record of the site's accounts is touched, so
// every operator logs in at once from a station that made no failure, in
// that /64 too; the failures cost their own addresses.  Guesses of an
// account are what the /64 pays for as one host.
void TestClientFlood::unknownNamesCostOnlyTheirAddress()
{
    CLoginGuard guard;
    QStringList guessed;
    connect(&guard, &CLoginGuard::accountGuessed, this, [&guessed](const QString &account) { guessed << account; });
    for (int i = 0; i < 6000; ++i) {
        const QString address = i % 3 == 0 ? QStringLiteral("fd00::1:%1").arg(i, 0, 16)
                                           : QStringLiteral("127.%1.%2.%3").arg(1 + i / 65536).arg(i / 256 % 256).arg(i % 256);
        // More than a person slips.
        for (int slip = 0; slip <= CTrustedStations::kSlipsKept; ++slip)
            guard.failed({QStringLiteral("name%1").arg(i), address, false});
    }
    QObject connection;
    for (const QString &account : {QStringLiteral("duty"), QStringLiteral("second")}) {
        for (const QString &station : {QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.7"), QStringLiteral("fd00:0:0:2::1")})
            QCOMPARE(guard.waitMs(&connection, {account, station, true}), 0);
    }
    QCOMPARE(guard.waitMs(&connection, {QStringLiteral("duty"), QStringLiteral("fd00::1:abcd:1"), true}), 0);
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("nameX"), QStringLiteral("fd00::1:%1").arg(5997, 0, 16), false}) > 0);
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("duty"), QStringLiteral("fd00::1:%1").arg(5997, 0, 16), true}) > 0);
    QVERIFY(guessed.isEmpty());
    QCOMPARE(CLoginGuard::hostsOf(QStringLiteral("fd00::1:5")), QStringLiteral("hosts of fd00::/64"));
    QCOMPARE(CLoginGuard::hostsOf(QStringLiteral("127.0.0.5")), QString());
}

// Logins held while an account is guessed are tested one a wait, in the
// order they came: one whose wait grew while it waited keeps its place,
// and a later one never goes first.
void TestClientFlood::heldLoginsTakeTurnsInOrder()
{
    CLoginGuard::Timing timing;
    timing.firstDelayMs = 20;
    timing.maxDelayMs = 40;
    CLoginGuard::setDefaultTiming(timing);
    CLoginGuard guard;
    CLoginGuard::setDefaultTiming(CLoginGuard::Timing());
    const CLoginGuard::Attempt guess{QStringLiteral("duty"), QStringLiteral("127.0.0.9"), true};
    guard.failed(guess);
    QList<QObject *> connections;
    QStringList tested;
    std::function<void(QObject *)> ask = [&](QObject *connection) {
        const CLoginGuard::Attempt attempt{QStringLiteral("duty"), connection->objectName(), true};
        if (guard.waitMs(connection, attempt) > 0) {
            guard.hold(connection, attempt, [&ask, connection] { ask(connection); });
            return;
        }
        guard.testing(connection, attempt);
        tested << connection->objectName();
        guard.failed(attempt);
    };
    for (int i = 1; i <= 4; ++i) {
        connections << new QObject(this);
        connections.last()->setObjectName(QStringLiteral("127.0.1.%1").arg(i));
        // A station that failed no more than a slip lately would be tested at once.
        for (int slip = 0; slip <= CTrustedStations::kSlipsKept; ++slip)
            guard.failed({QStringLiteral("second"), connections.last()->objectName(), true});
        ask(connections.last());
        QCOMPARE(guard.isHeld(connections.last()), true);
    }
    // The second leaves before its turn: the others keep theirs.
    delete connections.takeAt(1);
    QTRY_COMPARE(tested.size(), 3);
    QCOMPARE(tested, (QStringList{QStringLiteral("127.0.1.1"), QStringLiteral("127.0.1.3"), QStringLiteral("127.0.1.4")}));
    qDeleteAll(connections);
}

// A station that logged in as the account before, and has not failed since,
// logs in at once while guessers from other addresses keep the account's
// wait at its longest; the guessers stay as slow as before.
void TestClientFlood::knownStationLogsInWhileGuessed()
{
    CFakeMonitorClient *station = connectClient();
    QVERIFY(station);
    station->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(station));
    station->disconnectFromServer();
    QTRY_VERIFY(!clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    QList<CFakeMonitorClient *> guessers;
    for (const QHostAddress &from : CStrangerCrowd::loopbackAddresses(8, 2)) {
        guessers << new CFakeMonitorClient;
        m_peers << guessers.last();
        QVERIFY(guessers.last()->connectTo(m_listener->serverPort(), from));
    }
    int guesses = 0;
    QHash<CFakeMonitorClient *, int> answered;
    QTimer guessing;
    connect(&guessing, &QTimer::timeout, this, [&] {
        for (CFakeMonitorClient *guesser : qAsConst(guessers)) {
            const int refused = guesser->commands().count(QStringLiteral("LogFailed"));
            if (answered.contains(guesser) && answered[guesser] == refused)
                continue;
            answered[guesser] = refused;
            guesser->login(QStringLiteral("duty"), QStringLiteral("guess%1").arg(guesses++));
        }
    });
    guessing.start(5);
    QElapsedTimer running;
    running.start();
    // Five failures: the account's wait is at its longest.
    QTRY_VERIFY_WITH_TIMEOUT(guesses >= 13, 5000);
    for (int attempt = 0; attempt < 3; ++attempt) {
        CFakeMonitorClient *again = connectClient();
        QVERIFY(again);
        QElapsedTimer waited;
        waited.start();
        again->login(QStringLiteral("duty"), QStringLiteral("pw"));
        QVERIFY2(QTest::qWaitFor([again] { return again->commands().contains(QStringLiteral("LogOK")); }, 1500),
                 qPrintable(QStringLiteral("login %1 not answered in %2 ms").arg(attempt + 1).arg(waited.elapsed())));
        again->disconnectFromServer();
        QTRY_VERIFY(!clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    }
    guessing.stop();
    int refused = 0;
    for (CFakeMonitorClient *guesser : qAsConst(guessers))
        refused += guesser->commands().count(QStringLiteral("LogFailed"));
    // 250, 500, 1,000, 2,000 ms and then 4,000 ms a guess, whatever the
    // station's logins; besides, the first guesses of each further address
    // are tested at once, as the login of a new station that slipped is.
    const qint64 seconds = running.elapsed() / 1000;
    const int firstGuesses = (CTrustedStations::kSlipsKept + 1) * guessers.size() - 1;
    QVERIFY2(refused <= 5 + seconds / 4 + 1 + firstGuesses,
             qPrintable(QStringLiteral("%1 guesses answered in %2 s").arg(refused).arg(running.elapsed())));
}

QTEST_GUILESS_MAIN(TestClientFlood)
#include "tst_clientflood.moc"
