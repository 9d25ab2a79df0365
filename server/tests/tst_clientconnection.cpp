#include "AwaitEvents.h"
#include "CClient.h"
#include "CClientPortUnderTest.h"
#include "CClientProtocol.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CLogCommitGate.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "ClientRecords.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <functional>

// Client connections against fake monitoring clients on loopback: login,
// replay, events, commands, heartbeat and bad input.
class TestClientConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginRecordsThenRepliesThenReplays();
    void loginRefused_data();
    void loginRefused();
    void secondLoginOfAUserWaitsForTheFirstToLeave();
    void commandsBeforeLoginRefused();
    void controlCommands_data();
    void controlCommands();
    void controlHeldOnItsWayIsRefused_data();
    void controlHeldOnItsWayIsRefused();
    void logoutOnlyOfOwnUser();
    void newLoginOnAConnectionReleasesItsUser();
    void logoutStopsTheReplay();
    void eventsOnlyToLoggedInClients();
    void refusedLogToldToEveryClientUntilItStores();
    void heartbeatAndSilentClient();
    void localClientGetsTheHeartbeatOnceLoggedIn();
    void splitJoinedAndBadInput();
    void disconnectMidMessage();
    void capBeforeLoginCountsEveryByte_data();
    void loggedInClientIsReadAShareATurn();
    void heartbeatsMakeNoRecord();
    void capBeforeLoginCountsEveryByte();
    void turnGoesOutFiresFirst_data();
    void turnGoesOutFiresFirst();
    void everyClientGetsTheSameBytesOfAnEvent();
    void aStateComingAgainIsListedAsItCameAgain();

private:
    CFakeMonitorClient *connectClient(const QHostAddress &from = QHostAddress::LocalHost);
    // A client logged in as the duty account, the server's log saying so;
    // null when any step failed.
    CFakeMonitorClient *loggedInClient();
    CClient *lastClient() const { return m_clients.isEmpty() ? nullptr : m_clients.last().data(); }
    static void setAccounts();
    void useHeartbeatMs(int heartbeatMs);
    void addCurrentEvents(int count);

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<QTcpServer> m_server;
    QList<QPointer<CClient>> m_clients;
    QList<CFakeMonitorClient *> m_peers;
    QList<QByteArray> m_commands;
    int m_resets = 0;
    QStringList m_log;
};

void TestClientConnection::initTestCase()
{
    // Logged-in clients that say nothing are dropped after a few heartbeats:
    // the heartbeat tests shorten it.
    useHeartbeatMs(60000);
}

void TestClientConnection::setAccounts()
{
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
    const QList<QStringList> rows{{"duty", "pw", "Local"}, {"second", "pw2", "Local"}, {"far", "pw3", "Remote"}};
    for (const QStringList &row : rows) {
        auto *account = new ClientAccount;
        account->m_strMark = QStringLiteral("1");
        account->m_strUserName = row.at(0);
        account->m_strPassword = row.at(1);
        account->m_strUserType = row.at(2);
        clientAccounts.insert(account->m_strUserName, account);
    }
}

void TestClientConnection::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    m_router.reset(new CEventProcess(m_fixture->routerTiming()));
    setAccounts();
    CServerContext::instance().mode = 2;
    CServerContext::instance().remoteLinkUp = false;
    messageCounter = 0;
    m_server.reset(new QTcpServer);
    QVERIFY(m_server->listen(QHostAddress::Any, 0));
    connect(m_server.data(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto *client = new CClient(nullptr, m_router.data());
            client->setSocket(socket);
            // What the server window does with a user's state.
            connect(client, &CClient::eSetUserConnState, this, [](const QString &user, int state) {
                if (ClientAccount *account = clientAccounts.value(user)) {
                    account->m_bLoggedIn = state == 1;
                    account->m_bOnline = state == 1;
                }
            });
            connect(client, &CClient::eSendCommandDataToPanel, this,
                    [this](const QByteArray &bytes) { m_commands << bytes; });
            connect(client, &CClient::eSendClientReset, this, [this] { ++m_resets; });
            connect(client, &CClient::eLog, this,
                    [this](const QVariant &record) { m_log << CEvent::fromVariant(record).eventName; });
            clientSessions.insert(client->sessionKey(), client);
            m_clients << client;
        }
    });
}

void TestClientConnection::cleanup()
{
    qDeleteAll(m_peers);
    m_peers.clear();
    QTest::qWait(20);
    for (const QPointer<CClient> &client : qAsConst(m_clients))
        delete client.data();
    m_clients.clear();
    clientSessions.clear();
    m_server.reset();
    m_router.reset();
    m_fixture.reset();
    m_commands.clear();
    m_resets = 0;
    m_log.clear();
}

CFakeMonitorClient *TestClientConnection::loggedInClient()
{
    CFakeMonitorClient *peer = connectClient();
    if (!peer)
        return nullptr;
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    const bool answered = peer->waitForMessages(1);
    const bool logged = QTest::qWaitFor([this] { return m_log.contains(QStringLiteral("客户端登录成功!")); }, 5000);
    return answered && logged ? peer : nullptr;
}

