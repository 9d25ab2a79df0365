#include "CEvent.h"
#include "CFakeUdpController.h"
#include "CLinkCatalog.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerFrames.h"
#include "ControllerOrvx.h"
#include "CServerContext.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"
#include "ServerControllerFrames.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// The UDP link and the shared controller port against fake controllers on
// loopback addresses; the beacon goes to a loopback peer.
class TestUdpControllerLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_catalog.reset(); }
    void init();
    void cleanup();
    void deviceEventAcknowledgedWithItsOwnSequence();
    void code1AcknowledgedAtOnce();
    void eventPassedOnBeforeItsAcknowledgementPause();
    void messageSentAgain_data();
    void messageSentAgain();
    void unacknowledgedMessagesResentPassOnceInOrder();
    void burstWhileTheServerIsBusyIsHeardWhole();
    void refusedMessages_data();
    void refusedMessages();
    void badInputGivesNothing_data();
    void badInputGivesNothing();
    void splitAndJoinedMessages();
    void unknownSenderIsDropped();
    void anyPortOfTheControllersAddressIsHeard();
    void noiseFromTheControllersAddressIsNotHearingIt();
    void junkFloodFromTheControllersAddressLeavesTheAlarmWhole();
    void eachControllerGetsItsOwnDatagrams();
    void inactiveLinkDecodesNothing();
    void commands_data();
    void commands();
    void beaconAndHourlyTime();
    void timedBeaconFollowsTheSettingsClock();

private:
    ControllerOrvx *newLink(CFakeUdpController &controller, int id);
    QScopedPointer<CLinkCatalog> m_catalog;
    QScopedPointer<CLoopbackUdpPeer> m_beaconPeer;
    QScopedPointer<CUdpControllerPort> m_port;
    QScopedPointer<CFakeUdpController> m_controller;
    QScopedPointer<ControllerOrvx> m_link;
    QScopedPointer<QSignalSpy> m_events;
};

namespace {
CEvent eventAt(const QSignalSpy &spy, int index)
{
    return CEvent::fromVariant(spy.at(index).at(0));
}

QByteArray deviceRest()
{
    return QByteArray::fromHex("0001000205180305070809") + QByteArray(40, '\0');
}
} // namespace

void TestUdpControllerLink::initTestCase()
{
    m_catalog.reset(new CLinkCatalog);
    CServerContext::instance().netAddress = QHostAddress(QStringLiteral("127.0.0.1"));
}

ControllerOrvx *TestUdpControllerLink::newLink(CFakeUdpController &controller, int id)
{
    auto *link = new ControllerOrvx(controller.commValue(), id, 240, m_port.data());
    controller.setServerPort(m_port->localPort());
    return link;
}

void TestUdpControllerLink::init()
{
    m_beaconPeer.reset(new CLoopbackUdpPeer);
    QVERIFY(m_beaconPeer->bind());
    m_controller.reset(new CFakeUdpController);
    QVERIFY(m_controller->bind());
    // A site's ports are fixed; here every one is free and on loopback, and
    // the controller port is the fake's own.
    const OrvxLinkSettings settings = loopbackOrvxSettings(m_controller->port(), m_beaconPeer->port(), 20);
    m_port.reset(new CUdpControllerPort(settings));
    QVERIFY(m_port->isBound());
    m_link.reset(newLink(*m_controller, 7));
    m_events.reset(new QSignalSpy(m_link.data(), &Controller::sendEvent));
}

void TestUdpControllerLink::cleanup()
{
    m_events.reset();
    m_link.reset();
    m_port.reset();
    m_controller.reset();
    m_beaconPeer.reset();
}

void TestUdpControllerLink::deviceEventAcknowledgedWithItsOwnSequence()
{
    QCOMPARE(m_link->m_nType, 240);
    QVERIFY(m_link->isOpen());
    m_controller->sendDatagram(CFakeUdpController::message(5, 2, 0x11, deviceRest()));
    m_controller->sendDatagram(CFakeUdpController::message(5, 3, 0x12, deviceRest()));
    QVERIFY(m_controller->waitForDatagrams(2));
    // Each acknowledgement carries the sequence of its own message, although
    // the second arrived before the first was acknowledged.
    QCOMPARE(m_controller->datagrams().at(0), ControllerFrames::orvxAck(2, 0x11));
    QCOMPARE(m_controller->datagrams().at(1), ControllerFrames::orvxAck(2, 0x12));
    QTRY_COMPARE(m_events->count(), 2);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 2);
    QCOMPARE(int(eventAt(*m_events, 1).panelId), 3);
    QCOMPARE(eventAt(*m_events, 0).time, QStringLiteral("2024-03-05 07:08:09"));
}

