/*
 * Checks the records built from events, the frames that carry them, the setting that names the
 * centre's addresses, and a live RemoteServer on loopback. For the live tests, init() builds a
 * fresh server with a logged-in monitoring client beside it, and cleanup() takes both down again.
 * An event given to newDataToSend() becomes a record and reaches the linked fake centres, while
 * the monitoring client hears of link changes and a signal spy collects the lamp values. The link
 * flag in CServerContext and the clientSessions table are global, so they are reset around every
 * test. Centres must be gone before the server is, and connectCentre() relies on a steady
 * connection count.
 */
#include "AwaitEvents.h"
#include "CCentreAddresses.h"
#include "CClient.h"
#include "CClientProtocol.h"
#include "CEvent.h"
#include "CFakeMonitorClient.h"
#include "CFakeRemoteCentre.h"
#include "CLinkCatalog.h"
#include "CRemoteRecord.h"
#include "CServerContext.h"
#include "CStrangerSockets.h"
#include "RemoteServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

// The centre port with a hand on its take-over: a connection whose socket
// cannot be taken over, as when the descriptor is gone.
class CRemoteServerUnderTest : public RemoteServer
{
public:
    using RemoteServer::RemoteServer;
    // QTcpServer keeps incomingConnection() protected and calls it itself for accepted sockets.
    // Calling it from here passes in a descriptor that no accept produced.
    void takeOver(qintptr socketDescriptor) { incomingConnection(socketDescriptor); }
};

// The remote centre's records and frames, and the link against fake
// centres and a fake monitoring client on loopback.
class TestRemoteCentre : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this pair once around the whole class, but init() and cleanup() around each
    // test function and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void record_data();
    void record();
    void frames();
    void recordsReachEveryCentreInOrder();
    void noRecordWithoutCentreOrKnownEvent();
    void keepAliveWhileIdle();
    void lossReportedAfterGraceUnlessBack();
    void failedTakeOverKeepsAnotherCentreLinked();
    void idleCrowdIsBoundedAndTheCentreServed_data();
    void idleCrowdIsBoundedAndTheCentreServed();
    void centreAddresses_data();
    void centreAddresses();
    void onlyTheNamedCentreCounts();
    void centreThatTakesNothingIsClosed();

private:
    static CEvent event(qint32 group, qint32 code, qint32 state = 0);
    CFakeRemoteCentre *connectCentre();

    // Lives for the whole run, as record() needs the event texts; the members below are rebuilt
    // for each test.
    QScopedPointer<CLinkCatalog> m_catalog;
    QScopedPointer<QTcpServer> m_clientServer;
    QScopedPointer<CFakeMonitorClient> m_monitor;
    QScopedPointer<CRemoteServerUnderTest> m_remote;
    QScopedPointer<QSignalSpy> m_lamp;
    // Owned here: cleanup() deletes them, including those that failed to connect.
    QList<CFakeRemoteCentre *> m_centres;
    // Owned by the fixture, though clientSessions points to it as well.
    CClient *m_client = nullptr;
};

void TestRemoteCentre::initTestCase()
{
    m_catalog.reset(new CLinkCatalog);
    // Gives class 17, code 17 the text that the two state rows of record_data() expect. One entry
    // serves both: the state adds "正常" or "故障" to it.
    CLinkCatalog::add(17, 17, 0, QStringLiteral("控制器"));
    CServerContext::instance().netAddress = QHostAddress(QStringLiteral("192.0.2.10"));
}

void TestRemoteCentre::cleanupTestCase()
{
    m_catalog.reset();
}

// With the defaults set here, type 150, panel 1 and code 1A2B, event(2, 5) yields the text
// "火灾报警系统1设备1A2B:火警".
CEvent TestRemoteCentre::event(qint32 group, qint32 code, qint32 state)
{
    CEvent event;
    event.eventGroup = group;
    event.eventCode = code;
    event.eventProperty = state;
    event.panelType = 150;
    event.panelId = 1;
    event.code = QStringLiteral("1A2B");
    return event;
}

