#include "COrderRowsFixture.h"

#include "CDailyLog.h"
#include "CFakeSerialController.h"
#include "ControllerVex.h"
#include "ServerControllerFrames.h"
#include "ServerLog.h"

#include <QtTest>

// The order of a controller's messages within one count of it: messages
// resent, lost, repeated, with its clock moved or set; and how the order's
// verdicts reach the log and the serial link.  The rows across restarts are
// in tst_controllerorderrestarts and tst_controllerorderserverrestarts.
class TestControllerOrder : public COrderRowsFixture
{
    Q_OBJECT

private slots:
    void resentOlderMessageDoesNotOverturnTheNewerOne_data();
    void resentOlderMessageDoesNotOverturnTheNewerOne();
    void copyAfterARestartStaysHistory();
    void newerMessagesStillChangeTheState();
    void copyInsideTheAcknowledgementPauseWaitsForTheLog();
    void historySentAgainIsACopy();
    void resetCopiedAfterARestartEndsNothingNewer_data();
    void resetCopiedAfterARestartEndsNothingNewer();
    void genuineMessagesShownReorderingsKeptAsHistory_data();
    void genuineMessagesShownReorderingsKeptAsHistory();
    void copyOfAMessageResetBeforeARestartStaysHistory_data();
    void copyOfAMessageResetBeforeARestartStaysHistory();
    void historyIsALineOfTheDailyLog();
    void serialFrameAcknowledgedBeforeAKillIsACopyAfterIt();
};

void TestControllerOrder::resentOlderMessageDoesNotOverturnTheNewerOne_data()
{
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("endSecond");
    // The same second: the sequence bytes order them.
    QTest::newRow("fault, its end in the same second") << 7 << 9 << 9;
    QTest::newRow("isolation, its end a second later") << 8 << 38 << 10;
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
    m_controller->sendNumbered(9, 1, deviceRest(9));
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
    m_controller->sendNumbered(9, 1, deviceRest(9));
    m_controller->sendNumbered(7, 1, deviceRest(9));
    m_controller->sendNumbered(7, 1, deviceRest(8, 0x22));
    QTRY_COMPARE(m_controller->unacknowledged(), 0);
    QTRY_COMPARE(m_router->currentEvents().size(), 2);
    QTRY_COMPARE(clientPicture().size(), 2);
}

// The controller sends a message again before the pause of the first has
// ended: no acknowledgement leaves before the event is in the committed
// log, and the copy has its own row, marked as one.
void TestControllerOrder::copyInsideTheAcknowledgementPauseWaitsForTheLog()
{
    const QByteArray message = CFakeUdpController::message(7, 1, 5, deviceRest(9));
    m_controller->sendDatagram(message);
    m_controller->sendDatagram(message);
    QVERIFY(m_controller->waitForDatagrams(1));
    QVERIFY(!m_fixture->syslogRows().isEmpty());
    QVERIFY(m_controller->waitForDatagrams(2));
    const QStringList rows = m_fixture->syslogRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(!rows.first().contains(QLatin1String("\"late\"")));
    QVERIFY2(rows.last().contains(QLatin1String("\"copy\":true")), qPrintable(rows.last()));
    QCOMPARE(m_router->currentEvents().size(), 1);
}