void TestUdpControllerLink::code1AcknowledgedAtOnce()
{
    m_controller->sendDatagram(CFakeUdpController::message(1, 3, 0x21));
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(m_controller->datagrams().first(), ControllerFrames::orvxAck(1, 0x21));
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 3);
}

// The pause is the controller's wait for its acknowledgement: the alarm
// goes on at once, and only the acknowledgement waits, each in the order
// the messages came.
void TestUdpControllerLink::eventPassedOnBeforeItsAcknowledgementPause()
{
    OrvxLinkSettings settings = m_port->settings();
    settings.ackDelayMs = 4000;
    m_events.reset();
    m_link.reset();
    m_port.reset(new CUdpControllerPort(settings));
    m_link.reset(newLink(*m_controller, 7));
    m_events.reset(new QSignalSpy(m_link.data(), &Controller::sendEvent));
    QElapsedTimer sent;
    sent.start();
    m_controller->sendDatagram(CFakeUdpController::message(5, 2, 0x31, deviceRest()));
    m_controller->sendDatagram(CFakeUdpController::message(1, 2, 0x32));
    QTRY_COMPARE_WITH_TIMEOUT(m_events->count(), 2, 2000);
    QVERIFY(m_controller->datagrams().isEmpty());
    QCOMPARE(eventAt(*m_events, 0).sequence, 0x31);
    QCOMPARE(eventAt(*m_events, 1).sequence, 0x32);
    // The heartbeat's acknowledgement waits behind the event's.
    QVERIFY(m_controller->waitForDatagrams(2, 8000));
    QVERIFY(sent.elapsed() >= settings.ackDelayMs);
    QCOMPARE(m_controller->datagrams().at(0), ControllerFrames::orvxAck(2, 0x31));
    QCOMPARE(m_controller->datagrams().at(1), ControllerFrames::orvxAck(1, 0x32));
}

// A controller sends a message again when it did not hear the
// acknowledgement: the copy is acknowledged and passed on as it came, for
// the order of the link's count to tell it for a copy (one owner decides).
void TestUdpControllerLink::messageSentAgain_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("afterTheAcknowledgement");
    const QByteArray device = CFakeUdpController::message(5, 2, 0x11, deviceRest());
    const QByteArray code1 = CFakeUdpController::message(1, 3, 0x21);
    QTest::newRow("device message, after its acknowledgement") << device << device << true;
    QTest::newRow("device message, before its acknowledgement") << device << device << false;
    QTest::newRow("code 1") << code1 << code1 << true;
    QTest::newRow("same sequence, other message")
        << device << CFakeUdpController::message(5, 3, 0x11, deviceRest()) << true;
    QTest::newRow("same message, other sequence")
        << device << CFakeUdpController::message(5, 2, 0x12, deviceRest()) << true;
}

void TestUdpControllerLink::messageSentAgain()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, afterTheAcknowledgement);
    m_controller->sendDatagram(first);
    if (afterTheAcknowledgement)
        QVERIFY(m_controller->waitForDatagrams(1));
    m_controller->sendDatagram(second);
    QVERIFY(m_controller->waitForDatagrams(2));
    // Both acknowledged, each with its own sequence; the event leaves with
    // the acknowledgement, so none is still to come.
    const int kind = first.at(5) == 1 ? 1 : 2;
    QCOMPARE(m_controller->datagrams().at(0), ControllerFrames::orvxAck(kind, quint8(first.at(7))));
    QCOMPARE(m_controller->datagrams().at(1), ControllerFrames::orvxAck(kind, quint8(second.at(7))));
    QCOMPARE(m_events->count(), 2);
    QVERIFY(m_controller->staysSilent(60));
    QCOMPARE(m_events->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(eventAt(*m_events, i).sequence, int(quint8((i == 0 ? first : second).at(7))));
        QCOMPARE(int(eventAt(*m_events, i).com), m_link->m_nId);
    }
}