CFakeMonitorClient *TestClientConnection::connectClient(const QHostAddress &from)
{
    auto *peer = new CFakeMonitorClient;
    m_peers << peer;
    const int before = m_clients.size();
    if (!peer->connectTo(m_server->serverPort(), from))
        return nullptr;
    QElapsedTimer timer;
    timer.start();
    while (m_clients.size() == before && timer.elapsed() < 2000)
        awaitEvents(5);
    return m_clients.size() > before ? peer : nullptr;
}

void TestClientConnection::addCurrentEvents(int count)
{
    for (int i = 0; i < count; ++i)
        m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("00000%1").arg(i)));
}

// After a login the server replays its current events, framed by the
// markers that open and close the list (an empty list too): true once the
// closing marker has come.
static bool replayEnded(CFakeMonitorClient *peer)
{
    const auto closed = [peer] {
        const QList<QJsonObject> messages = peer->messages();
        return !messages.isEmpty() && messages.last().value(QStringLiteral("g")).toVariant().toString() == QLatin1String("-1")
               && messages.last().value(QStringLiteral("h")).toVariant().toString() == QLatin1String("0");
    };
    return QTest::qWaitFor(closed, 5000);
}

void TestClientConnection::loginRecordsThenRepliesThenReplays()
{
    addCurrentEvents(3);
    QCOMPARE(m_router->currentEvents().size(), 3);
    CServerContext::instance().mode = 0;
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(peer->waitForMessages(1));
    // The login is recorded before "LogOK" goes out.
    QVERIFY(clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    QCOMPARE(lastClient()->user(), QStringLiteral("duty"));
    QCOMPARE(peer->rawMessages().first(),
             QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"LogOK\",\n    \"v\": \"OK\"\n}"));
    // The current events come framed by the markers that open and close the list.
    QVERIFY(peer->waitForMessages(7));
    QCOMPARE(peer->commands(),
             (QStringList{"LogOK", "RemoteFailed", "NewEvent", "NewEvent", "NewEvent", "NewEvent", "NewEvent"}));
    QStringList numbers, codes, events;
    for (const QJsonObject &message : peer->messages()) {
        numbers << message.value(QStringLiteral("a")).toString();
        codes << message.value(QStringLiteral("m")).toString();
        events << message.value(QStringLiteral("g")).toVariant().toString() + QLatin1Char('/')
                      + message.value(QStringLiteral("h")).toVariant().toString();
    }
    QCOMPARE(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(codes.mid(3, 3), (QStringList{"000000", "000001", "000002"}));
    QCOMPARE(events.at(2), QStringLiteral("-1/1"));
    QCOMPARE(events.at(6), QStringLiteral("-1/0"));
    QVERIFY(m_log.contains(QStringLiteral("客户端登录成功!")));
}

void TestClientConnection::loginRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("log");
    QTest::newRow("unknown user") << "nobody" << "pw" << 2 << "LogFailed" << "客户端登录失败,用户名错误!";
    QTest::newRow("wrong password") << "duty" << "PW" << 2 << "LogFailed" << "客户端登录失败,密码错误!";
    QTest::newRow("remote account on the server machine") << "far" << "pw3" << 0 << "" << "用户类型不匹配!";
    QTest::newRow("remote account in mode 2") << "far" << "pw3" << 2 << "LogOK" << "客户端登录成功!";
}

void TestClientConnection::loginRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, mode);
    QFETCH(QString, reply);
    QFETCH(QString, log);
    CServerContext::instance().mode = quint8(mode);
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(user, password);
    if (reply.isEmpty()) {
        QVERIFY(peer->staysSilent(100));
    } else {
        QVERIFY(peer->waitForMessages(1));
        QCOMPARE(peer->commands().first(), reply);
    }
    QTRY_VERIFY(m_log.contains(log));
    // No password in any log text.
    QVERIFY(!m_log.join(QString()).contains(password));
    QCOMPARE(lastClient()->user().isEmpty(), reply != QLatin1String("LogOK"));
}

void TestClientConnection::secondLoginOfAUserWaitsForTheFirstToLeave()
{
    CFakeMonitorClient *first = connectClient();
    CFakeMonitorClient *second = connectClient();
    QVERIFY(first && second);
    CClient *firstClient = m_clients.at(0);
    first->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(first->waitForMessages(1));
    // The login's own record follows "LogOK" once the login settles.
    QTRY_VERIFY(m_log.contains(QStringLiteral("客户端登录成功!")));
    second->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(second->waitForMessages(1));
    QCOMPARE(second->commands(), QStringList{"LogFailed"});
    QVERIFY(m_log.contains(QStringLiteral("客户端已经登录,请选择登录其他的客户端!")));
    // The first leaves: its log record comes before its state report.
    QSignalSpy state(firstClient, &CClient::eSetUserConnState);
    m_log.clear();
    first->disconnectFromServer();
    QTRY_COMPARE(state.count(), 1);
    QCOMPARE(state.first().at(1).toInt(), 0);
    QCOMPARE(m_log.first(), QStringLiteral("客户端退出!"));
    second->clear();
    second->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(second->waitForMessages(1));
    QCOMPARE(second->commands().first(), QStringLiteral("LogOK"));
}

