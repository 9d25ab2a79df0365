#include "CAlarmSite.h"
#include "CFakeRemoteCentre.h"
#include "CClientSocket.h"
#include "CFakeUdpController.h"
#include "COperatorCommands.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "CSysConfig.h"
#include "SerialSiteSteps.h"
#include "ServerControllerFrames.h"
#include "SystemPorts.h"

#include <QtTest>

#include <algorithm>

using namespace SerialSiteSteps;

namespace {
// The serial code of a restoration.
constexpr quint8 Restored = 9;
// The network controllers' code of their reset.
constexpr quint8 ControllerReset = 11;
constexpr int SendsPerLogWrite = 10;
// Longer than the server's supervision pass (made 1.1 s for the silence
// drill) and three times the interval of a controller speaking once a
// second, so that controller is never judged silent.
constexpr int SilenceLimitSecs = 3;
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
} // namespace

// The real server and monitoring client from one application folder, a
// serial controller on a pty and a remote centre on loopback: what a
// controller reports must reach the server's log, the remote centre and the
// client, and survive a server crash.
class tst_AlarmPath : public QObject
{
    Q_OBJECT

private:
    static QString framesText(const CFakeSerialController &controller)
    {
        QStringList frames;
        for (const QByteArray &frame : controller.frames())
            frames.append(QString::fromLatin1(frame.toHex()));
        return frames.join(' ');
    }

    static int rowsWithContent(const CAlarmSite &site, const QString &content)
    {
        const auto rows = site.runLog();
        return int(std::count_if(rows.cbegin(), rows.cend(), [&](const auto &row) { return row.second == content; }));
    }

    static int alarmsInRunLog(const CAlarmSite &site)
    {
        return int(site.runLogActions().count(FireAction));
    }

    static QString runLogText(const CAlarmSite &site)
    {
        QString text;
        for (const auto &row : site.runLog())
            text += row.first + QLatin1Char(' ') + row.second + QLatin1Char('\n');
        return text;
    }

    static QString eventsText(const QList<CEvent> &events)
    {
        QStringList lines;
        for (const CEvent &event : events)
            lines.append(QStringLiteral("%1/%2/%3/%4").arg(event.m_nControllerId).arg(event.m_nEventCode)
                             .arg(event.m_strDeviceCode, event.m_strDeviceText));
        return lines.join('\n');
    }