// The controller's resends come before the acknowledgement of each message
// could: every message still reaches the order in the order sent, each copy
// after the message it copies.
void TestUdpControllerLink::unacknowledgedMessagesResentPassOnceInOrder()
{
    OrvxLinkSettings settings = m_port->settings();
    settings.ackDelayMs = 150;
    m_link.reset();
    m_port.reset(new CUdpControllerPort(settings));
    m_link.reset(newLink(*m_controller, 7));
    QSignalSpy events(m_link.data(), &Controller::sendEvent);
    m_controller->setResendMs(20);
    const int count = 30;
    for (int i = 0; i < count; ++i)
        m_controller->sendNumbered(5, quint8(i + 1), deviceRest());
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->unacknowledged(), 0, 10000);
    QVERIFY(m_controller->resends() >= count);
    QTRY_VERIFY(events.count() >= count + m_controller->resends());
    QList<int> firstSeen;
    for (int i = 0; i < events.count(); ++i) {
        const int panel = eventAt(events, i).panelId;
        if (!firstSeen.contains(panel))
            firstSeen << panel;
    }
    QCOMPARE(firstSeen.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(firstSeen.at(i), i + 1);
}

// Controllers go on sending while the server is busy: here the test itself
// keeps the server from reading until far more datagrams wait than the
// kernel keeps for a socket by default.
void TestUdpControllerLink::burstWhileTheServerIsBusyIsHeardWhole()
{
    const int count = 300;
    for (int i = 0; i < count; ++i)
        m_controller->sendDatagram(CFakeUdpController::message(5, quint8(1 + i / 256), quint8(i), deviceRest()));
    QTRY_COMPARE_WITH_TIMEOUT(m_events->count(), count, 10000);
    QCOMPARE(int(eventAt(*m_events, count - 1).panelId), 2);
}

void TestUdpControllerLink::refusedMessages_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("sequence");
    QTest::newRow("code 0") << CFakeUdpController::message(0, 1, 9) << 9;
    QTest::newRow("unknown code") << CFakeUdpController::message(99, 1, 4) << 4;
}

void TestUdpControllerLink::refusedMessages()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, sequence);
    m_controller->sendDatagram(datagram);
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(m_controller->datagrams().first(), ControllerFrames::orvxAck(2, quint8(sequence)));
    QVERIFY(m_controller->staysSilent(60));
    // No event: only its place in the link's count, which it moves.
    QCOMPARE(m_events->count(), 1);
    const CEvent counted = eventAt(*m_events, 0);
    QVERIFY(!eventCatalog->contains(counted));
    QCOMPARE(counted.sequence, sequence);
    QCOMPARE(int(counted.com), m_link->m_nId);
}

void TestUdpControllerLink::badInputGivesNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray good = CFakeUdpController::message(5, 2, 1, deviceRest());
    QTest::newRow("bad CRC") << ServerControllerFrames::withBadCrc(good);
    QTest::newRow("garbage") << QByteArray("\x7e\x7e\x01garbage\x7e\x01\x02", 13);
    QTest::newRow("negative length") << QByteArray::fromHex("7e010202f005");
}

void TestUdpControllerLink::badInputGivesNothing()
{
    QFETCH(QByteArray, datagram);
    m_controller->sendDatagram(datagram);
    QVERIFY(m_controller->staysSilent(80));
    QCOMPARE(m_events->count(), 0);
    m_controller->sendDatagram(CFakeUdpController::message(12, 5, 3, QByteArray::fromHex("180305070809")));
    QVERIFY(m_controller->waitForDatagrams(1));
    QTRY_COMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 5);
}

void TestUdpControllerLink::splitAndJoinedMessages()
{
    const QByteArray first = CFakeUdpController::message(5, 1, 1, deviceRest());
    const QByteArray second = CFakeUdpController::message(12, 2, 2, QByteArray::fromHex("180305070809"));
    const QByteArray third = CFakeUdpController::message(5, 1, 3, deviceRest());
    m_controller->sendSplit(first, 9);
    m_controller->sendDatagram(second + third);
    QVERIFY(m_controller->waitForDatagrams(3));
    QTRY_COMPARE(m_events->count(), 3);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 1);
    QCOMPARE(int(eventAt(*m_events, 1).panelId), 2);
    QCOMPARE(int(eventAt(*m_events, 2).panelId), 1);
}