void TestClientConnection::commandsBeforeLoginRefused()
{
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    // One note for the interval: the refusals after it are only counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SETCONTROL.*before a login refused")));
    peer->send(CFakeMonitorClient::message(QStringLiteral("SetControl"), {{"g", 144}, {"m", "0102030405"}}));
    QTRY_COMPARE(m_log.size(), 1);
    peer->send(CFakeMonitorClient::message(QStringLiteral("SetTime")));
    QTRY_COMPARE(m_log.size(), 2);
    peer->send(CFakeMonitorClient::message(QStringLiteral("GetRemote")));
    QTRY_COMPARE(m_log.size(), 3);
    QVERIFY(m_commands.isEmpty());
    QVERIFY(m_log.first().contains(QStringLiteral("SetControl")));
    QCOMPARE(m_log.last(), QStringLiteral("客户端未登录,命令被拒绝:GetRemote"));
    // Nothing was answered.
    QVERIFY(peer->staysSilent(50));
}

void TestClientConnection::controlCommands_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("resets");
    QTest::addColumn<QString>("log");
    const QString prefix = QStringLiteral(" 发送客户端命令:");
    QTest::newRow("start, one device")
        << CFakeMonitorClient::message("SetControl", {{"g", 144}, {"d", 3}, {"m", "0102030405"}}) << 2
        << QByteArray::fromHex("90010203040102030405") << 0 << prefix + "启动控制器编号:3 设备编号:0102030405";
    QTest::newRow("range with parameter")
        << CFakeMonitorClient::message("setcontrol", {{"g", 144}, {"d", 3}, {"m", "0102030405"},
                                                      {"n", "0102030609"}, {"k", 7}})
        << 2 << QByteArray::fromHex("90010203040102030607") << 0
        << prefix + "启动控制器编号:3 设备编号:0102030405-0102030609";
    QTest::newRow("short and odd codes") << CFakeMonitorClient::message("SETCONTROL", {{"g", 146}, {"m", "01x2"}}) << 2
                                         << QByteArray::fromHex("92010000000100000000") << 0
                                         << prefix + "屏蔽控制器编号:0 设备编号:01x2";
    QTest::newRow("silence in mode 2") << CFakeMonitorClient::message("SetControl", {{"g", 16}, {"d", 5}}) << 2
                                       << QByteArray::fromHex("89000500") << 0 << prefix + "消音控制器编号:5";
    QTest::newRow("silence in mode 0") << CFakeMonitorClient::message("SetControl", {{"g", 16}, {"d", 5}}) << 0
                                       << QByteArray() << 0 << prefix + "消音控制器编号:5";
    QTest::newRow("silence by name sends nothing")
        << CFakeMonitorClient::message("SetControl", {{"g", 137}}) << 2 << QByteArray() << 0
        << prefix + "消音控制器编号:0";
    QTest::newRow("reset in mode 2") << CFakeMonitorClient::message("SetControl", {{"g", 11}}) << 2
                                     << QByteArray::fromHex("9400fb") << 0 << prefix + "复位控制器编号:0";
    QTest::newRow("reset in mode 0 is the server's") << CFakeMonitorClient::message("SetControl", {{"g", 11}}) << 0
                                                     << QByteArray() << 1 << prefix + "复位控制器编号:0";
    QTest::newRow("set time") << CFakeMonitorClient::message("SetTime") << 0 << QByteArray::fromHex("95") << 0
                              << prefix + "对时";
}

void TestClientConnection::controlCommands()
{
    QFETCH(QJsonObject, message);
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(int, resets);
    QFETCH(QString, log);
    CFakeMonitorClient *peer = loggedInClient();
    QVERIFY(peer);
    CServerContext::instance().mode = quint8(mode);
    m_log.clear();
    peer->send(message);
    QTRY_VERIFY(!m_log.isEmpty());
    QCOMPARE(m_log.last(), log);
    QCOMPARE(m_commands, bytes.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{bytes});
    QCOMPARE(m_resets, resets);
}

