// What the real server answers a station, with the client's own link and
// commands or the real client program: a command held on its way while the
// server hung is refused and the station says so instead of filing it; a
// link the server has not heard since its start is unknown, never a fault
// in the run log; a second station with an account in use is told so.

#include "CAlarmSite.h"
#include "CClientSocket.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "COperatorCommands.h"
#include "CSysConfig.h"
#include "NetworkSiteStart.h"
#include "ServerControllerFrames.h"
#include "SystemPorts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// Longer than the server lets a command be held on its way.
constexpr int HungMs = 7000;
const QString InUseText = QStringLiteral("该账户已在另一台客户端登录，每台客户端需使用自己的账户");
const QString LateText = QStringLiteral("命令未执行：到达服务器时已过时，请重新操作");
const QString ResetPressed = QStringLiteral("用户点击复位按钮");

QByteArray resetFrame()
{
    return ServerControllerFrames::frame(0x94, QByteArray::fromHex("00fb"), 0x01, 0x01);
}

// The state /proc tells of a process: 'T' stopped, 'Z' ended but not yet
// reaped (a signal still reaches it), 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && line.size() > nameEnd + 2 ? line.at(nameEnd + 2) : 0;
}

QStringList contents(const QList<QVariant> &records)
{
    QStringList texts;
    for (const QVariant &record : records)
        texts.append(record.value<EventRecordStru>().m_strContent);
    return texts;
}
} // namespace

