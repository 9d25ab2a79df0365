#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CSerialEventSender.h"
#include "SerialSiteSteps.h"
#include "SystemPorts.h"

#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

using namespace SerialSiteSteps;

namespace {
// The serial code of a device back to normal.
constexpr quint8 Restored = 9;
// Generous: two cores shared with other test programs.
constexpr int Patience = 60000;
// The network controller's wait before it sends an unacknowledged message again.
constexpr int NetworkResendMs = 300;

int count(const QStringList &list, const QString &text)
{
    return int(list.count(text));
}
} // namespace

// What the operator's screen shows in the hard cases, with the real server
// and monitoring client: a client that logs in late while many events are
// active, a server that restarts under a running client or dies the moment
// it acknowledged an alarm, and a controller whose port is not there when
// the server starts.
class tst_ScreenTruth : public QObject
{
    Q_OBJECT

private:
    // What the operator sees once it has stayed the same for a second: the
    // site's start (the link's first state, the list after the login) is
    // over on the screen.  Empty when it never settled.
    static QJsonObject settledScreen(CAlarmSite &site)
    {
        // The texts of the status bar and the panel come and go with the
        // links' reminders: what is compared is the events, zones and symbols.
        const auto shown = [&site] {
            QJsonObject screen = site.clientScreen();
            screen.remove(QStringLiteral("texts"));
            return screen;
        };
        QJsonObject last = shown();
        QElapsedTimer unchanged;
        unchanged.start();
        const bool settled = site.client()->waitUntil([&] {
            const QJsonObject now = shown();
            if (now != last) {
                last = now;
                unchanged.restart();
            }
            return !last.isEmpty() && unchanged.elapsed() >= 1000;
        }, Patience);
        return settled ? last : QJsonObject();
    }

    static QString runLogText(const CAlarmSite &site)
    {
        QString text;
        for (const auto &row : site.runLog())
            text += row.first + QLatin1Char(' ') + row.second + QLatin1Char('\n');
        return text.right(3000);
    }

    // Occurrences of one event number a fake client was sent.
    static int occurrences(const CFakeMonitorClient &client, int number)
    {
        const QList<QJsonObject> messages = client.messages();
        return int(std::count_if(messages.cbegin(), messages.cend(), [number](const QJsonObject &message) {
            return message.value(QStringLiteral("b")).toString() == QLatin1String("NewEvent")
                   && message.value(QStringLiteral("g")).toInt() == number
                   && message.value(QStringLiteral("h")).toInt() == 1;
        }));
    }

    static bool listClosed(const CFakeMonitorClient &client)
    {
        const QList<QJsonObject> messages = client.messages();
        return std::any_of(messages.cbegin(), messages.cend(), [](const QJsonObject &message) {
            return message.value(QStringLiteral("g")).toInt() == -1 && message.value(QStringLiteral("h")).toInt() == 0;
        });
    }

    static bool loginWatch(CFakeMonitorClient &watch)
    {
        return watch.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("watch"), QStringLiteral("pw"),
                                     Patience);
    }