// A station stamps its messages with its own clock: a command whose stamp
// says it was held on its way longer than the limit, against the quickest
// message of the connection (here the heartbeat before it), is refused and
// the station told; a station that stamps nothing is served as before.
void TestClientConnection::controlHeldOnItsWayIsRefused_data()
{
    QTest::addColumn<double>("beatStamp");
    QTest::addColumn<double>("commandStamp");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("carriedOut");
    QTest::addColumn<QString>("answer");
    const double beat = 100000;
    QTest::newRow("fresh") << beat << beat << true << true << "ControlDone";
    QTest::newRow("held 4 s, within the limit") << beat << beat - 4000 << true << true << "ControlDone";
    QTest::newRow("held 6 s") << beat << beat - 6000 << true << false << "ControlLate";
    QTest::newRow("held 6 s, not numbered: refused untold") << beat << beat - 6000 << false << false << QString();
    QTest::newRow("a station that stamps nothing") << -1.0 << -1.0 << false << true << QString();
    QTest::newRow("a stamp that is no whole number") << beat << beat - 6000.5 << true << true << "ControlDone";
}

void TestClientConnection::controlHeldOnItsWayIsRefused()
{
    QFETCH(double, beatStamp);
    QFETCH(double, commandStamp);
    QFETCH(bool, numbered);
    QFETCH(bool, carriedOut);
    QFETCH(QString, answer);
    CFakeMonitorClient *peer = loggedInClient();
    QVERIFY(peer);
    m_log.clear();
    QJsonObject beat = CFakeMonitorClient::message(QStringLiteral("BEAT"));
    QJsonObject command = CFakeMonitorClient::message(QStringLiteral("SetControl"), {{"g", 11}});
    if (beatStamp >= 0)
        beat.insert(QStringLiteral("p"), beatStamp);
    if (commandStamp >= 0)
        command.insert(QStringLiteral("p"), commandStamp);
    if (numbered)
        command.insert(QStringLiteral("c"), 7);
    peer->send(beat);
    peer->send(command);
    QTRY_COMPARE(m_log.filter(QStringLiteral("复位")).size(), 1);
    QCOMPARE(m_commands, carriedOut ? QList<QByteArray>{QByteArray::fromHex("9400fb")} : QList<QByteArray>());
    const QString logged = m_log.filter(QStringLiteral("复位")).first();
    QVERIFY2(logged.contains(carriedOut ? QStringLiteral("发送客户端命令:复位") : QStringLiteral("客户端命令过时,未执行:复位")),
             qPrintable(logged));
    if (answer.isEmpty()) {
        QVERIFY(!QTest::qWaitFor([peer] {
            return peer->commands().contains(QStringLiteral("ControlDone"))
                   || peer->commands().contains(QStringLiteral("ControlLate"));
        }, 200));
        return;
    }
    QTRY_VERIFY(peer->commands().contains(answer));
    QCOMPARE(peer->messagesOf(answer).size(), 1);
    QCOMPARE(peer->messagesOf(answer).first().value(QStringLiteral("c")).toInt(), 7);
}

void TestClientConnection::logoutOnlyOfOwnUser()
{
    CFakeMonitorClient *duty = connectClient();
    CFakeMonitorClient *other = connectClient();
    QVERIFY(duty && other);
    duty->login(QStringLiteral("duty"), QStringLiteral("pw"));
    other->login(QStringLiteral("second"), QStringLiteral("pw2"));
    QVERIFY(replayEnded(duty) && replayEnded(other));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("logout of user \"duty\" refused")));
    other->logout(QStringLiteral("duty"));
    QVERIFY(other->staysSilent(60));
    QVERIFY(clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    duty->logout(QStringLiteral("duty"));
    QTRY_COMPARE(duty->commands().last(), QStringLiteral("LogOutOK"));
    QVERIFY(!clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    // Logged out: no more events for that connection.
    duty->clear();
    other->clear();
    emit m_router->sendEventToClient(1, CServerFixture::variant(1, 1, QStringLiteral("0009")));
    QVERIFY(other->waitForMessages(1));
    QVERIFY(duty->staysSilent(50));
}

// Logging in as another user on the same connection gives the first user
// back: it can log in elsewhere at once.
void TestClientConnection::newLoginOnAConnectionReleasesItsUser()
{
    CFakeMonitorClient *peer = connectClient();
    CFakeMonitorClient *elsewhere = connectClient();
    QVERIFY(peer && elsewhere);
    CClient *client = m_clients.at(0);
    QSignalSpy state(client, &CClient::eSetUserConnState);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(peer->waitForMessages(1));
    peer->login(QStringLiteral("second"), QStringLiteral("pw2"));
    QVERIFY(peer->waitForMessages(2));
    QCOMPARE(peer->commands(), (QStringList{"LogOK", "LogOK"}));
    QCOMPARE(client->user(), QStringLiteral("second"));
    QVERIFY(!clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    QVERIFY(clientAccounts.value(QStringLiteral("second"))->m_bLoggedIn);
    // The window heard the release before the new login.
    QCOMPARE(state.count(), 3);
    QCOMPARE(state.at(1), (QList<QVariant>{QStringLiteral("duty"), 0}));
    QCOMPARE(state.at(2), (QList<QVariant>{QStringLiteral("second"), 1}));

    elsewhere->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(elsewhere->waitForMessages(1));
    // Under load the list that follows the login may already be there.
    QVERIFY2(elsewhere->commands().first() == QStringLiteral("LogOK"),
             qPrintable(elsewhere->commands().join(QLatin1Char(' '))));
    QVERIFY(!elsewhere->commands().contains(QStringLiteral("LogFailed")));
    const int answered = elsewhere->commands().size();
    elsewhere->logout(QStringLiteral("duty"));
    QVERIFY(elsewhere->waitForMessages(answered + 1));
    QCOMPARE(elsewhere->commands().last(), QStringLiteral("LogOutOK"));
}

// A logout ends the replay of the current events at once.  The list goes
// as fast as the station takes it: this station stops reading after its
// first entry, so the list waits for it midway, and logs out.
void TestClientConnection::logoutStopsTheReplay()
{
    const int faults = 3000;
    for (int i = 0; i < faults; ++i)
        m_router->handleEvent(CServerFixture::variant(7, 1, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))));
    QTcpSocket station;
    station.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 32 * 1024);
    station.setReadBufferSize(4096);
    station.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(station.waitForConnected(5000));
    const auto send = [&station](const QJsonObject &message) {
        station.write(QJsonDocument(message).toJson(QJsonDocument::Compact));
        station.flush();
    };
    send(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), QStringLiteral("duty")},
                                                                {QStringLiteral("u"), QStringLiteral("pw")},
                                                                {QStringLiteral("q"), 1},
                                                                {QStringLiteral("s"), QStringLiteral("127.0.0.1")}}));
    QByteArray read;
    QTRY_VERIFY((read += station.read(4096)).contains("NewEvent"));
    send(CFakeMonitorClient::message(QStringLiteral("LogOut"), {{QStringLiteral("t"), QStringLiteral("duty")}}));
    QTRY_VERIFY((read += station.readAll()).contains("LogOutOK"));
    // What was on its way comes now: nothing of the list after the answer.
    while (station.waitForReadyRead(200))
        read += station.readAll();
    const QByteArray afterLogout = read.mid(read.indexOf("LogOutOK"));
    QVERIFY2(!afterLogout.contains("NewEvent"), afterLogout.left(2000).constData());
    QVERIFY(read.count("\"NewEvent\"") < faults);
}

