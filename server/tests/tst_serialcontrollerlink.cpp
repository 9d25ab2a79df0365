/*
 * Drives a ControllerVex link through a pseudo terminal whose far end is played by
 * CFakeSerialController. A test sends frames or raw bytes from the fake side, then checks the
 * frames that come back and the events caught by the spy on sendEvent. init() builds a fresh
 * controller, link and spy for each test, so reply and event counts start from zero. Within a test
 * both lists keep growing, which is why waitForFrames() takes the running total. Some tests set or
 * read the link's own members to reach states that traffic alone would show slowly or not at all.
 */
#include "CEvent.h"
#include "CFakeSerialController.h"
#include "CLinkCatalog.h"
#include "ControllerFrames.h"
#include "ControllerVex.h"
#include "ServerControllerFrames.h"

#include <QSignalSpy>
#include <QtTest>

// The serial link against a fake controller on a pty pair.
class TestSerialControllerLink : public QObject
{
    Q_OBJECT

private slots:
    // One catalogue serves the whole run: it is made before the first init() builds a link and
    // dropped after the last cleanup().
    void initTestCase() { m_catalog.reset(new CLinkCatalog); }
    void cleanupTestCase() { m_catalog.reset(); }
    void init();
    void cleanup();
    void eventIsAcknowledgedThenHandedOn();
    void timeRequestGetsTheTime();
    void timeSyncFlagIsSentOnce();
    void badInputGivesNothing_data();
    void badInputGivesNothing();
    void splitAndJoinedFramesAllDecoded();
    void frameSentAgainIsAcknowledgedAgainAndMarkedACopy();
    void copiesReadTogetherAreAcknowledgedOnce();
    void pollFrameOnRequestOnly();
    void noReplyStateAfterElevenIdleTicks();
    void unopenablePortIsLogged();
    void closeAndReopen();
    void remoteLampBlinks();

private:
    static QByteArray deviceData(quint8 panel);
    QScopedPointer<CLinkCatalog> m_catalog;
    QScopedPointer<CFakeSerialController> m_controller;
    QScopedPointer<ControllerVex> m_link;
    QScopedPointer<QSignalSpy> m_events;
};

namespace {
// The link's clock is pinned to this moment in init(), so a time answer can be compared byte for
// byte.
const QDateTime kFixedTime(QDate(2024, 3, 5), QTime(7, 8, 9));

// The spy keeps one argument list per emission, and the event travels as a variant in the first
// argument. The index must exist, so callers check the event count first.
CEvent eventAt(const QSignalSpy &spy, int index)
{
    return CEvent::fromVariant(spy.at(index).at(0));
}
} // namespace

// Payload for a code 5 frame. With panel 3 the link must report panel 3, loop 1, address 2 and the
// time 2024-03-05 07:08:09; the bytes 18 03 05 07 08 09 are that time, 0x18 being 24. Changing
// only the panel yields a different device, which the copy tests rely on.
QByteArray TestSerialControllerLink::deviceData(quint8 panel)
{
    QByteArray data = QByteArray::fromHex("00") + char(panel) + QByteArray::fromHex("0001000205180305070809");
    return data + QByteArray(40, '\0');
}

void TestSerialControllerLink::init()
{
    // The fake comes first because the link needs its port path.
    m_controller.reset(new CFakeSerialController);
    QVERIFY(m_controller->isOpen());
    m_link.reset(new ControllerVex(QStringLiteral("COM:") + m_controller->portPath(), 4, 0));
    m_link->setSettleMs(0);
    // Short ticks keep the tests quick: a silence check of 100 ms spans several idle ticks, so an
    // unwanted frame has time to show up.
    m_link->setPollInterval(10);
    m_link->setClock([] { return kFixedTime; });
    // The spy is attached before open(), so no event can slip past it.
    m_events.reset(new QSignalSpy(m_link.data(), &Controller::sendEvent));
    QVERIFY(m_link->open());
    QVERIFY(m_link->isOpen());
}

void TestSerialControllerLink::cleanup()
{
    // Reverse order of init(): the spy goes before the link it watches, and the link before the
    // controller that holds the other end of its port.
    m_events.reset();
    m_link.reset();
    m_controller.reset();
}

void TestSerialControllerLink::eventIsAcknowledgedThenHandedOn()
{
    // init() passes 4 and 0 to the constructor, so 250 is a value the link sets itself.
    QCOMPARE(m_link->m_nType, 250);
    QCOMPARE(m_link->m_strModel, QStringLiteral("KorController"));
    m_controller->sendFrame(5, deviceData(3));
    QVERIFY(m_controller->waitForFrames(1));
    QCOMPARE(m_controller->frames().first(), ControllerFrames::serialAckFrame());
    // The acknowledgement may be seen before the event is handed on, so the count is polled
    // instead of read once.
    QTRY_COMPARE(m_events->count(), 1);
    const CEvent event = eventAt(*m_events, 0);
    QCOMPARE(int(event.panelId), 3);
    QCOMPARE(event.eventCode, 5);
    QCOMPARE(event.loop, 1);
    QCOMPARE(event.address, 2);
    QCOMPARE(event.time, QStringLiteral("2024-03-05 07:08:09"));
    // One event earns one acknowledgement; a second frame here would fail the test.
    QVERIFY(m_controller->staysSilent(100));
}