private slots:
    // Far more events are active than a login list once held: the client
    // started afterwards is shown every fire, all of them before the
    // paced rest of the list.
    void lateLoginIsShownEveryFireFirst()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        writeRunLogQuickly(site);
        // The live events of the burst leave the server quickly, so that
        // what the late client gets is its login list alone.
        paceQuickly(site);
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        CFakeMonitorClient watch;
        QVERIFY2(loginWatch(watch), qPrintable(site.diagnostics()));
        // The watch's own login list is through before the burst begins.
        QVERIFY(QTest::qWaitFor([&] { return listClosed(watch); }, Patience));

        const int fires = 200;
        const int faultLoops = 8;
        const int faultsPerLoop = 250;
        CSerialEventSender sender(controller, Patience);
        for (int address = 1; address <= fires; ++address) {
            QVERIFY2(sender.sendBatched(FireAlarm, 1, address), qPrintable(site.diagnostics()));
        }
        for (int loop = 2; loop < 2 + faultLoops; ++loop) {
            for (int address = 1; address <= faultsPerLoop; ++address) {
                sender.queue(Fault, loop, address);
                if (address % CSerialEventSender::FramesPerBatch == 0 || address == faultsPerLoop)
                    QVERIFY2(sender.waitForAcks(), qPrintable(site.diagnostics()));
            }
        }
        const int faults = faultLoops * faultsPerLoop;
        QVERIFY2(QTest::qWaitFor([&] { return occurrences(watch, FaultNumber) >= faults; }, Patience),
                 qPrintable(QString::number(occurrences(watch, FaultNumber)) + site.diagnostics()));
        QCOMPARE(occurrences(watch, FireNumber), fires);

        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return count(site.runLogActions(), FireAction) >= fires; }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        const QStringList actions = site.runLogActions();
        QCOMPARE(count(actions, FireAction), fires);
        const int firstFault = int(actions.indexOf(FaultAction));
        QVERIFY2(firstFault < 0 || firstFault > int(actions.lastIndexOf(FireAction)), qPrintable(runLogText(site)));
    }

    void restartAddsNoDuplicates_data()
    {
        QTest::addColumn<bool>("hard");
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("SIGKILL") << true;
    }

    // Fires and faults of placed and unplaced devices, then the server ends
    // and starts again under the running client: the client's list and run
    // log hold each event once, as before.
    void restartAddsNoDuplicates()
    {
        QFETCH(bool, hard);
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        writeRunLogQuickly(site);
        QVERIFY2(startServerAndClient(site, controller, Patience), qPrintable(site.diagnostics()));

        // Addresses 2 and 3 of loop 1 are placed in the layout; the others are not.
        CSerialEventSender sender(controller, Patience);
        QVERIFY(sender.send(FireAlarm, 1, 2));
        QVERIFY(sender.send(Fault, 1, 3));
        QVERIFY(sender.send(FireAlarm, 1, 40));
        QVERIFY(sender.send(Fault, 2, 41));
        const auto shown = [&](int fireRows, int faultRows) {
            const QStringList actions = site.runLogActions();
            return count(actions, FireAction) >= fireRows && count(actions, FaultAction) >= faultRows;
        };
        QVERIFY2(site.client()->waitUntil([&] { return shown(2, 2); }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        QVERIFY(site.server()->waitUntil([&] { return site.syslogRows().size() >= 4; }, Patience));
        const int reconnections = count(runLogContents(site), NetworkNormal);
        const QList<QPair<QString, QString>> before = site.runLog();

        if (hard)
            site.killServerHard();
        else
            site.killServer();
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return count(runLogContents(site), NetworkNormal) > reconnections; },
                                          Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        // The client logged in again before the watch: its list went out
        // first and is through once the watch's is.
        CFakeMonitorClient watch;
        QVERIFY2(loginWatch(watch), qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor([&] { return listClosed(watch); }, Patience), qPrintable(site.diagnostics()));
        QCOMPARE(occurrences(watch, FireNumber), 2);
        QCOMPARE(occurrences(watch, FaultNumber), 2);
        // A new fault, sent after the list, reaches the run log after it.
        QVERIFY(sender.send(Fault, 2, 42));
        QVERIFY2(site.client()->waitUntil([&] { return shown(2, 3); }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));

        QList<QPair<QString, QString>> events;
        for (const auto &row : site.runLog()) {
            if (row.first == FireAction || row.first == FaultAction)
                events << row;
        }
        QList<QPair<QString, QString>> expected;
        for (const auto &row : before) {
            if (row.first == FireAction || row.first == FaultAction)
                expected << row;
        }
        QCOMPARE(events.mid(0, expected.size()), expected);
        QVERIFY2(events.size() == expected.size() + 1, qPrintable(runLogText(site)));
    }

    void acknowledgedFireSurvivesAKill_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("serial") << false;
        QTest::newRow("UDP") << true;
    }

    // The server dies the moment it has acknowledged a fire: the controller
    // forgot the fire with the acknowledgement, so the server's log must
    // hold it already, and a client started after the restart shows it.
    void acknowledgedFireSurvivesAKill()
    {
        QFETCH(bool, network);
        CFakeSerialController serial;
        CFakeUdpController udp;
        CAlarmSite site;
        int controller = CAlarmSite::SerialControllerId;
        if (network) {
            controller = CAlarmSite::NetworkControllerId;
            QVERIFY(udp.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort));
            udp.setResendMs(NetworkResendMs);
            // The network site of the Orvx series: mode 2, its controller
            // added in the server's window.
            QVERIFY(site.prepareWithNetworkController(udp.address().toString()));
        } else {
            QVERIFY(prepareWithSerialController(site, serial));
            writeRunLogQuickly(site);
        }
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        const QString fireRow = QStringLiteral("%1@%2").arg(FireAlarm).arg(controller);
        if (network) {
            // Sent again until the server, once up, acknowledges it.
            const QByteArray fire = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                                    + QByteArray::fromHex("01020304050607");
            udp.sendNumbered(FireAlarm, quint8(controller), fire);
            QVERIFY2(QTest::qWaitFor([&] { return udp.unacknowledged() == 0; }, Patience),
                     qPrintable(site.diagnostics()));
        } else {
            QVERIFY2(waitUntilServerAnswers(serial, Patience), qPrintable(site.diagnostics()));
            serial.sendFrame(FireAlarm, CAlarmSite::deviceEventData(controller, 1, 2));
            QVERIFY2(waitForAcks(serial, 1, Patience), qPrintable(site.diagnostics()));
        }
        site.killServerHard();
        QStringList logged;
        for (const auto &row : site.syslogRows())
            logged << row.first + QLatin1Char('@') + row.second;
        QVERIFY2(logged.contains(fireRow), qPrintable(logged.join(' ')));

        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return count(site.runLogActions(), FireAction) == 1; }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
    }

    void quickFaultsReachTheRunLogInOrder_data()
    {
        QTest::addColumn<int>("perSecond");
        QTest::newRow("20 per second") << 20;
        QTest::newRow("100 per second") << 100;
    }

    // One device's fault and its restoration, again and again, faster than
    // the server paces its sends: the client's run log gets every one of
    // them in the order they came, and the screen ends with no fault.
    void quickFaultsReachTheRunLogInOrder()
    {
        QFETCH(int, perSecond);
        CFakeSerialController controller;
        CAlarmSite site;
        site.watchClientScreen();
        QVERIFY(prepareWithSerialController(site, controller));
        writeRunLogQuickly(site);
        QVERIFY2(startServerAndClient(site, controller, Patience), qPrintable(site.diagnostics()));
        const QJsonObject screenBefore = settledScreen(site);
        QVERIFY2(!screenBefore.isEmpty(), qPrintable(site.diagnostics()));
        const int faultRowsBefore = count(site.runLogActions(), FaultAction);

        const int pairs = 100;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 2 * pairs; ++i) {
            QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() >= i * 1000 / perSecond; }, Patience));
            controller.sendFrame(i % 2 == 0 ? Fault : Restored, CAlarmSite::deviceEventData(
                                                                    CAlarmSite::SerialControllerId, 1, 2));
        }
        QVERIFY2(waitForAcks(controller, 2 * pairs, Patience), qPrintable(site.diagnostics()));

        const auto faultRows = [&] {
            QStringList contents;
            for (const auto &row : site.runLog()) {
                if (row.first == FaultAction)
                    contents << row.second;
            }
            return contents.mid(faultRowsBefore);
        };
        QVERIFY2(site.client()->waitUntil([&] { return faultRows().size() >= 2 * pairs; }, Patience),
                 qPrintable(QString::number(faultRows().size()) + runLogText(site) + site.diagnostics()));
        const QStringList rows = faultRows();
        QCOMPARE(rows.size(), 2 * pairs);
        for (int i = 0; i < rows.size(); ++i) {
            const bool restoration = rows.at(i).contains(QStringLiteral("恢复"));
            QVERIFY2(restoration == (i % 2 == 1), qPrintable(QStringLiteral("row %1: %2").arg(i).arg(rows.at(i))));
        }
        // What the operator sees is what was there before the faults.
        const auto unchanged = [&] {
            const QJsonObject screen = site.clientScreen();
            return screen.value("events") == screenBefore.value("events")
                   && screen.value("zones") == screenBefore.value("zones")
                   && screen.value("symbols") == screenBefore.value("symbols");
        };
        QVERIFY2(site.client()->waitUntil(unchanged, Patience),
                 QJsonDocument(site.clientScreen()).toJson(QJsonDocument::Compact).constData());
    }

    // The controller's port is missing when the server starts: the client is
    // told the link is in fault, never normal, until the port is there; the
    // server keeps trying it and takes it once it is.
    void linkIsNormalOnlyOnceItsPortOpened()
    {
        CFakeSerialController controller;
        QVERIFY(controller.isOpen());
        CAlarmSite site;
        QVERIFY(site.prepare() && site.setServerMode(1));
        writeRunLogQuickly(site);
        // A device path (the server takes only those as they are): a link in
        // the shared-memory folder, there while the operator adds the
        // controller in mode 1 and starts it, gone when the server next
        // starts, and made again later.
        const QString port = QStringLiteral("/dev/shm/zyn-screentruth-%1").arg(QCoreApplication::applicationPid());
        QFile::remove(port);
        const auto removePort = qScopeGuard([&] { QFile::remove(port); });
        QVERIFY(QFile::link(controller.portPath(), port));
        site.addControllerInWindow(CAlarmSite::SerialControllerId, QStringLiteral("serial"), port);
        site.setServerEnvironment(QStringLiteral("ZYN_REOPEN_MS"), QStringLiteral("300"));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        site.killServer();
        QVERIFY2(site.server()->waitForExit(Patience), qPrintable(site.diagnostics()));
        QVERIFY(QFile::remove(port));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(waitForLogin(site, Patience), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return runLogContents(site).contains(LinkFailed); }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        QVERIFY2(!runLogContents(site).contains(LinkNormal), qPrintable(runLogText(site)));

        QVERIFY(QFile::link(controller.portPath(), port));
        QVERIFY2(waitUntilServerAnswers(controller, Patience), qPrintable(site.diagnostics()));
        QVERIFY2(speakUntil(site, controller, [&] { return runLogContents(site).contains(LinkNormal); }, Patience),
                 qPrintable(runLogText(site) + site.diagnostics()));
        QVERIFY(site.server()->isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_ScreenTruth)
#include "tst_screentruth.moc"
