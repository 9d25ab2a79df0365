#include "CClient.h"
#include "CClientListener.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"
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

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings() << message;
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
    void badInputByReconnectingIsLoggedOncePerInterval_data();
    void badInputByReconnectingIsLoggedOncePerInterval();
    void bigFloodIsServedWhole();

private:
    CFakeMonitorClient *connectClient();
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
}

CFakeMonitorClient *TestClientFlood::connectClient()
{
    auto *peer = new CFakeMonitorClient;
    m_peers << peer;
    const int before = m_clients.size();
    if (!peer->connectTo(m_listener->serverPort()))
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
// one per message: the server's log cannot be filled from outside.
void TestClientFlood::badInputBeforeLoginIsLoggedOncePerInterval()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, note);
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    const int repeats = 500;
    peer->sendRaw(input.repeated(repeats));
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(peer));
    QCOMPARE(warnings().filter(note).size(), 1);
    QVERIFY2(warnings().size() <= 2, qPrintable(warnings().mid(0, 5).join('\n')));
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
        QTRY_COMPARE(m_clients.size() + strangers.closedCount(), strangers.size());
    }
    QCOMPARE(m_listener->strangerCount(), admitted);
    QTRY_COMPARE(strangers.connectedCount(), admitted);
}

void TestClientFlood::strangersNeverLockOutAnOperator_data()
{
    QTest::addColumn<bool>("churn");
    QTest::newRow("idle strangers") << false;
    QTest::newRow("churning strangers") << true;
}

// A hundred connections from another machine that never log in, idle or
// opened and closed over and over: an operator still logs in at once, the
// strangers hold only their own few places, and each is closed at its
// deadline while the operator stays.
void TestClientFlood::strangersNeverLockOutAnOperator()
{
    QFETCH(bool, churn);
    CPendingPeers::Limits limits = m_listener->strangerLimits();
    limits.deadlineMs = 500;
    m_listener->setStrangerLimits(limits);
    const QHostAddress stranger(QStringLiteral("127.0.0.2"));
    const int count = 100;
    CStrangerSockets strangers(m_listener->serverPort());
    for (int i = 0; i < count; ++i)
        QVERIFY(strangers.open(stranger));
    QTimer churner;
    connect(&churner, &QTimer::timeout, this, [&] {
        strangers.abortAll();
        for (int i = 0; i < count; ++i)
            strangers.open(stranger);
    });
    if (churn)
        churner.start(20);
    else
        QTRY_VERIFY(m_listener->strangerCount() == limits.maxPerAddress);

    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(waitForLogin(peer));
    QVERIFY(m_listener->strangerCount() <= limits.maxPerAddress);
    QCOMPARE(m_listener->operatorCount(), 1);
    churner.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_listener->strangerCount(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(strangers.connectedCount(), 0, 10000);
    QVERIFY(peer->isConnected());
    QCOMPARE(m_listener->operatorCount(), 1);
    // A line per kind from the stranger's address, however many connections.
    QVERIFY2(warnings().filter(QStringLiteral("from 127.0.0.2 refused")).size() <= 1, qPrintable(warnings().join('\n')));
    // The closing at the deadline is shown by the count above; its line may
    // have been spent within the throttle's interval by an earlier closing.
    QVERIFY2(warnings().filter(QStringLiteral("127.0.0.2 closed: no login")).size() <= 1,
             qPrintable(warnings().join('\n')));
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

QTEST_GUILESS_MAIN(TestClientFlood)
#include "tst_clientflood.moc"