void TestRemoteCentre::init()
{
    // The context outlives the test, so a link left up by the one before would make the checks of
    // this flag meaningless.
    CServerContext::instance().remoteLinkUp = false;
    // One logged-in monitoring client to hear the link state.
    m_clientServer.reset(new QTcpServer);
    // Port 0 lets the system choose a free one, which is why the port is asked for afterwards.
    QVERIFY(m_clientServer->listen(QHostAddress::LocalHost, 0));
    m_monitor.reset(new CFakeMonitorClient);
    QVERIFY(m_monitor->connectTo(m_clientServer->serverPort()));
    // nextPendingConnection() returns null while nothing is waiting, so the accept has to come
    // first.
    QTRY_VERIFY(m_clientServer->hasPendingConnections());
    m_client = new CClient(nullptr, nullptr);
    m_client->setSocket(m_clientServer->nextPendingConnection());
    clientSessions.insert(m_client->sessionKey(), m_client);
    // The client counts as offline until it has received something; without this message it would
    // not stand for a logged-in one.
    m_monitor->send(CFakeMonitorClient::message(QStringLiteral("DataReceived")));
    QTRY_VERIFY(!m_client->isOffline());

    // Short times keep the tests quick, yet they depend on each other: the silence of 450 ms in
    // the loss test must outlast the grace time of 300 ms.
    RemoteTiming timing;
    timing.keepAliveMs = 60;
    timing.writeWaitMs = 1000;
    timing.graceMs = 300;
    m_remote.reset(new CRemoteServerUnderTest(nullptr, timing));
    QVERIFY(m_remote->listen(QHostAddress::LocalHost, 0));
    // Attached before a centre can connect, so the count of lamp signals starts at zero and misses
    // none.
    m_lamp.reset(new QSignalSpy(m_remote.data(), &RemoteServer::indicateRemoteLight));
}

void TestRemoteCentre::cleanup()
{
    // Deleting a centre closes its socket; the server notices only through its events, so it must
    // stay alive for the wait that follows.
    qDeleteAll(m_centres);
    m_centres.clear();
    // The server lets go of every connection its centres closed.
    QTRY_COMPARE(m_remote->connectionCount(), 0);
    m_lamp.reset();
    m_remote.reset();
    // Emptied before the client is deleted, or the table would keep a dangling pointer into the
    // next test.
    clientSessions.clear();
    delete m_client;
    m_client = nullptr;
    m_monitor.reset();
    m_clientServer.reset();
}

// Returns a centre that the server has taken over, or null if that fails. It waits for the
// connection count to rise, so no other connection may be ending meanwhile: one lost and one
// gained would look like no change.
CFakeRemoteCentre *TestRemoteCentre::connectCentre()
{
    auto *centre = new CFakeRemoteCentre;
    // Listed before connecting, so that cleanup() frees it on the failing paths too.
    m_centres << centre;
    const int before = m_remote->connectionCount();
    if (!centre->connectTo(m_remote->serverPort()))
        return nullptr;
    // The connect succeeds as soon as the system has queued the connection, before the server has
    // dealt with it. Events must run until it has, for two seconds at most.
    QElapsedTimer timer;
    timer.start();
    while (m_remote->connectionCount() == before && timer.elapsed() < 2000)
        awaitEvents(5);
    return m_remote->connectionCount() > before ? centre : nullptr;
}