class tst_StationAnswers : public QObject
{
    Q_OBJECT

private:
    // The client's own link, logged in as the operator on duty, and its
    // commands, wired as the main window wires them.
    static bool logIn(CClientSocket &link, COperatorCommands &commands,
                      const QString &account = QString::fromLatin1(CAlarmSite::DutyOperator))
    {
        QObject::connect(&commands, &COperatorCommands::sendDataToServer, &link, &CClientSocket::OnSendDataToServer);
        QObject::connect(&link, &CClientSocket::controlAnswered, &commands, &COperatorCommands::onControlAnswered);
        commands.setRightsChecks([] { return true; }, [] { return true; });
        loginState = 0;
        link.connectToServer(QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        if (!QTest::qWaitFor([&] { return link.isConnected(); }, Patience))
            return false;
        UserInfo user;
        user.m_strUserName = account;
        user.m_strPassword = QString::fromLatin1(CAlarmSite::OperatorsPassword);
        // The session's login, sent again whenever the link comes back.
        CSysConfig::instance().m_strLoginUser = user.m_strUserName;
        CSysConfig::instance().m_strLoginPassword = user.m_strPassword;
        return link.sendMessage(QStringLiteral("Login"), QVariant::fromValue(user)) > 0
               && QTest::qWaitFor([&] { return loginState == 1; }, Patience);
    }

    static QStringList linkStates(const QList<CEvent> &events)
    {
        QStringList states;
        for (const CEvent &event : events) {
            if (event.m_nEventCode == 17 && event.m_nControllerId == CAlarmSite::NetworkControllerId)
                states.append(QString::number(event.m_nOccurred));
        }
        return states;
    }

    static QString runLogText(const CAlarmSite &site)
    {
        QString text;
        for (const auto &row : site.runLog())
            text += row.first + QLatin1Char(' ') + row.second + QLatin1Char('\n');
        return text;
    }

private slots:
    void cleanup() { loginState = 0; }

    // 复位 pressed while the server hangs (before the station could know):
    // the server, going on after longer than a command may be held, refuses
    // it, the controller gets no reset, and the station tells the operator
    // and files the refusal, never the press as done.  A fresh 复位 goes on
    // and is filed once the server confirmed it.
    void commandHeldWhileTheServerHungIsRefused()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CClientSocket link(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        COperatorCommands commands(nullptr);
        QVERIFY(logIn(link, commands));
        CSysConfig::instance().m_nSelectedController = CAlarmSite::NetworkControllerId;
        QSignalSpy filed(&commands, &COperatorCommands::sendWriteEventRec);
        QSignalSpy told(&commands, &COperatorCommands::told);

        QVERIFY(commands.onBtnReset());
        QVERIFY2(QTest::qWaitFor([&] { return controller.datagrams().contains(resetFrame()); }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY(QTest::qWaitFor([&] { return !filed.isEmpty(); }, Patience));
        QCOMPARE(contents({filed.first().first()}), QStringList{ResetPressed});
        QCOMPARE(commands.unansweredCount(), 0);
        filed.clear();
        controller.clear();

        const qint64 server = site.server()->processId();
        QVERIFY(server > 0);
        QCOMPARE(::kill(pid_t(server), SIGSTOP), 0);
        // Stopped, the server cannot end but by SIGKILL: one that had ended
        // already still took the signal, and is told here, not at its resumption.
        QVERIFY2(QTest::qWaitFor([&] { return processState(server) == 'T'; }, Patience),
                 qPrintable(QStringLiteral("server state %1 after SIGSTOP\n").arg(int(processState(server)))
                            + site.diagnostics()));
        QElapsedTimer hung;
        hung.start();
        QVERIFY(commands.onBtnReset());
        // The command waits in the server's socket while the server hangs.
        QVERIFY(!QTest::qWaitFor([&] { return commands.unansweredCount() == 0; }, HungMs));
        QVERIFY(hung.elapsed() >= HungMs);
        QVERIFY2(::kill(pid_t(server), SIGCONT) == 0, qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor([&] { return !told.isEmpty(); }, Patience), qPrintable(site.diagnostics()));
        QVERIFY2(told.first().at(0).toString().contains(LateText), qPrintable(told.first().at(0).toString()));
        QCOMPARE(told.first().at(1).toBool(), true);
        QCOMPARE(contents({filed.first().first()}), QStringList{LateText});
        QVERIFY(!commands.resetRequested());
        // The server answered after handling it: nothing went to the controller.
        QVERIFY(!QTest::qWaitFor([&] { return controller.datagrams().contains(resetFrame()); }, 1000));
    }

    // A second station that logs in with the account another holds is told
    // so, not that its password was wrong.
    void secondStationIsToldTheAccountIsInUse()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CFakeMonitorClient first;
        QVERIFY(first.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                      Patience));
        first.keepBeating();
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        const auto boxTexts = [&] {
            QStringList texts;
            for (const CMessageSink::Message &message : site.client()->messages())
                texts.append(message.text);
            return texts;
        };
        QVERIFY2(site.client()->waitUntil([&] { return boxTexts().contains(InUseText); }, Patience),
                 qPrintable(boxTexts().join('|') + site.diagnostics()));
        QVERIFY2(!boxTexts().contains(QStringLiteral("用户名或密码错误")), qPrintable(boxTexts().join('|')));
    }

    void storedLoginAfterARestart_data()
    {
        QTest::addColumn<bool>("passwordChanged");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("password changed") << true << false;
        QTest::newRow("account held by another station for a while") << false << true;
        QTest::newRow("nothing changed") << false << false;
    }

    // The server restarted; the station logs in again with the login it
    // has stored.  A password the server refuses as wrong is not sent again
    // (every try would count as a guess): the station is logged out at once
    // and asks its operator.  An account another station holds for a while
    // is tried again until it is free, and an unchanged account simply lands.
    void storedLoginAfterARestart()
    {
        QFETCH(bool, passwordChanged);
        QFETCH(bool, heldElsewhere);
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CClientSocket link(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        COperatorCommands commands(nullptr);
        QVERIFY(logIn(link, commands));
        constexpr int GraceMs = 5000;
        link.setRefusalGraceMs(GraceMs);
        QSignalSpy refused(&link, &CClientSocket::sessionLoginRefused);
        QSignalSpy back(&link, &CClientSocket::onServerConnected);

        // The station comes back only once the other station holds the account.
        link.setIntervals(600000, 5000);
        site.killServer();
        if (passwordChanged)
            QVERIFY(site.changePassword(QString::fromLatin1(CAlarmSite::DutyOperator), QStringLiteral("new")));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeMonitorClient other;
        if (heldElsewhere) {
            QVERIFY(other.connectTo(SystemPorts::clientProtocol, QHostAddress(QStringLiteral("127.0.9.7"))));
            other.login(QString::fromLatin1(CAlarmSite::DutyOperator), QString::fromLatin1(CAlarmSite::OperatorsPassword));
            QVERIFY(QTest::qWaitFor([&] { return other.commands().contains(QStringLiteral("LogOK")); }, Patience));
            other.keepBeating();
        }
        link.setIntervals(100, 5000);
        // Each refusal of the stored login the station meets, as it warns of it.
        static int refusals;
        refusals = 0;
        static QtMessageHandler passOn;
        passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.startsWith(QLatin1String("server link: the s")) && text.contains(QLatin1String("login")))
                ++refusals;
            passOn(type, context, text);
        });
        const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(passOn); });
        if (passwordChanged) {
            QElapsedTimer refusedAfter;
            refusedAfter.start();
            QVERIFY2(QTest::qWaitFor([&] { return !refused.isEmpty(); }, Patience), qPrintable(site.diagnostics()));
            // Told at the first refusal, not after the grace for an account in use.
            QVERIFY2(refusedAfter.elapsed() < GraceMs, qPrintable(QString::number(refusedAfter.elapsed())));
            QCOMPARE(int(loginState), 2);
            // Past the grace and many reconnections: the password went once.
            QTest::qWait(GraceMs + 1000);
            QCOMPARE(refusals, 1);
            QCOMPARE(refused.size(), 1);
            return;
        }
        if (heldElsewhere) {
            // In use: tried again after the grace, not given up.
            QVERIFY2(QTest::qWaitFor([&] { return refusals > 0; }, Patience), qPrintable(site.diagnostics()));
            QVERIFY(!link.isLive());
            other.disconnectFromServer();
        }
        QVERIFY2(QTest::qWaitFor([&] { return !back.isEmpty() && loginState == 1 && link.isLive(); }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY(refused.isEmpty());
        QVERIFY2(heldElsewhere ? refusals > 0 : refusals == 0, qPrintable(QString::number(refusals)));
    }

    // A server started with its controller not heard yet tells the link as
    // unknown until the controller speaks: the station files no
    // 控制器通讯故障, at the first start or after a restart, and then the
    // link normal.
    void linkNotHeardSinceTheServerStartedIsNoFault()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CClientSocket link(nullptr, QStringLiteral("127.0.0.1"), SystemPorts::clientProtocol);
        COperatorCommands commands(nullptr);
        QList<CEvent> events;
        connect(&link, &CClientSocket::receiveServerData, this,
                [&events](const QVariant &data) { events.append(CEvent::fromVariant(data)); });
        // The client program logs in as the operator on duty.
        QVERIFY(logIn(link, commands, QString::fromLatin1(CAlarmSite::WatchOperator)));
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor([&] { return !linkStates(events).isEmpty(); }, Patience),
                 qPrintable(site.diagnostics()));
        QCOMPARE(linkStates(events), QStringList{QStringLiteral("2")});
        QVERIFY(controller.sendBeat(CAlarmSite::NetworkControllerId));
        QVERIFY2(QTest::qWaitFor([&] { return linkStates(events).contains(QStringLiteral("0")); }, Patience),
                 qPrintable(linkStates(events).join(' ')));

        site.killServer();
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        events.clear();
        QVERIFY2(QTest::qWaitFor([&] { return !linkStates(events).isEmpty(); }, Patience),
                 qPrintable(site.diagnostics()));
        QCOMPARE(linkStates(events).first(), QStringLiteral("2"));
        QVERIFY(controller.sendBeat(CAlarmSite::NetworkControllerId));
        QVERIFY2(QTest::qWaitFor([&] { return linkStates(events).contains(QStringLiteral("0")); }, Patience),
                 qPrintable(linkStates(events).join(' ')));
        QVERIFY2(site.client()->waitUntil(
                     [&] { return runLogText(site).count(QStringLiteral("控制器通讯正常")) >= 2; }, Patience),
                 qPrintable(runLogText(site)));
        QVERIFY2(!runLogText(site).contains(QStringLiteral("控制器通讯故障")), qPrintable(runLogText(site)));
    }
};

QTEST_MAIN(tst_StationAnswers)
#include "tst_stationanswers.moc"