void TestSerialControllerLink::timeRequestGetsTheTime()
{
    // Code 0 without data asks for the time. It is answered with the time frame in place of the
    // acknowledgement and raises no event.
    m_controller->sendFrame(0, QByteArray());
    QVERIFY(m_controller->waitForFrames(1));
    QCOMPARE(m_controller->frames().first(), ControllerFrames::serialTimeAnswer(kFixedTime, false));
    QCOMPARE(m_events->count(), 0);
}

void TestSerialControllerLink::timeSyncFlagIsSentOnce()
{
    // The flag goes out with the next time answer and is cleared by it: the first reply carries
    // true, the second false.
    m_link->m_bTimeSync = 1;
    m_controller->sendFrame(0, QByteArray());
    QVERIFY(m_controller->waitForFrames(1));
    // A code the catalogue lacks is answered with the time too.
    m_controller->sendFrame(99, QByteArray("\x01", 1));
    QVERIFY(m_controller->waitForFrames(2));
    QCOMPARE(m_controller->frames().at(0), ControllerFrames::serialTimeAnswer(kFixedTime, true));
    QCOMPARE(m_controller->frames().at(1), ControllerFrames::serialTimeAnswer(kFixedTime, false));
    QCOMPARE(int(m_link->m_bTimeSync), 0);
}

void TestSerialControllerLink::badInputGivesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = ServerControllerFrames::frame(5, deviceData(3));
    QTest::newRow("bad CRC") << ServerControllerFrames::withBadCrc(good);
    // The length is given because the bytes hold a zero, where a plain C string would end: 7
    // escaped bytes plus 7 letters make 14.
    QTest::newRow("garbage") << QByteArray("\x7e\x7e\x01\x02\x02\xff\x00garbage", 14);
    // The first 20 bytes look valid and leave the link waiting for the rest, so the next frame
    // arrives behind an unfinished one.
    QTest::newRow("truncated frame") << good.left(20);
    QTest::newRow("negative length") << QByteArray::fromHex("7e010202f005");
    QTest::newRow("junk starting like a frame") << QByteArray::fromHex("7e01") + QByteArray(11, '\x33');
}

void TestSerialControllerLink::badInputGivesNothing()
{
    QFETCH(QByteArray, bytes);
    m_controller->sendRaw(bytes);
    // Silence covers both kinds of reply: bad input earns neither an acknowledgement nor a time
    // answer.
    QVERIFY(m_controller->staysSilent(150));
    QCOMPARE(m_events->count(), 0);
    // Noise is not the controller: its link is not heard by it.
    QVERIFY(!m_link->heardSinceStart());
    // The next good frame still decodes, whatever stayed in the buffer.
    m_controller->sendFrame(12, QByteArray::fromHex("180305070809ff06"));
    QVERIFY(m_controller->waitForFrames(1));
    QTRY_COMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(*m_events, 0).panelId), 6);
    QVERIFY(m_link->heardSinceStart());
}

void TestSerialControllerLink::splitAndJoinedFramesAllDecoded()
{
    const QByteArray first = ServerControllerFrames::frame(5, deviceData(1));
    const QByteArray second = ServerControllerFrames::frame(5, deviceData(2));
    // In a code 12 frame the panel is the last byte, here 3, after the six time bytes and ff.
    const QByteArray third = ServerControllerFrames::frame(12, QByteArray::fromHex("180305070809ff03"));
    // Pieces of 7 bytes with pauses longer than a tick: every frame spans reads.
    m_controller->sendSplit(first + "\x00\x11" + second, 7, 25);
    // Two frames in one write. The repeated first frame follows the third, so it counts as a new
    // event and gets its own reply.
    m_controller->sendRaw(third + first);
    QVERIFY(m_controller->waitForFrames(4));
    QTRY_COMPARE(m_events->count(), 4);
    QList<int> panels;
    for (int i = 0; i < 4; ++i)
        panels << int(eventAt(*m_events, i).panelId);
    // Events keep the order of the frames on the wire.
    QCOMPARE(panels, (QList<int>{1, 2, 3, 1}));
}

// The controller did not hear the acknowledgement and sends the same frame
// again (the same device, code and controller second): it hears the
// acknowledgement again, the event is passed on once.  The same frame after
// another one is a new event.
void TestSerialControllerLink::frameSentAgainIsAcknowledgedAgainAndMarkedACopy()
{
    const QByteArray fault = ServerControllerFrames::frame(5, deviceData(3));
    m_controller->sendRaw(fault);
    QVERIFY(m_controller->waitForFrames(1));
    m_controller->sendRaw(fault);
    QVERIFY(m_controller->waitForFrames(2));
    QCOMPARE(m_controller->frames().at(1), ControllerFrames::serialAckFrame());
    QVERIFY(m_controller->staysSilent(100));
    // Passed on marked as a copy: its row is written, nothing changes.
    QCOMPARE(m_events->count(), 2);
    QVERIFY(!eventAt(*m_events, 0).copy);
    QVERIFY(eventAt(*m_events, 1).copy);
    // A frame from panel 4 comes between, so the fault that follows no longer matches the last
    // frame and must arrive unmarked.
    m_controller->sendFrame(5, deviceData(4));
    m_controller->sendRaw(fault);
    QVERIFY(m_controller->waitForFrames(4));
    QTRY_COMPARE(m_events->count(), 4);
    QCOMPARE(int(eventAt(*m_events, 3).panelId), 3);
    QVERIFY(!eventAt(*m_events, 3).copy);
}