void TestRemoteCentre::record_data()
{
    QTest::addColumn<CEvent>("event");
    QTest::addColumn<QString>("record");
    // The last four fields are time, server address, panel number and a 0 that stays the same even
    // in the row with state 5. The row for panel 0 spells its ending out because its panel number
    // differs.
    const QString tail = QStringLiteral("||2024-05-01 08:30:00||192.0.2.10||1||0");
    QTest::newRow("device fire") << event(2, 5) << "DeviceData||火灾报警系统||火灾报警系统1设备1A2B:火警" + tail;
    // Together with the next row this pins the border between device and controller classes: 9 is
    // still a device, 10 no longer. The text stays "火警" in both, so it follows the code and not
    // the class.
    QTest::newRow("class 9 is device data") << event(9, 5) << "DeviceData||火灾报警系统||火灾报警系统1设备1A2B:火警" + tail;
    QTest::newRow("class 10 is the controller") << event(10, 5) << "Controller||火灾报警系统||火灾报警系统1设备1A2B:火警" + tail;
    // Below zero is still device data; class 0, near the end of the table, gives no record.
    QTest::newRow("negative class") << event(-3, 5) << "DeviceData||火灾报警系统||火灾报警系统1设备1A2B:火警" + tail;
    QTest::newRow("state event, normal") << event(17, 17, 0)
                                         << "Controller||火灾报警系统||火灾报警系统1设备1A2B:控制器 正常" + tail;
    // The state decides the ending: 0 gives "正常", 5 gives "故障".
    QTest::newRow("state event, fault") << event(17, 17, 5)
                                        << "Controller||火灾报警系统||火灾报警系统1设备1A2B:控制器 故障" + tail;
    CEvent doors = event(2, 5);
    doors.panelType = 233;
    doors.panelId = 0;
    QTest::newRow("fire door system, panel 0")
        << doors << "DeviceData||防火门监控系统||防火门监控系统0设备1A2B:火警||2024-05-01 08:30:00||192.0.2.10||0||0";
    // The code must come through unchanged. With chained QString::arg() calls, a "%1" inside an
    // inserted text would be filled by the next argument.
    CEvent odd = event(2, 5);
    odd.panelType = 232;
    odd.code = QStringLiteral("%1||x");
    QTest::newRow("code with separators and a placeholder")
        << odd << "DeviceData||火灾报警系统||火灾报警系统1设备%1||x:火警" + tail;
    QTest::newRow("class 0: no record") << event(0, 5) << "";
    // An empty string stands for no record, here because the catalogue has no text for code 99.
    QTest::newRow("unknown code: no record") << event(2, 99) << "";
}

void TestRemoteCentre::record()
{
    QFETCH(CEvent, event);
    QFETCH(QString, record);
    // A fixed time makes the expected "2024-05-01 08:30:00" independent of the clock.
    const QDateTime now(QDate(2024, 5, 1), QTime(8, 30));
    QCOMPARE(CRemoteRecord::build(event, eventCatalog, now, QHostAddress(QStringLiteral("192.0.2.10"))), record);
}

void TestRemoteCentre::frames()
{
    // A frame is a four-byte length, lowest byte first, and then the payload: here length 1 and
    // the letter "a" (0x61).
    QCOMPARE(CRemoteRecord::keepAliveFrame(), QByteArray::fromHex("0100000061"));
    // 300 is 0x012C and so needs two length bytes, 2c 01, which shows the byte order; with the
    // header the frame has 304 bytes.
    const QByteArray frame = CRemoteRecord::frame(QString(300, QLatin1Char('x')));
    QCOMPARE(frame.left(4), QByteArray::fromHex("2c010000"));
    QCOMPARE(frame.size(), 304);
    QCOMPARE(CRemoteRecord::systemName(31), QStringLiteral("可燃气体报警系统"));
    QCOMPARE(CRemoteRecord::systemName(41), QStringLiteral("气体灭火系统"));
    QCOMPARE(CRemoteRecord::systemName(200), QStringLiteral("电气火灾监控系统"));
    // A type without a name of its own falls back to the general fire alarm system.
    QCOMPARE(CRemoteRecord::systemName(999), QStringLiteral("火灾报警系统"));
}

