#include "CEventProcess.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerOrvx.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"

#include <QSignalSpy>
#include <QtTest>

// A controller keeps several messages in flight and sends each again until
// it is acknowledged: after a lost datagram or a crash of the server a copy
// of an older message comes after a newer one.  The server takes the
// controller's word for the order: a late message is logged as history and
// changes nothing the clients see.
class TestControllerOrder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resentOlderMessageDoesNotOverturnTheNewerOne_data();
    void resentOlderMessageDoesNotOverturnTheNewerOne();
    void copyAfterARestartStaysHistory();
    void newerMessagesStillChangeTheState();
    void copyInsideTheAcknowledgementPauseWaitsForTheLog();
    void resetCopiedAfterARestartEndsNothingNewer_data();
    void resetCopiedAfterARestartEndsNothingNewer();

private:
    void startServer();
    void stopServer();
    // A device message's bytes after its sequence byte: loop 1, the device's
    // address (its last code byte), type 5, the controller's time (seconds
    // given), the device code.
    static QByteArray deviceRest(int second, quint8 device = 0x21);
    // A controller message's bytes after its sequence byte: its time.
    static QByteArray controllerRest(int second);
    QStringList clientPicture() const;
    QStringList loggedActions() const;

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CLoopbackUdpPeer> m_beaconPeer;
    QScopedPointer<CFakeUdpController> m_controller;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CUdpControllerPort> m_port;
    QScopedPointer<ControllerOrvx> m_link;
    QList<CEvent> m_told;
};

QByteArray TestControllerOrder::deviceRest(int second, quint8 device)
{
    QByteArray rest = QByteArray::fromHex("0001000205180305070800");
    rest[3] = char(device);
    rest[10] = char(second);
    rest.append(QByteArray(40, '\0'));
    rest.append(char(0x01)).append(char(0x02)).append(char(0x03)).append(char(device));
    rest.append(QByteArray(4, '\0'));
    return rest;
}

QByteArray TestControllerOrder::controllerRest(int second)
{
    QByteArray rest = QByteArray::fromHex("180305070800");
    rest[5] = char(second);
    return rest + QByteArray(8, '\0');
}

void TestControllerOrder::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    CServerContext::instance().mode = 1;
    CServerContext::instance().netAddress = QHostAddress(QHostAddress::LocalHost);
    m_beaconPeer.reset(new CLoopbackUdpPeer);
    QVERIFY(m_beaconPeer->bind());
    m_controller.reset(new CFakeUdpController);
    QVERIFY(m_controller->bind());
    m_controller->setResendMs(120);
    startServer();
}

void TestControllerOrder::cleanup()
{
    stopServer();
    m_controller.reset();
    m_beaconPeer.reset();
    m_fixture.reset();
    m_told.clear();
}

// The server as it runs: the controller port, the link to this controller
// and the router on the fixture's folder, pacing every 10 ms.
void TestControllerOrder::startServer()
{
    m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
    connect(m_router.data(), &CEventProcess::sendEventToClient, this, [this](int kind, const QVariant &data) {
        if (kind == 1)
            m_told << CEvent::fromVariant(data);
    });
    const OrvxLinkSettings settings = loopbackOrvxSettings(m_controller->port(), m_beaconPeer->port(), 20);
    m_port.reset(new CUdpControllerPort(settings));
    QVERIFY(m_port->isBound());
    m_controller->setServerPort(m_port->localPort());
    m_link.reset(new ControllerOrvx(m_controller->commValue(), 7, 240, m_port.data()));
    connect(m_link.data(), &Controller::sendEvent, m_router.data(), &CEventProcess::handleEvent);
}

// Gone as at a kill: what the log committed stays, nothing else.
void TestControllerOrder::stopServer()
{
    m_link.reset();
    m_port.reset();
    m_router.reset();
}

// What a client that was told every event holds: occurrences add their
// state, restorations end it.
QStringList TestControllerOrder::clientPicture() const
{
    QStringList picture;
    for (const CEvent &event : m_told) {
        const QString state = QStringLiteral("%1:%2").arg(event.eventCode).arg(event.code);
        if (event.eventProperty % 2 == 1)
            picture << state;
        else
            picture.removeAll(state);
    }
    return picture;
}

QStringList TestControllerOrder::loggedActions() const
{
    QStringList actions;
    for (const QString &row : m_fixture->syslogRows())
        actions << row.section(QLatin1Char('|'), 0, 0);
    return actions;
}

void TestControllerOrder::resentOlderMessageDoesNotOverturnTheNewerOne_data()
{
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("endSecond");
    // The same second: the sequence bytes order them.
    QTest::newRow("fault, its end in the same second") << 7 << 3 << 9;
    QTest::newRow("isolation, its end a second later") << 8 << 35 << 10;
}

