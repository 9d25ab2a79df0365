#include "CClientFixture.h"
#include "StampedMessage.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CSysConfig.h"
#include "SpiedRecords.h"

#include <QtTest>
#include <memory>

namespace {

// A server on another machine, as the client sees it; the heartbeat and the
// silence watch are the same for a server on its own machine.
const QHostAddress RemoteLoopback(QStringLiteral("127.0.0.2"));
constexpr int ShortHeartbeatMs = 40;
constexpr int ShortReconnectMs = 30;

QStringList repeated(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

QList<QPair<int, int>> codesOf(const QList<CEvent> &events)
{
    QList<QPair<int, int>> codes;
    for (const CEvent &event : events)
        codes.append({event.m_nEventCode, event.m_nOccurred});
    return codes;
}

} // namespace

class tst_ClientSocket : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    CFakeClientServer *m_pServer = nullptr;
    CClientSocket *m_pSocket = nullptr;
    QSignalSpy *m_pEvents = nullptr;

    // A link to a fresh fake server, connected, answered and with its
    // own link events taken out of the spy.
    void connectLink(const QHostAddress &address = QHostAddress::LocalHost)
    {
        QVERIFY(m_pServer->listen(address));
        m_pSocket->connectToServer(address.toString(), m_pServer->port());
        QVERIFY(m_pSocket->isConnected());
        QVERIFY(m_pServer->waitForClient());
        // A logged-in session's link is back when its login is accepted again.
        m_pServer->send(CFakeClientServer::message(loginState == 1 ? "LogOK" : "BEAT"));
        QTRY_COMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 0}}));
        m_pEvents->clear();
    }

    QList<CEvent> waitForEvents(int count)
    {
        static_cast<void>(QTest::qWaitFor([&] { return m_pEvents->size() >= count; }, 3000));
        return spiedRecords<CEvent>(*m_pEvents);
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }

    void init()
    {
        loginState = 0;
        m_pServer = new CFakeClientServer;
        m_pSocket = new CClientSocket(nullptr, QStringLiteral("127.0.0.1"), 5999);
        m_pSocket->setIntervals(60000, 60000);
        m_pEvents = new QSignalSpy(m_pSocket, &CClientSocket::receiveServerData);
    }

    void cleanup()
    {
        delete m_pEvents;
        delete m_pSocket;
        delete m_pServer;
    }

    void defaultsAreFiveSeconds()
    {
        CClientSocket socket(nullptr, QStringLiteral("127.0.0.1"), 5999);
        QCOMPARE(socket.reconnectIntervalMs(), 5000);
        QCOMPARE(socket.heartbeatIntervalMs(), 5000);
        QVERIFY(!socket.isHeartbeatRunning());
        QCOMPARE(socket.sendMessage(QStringLiteral("SetTime"), QVariant()), qint64(0));
    }

    // A connection is no link until the server answers on it: a server
    // stopped or hung still has its connections accepted by the kernel.
    void linkIsUpWhenTheServerAnswers_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("this machine, named") << "localhost";
        QTest::newRow("another machine") << RemoteLoopback.toString();
    }

    void linkIsUpWhenTheServerAnswers()
    {
        QFETCH(QString, address);
        QSignalSpy connected(m_pSocket, &CClientSocket::onServerConnected);
        const QString numeric = address == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : address;
        QVERIFY(m_pServer->listen(QHostAddress(numeric)));
        m_pSocket->connectToServer(address, m_pServer->port());
        QVERIFY(m_pSocket->isConnected());
        QCOMPARE(m_pSocket->host(), numeric);
        QVERIFY(m_pServer->waitForClient());
        QVERIFY(m_pSocket->isHeartbeatRunning());
        CFakeClientServer::runEvents(50);
        QVERIFY(m_pEvents->isEmpty());
        QCOMPARE(connected.size(), 0);
        m_pServer->send(CFakeClientServer::message("BEAT"));
        // Only the client's own link: the controllers' links are the server's to tell.
        QTRY_COMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 0}}));
        QCOMPARE(connected.size(), 1);
    }

    void namesOtherThanLocalhostAreNotLookedUp()
    {
        QVERIFY(m_pServer->listen());
        m_pSocket->connectToServer(QStringLiteral("LOCALHOST"), m_pServer->port());
        QVERIFY(!m_pSocket->isConnected());
        QVERIFY(m_pEvents->isEmpty());
    }

    void eventIsAcknowledgedBeforeItIsHandedOn()
    {
        connectLink();
        bool acknowledgedFirst = false;
        connect(m_pSocket, &CClientSocket::receiveServerData, this,
                [&] { acknowledgedFirst = m_pSocket->bytesToWrite() > 0; });
        m_pServer->send(CFakeClientServer::newEvent({{"c", 1}, {"f", 1}, {"g", 1}, {"m", "01020305"}}));
        const QList<CEvent> events = waitForEvents(1);
        QCOMPARE(events.at(0).m_strDeviceCode, QStringLiteral("01020305"));
        QVERIFY(acknowledgedFirst);
        QVERIFY(m_pServer->waitForMessages(1));
        QCOMPARE(StampedMessage::unstamped(m_pServer->rawMessages().at(0)), QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"DataReceived\",\n"
                                                            "    \"v\": \"OK\"\n}"));
    }

    // Messages are cut by brace depth outside strings: a message split over
    // reads, several in one read and braces inside texts all arrive whole.
    void splitJoinedAndBracedEventsArriveInOrder()
    {
        connectLink();
        m_pServer->sendSplit(CFakeClientServer::bytesOf(
                                 CFakeClientServer::newEvent({{"g", 1}, {"l", "东}门 \"{x\""}, {"m", "A"}})),
                             7);
        m_pServer->sendJoined({CFakeClientServer::newEvent({{"g", 2}, {"m", "B"}}),
                               CFakeClientServer::newEvent({{"g", 3}, {"m", "C\\}"}})});
        const QByteArray tail = CFakeClientServer::bytesOf(CFakeClientServer::newEvent({{"g", 4}, {"m", "D"}}));
        m_pServer->sendSplit(CFakeClientServer::bytesOf(CFakeClientServer::newEvent({{"g", 5}})) + tail.left(9), 64);
        m_pServer->sendRaw(tail.mid(9));
        const QList<CEvent> events = waitForEvents(5);
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(0).m_strDeviceText, QStringLiteral("东}门 \"{x\""));
        QStringList codes;
        for (const CEvent &event : events)
            codes << QString::number(event.m_nEventCode) + event.m_strDeviceCode;
        QCOMPARE(codes, (QStringList{"1A", "2B", "3C\\}", "5", "4D"}));
        QVERIFY(m_pServer->waitForMessages(5));
        QCOMPARE(m_pServer->commands(), repeated(5, QStringLiteral("DataReceived")));
    }

    void badInputIsDroppedAndTheLinkStaysUp()
    {
        connectLink();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bytes outside a JSON object dropped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not JSON"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a command"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown message dropped: Foo"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown message dropped: newevent"));
        m_pServer->sendRaw("garbage\x01\xff");
        m_pServer->sendRaw("{\"b\": }");
        m_pServer->sendRaw("{\"g\": 1}");
        m_pServer->send(CFakeClientServer::message("Foo"));
        m_pServer->send(CFakeClientServer::message("newevent", {{"g", 9}}));
        m_pServer->send(CFakeClientServer::message("BEAT"));
        m_pServer->send(CFakeClientServer::newEvent({{"g", 7}}));
        const QList<CEvent> events = waitForEvents(1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).m_nEventCode, 7);
        QVERIFY(m_pSocket->isConnected());
        QVERIFY(m_pServer->waitForMessages(1));
        QCOMPARE(m_pServer->commands(), QStringList{"DataReceived"});
    }

    void oversizedMessageIsDroppedAndTheNextOneKept()
    {
        connectLink();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than 65536 bytes"));
        m_pServer->send(CFakeClientServer::newEvent({{"l", QString(70000, QLatin1Char('x'))}}));
        m_pServer->send(CFakeClientServer::newEvent({{"g", 8}}));
        const QList<CEvent> events = waitForEvents(1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).m_nEventCode, 8);
    }

    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("remote");
        QTest::newRow("LogOK") << "LogOK" << 1 << -1;
        QTest::newRow("LogFailed") << "LogFailed" << 2 << -1;
        QTest::newRow("LogOutOK") << "LogOutOK" << 0 << -1;
        QTest::newRow("RemoteOK") << "RemoteOK" << 5 << 0;
        QTest::newRow("RemoteFailed") << "RemoteFailed" << 5 << 1;
        QTest::newRow("RemoteLedOn") << "RemoteLedOn" << 5 << 2;
        QTest::newRow("RemoteLedBlink") << "RemoteLedBlink" << 5 << 3;
        QTest::newRow("RemoteLedOff") << "RemoteLedOff" << 5 << 4;
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(int, state);
        QFETCH(int, remote);
        connectLink();
        loginState = 5;
        m_pServer->send(CFakeClientServer::message(reply));
        m_pServer->send(CFakeClientServer::newEvent({{"g", 99}}));
        const QList<CEvent> events = waitForEvents(remote < 0 ? 1 : 2);
        QCOMPARE(int(loginState), state);
        if (remote >= 0) {
            QCOMPARE(events.at(0).m_nEventCode, 21);
            QCOMPARE(events.at(0).m_nOccurred, remote);
            QVERIFY(QDateTime::fromString(events.at(0).m_strEventTime, "yyyy-MM-dd hh:mm:ss").isValid());
        }
        QCOMPARE(events.last().m_nEventCode, 99);
    }

    void sentMessagesReachTheServer()
    {
        connectLink();
        CEvent control;
        control.m_nEventCode = 7001;
        control.m_nDeviceAddress = 34;
        m_pSocket->OnSendDataToServer(QStringLiteral("SetControl"), QVariant::fromValue(control));
        QVERIFY(m_pSocket->sendMessage(QStringLiteral("GetRemote"), QVariant()) > 0);
        QVERIFY(m_pServer->waitForMessages(2));
        QCOMPARE(m_pServer->commands(), (QStringList{"SetControl", "GetRemote"}));
        QCOMPARE(m_pServer->messages().at(0).value("x").toInt(), 34);
        QCOMPARE(m_pServer->messages().at(0).value("g").toInt(), 7001);
        QCOMPARE(m_pServer->messages().at(1).keys(), (QStringList{"a", "b", "p"}));
    }

    // A logged-in link to a server that goes silent is dropped and told
    // lost, whatever the server's address.
    void silentServerIsDroppedWhateverItsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("this machine") << "127.0.0.1";
        QTest::newRow("another machine") << RemoteLoopback.toString();
    }

    void silentServerIsDroppedWhateverItsAddress()
    {
        QFETCH(QString, address);
        loginState = 1;
        m_pSocket->setIntervals(60000, ShortHeartbeatMs);
        connectLink(QHostAddress(address));
        QVERIFY(m_pSocket->isHeartbeatRunning());
        // Four heartbeats after the last answer (the drop may cut off the
        // fourth's bytes), then the loss is reported.
        QTRY_VERIFY_WITH_TIMEOUT(!m_pEvents->isEmpty(), 3000);
        QVERIFY(m_pServer->waitForClientGone());
        // The station asks for the server's record as it reads the login's
        // answer: whatever follows that request was sent after the answer,
        // however late the server read it.
        const QStringList sent = m_pServer->commands();
        const int answered = sent.indexOf(QStringLiteral("GetHistory")) + 1;
        QVERIFY2(answered > 0, qPrintable(sent.join(' ')));
        const QStringList afterAnswer = sent.mid(answered);
        const int beats = afterAnswer.size();
        QVERIFY2(beats == 3 || beats == 4, qPrintable(sent.join(' ')));
        QCOMPARE(afterAnswer, repeated(beats, QStringLiteral("BEAT")));
        QCOMPARE(StampedMessage::unstamped(m_pServer->rawMessages().at(answered)),
                 QByteArray("{\n    \"b\": \"BEAT\"\n}"));
        QCOMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)).mid(0, 1), (QList<QPair<int, int>>{{20, 1}}));
        QVERIFY(!m_pSocket->isHeartbeatRunning());
    }

    // A server stopped after the loss: the kernel accepts the reconnection,
    // the session's login goes out, and the link stays lost until the
    // server, continued, accepts it.
    void reconnectionIsNoLinkUntilTheLoginIsAccepted()
    {
        CSysConfig::instance().m_strLoginUser = QStringLiteral("op");
        CSysConfig::instance().m_strLoginPassword = QStringLiteral("pw");
        loginState = 1;
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        connectLink();
        m_pServer->stop();
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() == 2 && m_pServer->hasClient(), 3000);
        CFakeClientServer::runEvents(100);
        QCOMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 1}}));
        m_pServer->resume();
        QVERIFY(m_pServer->waitForMessages(1));
        QCOMPARE(m_pServer->commands().last(), QStringLiteral("Login"));
        // Not the answer to the session's login: still lost.
        m_pServer->send(CFakeClientServer::message("RemoteOK"));
        CFakeClientServer::runEvents(50);
        QCOMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)).mid(0, 2), (QList<QPair<int, int>>{{20, 1}, {21, 0}}));
        m_pServer->send(CFakeClientServer::message("LogOK"));
        QTRY_COMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)).last(), qMakePair(20, 0));
    }

    void answeringServerKeepsTheLink()
    {
        m_pSocket->setIntervals(60000, ShortHeartbeatMs);
        connectLink(RemoteLoopback);
        m_pServer->clear();
        for (int tick = 0; tick < 10; ++tick) {
            QVERIFY(m_pServer->waitForMessages(tick + 1));
            m_pServer->send(CFakeClientServer::message("BEAT"));
        }
        QVERIFY(m_pSocket->isConnected());
        QVERIFY(m_pEvents->isEmpty());
    }

    void reconnectsAndLogsInAgainAfterLogOK()
    {
        CSysConfig::instance().m_strLoginUser = QStringLiteral("值班员");
        CSysConfig::instance().m_strLoginPassword = QStringLiteral("secret");
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        connectLink();
        m_pServer->send(CFakeClientServer::message("LogOK"));
        QTRY_COMPARE(int(loginState), 1);
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() == 2 && m_pServer->hasClient(), 3000);
        // After its login the station asked the server for its record.
        QTRY_VERIFY(m_pServer->commands().contains(QStringLiteral("Login")));
        const QJsonObject login = m_pServer->messages().at(m_pServer->commands().indexOf(QStringLiteral("Login")));
        QCOMPARE(login.value("b").toString(), QStringLiteral("Login"));
        QCOMPARE(login.value("t").toString(), QStringLiteral("值班员"));
        QCOMPARE(login.value("u").toString(), QStringLiteral("secret"));
        QCOMPARE(login.value("q").toInt(), 1);
        QCOMPARE(login.value("s").toString(), QString());
        QCOMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 1}}));
        m_pServer->send(CFakeClientServer::message("LogOK"));
        QTRY_COMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 1}, {20, 0}}));
    }

    // The session's login refused as a wrong password at a reconnection:
    // given up at once (the stored password is never right again): logged
    // out, the link not at fault, and never offered again.
    void refusedSessionLoginIsGivenUp()
    {
        CSysConfig::instance().m_strLoginUser = QStringLiteral("op");
        CSysConfig::instance().m_strLoginPassword = QStringLiteral("pw");
        loginState = 1;
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        m_pSocket->setRefusalGraceMs(300);
        connectLink();
        QSignalSpy refused(m_pSocket, &CClientSocket::sessionLoginRefused);
        QSignalSpy answered(m_pSocket, &CClientSocket::loginAnswered);
        // The connection's own login, left unanswered.
        QTRY_COMPARE(m_pServer->commands().count(QStringLiteral("Login")), 1);
        m_pServer->answerLogins(QStringLiteral("op"), QStringLiteral("changed"), 0);
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(refused.size() == 1, 5000);
        QVERIFY(m_pServer->connectionCount() >= 2);
        QCOMPARE(int(loginState), 2);
        QVERIFY(answered.isEmpty());
        QCOMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 1}, {20, 0}}));
        const int logins = m_pServer->commands().count(QStringLiteral("Login"));
        // The reconnection's login, refused, and no other.
        QCOMPARE(logins, 2);
        const int connections = m_pServer->connectionCount();
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() > connections && m_pServer->hasClient(), 3000);
        QVERIFY(m_pServer->staysSilent(100));
        QCOMPARE(m_pServer->commands().count(QStringLiteral("Login")), logins);
        QCOMPARE(refused.size(), 1);
    }

    // At its login the station asks for the server's record from where it
    // stands; the answer's events are its record only, never live ones; it
    // asks again while more follow from a place further on, never from the
    // same place twice; an answer without a cursor is no record.
    void historyIsAskedForUntilTheServerHasToldAll()
    {
        connectLink();
        m_pServer->clear();
        QSignalSpy history(m_pSocket, &CClientSocket::receiveServerHistory);
        QSignalSpy ended(m_pSocket, &CClientSocket::serverHistoryEnded);
        m_pServer->send(CFakeClientServer::message("LogOK"));
        QTRY_VERIFY(m_pServer->commands().contains(QStringLiteral("GetHistory")));
        QCOMPARE(m_pServer->messages().last().value("l").toString(), QString());
        const auto end = [](const QString &cursor, int more, int count) {
            return CFakeClientServer::message("HistoryEnd", {{"l", cursor}, {"h", more}, {"p", count}});
        };
        QJsonObject event = CFakeClientServer::newEvent({{"g", 1}, {"h", 1}, {"m", "A"}, {"o", "2026-03-04 05:06:07"}});
        event.insert(QStringLiteral("b"), QStringLiteral("HistoryEvent"));
        m_pServer->clear();
        m_pServer->sendJoined({event, end("7", 1, 1)});
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(history.size(), 1);
        QCOMPARE(CEvent::fromVariant(history.at(0).at(0)).m_strEventTime, QStringLiteral("2026-03-04 05:06:07"));
        QVERIFY(m_pEvents->isEmpty());
        QTRY_VERIFY(m_pServer->commands().contains(QStringLiteral("GetHistory")));
        QCOMPARE(m_pServer->messages().last().value("l").toString(), QStringLiteral("7"));
        QCOMPARE(m_pSocket->historyCursor(), QStringLiteral("7"));

        m_pServer->clear();
        m_pServer->send(end("7", 1, 0));
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(ended.at(1).at(1).toBool(), false);
        m_pServer->send(end(QString(), 0, 0));
        QVERIFY(m_pServer->staysSilent(200));
        QCOMPARE(ended.size(), 2);
        QCOMPARE(m_pSocket->historyCursor(), QStringLiteral("7"));
    }

    void reconnectWithoutLoginSendsNothing()
    {
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        connectLink();
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() == 2 && m_pServer->hasClient(), 3000);
        QVERIFY(m_pServer->staysSilent(100));
    }

    // A message cut off by a lost connection must not join the first bytes
    // of the next connection.
    void partOfAMessageDoesNotSurviveTheConnection()
    {
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        connectLink();
        m_pServer->sendRaw("{\"b\": \"NewEvent\", \"g\": 1, \"l\": \"");
        CFakeClientServer::runEvents(30);
        m_pServer->dropClient();
        QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() == 2 && m_pServer->hasClient(), 3000);
        m_pEvents->clear();
        m_pServer->send(CFakeClientServer::newEvent({{"g", 2}}));
        const QList<CEvent> events = waitForEvents(1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).m_nEventCode, 2);
    }

    // A connection the server closes before any login landed (a dialog
    // left open past the server's login deadline) is no network fault: it
    // files nothing, and neither does the silent reconnection.  Nothing
    // connects before the login asks for it.
    void closedBeforeLoginIsNoFault()
    {
        QVERIFY(m_pServer->listen());
        m_pSocket->setIntervals(ShortReconnectMs, 60000);
        QVERIFY(m_pServer->staysSilent(3 * ShortReconnectMs));
        QCOMPARE(m_pServer->connectionCount(), 0);
        m_pSocket->connectToServer(QStringLiteral("127.0.0.1"), m_pServer->port());
        QVERIFY(m_pServer->waitForClient());
        for (int closing = 1; closing <= 2; ++closing) {
            m_pServer->dropClient();
            QTRY_VERIFY_WITH_TIMEOUT(m_pServer->connectionCount() == closing + 1 && m_pServer->hasClient(), 3000);
        }
        QVERIFY(m_pEvents->isEmpty());
    }

    // An operator's link moved to another server: lost here, up there.
    void connectingElsewhereDropsTheOpenConnection()
    {
        loginState = 1;
        connectLink();
        CFakeClientServer other;
        QVERIFY(other.listen(RemoteLoopback));
        m_pSocket->connectToServer(RemoteLoopback.toString(), other.port());
        QVERIFY(other.waitForClient());
        QCOMPARE(m_pSocket->host(), RemoteLoopback.toString());
        other.send(CFakeClientServer::message("LogOK"));
        QTRY_COMPARE(codesOf(spiedRecords<CEvent>(*m_pEvents)), (QList<QPair<int, int>>{{20, 1}, {20, 0}}));
        // The same host again changes nothing.
        m_pSocket->connectToServer(RemoteLoopback.toString(), other.port());
        QCOMPARE(other.connectionCount(), 1);
    }
};

QTEST_MAIN(tst_ClientSocket)
#include "tst_clientsocket.moc"