void TestRemoteCentre::recordsReachEveryCentreInOrder()
{
    CFakeRemoteCentre *first = connectCentre();
    CFakeRemoteCentre *second = connectCentre();
    QVERIFY(first && second);
    QVERIFY(CServerContext::instance().remoteLinkUp);
    // Each take-over told the client.
    QVERIFY(m_monitor->waitForMessages(2));
    // The second centre is announced although the link was already up.
    QCOMPARE(m_monitor->commands(), (QStringList{"RemoteOK", "RemoteOK"}));
    for (int i = 0; i < 5; ++i) {
        CEvent fire = event(2, 5);
        // The running number in the device code makes the order visible in the received texts.
        fire.code = QString::number(i);
        m_remote->newDataToSend(fire.toVariant());
    }
    QVERIFY(first->waitForRecords(5));
    QVERIFY(second->waitForRecords(5));
    QCOMPARE(first->records(), second->records());
    for (int i = 0; i < 5; ++i)
        QVERIFY(first->records().at(i).contains(QStringLiteral("设备%1:火警").arg(i)));
    QVERIFY(m_lamp->contains(QList<QVariant>{QVariant::fromValue(uchar(2))}));
}

void TestRemoteCentre::noRecordWithoutCentreOrKnownEvent()
{
    // An event that gives no record must not touch the lamp either.
    m_remote->newDataToSend(event(0, 5).toVariant());
    m_remote->newDataToSend(event(2, 99).toVariant());
    QCOMPARE(m_lamp->count(), 0);
    // No centre: the lamp blinks, the record is dropped.
    m_remote->newDataToSend(event(2, 5).toVariant());
    QCOMPARE(m_lamp->count(), 1);
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    // The stream keeps its order, so a record held back for the centre would be expected ahead of
    // or around this keep-alive. Waiting for it gives the empty list below its meaning.
    QVERIFY(centre->waitForKeepAlives(1));
    QVERIFY(centre->records().isEmpty());
}

void TestRemoteCentre::keepAliveWhileIdle()
{
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    QVERIFY(centre->waitForKeepAlives(3));
    // The raw frame is the payload without its length.
    QCOMPARE(centre->rawFrames().first(), QByteArray("a"));
    // The centre may send bytes: they are read and ignored.
    centre->sendRaw(QByteArray::fromHex("ffffff7f") + "junk");
    m_remote->enqueueRemoteRecord(QStringLiteral("after junk"));
    QVERIFY(centre->waitForRecords(1));
    QCOMPARE(centre->records().first(), QStringLiteral("after junk"));
    QVERIFY(centre->isConnected());
}

void TestRemoteCentre::lossReportedAfterGraceUnlessBack()
{
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    QVERIFY(m_monitor->waitForMessages(1));
    // Leaves and comes back within the grace time: only "RemoteOK" again.
    centre->disconnectFromServer();
    // The loss must be counted before the centre returns, or connectCentre() could not see the
    // count rise.
    QTRY_COMPARE(m_remote->connectionCount(), 0);
    QVERIFY(connectCentre());
    QVERIFY(m_monitor->waitForMessages(2));
    // Longer than the grace time, so a report still pending from the first loss would show up
    // here.
    QVERIFY(m_monitor->staysSilent(450));
    QCOMPARE(m_monitor->commands(), (QStringList{"RemoteOK", "RemoteOK"}));
    // Leaves for good: "RemoteFailed" after the grace time, lamp off.
    m_centres.last()->disconnectFromServer();
    QVERIFY(m_monitor->waitForMessages(3, 2000));
    QCOMPARE(m_monitor->commands().last(), QStringLiteral("RemoteFailed"));
    QVERIFY(!CServerContext::instance().remoteLinkUp);
    QCOMPARE(m_lamp->last().at(0).value<uchar>(), uchar(0));
    QCOMPARE(m_remote->connectionCount(), 0);
}

