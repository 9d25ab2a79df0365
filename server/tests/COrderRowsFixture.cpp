#include "COrderRowsFixture.h"

#include "CServerContext.h"
#include "LoopbackOrvxSettings.h"

#include <QtTest>

QByteArray COrderRowsFixture::deviceRest(int second, quint8 device)
{
    QByteArray rest = QByteArray::fromHex("0001000205180305070800");
    rest[3] = char(device);
    rest[10] = char(second);
    rest.append(QByteArray(40, '\0'));
    rest.append(char(0x01)).append(char(0x02)).append(char(0x03)).append(char(device));
    rest.append(QByteArray(4, '\0'));
    return rest;
}

QByteArray COrderRowsFixture::controllerRest(int second)
{
    QByteArray rest = QByteArray::fromHex("180305070800");
    rest[5] = char(second);
    return rest + QByteArray(8, '\0');
}

void COrderRowsFixture::init()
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

void COrderRowsFixture::cleanup()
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
void COrderRowsFixture::startServer()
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
    m_link.reset(new ControllerOrvx(m_controller->commValue(), kLinkId, 240, m_port.data()));
    connect(m_link.data(), &Controller::sendEvent, m_router.data(), &CEventProcess::handleEvent);
}

// Gone as at a kill: what the log committed stays, nothing else.
void COrderRowsFixture::stopServer()
{
    m_link.reset();
    m_port.reset();
    m_router.reset();
}

// Its count from 0, its report that it started (控制器开机) the first
// message the server hears.
void COrderRowsFixture::restartReported(quint8 panel)
{
    // A fake that starts with a heartbeat has it lost: the report comes first.
    m_controller->loseNextBeats(1);
    m_controller->restart(CFakeUdpController::StartReport::Reported, panel);
    if (quint8(m_controller->numberedBack(0).at(5)) == kStarted)
        m_controller->loseNextBeats(0);
    else
        m_controller->sendControllerEvent(kStarted, panel);
}

void COrderRowsFixture::killServer()
{
    m_router->systemLog().dropUncommitted();
    stopServer();
}

void COrderRowsFixture::downServer(const QString &how)
{
    if (how == QLatin1String("killed"))
        killServer();
    else
        stopServer();
}

// What a client that was told every event holds: occurrences add their
// state, restorations end it.
QStringList COrderRowsFixture::clientPicture() const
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
QStringList COrderRowsFixture::loggedActions() const
{
    QStringList actions;
    for (const QString &row : m_fixture->syslogRows()) {
        if (!row.contains(QLatin1String("\"copy\":true")))
            actions << row.section(QLatin1Char('|'), 0, 0);
    }
    return actions;
}

QString COrderRowsFixture::labelOf(const CEvent &event)
{
    const QString kind = event.eventGroup == 1 || event.eventCode == 1 ? QStringLiteral("fire")
                                                                       : QStringLiteral("fault");
    return kind + QLatin1Char(' ') + QString::number(event.address);
}

// As the client applies what it is told: "h" 1 makes a state current, 0
// ends it, anything else changes nothing; a reset ends the states of the
// controller it names (every controller of its source when it names none).
QStringList COrderRowsFixture::watchedPicture() const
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

QStringList COrderRowsFixture::watchedCurrent() const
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
int COrderRowsFixture::historyRows() const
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
void COrderRowsFixture::sendBeats(int count)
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

void COrderRowsFixture::settle()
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
void COrderRowsFixture::runStep(const QString &step)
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
    } else if (words.first() == QLatin1String("elsewhere")) {
        // "elsewhere 9000": a controller of another link logs that many
        // faults meanwhile, each a row of the system log, after this
        // link's rows so far.
        settle();
        QVERIFY(m_router->flushLog());
        CEvent other = CServerFixture::event(kFault, 1, QStringLiteral("0102002150"), 2);
        other.com = kLinkId + 1;
        for (int row = 0; row < number; ++row)
            m_router->handleEvent(other.toVariant());
        QVERIFY(m_router->flushLog());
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

void COrderRowsFixture::addRowColumns()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("history");
}

void COrderRowsFixture::restartRows(const char *name, const QStringList &steps, const QStringList &shown,
                                    int history)
{
    for (const char *how : {"stopped", "killed"}) {
        QStringList expanded;
        for (const QString &step : steps)
            expanded << QString(step).replace(QLatin1String("SERVER"), QLatin1String("server ") + how);
        QTest::addRow("%s (server %s)", name, how) << expanded << shown << history;
    }
}

// The controller's word for the order is its count, within the messages it
// can still be sending again: its clock never drops a message, and a
// restart or a time set starts the order afresh.
void COrderRowsFixture::runRow()
{
    runRowWith([this](const QString &step) { runStep(step); });
}

void COrderRowsFixture::runRowWith(const std::function<void(const QString &)> &runOne)
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(int, history);
    for (const QString &step : steps) {
        runOne(step);
        if (QTest::currentTestFailed())
            return;
    }
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(watchedPicture(), shown, kSettleMs);
    QCOMPARE(watchedCurrent(), shown);
    QVERIFY(m_router->flushLog());
    QCOMPARE(historyRows(), history);
}
