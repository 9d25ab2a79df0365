#include "CClient.h"
#include "CClientPortUnderTest.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerOrvx.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"

#include <QtTest>

namespace {
// Controller codes of the site's event catalogue.
constexpr quint8 Fire = 2;
constexpr quint8 Fault = 7;
constexpr quint8 Isolation = 8;
constexpr quint8 DeviceRestored = 9;
constexpr quint8 Reset = 11;
// What a controller's number byte holds when the message names no controller.
constexpr quint8 NoController = 0xFB;
// The code bytes every device without a zone reports, and the code the
// server makes of them for a smoke detector (type 5).
const QByteArray UnzonedCode(4, '\0');
const QString Unzoned = QStringLiteral("0000000005");
} // namespace

// A site of two controllers of one controller network behind one link (one
// address, the controller's number in each message), with the site's own
// event catalogue, the router, and a client that logs in late.  A device is
// its controller, loop and address, whatever code it reports; a reset ends
// its own controller's states; a link's verdict is no state a reset ends.
class TestControllerNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unzonedDetectorsOfOneControllerAreTwoFires();
    void oneDevicesRestorationLeavesTheOthersFault();
    void controllersOfOneNetworkWithOneCodeAreTwoDevices();
    void resetEndsItsOwnControllersStates_data();
    void resetEndsItsOwnControllersStates();
    void resetLeavesTheLinksVerdicts();

private:
    // A device message's bytes after its sequence byte: loop 1, the
    // address, a smoke detector's type, a time, and the four code bytes.
    static QByteArray deviceRest(quint16 address, const QByteArray &code = UnzonedCode);
    static QByteArray controllerRest();
    void send(quint8 code, quint8 panel, const QByteArray &rest);
    void tellLink(quint8 panel, bool lost);
    // Every controller event the clients were told, as "number/property
    // controller:loop.address code".
    QStringList told() const;
    QStringList current() const;
    // What a client that logs in now is sent, as told() writes it.
    QStringList lateLoginList();
    // The source is the link's row (0: none, as the link manager's verdicts).
    static QString textOf(int number, int property, int panel, int loop, int address, const QString &code,
                          int source = 1);

    CServerContext &context() { return CServerContext::instance(); }

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventCatalog> m_catalog;
    QScopedPointer<CLoopbackUdpPeer> m_beaconPeer;
    QScopedPointer<CFakeUdpController> m_controller;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CUdpControllerPort> m_port;
    QScopedPointer<ControllerOrvx> m_link;
    QScopedPointer<CClientPortUnderTest> m_clientPort;
    QList<CEvent> m_told;
};

void TestControllerNetwork::initTestCase()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.replayMs = 5;
    timing.eventsPerReplayTick = 50;
    timing.loginSettleMs = 20;
    CClient::setDefaultTiming(timing);
}

void TestControllerNetwork::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    // The site's own catalogue, as the server ships it.
    QFile::remove(m_fixture->appFolder().filePath(QStringLiteral("EventConfig.xml")));
    QVERIFY(m_fixture->appFolder().copyFromStaged(QStringLiteral("EventConfig.xml")));
    m_catalog.reset(new CEventCatalog(m_fixture->folder()));
    eventCatalog = m_catalog.data();
    QVERIFY(eventCatalog->byCode.contains(Fire) && eventCatalog->byCode.contains(Reset));
    context().mode = 2;
    context().netAddress = QHostAddress(QHostAddress::LocalHost);
    m_beaconPeer.reset(new CLoopbackUdpPeer);
    QVERIFY(m_beaconPeer->bind());
    m_controller.reset(new CFakeUdpController);
    QVERIFY(m_controller->bind());
    m_controller->setResendMs(200);

    m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
    connect(m_router.data(), &CEventProcess::sendEventToClient, this, [this](int kind, const QVariant &data) {
        if (kind == 1)
            m_told << CEvent::fromVariant(data);
    });
    m_port.reset(new CUdpControllerPort(loopbackOrvxSettings(m_controller->port(), m_beaconPeer->port())));
    QVERIFY(m_port->isBound());
    m_controller->setServerPort(m_port->localPort());
    m_link.reset(new ControllerOrvx(m_controller->commValue(), 1, 240, m_port.data()));
    connect(m_link.data(), &Controller::sendEvent, m_router.data(), &CEventProcess::handleEvent);

    m_clientPort.reset(new CClientPortUnderTest(m_router.data()));
    QVERIFY(m_clientPort->isListening());
}

void TestControllerNetwork::cleanup()
{
    QTest::qWait(10);
    m_clientPort.reset();
    m_link.reset();
    m_port.reset();
    m_router.reset();
    m_controller.reset();
    m_beaconPeer.reset();
    eventCatalog = nullptr;
    m_catalog.reset();
    m_fixture.reset();
    m_told.clear();
}

QByteArray TestControllerNetwork::deviceRest(quint16 address, const QByteArray &code)
{
    QByteArray rest = QByteArray::fromHex("0001000005180305070800");
    rest[2] = char(address >> 8);
    rest[3] = char(address & 0xFF);
    rest.append(QByteArray(40, '\0'));
    rest.append(code);
    rest.append(QByteArray(4, '\0'));
    return rest;
}