void TestRemoteCentre::failedTakeOverKeepsAnotherCentreLinked()
{
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    QVERIFY(m_monitor->waitForMessages(1));
    QCOMPARE(m_monitor->commands(), QStringList{"RemoteOK"});
    // A spy of its own, since m_lamp already holds what the successful take-over signalled.
    QSignalSpy lamp(m_remote.data(), &RemoteServer::indicateRemoteLight);
    // No such descriptor: the take-over fails.
    m_remote->takeOver(qintptr(1) << 20);
    QVERIFY(m_monitor->staysSilent(200));
    QVERIFY(CServerContext::instance().remoteLinkUp);
    QVERIFY(!lamp.contains(QList<QVariant>{QVariant::fromValue(uchar(0))}));
    QCOMPARE(m_remote->connectionCount(), 1);
    // The centre that is linked still gets the records.
    m_remote->enqueueRemoteRecord(QStringLiteral("still linked"));
    QVERIFY(centre->waitForRecords(1));
}

void TestRemoteCentre::idleCrowdIsBoundedAndTheCentreServed_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<int>("kept");
    // Beside the centre of 127.0.0.1: two places for one address, three
    // left in all for many.
    QTest::newRow("one address") << 1 << 120 << 2;
    // 60 times 4 makes 240 connections, of which at least 237 must be closed; the row above makes
    // 120, of which at least 118 must be.
    QTest::newRow("60 addresses") << 60 << 4 << 3;
}

// A crowd that connects and says nothing never gets past the few places of
// the port: each newcomer beyond them is closed at once, the server holds
// no more connections (nor threads) than the bound, and the centre linked
// before it keeps getting its records.
void TestRemoteCentre::idleCrowdIsBoundedAndTheCentreServed()
{
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    QFETCH(int, kept);
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    CStrangerSockets crowd(m_remote->serverPort());
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i)
            QVERIFY(crowd.open(QHostAddress(QStringLiteral("127.0.3.%1").arg(a + 2))));
    }
    const int total = addresses * perAddress;
    // The sum excludes sockets still connecting: only when all have either connected or closed
    // does the number of closed ones tell something.
    QTRY_VERIFY_WITH_TIMEOUT(crowd.closedCount() + crowd.connectedCount() == total
                                 && crowd.closedCount() >= total - kept,
                             20000);
    QCOMPARE(m_remote->connectionCount(), 1 + kept);
    QTRY_COMPARE(crowd.connectedCount(), kept);
    m_remote->enqueueRemoteRecord(QStringLiteral("after the crowd"));
    QVERIFY(centre->waitForRecords(1));
    QCOMPARE(centre->records().last(), QStringLiteral("after the crowd"));
    QVERIFY(centre->isConnected());
}

void TestRemoteCentre::centreAddresses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<QStringList>("rejected");
    // An empty setting names nobody and lets everyone in, unlike the last row, where a setting
    // without a valid address lets nobody in.
    QTest::newRow("none named: anyone") << "" << "192.0.2.77" << true << QStringList();
    QTest::newRow("the named one") << "127.0.0.5" << "127.0.0.5" << true << QStringList();
    QTest::newRow("another") << "127.0.0.5" << "127.0.0.6" << false << QStringList();
    QTest::newRow("second of a list") << "192.0.2.20, 127.0.0.5" << "127.0.0.5" << true << QStringList();
    // An IPv4 address mapped into IPv6 counts as the same address, on the peer's side here and in
    // the setting in the next row.
    QTest::newRow("mapped peer") << "127.0.0.5" << "::ffff:127.0.0.5" << true << QStringList();
    QTest::newRow("mapped setting") << "::ffff:127.0.0.5" << "127.0.0.5" << true << QStringList();
    QTest::newRow("IPv6") << "2001:db8::7" << "2001:db8::7" << true << QStringList();
    // The semicolon separates entries as the comma does. The host name is reported as rejected
    // while the valid address beside it still works.
    QTest::newRow("a name is no address") << "127.0.0.5;centre.example" << "127.0.0.5" << true
                                          << QStringList{"centre.example"};
    QTest::newRow("nothing valid: nobody") << "centre.example" << "127.0.0.1" << false
                                           << QStringList{"centre.example"};
}