    // The client's own link, logged in as the operator on duty, recording
    // every event the server sends it.
    bool logIn(CClientSocket &link, QList<CEvent> &events)
    {
        connect(&link, &CClientSocket::receiveServerData, this,
                [&events](const QVariant &data) { events.append(CEvent::fromVariant(data)); });
        // The client connects when its login asks it to.  A fresh client:
        // no session of its own to log in again at the connection.
        loginState = 0;
        link.connectToServer(QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        if (!QTest::qWaitFor([&] { return link.isConnected(); }, Patience))
            return false;
        UserInfo user;
        user.m_strUserName = QStringLiteral("duty");
        user.m_strPassword = QStringLiteral("pw");
        return link.sendMessage(QStringLiteral("Login"), QVariant::fromValue(user)) > 0
               && QTest::qWaitFor([&] { return loginState == 1; }, Patience);
    }

    static QStringList actions(const QList<QPair<QString, QString>> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result.append(row.first + QLatin1Char('@') + row.second);
        return result;
    }

    // The server with the serial controller and a client whose operator has
    // logged in by itself.
    static bool startSiteWithClient(CAlarmSite &site, CFakeSerialController &controller)
    {
        writeRunLogQuickly(site);
        return prepareWithSerialController(site, controller) && site.startServer() && site.startClient()
               && waitForLogin(site, Patience);
    }

    // One fire alarm from the controller, acknowledged and in the client's run log.
    static bool raiseOneFire(CAlarmSite &site, CFakeSerialController &controller)
    {
        controller.sendFrame(FireAlarm, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, 2));
        return waitForAcks(controller, 1, Patience)
               && site.client()->waitUntil([&] { return alarmsInRunLog(site) == 1; }, Patience);
    }

private slots:
    // A fault, its restoration and a run of fire alarms on distinct devices:
    // each acknowledged, logged in order and passed to the remote centre.
    void controllerEventsReachLogAcknowledgementAndRemoteCentre()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));

        CFakeRemoteCentre centre;
        QVERIFY(centre.connectTo(SystemPorts::remoteCentre, Patience));
        // Connected is not yet taken: a busy server accepts the connection
        // later, and what it routed before goes to no centre.  The first
        // keep-alive comes from the server's own end of the connection.
        QVERIFY2(centre.waitForKeepAlives(1, Patience), qPrintable(site.diagnostics()));

        QStringList expected;
        int sent = 0;
        const auto send = [&](quint8 code, int address) {
            controller.sendFrame(code, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address));
            expected.append(QStringLiteral("%1@%2").arg(code).arg(CAlarmSite::SerialControllerId));
            return waitForAcks(controller, ++sent, Patience);
        };
        // The server writes its system log once every tenth event has gone
        // to the clients (or when it quits): enough alarms to see that write.
        for (int address = 1; address <= SendsPerLogWrite; ++address)
            QVERIFY2(send(FireAlarm, address), qPrintable(framesText(controller) + "\n" + site.diagnostics()));
        QVERIFY2(send(Fault, 1), qPrintable(framesText(controller) + "\n" + site.diagnostics()));
        QVERIFY2(send(Restored, 1), qPrintable(site.diagnostics()));
        // The device's restoration also clears the fault it had.
        expected.append(QStringLiteral("913@%1").arg(CAlarmSite::SerialControllerId));
        QVERIFY2(site.server()->waitUntil([&] { return site.syslogRows().size() >= SendsPerLogWrite; }, Patience),
                 qPrintable(actions(site.syslogRows()).join(' ') + "\n" + site.diagnostics()));
        // The link's own states (17: not yet heard at its opening, then
        // normal at a supervision pass) come between them when they come.
        QStringList logged = actions(site.syslogRows());
        logged.removeAll(QStringLiteral("17@%1").arg(CAlarmSite::SerialControllerId));
        QVERIFY2(logged == expected.mid(0, logged.size()), qPrintable(logged.join(' ') + " / " + expected.join(' ')));
        QVERIFY2(centre.waitForRecords(sent, Patience), qPrintable(centre.records().join('\n')));
        QCOMPARE(acknowledgements(controller), sent);
        QVERIFY(site.server()->messages().isEmpty());
    }

    // The client logs its operator in by itself, is told the controller's
    // state and records the controller's fire alarm in its run log.
    void clientLogsInAndRecordsTheControllersAlarm()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY2(startSiteWithClient(site, controller), qPrintable(site.diagnostics()));

        QVERIFY2(raiseOneFire(site, controller), qPrintable(runLogText(site) + site.diagnostics()));
        QVERIFY(site.client()->messages().isEmpty());
        QVERIFY(site.server()->isRunning());
    }

    // A burst of fire alarms reaches the operator whole: every alarm once, in
    // the order the controller raised them.
    void burstOfFireAlarmsArrivesWholeAndInOrder()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY2(startSiteWithClient(site, controller), qPrintable(site.diagnostics()));

        const int burst = 40;
        for (int address = 1; address <= burst; ++address)
            controller.sendFrame(FireAlarm, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address));
        QVERIFY2(waitForAcks(controller, burst, Patience),
                 qPrintable(framesText(controller) + "\n" + site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return alarmsInRunLog(site) >= burst; }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        QStringList alarms;
        for (const auto &row : site.runLog()) {
            if (row.first == FireAction)
                alarms.append(row.second);
        }
        QCOMPARE(alarms.size(), burst);
        // The device's code is panel, loop and address: the rows follow the addresses.
        for (int address = 1; address <= burst; ++address) {
            const QString code = QStringLiteral("编码:%1%2%3")
                                     .arg(CAlarmSite::SerialControllerId, 2, 10, QLatin1Char('0'))
                                     .arg(1, 2, 10, QLatin1Char('0'))
                                     .arg(address, 5, 10, QLatin1Char('0'));
            QVERIFY2(alarms.at(address - 1).contains(code), qPrintable(code + " / " + alarms.join('\n')));
        }
    }

    // A network controller's fire alarm reaches the client's own link, and
    // the operator's reset, sent through the client's command path, reaches
    // the controller as its series' reset command.
    void networkAlarmInAndOperatorResetOut()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));

        CClientSocket link(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        QList<CEvent> events;
        QVERIFY(logIn(link, events));

        // A smoke detector's fire alarm: loop 200, address 300, device code 0102030405.
        const QByteArray alarm = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                                 + QByteArray::fromHex("01020304050607");
        controller.sendDatagram(
            CFakeUdpController::message(FireAlarm, CAlarmSite::NetworkControllerId, 7, alarm));
        const QByteArray acknowledgement = ServerControllerFrames::frame(0x4D, QByteArray::fromHex("0007"));
        QVERIFY2(QTest::qWaitFor([&] { return controller.datagrams().contains(acknowledgement); }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor(
            [&] {
                return std::any_of(events.cbegin(), events.cend(), [](const CEvent &event) {
                    return event.m_nControllerId == CAlarmSite::NetworkControllerId
                           && event.m_strDeviceCode == QLatin1String("0102030405");
                });
            },
            Patience), qPrintable(eventsText(events) + actions(site.syslogRows()).join(" ")));

        COperatorCommands commands(nullptr);
        commands.setRightsChecks([] { return true; }, [] { return true; });
        connect(&commands, &COperatorCommands::sendDataToServer, &link, &CClientSocket::OnSendDataToServer);
        CSysConfig::instance().m_nSelectedController = CAlarmSite::NetworkControllerId;
        QVERIFY(commands.onBtnReset());
        const QByteArray reset = ServerControllerFrames::frame(0x94, QByteArray::fromHex("00fb"), 0x01, 0x01);
        QVERIFY2(QTest::qWaitFor([&] { return controller.datagrams().contains(reset); }, Patience),
                 qPrintable(site.diagnostics()));
    }

    // A controller whose clock ran 90 s fast: fire, 复位, the operator's
    // 控制器对时 sets its clock back, and the same detector in fire again
    // must reach the operator as a new fire, not pass for an older message.
    void networkFireShownAfterTheTimeSetMovedTheClockBack()
    {
        CFakeUdpController controller;
        controller.setResendMs(1000);
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CClientSocket link(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        QList<CEvent> events;
        QVERIFY(logIn(link, events));

        const int detector = 21;
        const QString code = QStringLiteral("0102002105");
        const auto fires = [&] {
            return std::count_if(events.cbegin(), events.cend(), [&](const CEvent &event) {
                return event.m_nControllerId == CAlarmSite::NetworkControllerId && event.m_nEventCode == 1
                       && event.m_nOccurred == 1 && event.m_strDeviceCode == code;
            });
        };
        const auto sent = [&] { return QTest::qWaitFor([&] { return controller.unacknowledged() == 0; }, Patience); };
        controller.setClock(QDateTime::currentDateTime().addSecs(90));
        controller.sendDeviceEvent(FireAlarm, CAlarmSite::NetworkControllerId, detector);
        QVERIFY2(QTest::qWaitFor([&] { return fires() == 1; }, Patience), qPrintable(eventsText(events)));
        controller.sendControllerEvent(ControllerReset, CAlarmSite::NetworkControllerId);
        QVERIFY2(sent(), qPrintable(site.diagnostics()));

        COperatorCommands commands(nullptr);
        commands.setRightsChecks([] { return true; }, [] { return true; });
        connect(&commands, &COperatorCommands::sendDataToServer, &link, &CClientSocket::OnSendDataToServer);
        QVERIFY(commands.onBtnCompare());
        QVERIFY2(QTest::qWaitFor(
                     [&] { return qAbs(controller.clock().secsTo(QDateTime::currentDateTime())) < 5; }, Patience),
                 qPrintable(site.diagnostics()));
        controller.sendDeviceEvent(FireAlarm, CAlarmSite::NetworkControllerId, detector);
        QVERIFY2(sent(), qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor([&] { return fires() == 2; }, Patience),
                 qPrintable(eventsText(events) + actions(site.syslogRows()).join(" ")));
    }

    // The controller's own power reports reach the operator's record both
    // ways: the server names them by the controller ("9" and its number),
    // which must not make them pass for the network boards' device codes
    // that a network site leaves to the controllers.
    void networkPowerFaultAndItsReturnReachTheOperator()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        writeRunLogQuickly(site);
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(waitForLogin(site, Patience), qPrintable(site.diagnostics()));

        const QByteArray time = QByteArray::fromHex("1503090e0500") + QByteArray(40, '\0');
        const auto contents = [&site] {
            QStringList found;
            for (const auto &row : site.runLog())
                found.append(row.second);
            return found;
        };
        quint8 sequence = 1;
        for (const quint8 code : {quint8(13), quint8(14), quint8(15), quint8(16)}) {
            controller.sendDatagram(CFakeUdpController::message(code, CAlarmSite::NetworkControllerId, sequence, time));
            const QByteArray acknowledgement =
                ServerControllerFrames::frame(0x4D, QByteArray::fromHex("00") + QByteArray(1, char(sequence)));
            QVERIFY2(QTest::qWaitFor([&] { return controller.datagrams().contains(acknowledgement); }, Patience),
                     qPrintable(site.diagnostics()));
            ++sequence;
        }
        const QStringList expected = {"主电故障", "主电正常", "备电故障", "备电正常"};
        QVERIFY2(site.client()->waitUntil([&] {
            const QStringList found = contents();
            return std::all_of(expected.cbegin(), expected.cend(),
                               [&found](const QString &text) { return found.contains(text); });
        }, Patience), qPrintable(contents().join(" ") + site.diagnostics()));
        const QStringList found = contents();
        QVERIFY(found.indexOf("主电故障") < found.indexOf("主电正常"));
        QVERIFY(found.indexOf("备电故障") < found.indexOf("备电正常"));
    }

    // A controller that falls silent is reported to the client as a link
    // failure once the server's silence limit has passed, and as normal
    // again once it speaks; the server logs both.
    void silentControllerIsReportedAndRecovers()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        site.setSilenceLimitSecs(SilenceLimitSecs);
        QVERIFY(prepareWithSerialController(site, controller));
        superviseQuickly(site);
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        writeRunLogQuickly(site);
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(waitForLogin(site, Patience), qPrintable(site.diagnostics()));

        // Heard through at least one supervision pass, then silent.
        QElapsedTimer heard;
        heard.start();
        QVERIFY(speakUntil(site, controller, [&] { return heard.elapsed() > SilenceLimitSecs * 1000; }, Patience));
        const int failures = rowsWithContent(site, LinkFailed);
        QVERIFY2(site.client()->waitUntil([&] { return rowsWithContent(site, LinkFailed) > failures; }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        const int normals = rowsWithContent(site, LinkNormal);
        QVERIFY2(speakUntil(site, controller, [&] { return rowsWithContent(site, LinkNormal) > normals; }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        // The server logged the failure and the recovery of this controller.
        const QString linkEvent = QStringLiteral("17@%1").arg(CAlarmSite::SerialControllerId);
        QVERIFY2(site.server()->waitUntil([&] { return actions(site.syslogRows()).count(linkEvent) >= 2; }, Patience),
                 qPrintable(actions(site.syslogRows()).join(' ')));
        QVERIFY(site.client()->messages().isEmpty());
    }

    // The server dies while the client runs and is started again: the rows
    // it wrote before are still there, it takes the controller back and
    // logs later alarms; the client keeps running and keeps its run log,
    // reconnects by itself and records the later alarms too.
    void serverCrashLosesNothingAndTheSiteComesBack()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        writeRunLogQuickly(site);
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));

        int sent = 0;
        const auto send = [&](quint8 code, int address) {
            controller.sendFrame(code, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address));
            return waitForAcks(controller, ++sent, Patience);
        };
        for (int address = 1; address <= SendsPerLogWrite; ++address)
            QVERIFY2(send(FireAlarm, address), qPrintable(site.diagnostics()));
        QVERIFY(site.server()->waitUntil([&] { return site.syslogRows().size() >= SendsPerLogWrite; }, Patience));
        QVERIFY2(send(Fault, 1), qPrintable(site.diagnostics()));
        QVERIFY(site.client()->waitUntil([&] { return !site.runLogActions().isEmpty(); }, Patience));
        const QStringList runLogBefore = site.runLogActions();
        // The lone fault is not batched with nine more sends: its row is
        // written within the server's flush interval, before the crash.
        QVERIFY(site.server()->waitUntil([&] { return site.syslogRows().size() >= sent; }, Patience));
        const QList<QPair<QString, QString>> logged = site.syslogRows();

        site.killServer();
        // Every row written before the kill survives it; the server may have
        // written one more of its own (a link verdict) before it died.
        const QList<QPair<QString, QString>> survived = site.syslogRows();
        QCOMPARE(survived.mid(0, logged.size()), logged);

        QVERIFY(site.client()->isRunning());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));

        // The restarted server opens the controller again and acknowledges.
        QVERIFY2(waitUntilServerAnswers(controller, Patience), qPrintable(framesText(controller) + site.diagnostics()));
        QVERIFY2(send(Restored, 1), qPrintable(site.diagnostics()));
        QCOMPARE(site.syslogRows().mid(0, survived.size()), survived);
        const QStringList runLogAfter = site.runLogActions();
        QCOMPARE(runLogAfter.mid(0, runLogBefore.size()), runLogBefore);
        QVERIFY(site.client()->isRunning());

        // The client finds the restarted server by itself: alarms raised
        // once it is back reach its run log.
        const int alarmsBefore = alarmsInRunLog(site);
        QElapsedTimer timer;
        timer.start();
        int address = SendsPerLogWrite;
        while (alarmsInRunLog(site) == alarmsBefore && timer.elapsed() < Patience) {
            QVERIFY2(send(FireAlarm, ++address), qPrintable(site.diagnostics()));
            site.client()->waitUntil([&] { return alarmsInRunLog(site) > alarmsBefore; }, 3000);
        }
        QVERIFY2(alarmsInRunLog(site) > alarmsBefore, qPrintable(runLogText(site) + site.diagnostics()));
    }

    // A fire stays on every screen across a server restart: the restarted
    // server still has it, an operator who logs in afterwards is shown it,
    // and the operator whose client stayed up is not told it a second time.
    void fireSurvivesAServerRestartOnEveryScreen()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY2(startSiteWithClient(site, controller), qPrintable(site.diagnostics()));

        QVERIFY2(raiseOneFire(site, controller), qPrintable(runLogText(site) + site.diagnostics()));
        QVERIFY(site.server()->waitUntil([&] { return !site.syslogRows().isEmpty(); }, Patience));
        const int reconnections = rowsWithContent(site, NetworkNormal);

        site.killServer();
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(waitUntilServerAnswers(controller, Patience), qPrintable(framesText(controller) + site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return rowsWithContent(site, NetworkNormal) > reconnections; },
                                          Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));

        // An operator logging in now is shown the fire among the current events.
        CClientSocket watch(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        QList<CEvent> received;
        connect(&watch, &CClientSocket::receiveServerData, this,
                [&](const QVariant &data) { received.append(CEvent::fromVariant(data)); });
        // The client connects when its login asks it to.
        // A fresh client: no session of its own to log in again at the connection.
        loginState = 0;
        watch.connectToServer(QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        QVERIFY(QTest::qWaitFor([&] { return watch.isConnected(); }, Patience));
        UserInfo user;
        user.m_strUserName = QStringLiteral("watch");
        user.m_strPassword = QStringLiteral("pw");
        QVERIFY(watch.sendMessage(QStringLiteral("Login"), QVariant::fromValue(user)) > 0);
        const auto listClosed = [&] {
            return std::any_of(received.cbegin(), received.cend(), [](const CEvent &event) {
                return event.m_nEventCode == ProtocolKeys::CurrentListMarker
                       && event.m_nOccurred == ProtocolKeys::CurrentListCloses;
            });
        };
        QVERIFY2(QTest::qWaitFor(listClosed, Patience), qPrintable(eventsText(received) + site.diagnostics()));
        const bool fireListed = std::any_of(received.cbegin(), received.cend(), [](const CEvent &event) {
            return event.m_nControllerId == CAlarmSite::SerialControllerId && event.m_nEventCode == 1
                   && event.m_nOccurred == 1;
        });
        QVERIFY2(fireListed, qPrintable(eventsText(received)));

        // The running client logged in again before the watch did, so its
        // list went out first; a fault sent now reaches it after that list.
        controller.sendFrame(Fault, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, 3));
        QVERIFY(waitForAcks(controller, 2, Patience));
        QVERIFY2(site.client()->waitUntil([&] { return site.runLogActions().contains(FaultAction); }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        QCOMPARE(alarmsInRunLog(site), 1);
        QVERIFY(site.client()->messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_AlarmPath)
#include "tst_alarmpath.moc"