// The server did not read for a while and the controller sent its frame
// again and again: the copies read together are answered once, as the one
// frame they are to the controller.
void TestSerialControllerLink::copiesReadTogetherAreAcknowledgedOnce()
{
    const QByteArray fault = ServerControllerFrames::frame(5, deviceData(3));
    m_controller->sendRaw(fault + fault + fault);
    QVERIFY(m_controller->waitForFrames(1));
    // The wait gives late replies to the second and third copy time to appear before the total is
    // checked.
    QVERIFY(m_controller->staysSilent(200));
    QCOMPARE(m_controller->frames().size(), 1);
    QCOMPARE(m_events->count(), 1);
}

void TestSerialControllerLink::pollFrameOnRequestOnly()
{
    // The first idle tick serves the pending request 5, which sends nothing.
    QVERIFY(m_controller->staysSilent(100));
    CEvent request;
    // Property 7 is a request that sends nothing, while property 2 below sends one poll frame. The
    // pending request then returns to 0, so later ticks stay silent.
    request.eventProperty = 7;
    m_link->receiveCommand(request.toVariant());
    QVERIFY(m_controller->staysSilent(100));
    request.eventProperty = 2;
    m_link->receiveCommand(request.toVariant());
    QVERIFY(m_controller->waitForFrames(1));
    QCOMPARE(m_controller->frames().first(), ControllerFrames::serialPollFrame());
    QCOMPARE(m_link->m_nPendingRequest, 0);
    QVERIFY(m_controller->staysSilent(100));
}

void TestSerialControllerLink::noReplyStateAfterElevenIdleTicks()
{
    // With the timer stopped, the loop below is the only source of ticks and the count is exact:
    // ten calls leave the state at -1, the eleventh sets 2 and restarts the count at 0.
    m_link->m_timerPoll.stop();
    m_link->m_nNoReplyCount = 0;
    for (int i = 0; i < 10; ++i)
        m_link->handleTimeout();
    QCOMPARE(m_link->m_nLinkState, -1);
    m_link->handleTimeout();
    QCOMPARE(m_link->m_nLinkState, 2);
    QCOMPARE(m_link->m_nNoReplyCount, 0);
}

void TestSerialControllerLink::unopenablePortIsLogged()
{
    ControllerVex link(QStringLiteral("COM:/nonexistent/ttyZYN9"), 9, 250);
    // Must be set before open(). Qt Test swallows the matching warning and fails the test if it
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/nonexistent/ttyZYN9")));
    QVERIFY(!link.open());
    QVERIFY(!link.isOpen());
    QVERIFY(!link.m_timerPoll.isActive());
    // A link without a port refuses the lamp request and leaves the mode untouched.
    QVERIFY(!link.setRemoteLight(1));
    QCOMPARE(link.m_nLightMode, 0);
}

void TestSerialControllerLink::closeAndReopen()
{
    QVERIFY(m_link->close());
    QVERIFY(!m_link->isOpen());
    QVERIFY(!m_link->m_timerPoll.isActive());
    // Closing puts the link state back to -1 and stops the poll timer.
    QCOMPARE(m_link->m_nLinkState, -1);
    QVERIFY(m_link->openPort());
    // The answered time request proves that the reopened port both reads and writes.
    m_controller->sendFrame(0, QByteArray());
    QVERIFY(m_controller->waitForFrames(1));
}

void TestSerialControllerLink::remoteLampBlinks()
{
    // The first request starts the blink timer without a deadline. The second keeps the same timer
    // and sets a deadline in the future.
    QVERIFY(m_link->setRemoteLight(2));
    const int timer = m_link->m_nBlinkTimerId;
    QVERIFY(timer != 0);
    QVERIFY(!m_link->m_dtBlinkUntil.isValid());
    // A second blink request within the second only moves the deadline.
    QVERIFY(m_link->setRemoteLight(2));
    QCOMPARE(m_link->m_nBlinkTimerId, timer);
    QVERIFY(m_link->m_dtBlinkUntil > QDateTime::currentDateTime());
    const quint8 level = m_link->m_bLightLevel;
    QTRY_VERIFY(m_link->m_bLightLevel != level);
    // Mode 1 ends the blinking. The level may be at either value at this moment, so the test waits
    // for it to settle at 1.
    QVERIFY(m_link->setRemoteLight(1));
    QCOMPARE(m_link->m_nLightMode, 1);
    QTRY_COMPARE(int(m_link->m_bLightLevel), 1);
}

QTEST_GUILESS_MAIN(TestSerialControllerLink)
#include "tst_serialcontrollerlink.moc"