void TestRemoteCentre::centreAddresses()
{
    QFETCH(QString, setting);
    QFETCH(QString, peer);
    QStringList rejected;
    const CCentreAddresses centre = CCentreAddresses::parse(setting, &rejected);
    // Named means that something was set, even if none of it was valid; otherwise a mistyped
    // setting would open the port to everyone.
    QCOMPARE(centre.isNamed(), !setting.isEmpty());
    QTEST(centre.admits(QHostAddress(peer)), "admitted");
    QTEST(rejected, "rejected");
}

// With the centre's address named, a connection from anywhere else is
// closed at once: no client hears "RemoteOK", it is sent nothing, and the
// centre itself is linked as before.
void TestRemoteCentre::onlyTheNamedCentreCounts()
{
    m_remote->setCentreAddresses(CCentreAddresses::parse(QStringLiteral("127.0.0.5")));
    CFakeRemoteCentre stranger;
    // Must be announced before the connection is made; the test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Remote centre connection from 127.0.0.1 refused: not an address"));
    // Either outcome will do, as the server may have closed the connection before connectTo()
    // returns.
    QVERIFY(stranger.connectTo(m_remote->serverPort()) || !stranger.isConnected());
    QVERIFY(stranger.waitForDisconnected());
    QVERIFY(m_monitor->staysSilent(200));
    QCOMPARE(m_remote->connectionCount(), 0);
    QVERIFY(!CServerContext::instance().remoteLinkUp);

    // Connected by hand, because connectCentre() does not choose the source address, and this
    // centre has to come from 127.0.0.5.
    auto *centre = new CFakeRemoteCentre;
    m_centres << centre;
    QVERIFY(centre->connectTo(m_remote->serverPort(), 3000, QHostAddress(QStringLiteral("127.0.0.5"))));
    QTRY_COMPARE(m_remote->connectionCount(), 1);
    QVERIFY(m_monitor->waitForMessages(1));
    // A single "RemoteOK" shows that the stranger caused none, not even a late one.
    QCOMPARE(m_monitor->commands(), QStringList{"RemoteOK"});
    m_remote->enqueueRemoteRecord(QStringLiteral("for the centre"));
    QVERIFY(centre->waitForRecords(1));
    QVERIFY(stranger.records().isEmpty());
}

// A connection that takes no byte holds no memory for it: once the records
// waiting for it pass the bound it is closed, and a centre that reads is
// linked again.
void TestRemoteCentre::centreThatTakesNothingIsClosed()
{
    QTcpSocket deaf;
    // Qt stops reading from the system once this buffer is full, so the unread bytes pile up back
    // to the server.
    deaf.setReadBufferSize(1);
    deaf.connectToHost(QHostAddress::LocalHost, m_remote->serverPort());
    QVERIFY(deaf.waitForConnected(3000));
    QTRY_COMPARE(m_remote->connectionCount(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote centre connection from 127.0.0.1 closed: it leaves"));
    const QString record(1000, QLatin1Char('r'));
    // Far more than the system's buffers hold.
    for (int i = 0; i < 20000 && m_remote->connectionCount() > 0; ++i)
        m_remote->enqueueRemoteRecord(record);
    QTRY_COMPARE(m_remote->connectionCount(), 0);
    // The closed connection must not keep the port from linking the next centre.
    CFakeRemoteCentre *centre = connectCentre();
    QVERIFY(centre);
    m_remote->enqueueRemoteRecord(QStringLiteral("read"));
    QVERIFY(centre->waitForRecords(1));
}

// Runs under a QCoreApplication: the sockets and timers need an event loop, but no display.
QTEST_GUILESS_MAIN(TestRemoteCentre)
#include "tst_remotecentre.moc"