void TestClientConnection::eventsOnlyToLoggedInClients()
{
    CFakeMonitorClient *anonymous = connectClient();
    CFakeMonitorClient *duty = connectClient();
    QVERIFY(anonymous && duty);
    anonymous->send(CFakeMonitorClient::message(QStringLiteral("DataReceived")));
    duty->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(replayEnded(duty));
    duty->clear();
    emit m_router->sendEventToClient(1, CServerFixture::variant(7, 1, QStringLiteral("0042")));
    emit m_router->sendEventToClient(1, CServerFixture::variant(7, 1, QStringLiteral("0043")), QStringLiteral("second"));
    QVERIFY(duty->waitForMessages(1));
    QCOMPARE(duty->messages().first().value(QStringLiteral("m")).toString(), QStringLiteral("0042"));
    QVERIFY(duty->staysSilent(50));
    QVERIFY(anonymous->staysSilent(10));
    // The remote state reaches every connection.
    emit m_router->sendEventToClient(2, QVariant(QString()));
    QVERIFY(anonymous->waitForMessages(1));
    QCOMPARE(anonymous->commands(), QStringList{"RemoteOK"});
}

// Another program holds the system log's write lock: past the hold time
// every logged-in client hears that events are not stored, a client logging
// in meanwhile hears it after its login, and all hear when they are again.
void TestClientConnection::refusedLogToldToEveryClientUntilItStores()
{
    CLogCommitGate &gate = CLogCommitGate::instance();
    gate.setMaxHoldMs(200);
    m_router->systemLog().setBusyTimeoutMs(0);
    CFakeMonitorClient *early = connectClient();
    CFakeMonitorClient *anonymous = connectClient();
    QVERIFY(early && anonymous);
    early->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(replayEnded(early));
    early->clear();
    const auto stores = [](CFakeMonitorClient *peer) { return peer->commands().filter(QRegularExpression("^Store")); };
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(m_fixture->appFolder().filePath("ZynServerSet.db"));
        QVERIFY(reader.open());
        QSqlQuery lock(reader);
        QVERIFY(lock.exec("Begin Immediate"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("events are not being stored"));
        addCurrentEvents(1);
        bool acknowledged = false;
        gate.afterCommit(this, [&acknowledged] { acknowledged = true; });
        QTRY_VERIFY_WITH_TIMEOUT(acknowledged, 5000);
        QTRY_COMPARE(stores(early), QStringList{"StoreFailed"});
        QCOMPARE(early->rawMessages().last(), QByteArray("{\n    \"a\": \"")
                                                   + early->messages().last().value("a").toString().toUtf8()
                                                   + "\",\n    \"b\": \"StoreFailed\",\n    \"v\": \"\"\n}");
        CFakeMonitorClient *late = connectClient();
        QVERIFY(late);
        late->login(QStringLiteral("second"), QStringLiteral("pw2"));
        QTRY_COMPARE(stores(late), QStringList{"StoreFailed"});
        QCOMPARE(late->commands().first(), QStringLiteral("LogOK"));
        lock.finish();
        QVERIFY(lock.exec("Commit"));
        reader.close();
        QTRY_VERIFY_WITH_TIMEOUT(gate.isStoring(), 5000);
        QTRY_COMPARE(stores(early), (QStringList{"StoreFailed", "StoreOK"}));
        QTRY_COMPARE(stores(late), (QStringList{"StoreFailed", "StoreOK"}));
    }
    QSqlDatabase::removeDatabase("reader");
    // Only operators are told; once stored, a login hears nothing of it.
    QVERIFY(stores(anonymous).isEmpty());
    early->logout(QStringLiteral("duty"));
    QTRY_VERIFY(early->commands().contains(QStringLiteral("LogOutOK")));
    early->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(replayEnded(early));
    QCOMPARE(stores(early), (QStringList{"StoreFailed", "StoreOK"}));
    gate.setMaxHoldMs(CLogCommitGate::kDefaultMaxHoldMs);
}