// The fault's first datagram was lost: the controller's resend came after
// the fault's end and was kept as history.  Its acknowledgement is late too,
// so the controller sends the same bytes once more: a copy of a message
// already taken, its own row marked as one, never a second row of history.
void TestControllerOrder::historySentAgainIsACopy()
{
    const QByteArray fault = CFakeUdpController::message(kFault, 1, 5, deviceRest(9));
    m_controller->sendDatagram(CFakeUdpController::message(kFaultEnd, 1, 6, deviceRest(9)));
    QVERIFY(m_controller->waitForDatagrams(1));
    for (int sent = 1; sent <= 2; ++sent) {
        m_controller->sendDatagram(fault);
        QVERIFY(m_controller->waitForDatagrams(1 + sent));
    }
    QVERIFY(m_router->flushLog());
    const QStringList rows = m_fixture->syslogRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(historyRows(), 1);
    QVERIFY2(rows.last().contains(QLatin1String("\"copy\":true")), qPrintable(rows.last()));
    QVERIFY(m_router->currentEvents().isEmpty());
    QCOMPARE(m_told.size(), 1);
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

void TestControllerOrder::genuineMessagesShownReorderingsKeptAsHistory_data()
{
    addRowColumns();
    // Genuine events: each one acknowledged, so the controller forgets it.
    QTest::newRow("clock back 120 s, the same device's new fault")
        << QStringList{"fault 21", "fault end 21", "clock -120", "fault 21"} << QStringList{"fault 21"} << 0;
    QTest::newRow("clock back 299 s, the same device's new fault")
        << QStringList{"fault 21", "fault end 21", "clock -299", "fault 21"} << QStringList{"fault 21"} << 0;
    QTest::newRow("fire, reset, clock back 120 s, the same detector's new fire")
        << QStringList{"fire 21", "reset", "clock -120", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("a fast clock set right by 控制器对时, then devices that reported before")
        << QStringList{"clock now+90", "fault 21", "fault end 21", "fire 22", "reset", "set time", "fault 21",
                       "fire 22"}
        << QStringList{"fault 21", "fire 22"} << 0;
    QTest::newRow("a reset after 控制器对时 ends the fires before it")
        << QStringList{"clock now+90", "fire 21", "set time", "fire 22", "reset"} << QStringList{} << 0;
    QTest::newRow("the server's hourly time set, a fire a second later")
        << QStringList{"clock now+60", "fire 21", "reset", "hourly set", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("faults, a time set back 30 s, their restorations")
        << QStringList{"clock now+30", "fault 21", "fault 22", "fault 23", "set time", "fault end 21",
                       "fault end 22", "fault end 23"}
        << QStringList{} << 0;
    QTest::newRow("a clock standing still, a fault again 131 messages later")
        << QStringList{"fault 21", "fault end 21", "others 130", "fault 21"} << QStringList{"fault 21"} << 0;
    QTest::newRow("130 messages in one clock second, then the restoration")
        << QStringList{"fault 21", "others 129", "fault end 21"} << QStringList{} << 0;
    QTest::newRow("the same bytes exactly 256 messages later")
        << QStringList{"fault 21", "fault end 21", "others 254", "fault 21"} << QStringList{"fault 21"} << 0;
    // Messages the order never sees as events still move the link's count.
    QTest::newRow("fire, reset, 200 heartbeats, the same detector's fire")
        << QStringList{"fire 21", "reset", "beats 200", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("fire, reset, 200 heartbeats, another detector's fire")
        << QStringList{"fire 21", "reset", "beats 200", "fire 22"} << QStringList{"fire 22"} << 0;
    QTest::newRow("fault, restoration, 200 heartbeats, the fault again")
        << QStringList{"fault 21", "fault end 21", "beats 200", "fault 21"} << QStringList{"fault 21"} << 0;
    QTest::newRow("fire, 200 heartbeats, reset") << QStringList{"fire 21", "beats 200", "reset"} << QStringList{} << 0;
    QTest::newRow("fault, 200 heartbeats, its restoration")
        << QStringList{"fault 21", "beats 200", "fault end 21"} << QStringList{} << 0;
    QTest::newRow("another controller's 200 messages between a reset and a fire")
        << QStringList{"fire 21", "reset", "others 200 of 2", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("another controller's 200 messages between a fault and its restoration")
        << QStringList{"fault 21", "others 200 of 2", "fault end 21"} << QStringList{} << 0;
    QTest::newRow("another controller's 200 messages between a fire and a reset")
        << QStringList{"fire 21", "others 200 of 2", "reset"} << QStringList{} << 0;
    QTest::newRow("fault, restoration lost, fault again, a time set, the restoration resent")
        << QStringList{"fault 21", "lose 1", "fault end 21", "fault 21", "time set in flight"}
        << QStringList{"fault 21"} << 1;
    QTest::newRow("fire, reset lost, another fire, the reset resent ends the first")
        << QStringList{"fire 21", "lose 1", "reset", "fire 22"} << QStringList{"fire 22"} << 1;
    // Reorderings of messages in flight: the older one is history.
    QTest::newRow("a fault's datagram lost, its restoration, the fault resent")
        << QStringList{"lose 1", "fault 21", "fault end 21"} << QStringList{} << 1;
    QTest::newRow("a fire's datagram lost, a reset, the fire resent")
        << QStringList{"lose 1", "fire 21", "reset"} << QStringList{} << 1;
    QTest::newRow("a restoration lost and resent after a repeat")
        << QStringList{"fault 21", "lose 1", "fault end 21", "fault 21"} << QStringList{"fault 21"} << 1;
    QTest::newRow("after a time set, a fault lost, its restoration, the fault resent")
        << QStringList{"fault 22", "set time", "lose 1", "fault 21", "fault end 21"} << QStringList{"fault 22"} << 1;
    QTest::newRow("a fault lost, its restoration, a time set, the fault resent")
        << QStringList{"lose 1", "fault 21", "fault end 21", "time set in flight"} << QStringList{} << 1;
    QTest::newRow("a fire lost, a reset, a time set, the fire resent")
        << QStringList{"lose 1", "fire 21", "reset", "time set in flight"} << QStringList{} << 1;
    QTest::newRow("a fire resent after its reset, its acknowledgement lost, then a heartbeat")
        << QStringList{"fire 21", "reset", "resend 1", "beats 1"} << QStringList{} << 0;
    QTest::newRow("a fault resent after its restoration, then the count goes on")
        << QStringList{"fault 21", "fault end 21", "resend 1", "fault 22"} << QStringList{"fault 22"} << 0;
    QTest::newRow("a copy 65 messages behind")
        << QStringList{"fault 21", "fault end 21", "others 64", "resend 65"} << QStringList{} << 0;
    QTest::newRow("a copy 130 messages behind")
        << QStringList{"fault 21", "fault end 21", "others 129", "resend 130"} << QStringList{} << 0;
    // A heartbeat the network delays or repeats is no restart.

    QTest::newRow("a repeated heartbeat, then a reset resent after a newer fire")
        << QStringList{"beats 1", "fire 21", "resends held", "lose 1", "reset", "fire 22", "all but 1 taken",
                       "repeat 3", "resends on"}
        << QStringList{"fire 22"} << 1;
    QTest::newRow("a delayed heartbeat, then a restoration resent after the fault again")
        << QStringList{"fault 21", "beats 1", "resends held", "lose 1", "fault end 21", "fault 21",
                       "all but 1 taken", "repeat 2", "resends on"}
        << QStringList{"fault 21"} << 1;
    // Heartbeats are judged in the order they came, after the events before them.
    QTest::newRow("a reset, 250 heartbeats and the same detector's fire in a burst")
        << QStringList{"fire 21", "reset, 250 beats, fire 21 in a burst"} << QStringList{"fire 21"} << 0;
}

void TestControllerOrder::genuineMessagesShownReorderingsKeptAsHistory()
{
    runRow();
}

void TestControllerOrder::copyOfAMessageResetBeforeARestartStaysHistory_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("its own controller's reset") << QStringList{"fault 21", "reset"};
    QTest::newRow("its end, then another controller's reset")
        << QStringList{"fault 21", "fault end 21", "reset 2"};
}

// The fault (message 0) and what came after it acknowledged, the fault's
// acknowledgement lost on the way: the copy the controller sends after a
// restart of the server is history, whatever reset came last.
void TestControllerOrder::copyOfAMessageResetBeforeARestartStaysHistory()
{
    QFETCH(QStringList, steps);
    for (const QString &step : steps)
        runStep(step);
    settle();
    QTRY_VERIFY(watchedCurrent().isEmpty());
    stopServer();
    startServer();
    m_told.clear();
    m_controller->clear();
    m_controller->sendDatagram(CFakeUdpController::message(kFault, 1, 0, CFakeUdpController::deviceRest(
                                                                             m_controller->clock(), 21)));
    QVERIFY(m_controller->waitForDatagrams(1));
    QTest::qWait(50);
    QVERIFY(watchedCurrent().isEmpty());
    QVERIFY(m_told.isEmpty());
    QVERIFY(m_router->flushLog());
    QVERIFY(m_fixture->syslogRows().last().contains(QLatin1String("\"copy\":true")));
}

// An installer reads why a message changed nothing in the daily log: a
// line for it, and a controller that keeps sending history costs one line
// per interval.
void TestControllerOrder::historyIsALineOfTheDailyLog()
{
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir(m_fixture->folder()).mkpath(QStringLiteral("Log")));
    QVERIFY(QDir::setCurrent(m_fixture->folder()));
    const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    for (const char *step : {"lose 1", "fault 21", "fault end 21", "lose 1", "fault 22", "fault end 22"})
        runStep(QLatin1String(step));
    settle();
    QTRY_COMPARE(loggedActions().size(), 4);
    qInstallMessageHandler(previous);
    QFile log(serverLog().filePath(QDateTime::currentDateTime()));
    QDir::setCurrent(previousFolder);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
    const QStringList history = lines.filter(QStringLiteral("kept as history"));
    QCOMPARE(history.size(), 1);
    QVERIFY2(history.first().contains(QStringLiteral("controller 1, message ")), qPrintable(history.first()));
}

// The serial link's frames carry no count: the frame it sends again after a
// kill of the server that came between the row and the controller reading
// its acknowledgement is the last frame the log holds.  It is acknowledged
// and written as a copy, never a second event.
void TestControllerOrder::serialFrameAcknowledgedBeforeAKillIsACopyAfterIt()
{
    CFakeSerialController serial;
    QVERIFY(serial.isOpen());
    QScopedPointer<ControllerVex> link;
    const auto startLink = [&] {
        link.reset(new ControllerVex(QStringLiteral("COM:") + serial.portPath(), 5, 250));
        link->setSettleMs(0);
        link->setPollInterval(10);
        connect(link.data(), &Controller::sendEvent, m_router.data(), &CEventProcess::handleEvent);
        return link->open();
    };
    QVERIFY(startLink());
    QByteArray data = QByteArray::fromHex("00010001000205180305070809");
    data.append(QByteArray(40, '\0'));
    const QByteArray fault = ServerControllerFrames::frame(kFault, data);
    serial.sendRaw(fault);
    QVERIFY(serial.waitForFrames(1));
    QCOMPARE(m_fixture->syslogRows().size(), 1);
    QCOMPARE(m_router->currentEvents().size(), 1);
    link.reset();
    stopServer();
    startServer();
    QVERIFY(startLink());
    serial.clear();
    m_told.clear();
    serial.sendRaw(fault);
    QVERIFY(serial.waitForFrames(1));
    const QStringList rows = m_fixture->syslogRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows.last().contains(QLatin1String("\"copy\":true")), qPrintable(rows.last()));
    QCOMPARE(m_router->currentEvents().size(), 1);
    QVERIFY(m_told.isEmpty());
    // A new frame after it is news again.
    serial.sendFrame(kFaultEnd, data);
    QVERIFY(serial.waitForFrames(2));
    QTRY_VERIFY(m_router->currentEvents().isEmpty());
}

QTEST_GUILESS_MAIN(TestControllerOrder)
#include "tst_controllerorder.moc"