void TestUdpControllerLink::unknownSenderIsDropped()
{
    CFakeUdpController stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    stranger.setServerPort(m_port->localPort());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown sender 127.0.0.2")));
    const QDateTime before = m_link->lastCommTime();
    stranger.sendDatagram(CFakeUdpController::message(5, 2, 1, deviceRest()));
    stranger.sendDatagram(CFakeUdpController::message(5, 2, 2, deviceRest()));
    QVERIFY(stranger.staysSilent(100));
    QVERIFY(m_controller->staysSilent(10));
    QCOMPARE(m_events->count(), 0);
    QCOMPARE(m_link->lastCommTime(), before);
}

// A controller's row names the server's port, not the one the controller
// sends from: its address alone names it, whatever port its datagrams leave.
void TestUdpControllerLink::anyPortOfTheControllersAddressIsHeard()
{
    CFakeUdpController otherPort;
    QVERIFY(otherPort.bind(m_controller->address()));
    QVERIFY(otherPort.port() != m_controller->port());
    otherPort.setServerPort(m_port->localPort());
    otherPort.sendDatagram(CFakeUdpController::message(5, 2, 1, deviceRest()));
    QTRY_COMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 2);
    QCOMPARE(m_port->droppedDatagrams(), qint64(0));
}

// A link is normal once its controller was heard: noise from its address,
// which anyone can send, is not the controller.
void TestUdpControllerLink::noiseFromTheControllersAddressIsNotHearingIt()
{
    QVERIFY(!m_link->heardSinceStart());
    QUdpSocket noise;
    QVERIFY(noise.bind(m_controller->address(), 0));
    noise.writeDatagram(QByteArray::fromHex("7e01") + QByteArray(60, '\x7e'), QHostAddress::LocalHost,
                        m_port->localPort());
    noise.writeDatagram(QByteArray("hello"), QHostAddress::LocalHost, m_port->localPort());
    // The port reads in order: once a stranger's datagram sent after the
    // noise is dropped, the noise has reached the link.
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.99")), 0));
    stranger.writeDatagram(QByteArray("after"), QHostAddress::LocalHost, m_port->localPort());
    QTRY_COMPARE(m_port->droppedDatagrams(), qint64(1));
    QVERIFY(!m_link->heardSinceStart());
    m_controller->sendDatagram(CFakeUdpController::message(5, 2, 1, deviceRest()));
    QTRY_VERIFY(m_link->heardSinceStart());
    QTRY_COMPARE(m_events->count(), 1);
}

// Thousands of junk datagrams from the controller's address cost the link
// its scanner's work only: the controller's fire alarm sent amid them is
// taken and acknowledged.
void TestUdpControllerLink::junkFloodFromTheControllersAddressLeavesTheAlarmWhole()
{
    QUdpSocket flood;
    QVERIFY(flood.bind(m_controller->address(), 0));
    const QByteArray junk = QByteArray::fromHex("7e01") + QByteArray(60, '\x7e');
    const int floodSize = 3000;
    for (int i = 0; i < floodSize; ++i) {
        flood.writeDatagram(junk, QHostAddress::LocalHost, m_port->localPort());
        if (i == floodSize / 2)
            m_controller->sendDatagram(CFakeUdpController::message(5, 4, 9, deviceRest()));
        // Leave the server's room to the datagrams already sent.
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(m_controller->datagrams().first(), ControllerFrames::orvxAck(2, 9));
    QTRY_COMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 4);
}

void TestUdpControllerLink::eachControllerGetsItsOwnDatagrams()
{
    CFakeUdpController second;
    QVERIFY(second.bind(QHostAddress(QStringLiteral("127.0.0.2")), m_controller->port()));
    QScopedPointer<ControllerOrvx> secondLink(newLink(second, 8));
    QSignalSpy secondEvents(secondLink.data(), &Controller::sendEvent);
    second.sendDatagram(CFakeUdpController::message(1, 8, 0x31));
    m_controller->sendDatagram(CFakeUdpController::message(1, 7, 0x41));
    QVERIFY(second.waitForDatagrams(1));
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(second.datagrams().first(), ControllerFrames::orvxAck(1, 0x31));
    QCOMPARE(m_controller->datagrams().first(), ControllerFrames::orvxAck(1, 0x41));
    QCOMPARE(secondEvents.count(), 1);
    QCOMPARE(int(eventAt(secondEvents, 0).panelId), 8);
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 7);
}