void TestClientConnection::useHeartbeatMs(int heartbeatMs)
{
    CClientTiming timing;
    timing.heartbeatMs = heartbeatMs;
    timing.replayMs = 25;
    // One entry per tick: a logout can be seen to end the list midway.
    timing.eventsPerReplayTick = 1;
    timing.loginSettleMs = 10;
    CClient::setDefaultTiming(timing);
}

void TestClientConnection::heartbeatAndSilentClient()
{
    useHeartbeatMs(60);
    CFakeMonitorClient *peer = connectClient(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(peer);
    peer->login(QStringLiteral("far"), QStringLiteral("pw3"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("127.0.0.2 silent")));
    QVERIFY(peer->waitForDisconnected(2000));
    // The heartbeat goes out in the intervals in which nothing else did.
    QVERIFY(peer->commands().filter(QStringLiteral("BEAT")).size() >= 2);
    QVERIFY(peer->rawMessages().contains(QByteArray("{\n    \"b\": \"BEAT\"\n}")));
    initTestCase();
}

// No heartbeat before a login, whatever the address; a client on the
// server's own machine is supervised like any other once logged in.
void TestClientConnection::localClientGetsTheHeartbeatOnceLoggedIn()
{
    useHeartbeatMs(60);
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    QVERIFY(peer->staysSilent(400));
    QVERIFY(peer->isConnected());
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("127.0.0.1 silent")));
    QVERIFY(peer->waitForDisconnected(2000));
    QVERIFY(peer->commands().filter(QStringLiteral("BEAT")).size() >= 2);
    initTestCase();
}

void TestClientConnection::splitJoinedAndBadInput()
{
    CFakeMonitorClient *peer = connectClient(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(peer);
    CServerContext::instance().mode = 2;
    const QByteArray login = "{\"b\":\"Login\",\"t\":\"duty\",\"u\":\"pw\",\"l\":\"} not the end {\"}";
    // The first drop is noted; the next, within the interval, only counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bytes outside a JSON object dropped")));
    peer->sendSplit("garbage" + login + "{\"b\":\"GetRemote\"}", 9);
    // The answers to the two requests; heartbeats and the replay of the
    // (empty) current list come between them.
    auto answers = [peer] {
        QStringList commands = peer->commands();
        commands.removeAll(QStringLiteral("BEAT"));
        commands.removeAll(QStringLiteral("NewEvent"));
        return commands;
    };
    QTRY_COMPARE(answers(), (QStringList{"LogOK", "RemoteFailed"}));
    // A message over the cap is dropped; the connection goes on.
    peer->sendRaw("{\"b\":\"SetTime\",\"l\":\"" + QByteArray(70000, 'x') + "\"}{\"b\":\"SetTime\"}");
    QTRY_COMPARE(m_commands.size(), 1);
    QVERIFY(peer->isConnected());
}

void TestClientConnection::capBeforeLoginCountsEveryByte_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("answered");
    QTest::newRow("4,096 bytes in one read") << 4096 << 0 << true;
    QTest::newRow("4,097 bytes in one read") << 4097 << 0 << false;
    QTest::newRow("4,097 bytes in pieces") << 4097 << 1000 << false;
}

