#include "CDailyLog.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CFakeSerialController.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerOrvx.h"
#include "ControllerVex.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"
#include "ServerControllerFrames.h"
#include "ServerLog.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The controller's codes the order cases send, as the shipped catalogue
// has them: a fault and its end, a fire (a reset ends it), a reset.
const quint8 kFault = 7;
const quint8 kFaultEnd = 9;
const quint8 kFire = 2;
const quint8 kReset = 11;
// The controller's report that it started (控制器开机).
const quint8 kStarted = 12;
// A device at this address only fills the controller's count.
const int kFillerAddress = 100;
const int kSettleMs = 15000;
const int kResendMs = 120;
} // namespace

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
    void genuineMessagesShownReorderingsKeptAsHistory_data();
    void genuineMessagesShownReorderingsKeptAsHistory();
    void copyOfAMessageResetBeforeARestartStaysHistory_data();
    void copyOfAMessageResetBeforeARestartStaysHistory();
    void historyIsALineOfTheDailyLog();
    void serialFrameAcknowledgedBeforeAKillIsACopyAfterIt();

private:
    // One step of an order case: a message of the fake controller, a move
    // of its clock, a time set, a restart, a loss.
    void runStep(const QString &step);
    void sendBeats(int count);
    void settle();
    // "fault 21", "fire 22": what a client that was told every event holds,
    // and what the server holds current, of the devices below the filler.
    QStringList watchedPicture() const;
    QStringList watchedCurrent() const;
    static QString labelOf(const CEvent &event);
    int historyRows() const;
    void startServer();
    void stopServer();
    // Gone as at SIGKILL: what the log has not committed is lost.
    void killServer();
    // The server's restart as a step names it: "stopped" (SIGTERM, an
    // orderly end) or "killed" (SIGKILL).
    void downServer(const QString &how);
    void restartReported(quint8 panel = 1);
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
    // The controller sends nothing again until "resends on".
    bool m_resendsHeld = false;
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
    m_fixture.reset(new CServerFixture(true, CServerFixture::Catalogue::Shipped));
    QVERIFY(m_fixture->isValid());
    QVERIFY(eventCatalog->isRead());
    QVERIFY(!eventCatalog->contains(1));
    CServerContext::instance().mode = 1;
    CServerContext::instance().netAddress = QHostAddress(QHostAddress::LocalHost);
    m_beaconPeer.reset(new CLoopbackUdpPeer);
    QVERIFY(m_beaconPeer->bind());
    m_controller.reset(new CFakeUdpController);
    QVERIFY(m_controller->bind());
    m_controller->setResendMs(kResendMs);
    startServer();
}

void TestControllerOrder::cleanup()
{
    stopServer();
    m_controller.reset();
    m_beaconPeer.reset();
    m_fixture.reset();
    m_told.clear();
    m_resendsHeld = false;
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

// Its count from 0, its report that it started (控制器开机) the first
// message the server hears.
void TestControllerOrder::restartReported(quint8 panel)
{
    // A fake that starts with a heartbeat has it lost: the report comes first.
    m_controller->loseNextBeats(1);
    m_controller->restart(CFakeUdpController::StartReport::Reported, panel);
    if (quint8(m_controller->numberedBack(0).at(5)) == kStarted)
        m_controller->loseNextBeats(0);
    else
        m_controller->sendControllerEvent(kStarted, panel);
}

void TestControllerOrder::killServer()
{
    m_router->systemLog().dropUncommitted();
    stopServer();
}

void TestControllerOrder::downServer(const QString &how)
{
    if (how == QLatin1String("killed"))
        killServer();
    else
        stopServer();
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

// The rows of messages taken, copies left out (a slow acknowledgement
// brings a resend).
QStringList TestControllerOrder::loggedActions() const
{
    QStringList actions;
    for (const QString &row : m_fixture->syslogRows()) {
        if (!row.contains(QLatin1String("\"copy\":true")))
            actions << row.section(QLatin1Char('|'), 0, 0);
    }
    return actions;
}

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

QString TestControllerOrder::labelOf(const CEvent &event)
{
    const QString kind = event.eventGroup == 1 || event.eventCode == 1 ? QStringLiteral("fire")
                                                                       : QStringLiteral("fault");
    return kind + QLatin1Char(' ') + QString::number(event.address);
}

// As the client applies what it is told: "h" 1 makes a state current, 0
// ends it, anything else changes nothing; a reset ends the states of the
// controller it names (every controller of its source when it names none).
QStringList TestControllerOrder::watchedPicture() const
{
    QList<QPair<int, QString>> picture;
    for (const CEvent &event : m_told) {
        if (event.eventCode == kReset) {
            for (int i = picture.size() - 1; i >= 0; --i) {
                if (event.panelId == 0 || picture.at(i).first == event.panelId)
                    picture.removeAt(i);
            }
        }
        if (event.address == 0 || event.address >= kFillerAddress)
            continue;
        const QPair<int, QString> state(event.panelId, labelOf(event));
        if (event.eventProperty == 1) {
            if (!picture.contains(state))
                picture << state;
        } else if (event.eventProperty == 0) {
            picture.removeAll(state);
        }
    }
    QStringList labels;
    for (const auto &state : picture)
        labels << state.second;
    labels.sort();
    return labels;
}

QStringList TestControllerOrder::watchedCurrent() const
{
    QStringList current;
    for (const CEvent &event : m_router->currentEvents()) {
        if (event.address > 0 && event.address < kFillerAddress)
            current << labelOf(event);
    }
    current.sort();
    return current;
}

// Rows kept as older than the state they name; copies (a resend the server
// was slow to acknowledge, too) are apart.
int TestControllerOrder::historyRows() const
{
    int rows = 0;
    for (const QString &row : m_fixture->syslogRows()) {
        if (row.contains(QLatin1String("\"late\":true")) && !row.contains(QLatin1String("\"copy\":true")))
            ++rows;
    }
    return rows;
}

// Heartbeats are never sent again: while the server is up the step waits
// until it has answered as many datagrams, so that what comes next (a
// check, a kill) finds them taken.
// A controller numbers no heartbeat a window past its oldest unacknowledged
// message: they go in parts well within it.
void TestControllerOrder::sendBeats(int count)
{
    const int part = 32;
    for (int sent = 0; sent < count; sent += part) {
        const int beats = qMin(part, count - sent);
        m_controller->clear();
        for (int i = 0; i < beats; ++i) {
            // Messages waiting their turn (behind a report of the start not
            // yet acknowledged) go first.
            if (m_router)
                QVERIFY(QTest::qWaitFor([this] { return m_controller->sendBeat(1); }, kSettleMs));
            else
                m_controller->sendBeat(1);
        }
        if (m_router)
            QVERIFY(m_controller->waitForDatagrams(beats, kSettleMs));
    }
}

void TestControllerOrder::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->unacknowledged(), 0, kSettleMs);
}