// The server was away when the controller sent the fault (or the
// isolation): the controller sends it again, but the end it sent next
// comes first.
void TestControllerOrder::resentOlderMessageDoesNotOverturnTheNewerOne()
{
    QFETCH(int, occurrence);
    QFETCH(int, end);
    QFETCH(int, endSecond);
    stopServer();
    m_controller->sendNumbered(quint8(occurrence), 1, deviceRest(9));
    QTest::qWait(20);
    startServer();
    m_controller->sendNumbered(quint8(end), 1, deviceRest(endSecond));
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    QVERIFY(m_controller->resends() > 0);
    QTRY_COMPARE(m_told.size(), 1);
    QVERIFY(m_router->flushLog());
    QCOMPARE(loggedActions(), (QStringList{QString::number(end), QString::number(occurrence)}));
    QVERIFY(m_fixture->syslogRows().last().contains(QLatin1String("\"late\":true")));
    QTest::qWait(50);
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_router->currentEvents().isEmpty());
    QVERIFY(clientPicture().isEmpty());
    // A restart replays the log as it was: the late row stays history.
    stopServer();
    startServer();
    QVERIFY(m_router->currentEvents().isEmpty());
}

// The fault and its end were logged and acknowledged, but the fault's
// acknowledgement was lost on the way: after a restart, the copy the
// controller sends again is history.
void TestControllerOrder::copyAfterARestartStaysHistory()
{
    m_controller->sendNumbered(7, 1, deviceRest(9));
    m_controller->sendNumbered(3, 1, deviceRest(9));
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    QTRY_COMPARE(m_told.size(), 2);
    stopServer();
    startServer();
    QVERIFY(m_router->currentEvents().isEmpty());
    m_controller->clear();
    m_controller->sendDatagram(CFakeUdpController::message(7, 1, 0, deviceRest(9)));
    // Acknowledged all the same: the controller must not send it for ever.
    QVERIFY(m_controller->waitForDatagrams(1));
    QTest::qWait(50);
    QVERIFY(m_router->currentEvents().isEmpty());
    QCOMPARE(m_told.size(), 2);
}

// The order keeper holds back only what the controller sent earlier: a
// fault that comes again after its end, as a new message, is current.
void TestControllerOrder::newerMessagesStillChangeTheState()
{
    m_controller->sendNumbered(7, 1, deviceRest(9));
    m_controller->sendNumbered(3, 1, deviceRest(9));
    m_controller->sendNumbered(7, 1, deviceRest(9));
    m_controller->sendNumbered(7, 1, deviceRest(8, 0x22));
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    QTRY_COMPARE(m_router->currentEvents().size(), 2);
    QTRY_COMPARE(clientPicture().size(), 2);
}

// The controller sends a message again before the pause of the first has
// ended: no acknowledgement leaves before the event is in the committed log.
void TestControllerOrder::copyInsideTheAcknowledgementPauseWaitsForTheLog()
{
    const QByteArray message = CFakeUdpController::message(7, 1, 5, deviceRest(9));
    m_controller->sendDatagram(message);
    m_controller->sendDatagram(message);
    QVERIFY(m_controller->waitForDatagrams(1));
    QVERIFY(!m_fixture->syslogRows().isEmpty());
    QVERIFY(m_controller->waitForDatagrams(2));
    QCOMPARE(m_fixture->syslogRows().size(), 1);
}

void TestControllerOrder::resetCopiedAfterARestartEndsNothingNewer_data()
{
    QTest::addColumn<bool>("faultAfter");
    QTest::newRow("a fault came after the reset") << true;
    QTest::newRow("the reset was the last message") << false;
}

// The server was killed before the acknowledgement of a reset (复位), and
// of the fault the controller sent after it, left: after the restart the
// copy of the reset comes again.  It is history: what is current stays, the
// clients are told no second reset, and a further restart finds the same.
void TestControllerOrder::resetCopiedAfterARestartEndsNothingNewer()
{
    QFETCH(bool, faultAfter);
    const auto currentCodes = [this] {
        QStringList codes;
        for (const CEvent &event : m_router->currentEvents())
            codes << QStringLiteral("%1:%2").arg(event.eventCode).arg(event.code);
        return codes;
    };
    m_controller->sendNumbered(7, 1, deviceRest(8, 0x22));
    QTRY_COMPARE(currentCodes().size(), 1);
    m_controller->sendNumbered(11, 1, controllerRest(9));
    QTRY_VERIFY(currentCodes().isEmpty());
    if (faultAfter)
        m_controller->sendNumbered(7, 1, deviceRest(9));
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    QTRY_COMPARE(currentCodes().size(), faultAfter ? 1 : 0);
    const QStringList current = currentCodes();
    stopServer();
    startServer();
    QCOMPARE(currentCodes(), current);
    m_told.clear();
    m_controller->clear();
    m_controller->sendDatagram(CFakeUdpController::message(11, 1, 1, controllerRest(9)));
    QVERIFY(m_controller->waitForDatagrams(1));
    QTest::qWait(50);
    QCOMPARE(currentCodes(), current);
    QVERIFY(m_told.isEmpty());
    QVERIFY(m_router->flushLog());
    QVERIFY(m_fixture->syslogRows().last().contains(QLatin1String("\"late\":true")));
    stopServer();
    startServer();
    QCOMPARE(currentCodes(), current);
}

QTEST_GUILESS_MAIN(TestControllerOrder)
#include "tst_controllerorder.moc"