QByteArray TestControllerNetwork::controllerRest()
{
    return QByteArray::fromHex("180305070809") + QByteArray(8, '\0');
}

// As a controller sends it: numbered, again until acknowledged; the case
// goes on once the server took it.
void TestControllerNetwork::send(quint8 code, quint8 panel, const QByteArray &rest)
{
    m_controller->sendNumbered(code, panel, rest);
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    // The acknowledgement leaves once the event is logged: routed by then.
}

// As the link manager tells the router of a controller's link.
void TestControllerNetwork::tellLink(quint8 panel, bool lost)
{
    CEvent verdict;
    verdict.panelId = panel;
    verdict.eventCode = CEventCatalog::LinkEventCode;
    verdict.eventProperty = lost ? 1 : 0;
    verdict.time = QStringLiteral("2026-12-15 10:00:00");
    m_router->handleEvent(verdict.toVariant());
}

QString TestControllerNetwork::textOf(int number, int property, int panel, int loop, int address,
                                      const QString &code, int source)
{
    return QStringLiteral("%1/%2 %7.%3:%4.%5 %6")
        .arg(number)
        .arg(property)
        .arg(panel)
        .arg(loop)
        .arg(address)
        .arg(code)
        .arg(source);
}

QStringList TestControllerNetwork::told() const
{
    QStringList texts;
    for (const CEvent &event : m_told)
        texts << textOf(event.eventCode, event.eventProperty, event.panelId, event.loop, event.address, event.code,
                        event.com);
    return texts;
}

QStringList TestControllerNetwork::current() const
{
    QStringList texts;
    for (const CEvent &event : m_router->currentEvents())
        texts << textOf(event.eventCode, event.eventProperty, event.panelId, event.loop, event.address, event.code,
                        event.com);
    return texts;
}

QStringList TestControllerNetwork::lateLoginList()
{
    CFakeMonitorClient peer;
    if (!peer.connectAndLogIn(m_clientPort->port(), QStringLiteral("duty"), QStringLiteral("pw"), 3000))
        return {QStringLiteral("no login")};
    const auto closed = [&peer] {
        for (const QJsonObject &message : peer.messages()) {
            if (message.value(QStringLiteral("g")).toInt() == -1 && message.value(QStringLiteral("h")).toInt() == 0)
                return true;
        }
        return false;
    };
    if (!QTest::qWaitFor(closed, 5000))
        return {QStringLiteral("no list")};
    QStringList texts;
    for (const QJsonObject &message : peer.messages()) {
        const int number = message.value(QStringLiteral("g")).toInt();
        if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent") || number == -1)
            continue;
        texts << textOf(number, message.value(QStringLiteral("h")).toInt(), message.value(QStringLiteral("d")).toInt(),
                        message.value(QStringLiteral("i")).toInt(), message.value(QStringLiteral("j")).toInt(),
                        message.value(QStringLiteral("m")).toString(), message.value(QStringLiteral("c")).toInt());
    }
    peer.logout(QStringLiteral("duty"));
    return texts;
}

// Neither detector has a zone: both report the same code.  Each fire is
// its own, told at once to the clients and shown to a late one.
void TestControllerNetwork::unzonedDetectorsOfOneControllerAreTwoFires()
{
    send(Fire, 1, deviceRest(3));
    send(Fire, 1, deviceRest(4));
    const QStringList fires{textOf(1, 1, 1, 1, 3, Unzoned), textOf(1, 1, 1, 1, 4, Unzoned)};
    QTRY_COMPARE(told(), fires);
    QCOMPARE(current(), fires);
    QCOMPARE(lateLoginList(), fires);
}

void TestControllerNetwork::oneDevicesRestorationLeavesTheOthersFault()
{
    send(Fault, 1, deviceRest(3));
    send(Fault, 1, deviceRest(4));
    send(DeviceRestored, 1, deviceRest(3));
    const QString fault4 = textOf(7, 1, 1, 1, 4, Unzoned);
    QTRY_COMPARE(told(), (QStringList{textOf(7, 1, 1, 1, 3, Unzoned), fault4,
                                      textOf(7, 0, 1, 1, 3, Unzoned)}));
    QCOMPARE(current(), QStringList{fault4});
    QCOMPARE(lateLoginList(), QStringList{fault4});
}

// Two controllers of the network name a device with one code and address:
// each controller's device is its own.
void TestControllerNetwork::controllersOfOneNetworkWithOneCodeAreTwoDevices()
{
    const QByteArray code = QByteArray::fromHex("00000203");
    send(Fault, 1, deviceRest(5, code));
    send(Fault, 2, deviceRest(5, code));
    send(DeviceRestored, 1, deviceRest(5, code));
    send(Fire, 1, deviceRest(6, code));
    send(Fire, 2, deviceRest(6, code));
    const QString fault2 = textOf(7, 1, 2, 1, 5, "0000020305");
    const QStringList fires{textOf(1, 1, 1, 1, 6, "0000020305"), textOf(1, 1, 2, 1, 6, "0000020305")};
    QTRY_COMPARE(told().size(), 5);
    QCOMPARE(told().mid(3), fires);
    QCOMPARE(current(), QStringList{fault2} + fires);
    QCOMPARE(lateLoginList(), fires + QStringList{fault2});
}