// Before its login a connection may send a message of 4,096 bytes, its
// closing brace counted; a larger one closes the connection, whether it
// arrives in one read or in many.
void TestClientConnection::capBeforeLoginCountsEveryByte()
{
    QFETCH(int, size);
    QFETCH(int, pieceSize);
    QFETCH(bool, answered);
    CFakeMonitorClient *peer = connectClient(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(peer);
    const QByteArray head = "{\"b\":\"Login\",\"t\":\"duty\",\"u\":\"pw\",\"l\":\"";
    const QByteArray login = head + QByteArray(size - head.size() - 2, 'x') + "\"}";
    QCOMPARE(login.size(), size);
    if (!answered)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("closed: a message larger than 4096 bytes")));
    if (pieceSize > 0)
        peer->sendSplit(login, pieceSize);
    else
        peer->sendRaw(login);
    if (answered) {
        QVERIFY(peer->waitForMessages(1));
        QCOMPARE(peer->commands().first(), QStringLiteral("LogOK"));
    } else {
        QVERIFY(peer->waitForDisconnected(5000));
        QVERIFY(peer->commands().isEmpty());
    }
}

// A logged-in client that sends thousands of requests at once is read a
// share per turn of the event loop, never more: the turns of the others,
// the controllers and the events going out come between the shares.
void TestClientConnection::loggedInClientIsReadAShareATurn()
{
    CFakeMonitorClient *peer = connectClient();
    QVERIFY(peer);
    peer->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(peer->waitForMessages(1));
    const int requests = 5000;
    const auto answered = [this] { return m_log.filter(QStringLiteral("通知客户端:")).size(); };
    QList<int> perTurn;
    int before = answered();
    bool probing = true;
    bool stopped = false;
    std::function<void()> probe = [&] {
        perTurn << answered() - before;
        before = answered();
        if (probing)
            QMetaObject::invokeMethod(this, probe, Qt::QueuedConnection);
        else
            stopped = true;
    };
    QMetaObject::invokeMethod(this, probe, Qt::QueuedConnection);
    peer->sendRaw(QByteArray("{\"b\":\"GetRemote\"}").repeated(requests));
    QTRY_COMPARE_WITH_TIMEOUT(answered(), requests, 30000);
    probing = false;
    QTRY_VERIFY(stopped);
    QTRY_VERIFY(peer->messagesOf(QStringLiteral("RemoteFailed")).size() == requests);
    const int most = *std::max_element(perTurn.cbegin(), perTurn.cend());
    QVERIFY2(most <= CClientTiming().objectsPerTurn, qPrintable(QStringLiteral("%1 read in one turn").arg(most)));
}

// The client's heartbeat asks nothing: a client streaming them costs the
// server no record each.
void TestClientConnection::heartbeatsMakeNoRecord()
{
    CFakeMonitorClient *peer = loggedInClient();
    QVERIFY(peer);
    m_log.clear();
    peer->sendRaw(QByteArray("{\"b\":\"BEAT\"}").repeated(100) + "{\"b\":\"GetRemote\"}");
    QTRY_COMPARE(m_log.size(), 1);
    QVERIFY(m_log.first().startsWith(QStringLiteral("通知客户端:")));
}

void TestClientConnection::disconnectMidMessage()
{
    CFakeMonitorClient *leaving = connectClient();
    CFakeMonitorClient *staying = connectClient();
    QVERIFY(leaving && staying);
    QPointer<CClient> leavingClient = m_clients.at(0);
    leaving->sendRaw("{\"b\":\"Login\",\"t\":\"du");
    leaving->disconnectFromServer();
    QTRY_VERIFY(!leavingClient);
    QVERIFY(!clientSessions.values().contains(leavingClient.data()));
    QCOMPARE(clientSessions.size(), 1);
    staying->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(staying->waitForMessages(1));
    QCOMPARE(staying->commands().first(), QStringLiteral("LogOK"));
}

namespace {
// An event as the router hands it on, its group classified.
QVariant routedEvent(qint32 group, qint32 number, const QString &device)
{
    CEvent event = CServerFixture::event(number, 1, device);
    event.eventGroup = group;
    return event.toVariant();
}

// "group:device" of each NewEvent with an event number, in the order came.
QStringList eventsCame(const CFakeMonitorClient *peer)
{
    QStringList came;
    for (const QJsonObject &message : peer->messagesOf(QStringLiteral("NewEvent"))) {
        if (message.value(QStringLiteral("g")).toInt() > 0)
            came << QStringLiteral("%1:%2").arg(message.value(QStringLiteral("f")).toInt())
                        .arg(message.value(QStringLiteral("m")).toString());
    }
    return came;
}
} // namespace

// What the router sends a client in one turn leaves in one write, fire
// alarms first, then the links' verdicts, then the rest, each in its order;
// a reset or a silence keeps its place, so nothing sent after it is told
// before it and nothing before it after it.
void TestClientConnection::turnGoesOutFiresFirst_data()
{
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("expected");
    // group:device; group 1 fire, 17 a link's verdict, 11 a reset, 16 a silence.
    QTest::newRow("a fire behind faults") << QStringList{"2:F1", "2:F2", "2:F3", "1:A1"}
                                          << QStringList{"1:A1", "2:F1", "2:F2", "2:F3"};
    QTest::newRow("fires and verdicts keep their order") << QStringList{"2:F1", "17:L1", "1:A1", "2:F2", "17:L2", "1:A2"}
                                                        << QStringList{"1:A1", "1:A2", "17:L1", "17:L2", "2:F1", "2:F2"};
    QTest::newRow("a reset keeps its place") << QStringList{"2:F1", "1:A1", "11:R", "2:F2", "1:A2"}
                                             << QStringList{"1:A1", "2:F1", "11:R", "1:A2", "2:F2"};
    QTest::newRow("a silence keeps its place") << QStringList{"2:F1", "16:S", "1:A1"}
                                               << QStringList{"2:F1", "16:S", "1:A1"};
    QTest::newRow("faults alone in order") << QStringList{"2:F1", "2:F2", "2:F3"}
                                           << QStringList{"2:F1", "2:F2", "2:F3"};
}