// Steps: "fault 21", "fault end 21", "fire 21", "reset" (controller 1's;
// "reset 2": controller 2's, behind the same link), "others 130" (the filler
// device's fault, again and again; "others 200 of 2": controller 2's),
// "beats 200" (heartbeats, numbered from the same count), "resend 65" (the
// message sent 65 messages before the newest, its bytes again), "clock +30",
// "clock -120", "clock now+90" (the server's time and 90 s), "set time" (the
// client's 控制器对时 as the server relays it, once every message is
// acknowledged), "time set in flight" (the same while messages wait to be
// sent again), "hourly set" (the server's own time set at the hour),
// "restart" (the controller's; "restart unheard": the heartbeat it starts
// with lost on the way; "restart silent": it sends nothing first; "restart
// reported, unnumbered": its report carries no start number), "repeat 5"
// (the network delivers the message sent 5 before the newest again),
// "settled" (every message acknowledged), "server away 5" (the server
// stopped while the controller sends 5 heartbeats: its count begins at the
// controller's byte 5), "lose 1" (the next message's
// first datagram), "resends held" (the controller sends nothing again until
// "server killed, then resends": the server killed once every message but
// the lost one is logged, started again, and the resends go on), "report of
// 2" (controller 2 of the network behind the link reports its start, start
// number 2000), "all but 2 taken" (every message but the last two
// acknowledged).
void TestControllerOrder::runStep(const QString &step)
{
    const QStringList words = step.split(QLatin1Char(' '));
    const int number = words.last().toInt();
    const quint8 panel = 1;
    if (step.startsWith(QLatin1String("fault end")))
        m_controller->sendDeviceEvent(kFaultEnd, panel, number);
    else if (words.first() == QLatin1String("beats"))
        sendBeats(number);
    else if (words.first() == QLatin1String("resend")) {
        // Taken once the server acknowledges it again.
        settle();
        m_controller->clear();
        m_controller->sendDatagram(m_controller->numberedBack(number));
        QVERIFY(m_controller->waitForDatagrams(1));
    }
    else if (step == QLatin1String("time set in flight")) {
        // Every message but the lost one taken: the time set comes between
        // them and its resend.
        QTRY_VERIFY(m_controller->unacknowledged() <= 1);
        QVERIFY(m_link->sendCommand(QByteArray::fromHex("950000")));
    }
    else if (words.first() == QLatin1String("fault"))
        m_controller->sendDeviceEvent(kFault, panel, number);
    else if (words.first() == QLatin1String("fire"))
        m_controller->sendDeviceEvent(kFire, panel, number);
    else if (words.first() == QLatin1String("reset"))
        m_controller->sendControllerEvent(kReset, words.size() > 1 ? quint8(number) : panel);
    else if (words.first() == QLatin1String("others")) {
        // One filler device's fault again and again: the server tells it once.
        const int count = words.at(1).toInt();
        for (int i = 0; i < count; ++i)
            m_controller->sendDeviceEvent(kFault, words.size() > 2 ? quint8(number) : panel, kFillerAddress);
    } else if (words.first() == QLatin1String("report") && words.size() == 3) {
        // "report of 2": another controller of the network behind the link
        // reports its start; the link's count goes on.
        m_controller->sendNumbered(kStarted, quint8(number),
                                   CFakeUdpController::startReportRest(m_controller->clock(), quint16(1000 * number)));
    } else if (words.first() == QLatin1String("lose"))
        m_controller->loseNextSends(number);
    else if (step == QLatin1String("resends held")) {
        m_controller->setResendMs(0);
        m_resendsHeld = true;
    }
    else if (words.first() == QLatin1String("repeat")) {
        // The network delivers a datagram sent before again.
        QVERIFY(!m_controller->numberedBack(number).isEmpty());
        m_controller->sendDatagram(m_controller->numberedBack(number));
    } else if (step == QLatin1String("reset, 250 beats, fire 21 in a burst")) {
        // A controller that keeps no window: its datagrams, each sent once,
        // numbered on from its newest message.
        settle();
        m_controller->clear();
        const quint8 next = quint8(m_controller->numberedBack(0).at(7) + 1);
        m_controller->sendDatagram(CFakeUdpController::message(
            kReset, panel, next, CFakeUdpController::controllerRest(m_controller->clock())));
        for (int i = 1; i <= 250; ++i)
            m_controller->sendDatagram(CFakeUdpController::message(1, panel, quint8(next + i)));
        m_controller->sendDatagram(CFakeUdpController::message(
            kFire, panel, quint8(next + 251), CFakeUdpController::deviceRest(m_controller->clock(), 21)));
        QVERIFY(m_controller->waitForDatagrams(252, kSettleMs));
    } else if (step == QLatin1String("resends on")) {
        m_controller->setResendMs(kResendMs);
        m_resendsHeld = false;
    }
    else if (words.first() == QLatin1String("all") && words.size() == 4)
        QTRY_VERIFY(m_controller->unacknowledged() <= words.at(2).toInt());
    else if (step == QLatin1String("restart reported")) {
        settle();
        restartReported();
    } else if (step.startsWith(QLatin1String("restart reported by "))) {
        // A network powers on and controller N reports first.
        settle();
        restartReported(quint8(number));
    } else if (words.size() >= 2 && words.first() == QLatin1String("server")
               && (words.at(1).section(QLatin1Char(','), 0, 0) == QLatin1String("stopped")
                   || words.at(1).section(QLatin1Char(','), 0, 0) == QLatin1String("killed"))
               && step != QLatin1String("server killed, then resends")) {
        // "server stopped", "server killed, away 50" (heartbeats sent while it
        // is down), "server killed, fire 22 away" (sent while it is down,
        // sent again after its start).
        if (!m_resendsHeld)
            settle();
        downServer(words.at(1).section(QLatin1Char(','), 0, 0));
        if (step.contains(QLatin1String(", away ")))
            sendBeats(number);
        else if (step.contains(QLatin1String("fire")) && step.endsWith(QLatin1String(" away")))
            m_controller->sendDeviceEvent(kFire, panel, words.at(3).toInt());
        startServer();
    }
    else if (step == QLatin1String("server killed, then resends")) {
        // Every message but the lost one taken and logged before the kill.
        QTRY_VERIFY(m_controller->unacknowledged() <= 1);
        QVERIFY(m_router->flushLog());
        stopServer();
        startServer();
        m_controller->setResendMs(kResendMs);
        m_resendsHeld = false;
    }
    else {
        // What changes the controller's clock or count acts on what it sent.
        settle();
        if (words.first() == QLatin1String("clock")) {
            const QString shift = words.last();
            const QDateTime from = shift.startsWith(QLatin1String("now")) ? QDateTime::currentDateTime()
                                                                           : m_controller->clock();
            m_controller->setClock(from.addSecs(shift.mid(shift.indexOf(QRegularExpression(QStringLiteral("[+-]"))))
                                                    .toInt()));
        } else if (step == QLatin1String("set time")) {
            QVERIFY(m_link->sendCommand(QByteArray::fromHex("950000")));
        } else if (step == QLatin1String("hourly set")) {
            const QDateTime now = QDateTime::currentDateTime();
            m_link->sendBeaconAt(QDateTime(now.date(), QTime(now.time().hour(), 0, 1)));
        } else if (step == QLatin1String("restart")) {
            // As a controller starts: the report that it started is its first
            // message heard.
            restartReported();
        } else if (step == QLatin1String("settled")) {
            // Every message acknowledged: taken before what comes next.
        } else if (step == QLatin1String("restart reported, unnumbered")) {
            // An older controller: its report carries no start number.
            m_controller->restart(CFakeUdpController::StartReport::ReportedUnnumbered);
        } else if (step == QLatin1String("restart with its heartbeat")) {
            // A controller that reports no start: a heartbeat first.
            m_controller->restart(CFakeUdpController::StartReport::Unreported);
        } else if (step == QLatin1String("restart silent")) {
            m_controller->restart(CFakeUdpController::StartReport::Silent);
        } else if (step == QLatin1String("restart unheard")) {
            m_controller->loseNextBeats(1);
            m_controller->restart(CFakeUdpController::StartReport::Unreported);
        } else if (step.startsWith(QLatin1String("server away"))) {
            stopServer();
            sendBeats(number);
            startServer();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
    // The controller took the server's time before it sends again.
    if (step.endsWith(QLatin1String(" set")) || step == QLatin1String("set time"))
        QTRY_VERIFY(qAbs(m_controller->clock().secsTo(QDateTime::currentDateTime())) < 5);
}

void TestControllerOrder::genuineMessagesShownReorderingsKeptAsHistory_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("history");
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
    QTest::newRow("a restart with the clock 30 s earlier")
        << QStringList{"fault 21", "fault end 21", "restart", "clock -30", "fault 21"} << QStringList{"fault 21"}
        << 0;
    QTest::newRow("a restart within the same clock second")
        << QStringList{"fault 22", "fault 21", "fault end 21", "restart", "fault 21"}
        << QStringList{"fault 21", "fault 22"} << 0;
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
    QTest::newRow("the server's count began at byte 5, the controller restarts from 0 and fires")
        << QStringList{"server away 5", "fire 21", "reset", "restart", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("a restart, the same fire with a clock that stands still")
        << QStringList{"beats 1", "fire 21", "reset", "restart", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("a restart, the same fault within the same clock second")
        << QStringList{"beats 1", "fault 21", "fault end 21", "restart", "fault 21"} << QStringList{"fault 21"} << 0;
    // A restart whose heartbeat was lost: its first message repeats, byte for
    // byte, one from before it, which the count alone takes for a resend;
    // the next heartbeat, or the next message, shows the count began anew.
    QTest::newRow("a restart unheard, the same fire as before it, a heartbeat")
        << QStringList{"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "beats 1"}
        << QStringList{"fire 21"} << 0;
    QTest::newRow("a restart unheard, the same fire as before it, another device's fault")
        << QStringList{"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "fault 22"}
        << QStringList{"fault 22", "fire 21"} << 0;
    QTest::newRow("a restart unheard, the same fault within the same clock second, a heartbeat")
        << QStringList{"beats 1", "fault 21", "fault end 21", "restart unheard", "fault 21", "settled", "beats 1"}
        << QStringList{"fault 21"} << 0;
    // The fault ended before the restart: shown only if the heartbeat on
    // its restoration's place proves the restart.
    QTest::newRow("a restart unheard, its first message a fault ended before it, a heartbeat")
        << QStringList{"beats 1", "fault 22", "fault end 22", "restart unheard", "fault 22", "settled", "beats 1"}
        << QStringList{"fault 22"} << 0;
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
    QTest::newRow("after a restart, a fault lost, its restoration, the fault resent")
        << QStringList{"fault 21", "fault end 21", "restart", "clock +5", "lose 1", "fault 21", "fault end 21"}
        << QStringList{} << 1;
    QTest::newRow("after a time set, a fault lost, its restoration, the fault resent")
        << QStringList{"fault 22", "set time", "lose 1", "fault 21", "fault end 21"} << QStringList{"fault 22"} << 1;
    QTest::newRow("a fault lost, its restoration, a time set, the fault resent")
        << QStringList{"lose 1", "fault 21", "fault end 21", "time set in flight"} << QStringList{} << 1;
    QTest::newRow("a fire lost, a reset, a time set, the fire resent")
        << QStringList{"lose 1", "fire 21", "reset", "time set in flight"} << QStringList{} << 1;
    QTest::newRow("a fault lost, its restoration logged, the server killed, the fault resent")
        << QStringList{"fault 22", "resends held", "lose 1", "fault 21", "fault end 21", "server killed, then resends"}
        << QStringList{"fault 22"} << 1;
    QTest::newRow("a restoration lost, the fault again logged, the server killed, the restoration resent")
        << QStringList{"resends held", "fault 21", "lose 1", "fault end 21", "fault 21", "server killed, then resends"}
        << QStringList{"fault 21"} << 1;
    QTest::newRow("a fire resent after its reset, its acknowledgement lost, then a heartbeat")
        << QStringList{"fire 21", "reset", "resend 1", "beats 1"} << QStringList{} << 0;
    QTest::newRow("a fault resent after its restoration, then the count goes on")
        << QStringList{"fault 21", "fault end 21", "resend 1", "fault 22"} << QStringList{"fault 22"} << 0;
    QTest::newRow("a copy 65 messages behind")
        << QStringList{"fault 21", "fault end 21", "others 64", "resend 65"} << QStringList{} << 0;
    QTest::newRow("a copy 130 messages behind")
        << QStringList{"fault 21", "fault end 21", "others 129", "resend 130"} << QStringList{} << 0;
    // The server's own restarts, each as SIGTERM ends it and as SIGKILL
    // does: its count goes on from where the controller's stands, the
    // heartbeats since the last row included.
    const auto restartRows = [](const char *name, const QStringList &steps, const QStringList &shown,
                                int history) {
        for (const char *how : {"stopped", "killed"}) {
            QStringList expanded;
            for (const QString &step : steps)
                expanded << QString(step).replace(QLatin1String("SERVER"), QLatin1String("server ") + how);
            QTest::addRow("%s (server %s)", name, how) << expanded << shown << history;
        }
    };
    restartRows("fire, reset, 253 heartbeats, restart, two fires",
                {"fire 21", "reset", "beats 253", "SERVER", "fire 21", "fire 22"}, {"fire 21", "fire 22"}, 0);
    restartRows("fire, reset, 200 heartbeats, the server away while 50 go by, fire",
                {"fire 21", "reset", "beats 200", "SERVER, away 50", "fire 21"}, {"fire 21"}, 0);
    restartRows("fire, reset, 230 heartbeats, a fire sent while the server is away and sent again",
                {"fire 21", "reset", "beats 230", "SERVER, fire 22 away"}, {"fire 22"}, 0);
    restartRows("fault, 230 heartbeats, restart, its restoration first",
                {"fault 21", "beats 230", "SERVER", "fault end 21"}, {}, 0);
    restartRows("fire, 230 heartbeats, restart, a reset first", {"fire 21", "beats 230", "SERVER", "reset"}, {},
                0);
    restartRows("fire, 200 heartbeats, reset, restart, the same detector's fire",
                {"fire 21", "beats 200", "reset", "SERVER", "fire 21"}, {"fire 21"}, 0);
    restartRows("fire, reset, restart, the same bytes 256 messages later",
                {"fire 21", "reset", "SERVER", "others 254", "fire 21"}, {"fire 21"}, 0);
    restartRows("a log across a restart of the count, a reset resent after the server's restart",
                {"beats 20", "fire 21", "reset", "restart reported", "fire 22", "resends held", "lose 1", "reset",
                 "fire 23", "all but 1 taken", "SERVER", "resends on"},
                {"fire 23"}, 1);
    restartRows("a start report repeated by the network after the server's restart, a reset resent late",
                {"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fault 22",
                 "all but 1 taken", "SERVER", "repeat 5", "beats 1", "resends on"},
                {"fault 22"}, 1);
    restartRows("two restarts reported, the server's restart between, the clock standing still, the same fire",
                {"restart reported", "fire 21", "reset", "SERVER", "restart reported", "fire 21"}, {"fire 21"}, 0);
    restartRows("two restarts reported without a start number, the server's restart between, another fire",
                {"restart reported, unnumbered", "fire 21", "reset", "SERVER", "restart reported, unnumbered",
                 "fire 22"},
                {"fire 22"}, 0);
    restartRows("a controller restarted while the server was away, its first heartbeat lost, three fires",
                {"beats 1", "fire 21", "reset", "SERVER, away 0", "restart unheard", "fire 21", "fire 22",
                 "fire 23"},
                {"fire 21", "fire 22", "fire 23"}, 0);
    // What a restart of the count needs to be proven after a restart of the
    // server: the messages kept as history since the count last went on, and
    // the heartbeats' places within its window.
    restartRows("a restart unheard, the same fire held as a copy, the server's restart, the next message proves it",
                {"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "SERVER", "fault 22"},
                {"fault 22", "fire 21"}, 0);
    restartRows("heartbeats, a reset, the server's restart, a restart unheard, a fire on a heartbeat's place",
                {"beats 3", "reset", "SERVER", "restart unheard", "fire 21"}, {"fire 21"}, 0);
    // After a start, reported or proven, a datagram of the old count that the
    // network held back or repeated is the old count's copy: the same place
    // and bytes as a message taken in the old count, whatever the new count
    // did since.
    restartRows("network of 3: an old fire repeated ahead of the reports, the server's restart, the last report on "
                "its place",
                {"beats 2", "fire 21", "reset", "restart reported", "settled", "repeat 2", "report of 2", "settled",
                 "SERVER", "report of 3"},
                {}, 1);
    restartRows("network of 2: an old fire repeated, the server's restart, its controller's report",
                {"beats 3", "fire 21", "reset", "restart reported by 2", "settled", "repeat 2", "beats 1", "SERVER",
                 "report of 1"},
                {}, 1);
    restartRows("a fault, a reset, the fault again, a restart reported, the first fault repeated, the server's "
                "restart, the doubt settled",
                {"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3", "beats 1",
                 "SERVER", "beats 2"},
                {"fault 21"}, 0);
    // An earlier count's heartbeat is no copy any more once the link surely
    // numbered a lap of messages after it, over the counts since: there the
    // new count's own heartbeat settles the doubt, and the reset that
    // proved the restart ends the fire.
    restartRows("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat a lap after the "
                "first count's",
                {"beats 41", "restart reported", "beats 212", "SERVER", "restart reported", "restart silent",
                 "fault end 30", "fire 21", "restart silent", "reset", "beats 1"},
                {}, 2);
    QTest::newRow("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat a lap after the "
                  "first count's")
        << QStringList{"beats 41", "restart reported", "beats 212", "restart reported", "restart silent",
                       "fault end 30", "fire 21", "restart silent", "reset", "beats 1"}
        << QStringList{} << 2;
    // One message less after it, the network may still deliver it: a copy.
    QTest::newRow("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat short of a lap")
        << QStringList{"beats 40", "restart reported", "beats 212", "restart reported", "restart silent",
                       "fault end 30", "fire 21", "restart silent", "reset", "beats 1"}
        << QStringList{"fire 21"} << 1;
    restartRows("a reset held back, a restart reported, a new fire, the held reset, a heartbeat",
                {"fire 21", "reset", "restart reported", "fire 22", "SERVER", "repeat 2", "beats 1"}, {"fire 22"},
                0);
    restartRows("a reset held back behind heartbeats, a restart reported, a fire and a fault, the held reset",
                {"beats 3", "fire 21", "reset", "beats 5", "restart reported", "fire 22", "fault 23", "SERVER",
                 "repeat 8", "beats 1"},
                {"fault 23", "fire 22"}, 0);
    restartRows("a fault held back after its restoration, a restart reported, a fire, the held fault",
                {"fault 21", "fault end 21", "restart reported", "fire 22", "SERVER", "repeat 3", "beats 1"},
                {"fire 22"}, 0);
    QTest::newRow("a reset held back, a restart reported, a new fire, the held reset, a heartbeat")
        << QStringList{"fire 21", "reset", "restart reported", "fire 22", "settled", "repeat 2", "beats 1"}
        << QStringList{"fire 22"} << 0;
    QTest::newRow("a reset held back behind heartbeats, a restart reported, a fire and a fault, the held reset")
        << QStringList{"beats 3", "fire 21", "reset", "beats 5", "restart reported", "fire 22", "fault 23", "settled",
                       "repeat 8", "beats 1"}
        << QStringList{"fault 23", "fire 22"} << 0;
    QTest::newRow("a fault held back after its restoration, a restart reported, a fire, the held fault")
        << QStringList{"fault 21", "fault end 21", "restart reported", "fire 22", "settled", "repeat 3", "beats 1"}
        << QStringList{"fire 22"} << 0;
    // The old count's fault before a reset, repeated by the network after a
    // reported start, is shown on doubt at its place in the new count; once
    // the new count's heartbeat there shows it the old count's, the state is
    // again what the old count's newest fault, after the reset, made it.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated, the doubt settled")
        << QStringList{"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3",
                       "beats 3"}
        << QStringList{"fault 21"} << 0;
    // A network powers on: each controller behind the link reports its
    // start.  The network's copy of the first report, after the others, is
    // a copy, not a new start: a reset overtaken by a fire still ends
    // nothing newer, and a fire resent after its reset stays history.
    for (const int controllers : {2, 4}) {
        QStringList reports{"restart reported"};
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        reports << QStringLiteral("settled");
        const int firstReportBack = controllers - 1;
        QTest::addRow("network of %d: the first report copied after a fire, its overtaken reset", controllers)
            << reports + QStringList{"resends held", "lose 1", "reset", "fire 21", "all but 1 taken",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 2), "resends on"}
            << QStringList{"fire 21"} << 1;
        QTest::addRow("network of %d: the first report copied before a fire, its overtaken reset", controllers)
            << reports + QStringList{"resends held", "lose 1", "reset",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 1), "fire 21",
                                     "all but 1 taken", "resends on"}
            << QStringList{"fire 21"} << 1;
        QTest::addRow("network of %d: a fire resent after its reset and the first report's copy", controllers)
            << reports + QStringList{"resends held", "lose 1", "fire 21", "reset", "all but 1 taken",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 2), "resends on"}
            << QStringList{} << 1;
    }
    // A network powers on, a reset, then a controller restarts and reports
    // nothing: its first message lands on the first report's place with
    // other bytes, a place the earlier count took.  That proves the restart;
    // the fire is never ranked behind the reset.
    for (const int controllers : {2, 4}) {
        QStringList steps{"restart reported"};
        for (int other = 2; other <= controllers; ++other)
            steps << QStringLiteral("report of %1").arg(other);
        QTest::addRow("network of %d: a reset, a restart reported by nobody, a fire on the first report's place",
                      controllers)
            << steps + QStringList{"settled", "reset", "restart silent", "fire 22"} << QStringList{"fire 22"} << 0;
    }
    // A network powers on and the network repeats an old fire ahead of the
    // reports.  Once the power-on's next report takes the fire's place, or
    // the fire's own controller reports its start after the fire came (it
    // numbers nothing new before its report is acknowledged), the fire was
    // the old count's and the old reset ended it.  Came after its
    // controller's report, it may be the new count's own: shown.
    for (const int controllers : {3, 4}) {
        QStringList steps{QStringLiteral("beats %1").arg(controllers - 1), "fire 21", "reset", "restart reported",
                          "settled", "repeat 2"};
        QStringList reports;
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        QTest::addRow("network of %d: an old fire repeated ahead of the reports, the last report on its place",
                      controllers)
            << steps + reports << QStringList{} << 1;
    }
    QTest::newRow("network of 2: an old fire repeated before its controller's report")
        << QStringList{"beats 3", "fire 21", "reset", "restart reported by 2", "settled", "repeat 2", "report of 1"}
        << QStringList{} << 1;
    QTest::newRow("network of 2: an old fire repeated after its controller's report")
        << QStringList{"beats 3", "fire 21", "reset", "restart reported by 2", "report of 1", "settled",
                       "repeat 3"}
        << QStringList{"fire 21"} << 0;
    // A network powers on; the fire's own controller reports first, then the
    // network repeats the old fire: it may be the new count's own, shown.
    // But another controller that reported after the fire came numbers
    // nothing before its report is acknowledged: its message on a place
    // before the fire's was numbered after the fire, so the fire was the old
    // count's and the old reset ended it.  Its report alone proves nothing,
    // nor does a message of the fire's own controller, nor one of a
    // controller whose report came before the fire.
    for (const int controllers : {2, 4}) {
        QStringList steps{QStringLiteral("beats %1").arg(controllers + 1), "fire 21", "reset",
                          "restart reported by 1", "settled", "repeat 2"};
        QStringList reports;
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        reports << QStringLiteral("settled");
        const QString lastReporter = QStringLiteral("others 1 of %1").arg(controllers);
        QTest::addRow("network of %d: an old fire repeated after its controller's report, a later reporter's "
                      "message before its place",
                      controllers)
            << steps + reports + QStringList{lastReporter} << QStringList{} << 1;
        QTest::addRow("network of %d: an old fire repeated after its controller's report, the later reports only",
                      controllers)
            << steps + reports << QStringList{"fire 21"} << 0;
        QTest::addRow("network of %d: an old fire repeated after its controller's report, its controller's message "
                      "before its place",
                      controllers)
            << steps + reports + QStringList{"others 1"} << QStringList{"fire 21"} << 0;
        QStringList reportedFirst{QStringLiteral("beats %1").arg(controllers + 1), "fire 21", "reset",
                                  "restart reported by 1"};
        QTest::addRow("network of %d: an old fire repeated after every report, a reporter's message before its "
                      "place",
                      controllers)
            << reportedFirst + reports + QStringList{QStringLiteral("repeat %1").arg(controllers + 1), lastReporter}
            << QStringList{"fire 21"} << 0;
    }
    restartRows("network of 2: an old fire repeated after its controller's report, the server's restart, a later "
                "reporter's message before its place",
                {"beats 3", "fire 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                 "settled", "SERVER", "others 1 of 2"},
                {}, 1);
    // The same with an old fault; the new count's own fault and its
    // restoration (each sent once) come behind the place given on doubt, the
    // restoration kept as history because of the doubt; the server restarts
    // before the later reporter's message settles it: the restoration ends
    // the fault.
    restartRows("network of 2: an old fault repeated after its controller's report, the new count's fault and "
                "restoration behind it, the server's restart, a later reporter's message before its place",
                {"beats 5", "fault 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                 "settled", "resends held", "fault 21", "fault end 21", "all but 0 taken", "resends on", "SERVER",
                 "others 1 of 2"},
                {}, 2);
    QTest::newRow("network of 2: an old fault repeated after its controller's report, the new count's fault and "
                  "restoration behind it, a later reporter's message before its place")
        << QStringList{"beats 5", "fault 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                       "settled", "resends held", "fault 21", "fault end 21", "all but 0 taken", "resends on",
                       "others 1 of 2"}
        << QStringList{} << 2;
    // The old count set the fault again after its reset; the network repeats
    // the first fault after a reported start, and the new count's own
    // heartbeat on its place shows the copy the old count's: the state is
    // as it was before the copy came, the fault set after the reset still
    // on.  Without the fault again, the reset ended it.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated and settled")
        << QStringList{"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3", "beats 3"}
        << QStringList{"fault 21"} << 0;
    QTest::newRow("a fault, a reset, a restart reported, the fault repeated and settled")
        << QStringList{"beats 3", "fault 21", "reset", "restart reported", "settled", "repeat 2", "beats 3"}
        << QStringList{} << 1;
    // What the rows held as history is held again at the server's start,
    // however many heartbeats followed the newest row: a restart nobody
    // reported, proven after the server's restart, judges it again.
    for (const int beats : {1, 5, 200}) {
        const QByteArray name = QStringLiteral("heartbeats, fire, reset, %1 heartbeats, a restart unheard on a clock "
                                               "standing still, the same fire, the server's restart, a fault")
                                    .arg(beats)
                                    .toUtf8();
        restartRows(name.constData(),
                    {"beats 3", "fire 21", "reset", QStringLiteral("beats %1").arg(beats), "restart with its heartbeat",
                     "beats 2", "fire 21", "settled", "SERVER", "fault 22"},
                    {"fault 22", "fire 21"}, 0);
    }
    restartRows("a restart unheard after 5 heartbeats, the same fire held as a copy, the server's restart, the next "
                "message proves it",
                {"beats 1", "fire 21", "reset", "beats 5", "restart unheard", "fire 21", "settled", "SERVER",
                 "fault 22"},
                {"fault 22", "fire 21"}, 0);
    // The heartbeat that settled a doubt stays the last message at its place
    // across the server's restart: its copy proves no restart, and a copy of
    // the restoration that proved the real one stays a copy (the settled
    // doubt showed the fault the old count's, which the restoration ended).
    restartRows("a restart unheard, a restoration proves it, a heartbeat settles the fault's doubt, its copy",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2", "SERVER", "repeat 0",
                 "repeat 2", "beats 1"},
                {}, 2);
    // The doubt, and the restoration kept as history because of it, stay
    // known across the server's restart: the heartbeat that settles the
    // doubt after it still ends the fault.
    restartRows("a restart unheard, a restoration on a heartbeat's place, the server's restart, the doubt settled",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "SERVER", "beats 2"}, {}, 2);
    restartRows("a restart unheard, a restoration on a heartbeat's place, the doubt settled, the server's restart",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2", "SERVER", "beats 1"},
                {}, 2);
    // Two places given one fire on doubt stay known across the server's
    // restart, and so does where the state goes once one is settled.
    restartRows("a fire resent after a reset and a newer fire, a restart silent proven, the server's restart, its "
                "messages on both places",
                {"beats 1", "resends held", "lose 1", "fire 21", "reset", "fire 21", "all but 1 taken", "resends on",
                 "restart silent", "fault 22", "SERVER", "resends held", "lose 1", "fault 23", "fault 24", "fault 25",
                 "all but 1 taken", "resends on"},
                {"fault 22", "fault 23", "fault 24", "fault 25", "fire 21"}, 1);
    // Where the state goes back to once the doubt is settled stays known
    // across the server's restart.
    restartRows("a fault, a reset, the fault again, a restart reported, the first fault repeated, the server's "
                "restart, its place filled",
                {"beats 1", "fault 21", "reset", "fault 21", "restart reported", "repeat 3", "SERVER", "fault 22"},
                {"fault 21", "fault 22"}, 0);
    // A heartbeat the network delays or repeats is no restart.

    QTest::newRow("a repeated heartbeat, then a reset resent after a newer fire")
        << QStringList{"beats 1", "fire 21", "resends held", "lose 1", "reset", "fire 22", "all but 1 taken",
                       "repeat 3", "resends on"}
        << QStringList{"fire 22"} << 1;
    QTest::newRow("a delayed heartbeat, then a restoration resent after the fault again")
        << QStringList{"fault 21", "beats 1", "resends held", "lose 1", "fault end 21", "fault 21",
                       "all but 1 taken", "repeat 2", "resends on"}
        << QStringList{"fault 21"} << 1;
    // A restart proven late: what was kept as history since is judged again,
    // endings included.  The restoration lands on a heartbeat's place and
    // proves the restart; the fault shown before it may be the new count's,
    // sent after the restoration (a count of three heartbeats, then a
    // restart whose fault overtook its restoration, makes the same
    // datagrams): in doubt it stays shown, and the restoration that comes
    // before it by its byte is history.
    QTest::newRow("a restart unheard, a restoration on a heartbeat's place")
        << QStringList{"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 1"}
        << QStringList{"fault 21"} << 1;
    // Once the new count's own heartbeat comes to the place the fault (or
    // the fire) was given on doubt, it was the old count's: the new count's
    // restoration (or reset) kept as history before it ends it after all,
    // and a second row of that message says so for a restart of the server.
    QTest::newRow("a restart unheard, a restoration on a heartbeat's place, the doubt settled")
        << QStringList{"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2"}
        << QStringList{} << 2;
    // The old count's fault, resent after its own restoration, is history;
    // judged again on doubt once the restart is proven, it is shown at its
    // place in the new count.  The new count's heartbeat there shows it the
    // old count's: the restoration the old count sent after it ends it.
    QTest::newRow("a fault resent after its restoration, a restart unheard, the doubt settled")
        << QStringList{"beats 3", "resends held", "lose 1", "fault 21", "fault end 21", "all but 1 taken",
                       "resends on", "restart unheard", "fire 22", "settled", "beats 2"}
        << QStringList{"fire 22"} << 2;
    restartRows("a fault resent after its restoration, a restart unheard, the server's restart, the doubt settled",
                {"beats 3", "resends held", "lose 1", "fault 21", "fault end 21", "all but 1 taken", "resends on",
                 "restart unheard", "fire 22", "settled", "SERVER", "beats 2"},
                {"fire 22"}, 2);
    QTest::newRow("a restart unheard, a reset on a heartbeat's place, the doubt settled")
        << QStringList{"beats 3", "fire 21", "fault 22", "restart unheard", "reset", "settled", "beats 3"}
        << QStringList{} << 3;
    // A clock that stands still: the new count's fault at 3 repeats the
    // old count's bytes there and comes first, on doubt; its fault at 1 and
    // restoration at 2, resent, come after.  The fault at 3 may be the new
    // count's, after the restoration: it stays shown.
    QTest::newRow("a restart reported, its fault like the old count's first, its earlier fault and restoration resent")
        << QStringList{"beats 3", "fault 21", "fault end 21", "restart reported", "resends held", "lose 2",
                       "fault 21", "fault end 21", "fault 21", "all but 2 taken", "resends on"}
        << QStringList{"fault 21"} << 1;
    // The network repeats the old count's fault sent before a reset, after
    // a restart reported: the new count has not filled its place, so it is
    // shown there on doubt.  The new count's own message there shows it the
    // old count's, which the reset ended; the same fault sent after the
    // reset still shows the device.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated, its place filled")
        << QStringList{"beats 1", "fault 21", "reset", "fault 21", "restart reported", "repeat 3", "fault 22"}
        << QStringList{"fault 21", "fault 22"} << 0;
    // Two fires of one detector go to the new count on doubt: the one shown
    // before the proof, sent after the reset, and one sent before the reset
    // and resent late.  The new count's own message on the earlier one's
    // place shows that one the old count's, which the reset ended; the later
    // fire, still on doubt, keeps the detector in fire.
    QTest::newRow("a fire resent after a reset and a newer fire, a restart silent, its message on the resent one's place")
        << QStringList{"beats 1", "resends held", "lose 1", "fire 21", "reset", "fire 21", "all but 1 taken",
                       "resends on", "restart silent", "fault 22", "fault 23"}
        << QStringList{"fault 22", "fault 23", "fire 21"} << 1;
    // A place held only on doubt proves nothing of what the new count sent
    // there: its fire on the place, byte for byte a fire of a count before
    // the last (the clock standing still), is news, never a copy.
    QTest::newRow("a restart unheard, a fault held on doubt, the new count's fire on its place as two counts back")
        << QStringList{"beats 3", "fire 22", "reset", "restart reported", "fault 23", "fault end 23", "fault 21",
                       "restart unheard", "fault end 21", "settled", "beats 1", "fire 22"}
        << QStringList{"fire 22"} << 2;
    QTest::newRow("a restart reported, the restoration it sent first")
        << QStringList{"beats 3", "fault 21", "restart reported", "fault end 21"} << QStringList{} << 0;
    // A restoration the network repeats, kept as history before a restart
    // nobody reported, may be the old count's: it never makes the new
    // count's fault of the same device, on an earlier byte, history.
    QTest::newRow("a restoration repeated, a restart unheard, the same device's fault on an earlier byte")
        << QStringList{"beats 1", "fault 21", "beats 1", "fault end 21", "repeat 0", "restart unheard", "fault 22",
                       "fault 21"}
        << QStringList{"fault 21", "fault 22"} << 0;
    // A reset resent late is history before a restart nobody reported; once
    // the restart is proven it still ends no more than it did then.
    QTest::newRow("a reset resent after a newer fault, a restart unheard, another device's fault")
        << QStringList{"beats 3", "resends held", "lose 1", "reset", "fault 22", "all but 1 taken", "resends on",
                       "restart unheard", "fault 23"}
        << QStringList{"fault 22", "fault 23"} << 1;
    // A fire shown before the restart is proven may be the new count's: a
    // reset the new count sent before it, resent late, proves the restart
    // and ends nothing after it.
    QTest::newRow("a restart unheard, its reset resent after its fire proves the restart")
        << QStringList{"restart reported", "fault 23", "restart unheard", "resends held", "lose 1", "reset",
                       "fire 21", "all but 1 taken", "resends on"}
        << QStringList{"fire 21"} << 1;
    // A reset of the new count, resent after newer messages, still ends what
    // the old count set.
    QTest::newRow("a fire, a restart reported, a reset resent after a newer fault")
        << QStringList{"fire 21", "restart reported", "resends held", "lose 1", "reset", "fault 22",
                       "all but 1 taken", "resends on"}
        << QStringList{"fault 22"} << 1;
    // Two restarts with a clock that stands still: the second report repeats
    // the first byte for byte, and so do the messages after it.
    QTest::newRow("two restarts reported, the clock standing still, the same fire after each")
        << QStringList{"restart reported", "fire 21", "reset", "restart reported", "fire 21"}
        << QStringList{"fire 21"} << 0;
    // Reports without a start number read alike: the second is taken for a
    // copy, and the restart is proven by the next message on a taken place.
    QTest::newRow("two restarts reported without a start number, the clock standing still, another fire after")
        << QStringList{"restart reported, unnumbered", "fire 21", "reset", "restart reported, unnumbered",
                       "fire 22"}
        << QStringList{"fire 22"} << 0;
    // The network repeats or holds back a report of the start like any
    // datagram: a copy of it after newer messages of its count is no start.
    QTest::newRow("a start report repeated by the network after newer messages, a reset resent late")
        << QStringList{"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fault 22",
                       "all but 1 taken", "repeat 5", "beats 1", "resends on"}
        << QStringList{"fault 22"} << 1;
    QTest::newRow("a start report repeated by the network after newer messages, a reset resent late after a fire")
        << QStringList{"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fire 22",
                       "all but 1 taken", "repeat 5", "beats 1", "resends on"}
        << QStringList{"fire 22"} << 1;
    // A resend from before a restart (its acknowledgement lost) stays history.
    QTest::newRow("a fault resent after its restoration, then a restart with its heartbeat behind")
        << QStringList{"beats 254", "fault 21", "fault end 21", "beats 2", "resend 3", "restart with its heartbeat"}
        << QStringList{} << 0;
    QTest::newRow("a fault resent after its restoration, then a restart reported")
        << QStringList{"beats 2", "fault 21", "fault end 21", "resend 1", "restart reported"} << QStringList{} << 0;
    // Heartbeats are judged in the order they came, after the events before them.
    QTest::newRow("a reset, 250 heartbeats and the same detector's fire in a burst")
        << QStringList{"fire 21", "reset, 250 beats, fire 21 in a burst"} << QStringList{"fire 21"} << 0;
}

// The controller's word for the order is its count, within the messages it
// can still be sending again: its clock never drops a message, and a
// restart or a time set starts the order afresh.
void TestControllerOrder::genuineMessagesShownReorderingsKeptAsHistory()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(int, history);
    for (const QString &step : steps) {
        runStep(step);
        if (QTest::currentTestFailed())
            return;
    }
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(watchedPicture(), shown, kSettleMs);
    QCOMPARE(watchedCurrent(), shown);
    QVERIFY(m_router->flushLog());
    QCOMPARE(historyRows(), history);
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