void TestUdpControllerLink::inactiveLinkDecodesNothing()
{
    QVERIFY(m_link->close());
    QVERIFY(!m_link->isOpen());
    QVERIFY(!m_link->sendCommand(QByteArray(1, char(0x94))));
    const QDateTime before = m_link->lastCommTime();
    m_controller->sendDatagram(CFakeUdpController::message(1, 3, 1));
    QVERIFY(m_controller->staysSilent(80));
    QCOMPARE(m_events->count(), 0);
    // Still heard: the supervision sees the controller alive.
    QVERIFY(m_link->lastCommTime() >= before);
    QVERIFY(m_link->activate());
    m_controller->sendDatagram(CFakeUdpController::message(1, 3, 2));
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(m_events->count(), 1);
}

void TestUdpControllerLink::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("size");
    QTest::newRow("silence") << QByteArray::fromHex("8907") << true << 11;
    QTest::newRow("start") << QByteArray::fromHex("90010203040506070809") << true << 19;
    QTest::newRow("reset") << QByteArray::fromHex("94") << true << 10;
    QTest::newRow("time") << QByteArray::fromHex("95") << true << 16;
    QTest::newRow("0x8A") << QByteArray::fromHex("8a") << false << 0;
}

void TestUdpControllerLink::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, sent);
    QFETCH(int, size);
    QCOMPARE(m_link->sendCommand(command), sent);
    if (!sent) {
        QVERIFY(m_controller->staysSilent(50));
        return;
    }
    QVERIFY(m_controller->waitForDatagrams(1));
    const QByteArray datagram = m_controller->datagrams().first();
    QCOMPARE(datagram.size(), size);
    QCOMPARE(quint8(datagram.at(5)), quint8(command.at(0)));
    QVERIFY(ControllerFrames::hasValidCrc(datagram));
    if (quint8(command.at(0)) != 0x95)
        QCOMPARE(datagram, ControllerFrames::orvxCommand(command, QDateTime()));
}

void TestUdpControllerLink::beaconAndHourlyTime()
{
    // The first beacon went out when the link was made.
    QVERIFY(m_beaconPeer->waitForDatagrams(1));
    QCOMPARE(m_beaconPeer->takeFirst().data, ControllerFrames::orvxBeacon(QHostAddress(QStringLiteral("127.0.0.1"))));
    m_controller->clear();
    const QDate day(2024, 3, 5);
    m_link->sendBeaconAt(QDateTime(day, QTime(14, 0, 3)));
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(quint8(m_controller->datagrams().first().at(5)), quint8(0x95));
    m_link->sendBeaconAt(QDateTime(day, QTime(14, 0, 8)));
    m_link->sendBeaconAt(QDateTime(day, QTime(14, 30, 0)));
    QVERIFY(m_controller->staysSilent(50));
    m_link->sendBeaconAt(QDateTime(day, QTime(15, 0, 0)));
    QVERIFY(m_controller->waitForDatagrams(2));
    QVERIFY(m_beaconPeer->waitForDatagrams(4));
    for (const CLoopbackUdpPeer::Datagram &beacon : m_beaconPeer->datagrams())
        QCOMPARE(beacon.data.size(), 22);
}

void TestUdpControllerLink::timedBeaconFollowsTheSettingsClock()
{
    // A link made in the first minute of an hour sends the time with its
    // first beacon; the same link made off the hour (init) sent none.
    QVERIFY(m_controller->staysSilent(50));
    OrvxLinkSettings settings = m_port->settings();
    settings.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(15, 0, 4)); };
    m_link.reset();
    m_port.reset(new CUdpControllerPort(settings));
    m_link.reset(newLink(*m_controller, 7));
    QVERIFY(m_controller->waitForDatagrams(1));
    QCOMPARE(quint8(m_controller->datagrams().first().at(5)), quint8(0x95));
}

QTEST_GUILESS_MAIN(TestUdpControllerLink)
#include "tst_udpcontrollerlink.moc"