void TestClientConnection::turnGoesOutFiresFirst()
{
    QFETCH(QStringList, sent);
    QFETCH(QStringList, expected);
    CFakeMonitorClient *duty = connectClient();
    QVERIFY(duty);
    duty->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(replayEnded(duty));
    duty->clear();
    // One turn: nothing runs the event loop between the sends.
    for (const QString &event : qAsConst(sent)) {
        const QStringList parts = event.split(QLatin1Char(':'));
        emit m_router->sendEventToClient(1, routedEvent(parts.at(0).toInt(), 100 + parts.at(0).toInt(), parts.at(1)));
    }
    QTRY_COMPARE(eventsCame(duty), expected);
}

// However many clients there are, an event is made into bytes once: every
// client gets the very same frame, message number included.
void TestClientConnection::everyClientGetsTheSameBytesOfAnEvent()
{
    const int clients = 6;
    QList<CFakeMonitorClient *> peers;
    for (int i = 0; i < clients; ++i) {
        const QString station = QStringLiteral("station%1").arg(i);
        CClientPortUnderTest::addLocalAccount(station);
        CFakeMonitorClient *peer = connectClient();
        QVERIFY(peer);
        peer->login(station, QStringLiteral("pw"));
        QVERIFY(replayEnded(peer));
        peers << peer;
    }
    for (CFakeMonitorClient *peer : qAsConst(peers))
        peer->clear();
    const QList<QVariant> events{routedEvent(2, 102, QStringLiteral("F1")), routedEvent(1, 101, QStringLiteral("A1")),
                                 routedEvent(17, 117, QStringLiteral("L1"))};
    for (const QVariant &event : events)
        emit m_router->sendEventToClient(1, event);
    for (CFakeMonitorClient *peer : qAsConst(peers))
        QVERIFY(peer->waitForMessages(events.size()));
    const QList<QByteArray> first = peers.first()->rawMessages();
    QCOMPARE(first.size(), events.size());
    for (CFakeMonitorClient *peer : qAsConst(peers))
        QCOMPARE(peer->rawMessages(), first);
    // One number for each event, three events three numbers.
    QSet<QString> numbers;
    for (const QJsonObject &message : peers.first()->messages())
        numbers.insert(message.value(QStringLiteral("a")).toString());
    QCOMPARE(numbers.size(), events.size());
}

// A login list tells each entry as the router holds it: a state that ended
// and came again, every field alike but its time, is listed with its new
// time to a client logging in later, though the clients before were told
// the old one from a frame made once for all of them.
void TestClientConnection::aStateComingAgainIsListedAsItCameAgain()
{
    const auto listedTimes = [](CFakeMonitorClient *peer) {
        QStringList times;
        for (const QJsonObject &message : peer->messagesOf(QStringLiteral("NewEvent"))) {
            if (message.value(QStringLiteral("g")).toInt() > 0)
                times << message.value(QStringLiteral("o")).toString();
        }
        return times;
    };
    CEvent state = CServerFixture::event(1, 1, QStringLiteral("F1"));
    state.time = QStringLiteral("2026-12-13 08:30:00");
    m_router->handleEvent(state.toVariant());
    CFakeMonitorClient *first = connectClient();
    QVERIFY(first);
    first->login(QStringLiteral("duty"), QStringLiteral("pw"));
    QVERIFY(replayEnded(first));
    QCOMPARE(listedTimes(first), QStringList{state.time});

    CEvent restored = state;
    restored.eventProperty = 0;
    restored.time = QStringLiteral("2026-12-13 08:31:00");
    m_router->handleEvent(restored.toVariant());
    QTRY_VERIFY(m_router->currentEvents().isEmpty());
    state.time = QStringLiteral("2026-12-13 08:32:00");
    m_router->handleEvent(state.toVariant());
    QCOMPARE(m_router->currentEvents().size(), 1);

    CFakeMonitorClient *second = connectClient();
    QVERIFY(second);
    second->login(QStringLiteral("second"), QStringLiteral("pw2"));
    QVERIFY(replayEnded(second));
    QCOMPARE(listedTimes(second), QStringList{state.time});
}

QTEST_GUILESS_MAIN(TestClientConnection)
#include "tst_clientconnection.moc"