void TestControllerNetwork::resetEndsItsOwnControllersStates_data()
{
    QTest::addColumn<int>("resetting");
    QTest::addColumn<bool>("everyController");
    QTest::newRow("controller 1") << 1 << false;
    QTest::newRow("controller 2") << 2 << false;
    // A reset that names no controller ends every controller's behind its
    // link, as on a link of one controller; byte 7 beside it is its count.
    QTest::newRow("no controller named, 0xFB") << int(NoController) << true;
    QTest::newRow("no controller named, byte 6 = 0") << 0 << true;
}

// Each controller of the network has a fire, a fault and an isolation, of
// devices zoned apart, and the controller behind a second link, numbered 1
// too, a fire and a fault of the same code and address: what the reset
// ends is its controller's (isolations stay), or every controller's behind
// its link, at the server, in the queue and at a late login; the clients
// are told which controller reset.
void TestControllerNetwork::resetEndsItsOwnControllersStates()
{
    QFETCH(int, resetting);
    QFETCH(bool, everyController);
    const auto zoned = [](int panel, int address) { return QByteArray::fromHex("0000") + char(panel) + char(address); };
    const auto codeText = [](int panel, int address) {
        return QStringLiteral("0000%1%2").arg(panel, 2, 10, QLatin1Char('0')).arg(address, 2, 10, QLatin1Char('0'))
               + QStringLiteral("05");
    };
    CFakeUdpController other;
    // Acknowledgements go to the port every controller listens on.
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), m_controller->port()));
    other.setResendMs(200);
    other.setServerPort(m_port->localPort());
    ControllerOrvx otherLink(other.commValue(), 2, 240, m_port.data());
    connect(&otherLink, &Controller::sendEvent, m_router.data(), &CEventProcess::handleEvent);
    // Its count runs ahead of the first link's: a reset naming no
    // controller carries a byte 7 that is no controller number either.
    for (int message = 0; message < 3; ++message) {
        other.sendNumbered(Fire, 1, deviceRest(3, zoned(1, 3)));
        other.sendNumbered(Fault, 1, deviceRest(4, zoned(1, 4)));
    }
    QTRY_COMPARE(other.unacknowledged(), 0);
    for (quint8 panel : {1, 2}) {
        send(Fire, panel, deviceRest(3, zoned(panel, 3)));
        send(Fault, panel, deviceRest(4, zoned(panel, 4)));
        send(Isolation, panel, deviceRest(5, zoned(panel, 5)));
    }
    QTRY_COMPARE(current().size(), 8);
    QTRY_COMPARE(told().size(), 8);
    m_told.clear();
    send(Reset, quint8(resetting), controllerRest());
    QTRY_VERIFY(!m_told.isEmpty());
    QCOMPARE(m_told.first().eventCode, 11);
    QCOMPARE(int(m_told.first().panelId), everyController ? 0 : resetting);
    QCOMPARE(int(m_told.first().com), 1);
    QStringList left{textOf(1, 1, 1, 1, 3, codeText(1, 3), 2), textOf(7, 1, 1, 1, 4, codeText(1, 4), 2)};
    for (int panel : {1, 2}) {
        const bool reset = everyController || panel == resetting;
        if (!reset)
            left << textOf(1, 1, panel, 1, 3, codeText(panel, 3)) << textOf(7, 1, panel, 1, 4, codeText(panel, 4));
        left << textOf(8, 1, panel, 1, 5, codeText(panel, 5));
    }
    QTRY_COMPARE(current().size(), left.size());
    QStringList now = current();
    now.sort();
    left.sort();
    QCOMPARE(now, left);
    QStringList listed = lateLoginList();
    listed.sort();
    QCOMPARE(listed, left);
}

// Controller 2's link is lost and controller 1 resets: a client that logs
// in afterwards is told controller 2 is lost and controller 1 is heard.
void TestControllerNetwork::resetLeavesTheLinksVerdicts()
{
    tellLink(1, false);
    tellLink(2, false);
    tellLink(2, true);
    send(Fault, 1, deviceRest(4));
    send(Reset, 1, controllerRest());
    QTRY_VERIFY(current().isEmpty());
    QStringList links;
    for (const QString &text : lateLoginList()) {
        if (text.startsWith(QLatin1String("17/")))
            links << text;
    }
    links.sort();
    QCOMPARE(links, (QStringList{textOf(17, 0, 1, 0, 0, QString(), 0), textOf(17, 1, 2, 0, 0, QString(), 0)}));
    // The loss stays told once: a second loss verdict is no news.
    m_told.clear();
    tellLink(2, true);
    tellLink(2, false);
    QCOMPARE(told(), QStringList{textOf(17, 0, 2, 0, 0, QString(), 0)});
}

QTEST_GUILESS_MAIN(TestControllerNetwork)
#include "tst_controllernetwork.moc"
