#include "CAlarmSite.h"
#include "CFakeRemoteCentre.h"
#include "CFakeSerialController.h"
#include "SystemPorts.h"

#include <QtTest>

namespace {
// The acknowledgement the server writes back for every event frame.
const QByteArray SerialAck = QByteArray::fromHex("7e010202014d1856");
// Serial event codes and the system-log action each becomes.
constexpr quint8 FireAlarm = 2;
constexpr quint8 Fault = 7;
constexpr quint8 Restored = 9;
constexpr int SendsPerLogWrite = 10;
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;

int acknowledgements(const CFakeSerialController &controller)
{
    return int(controller.frames().count(SerialAck));
}
} // namespace

// The real server and monitoring client from one application folder, a
// serial controller on a pty and a remote centre on loopback: what a
// controller reports must reach the server's log, the remote centre and the
// client, and survive a server crash.
class tst_AlarmPath : public QObject
{
    Q_OBJECT

private:
    // Waits for the controller's acknowledgements while the programs run.
    static bool waitForAcks(CFakeSerialController &controller, int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (acknowledgements(controller) < count && timer.elapsed() < Patience)
            controller.waitForFrames(controller.frames().size() + 1, 200);
        return acknowledgements(controller) >= count;
    }

    static QString framesText(const CFakeSerialController &controller)
    {
        QStringList frames;
        for (const QByteArray &frame : controller.frames())
            frames.append(QString::fromLatin1(frame.toHex()));
        return frames.join(' ');
    }

    static QStringList actions(const QList<QPair<QString, QString>> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result.append(row.first + QLatin1Char('@') + row.second);
        return result;
    }

private slots:
    // A fault, its restoration and a run of fire alarms on distinct devices:
    // each acknowledged, logged in order and passed to the remote centre.
    void controllerEventsReachLogAcknowledgementAndRemoteCentre()
    {
        CFakeSerialController controller;
        QVERIFY(controller.isOpen());
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY(site.addSerialController(CAlarmSite::SerialControllerId, controller.portPath()));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));

        CFakeRemoteCentre centre;
        QVERIFY(centre.connectTo(SystemPorts::remoteCentre, Patience));

        QStringList expected;
        int sent = 0;
        const auto send = [&](quint8 code, int address) {
            controller.sendFrame(code, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address));
            expected.append(QStringLiteral("%1@%2").arg(code).arg(CAlarmSite::SerialControllerId));
            return waitForAcks(controller, ++sent);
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
        const QStringList logged = actions(site.syslogRows());
        QVERIFY2(logged == expected.mid(0, logged.size()), qPrintable(logged.join(' ') + " / " + expected.join(' ')));
        QVERIFY2(centre.waitForRecords(sent, Patience), qPrintable(centre.records().join('\n')));
        QCOMPARE(acknowledgements(controller), sent);
        QVERIFY(site.server()->messages().isEmpty());
    }

    // The client loads the published project without a complaint and
    // starts its run log beside the running server.
    void clientRunsBesideTheServerAndKeepsItsRunLog()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return !site.runLogActions().isEmpty(); }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY(site.client()->messages().isEmpty());
        QVERIFY(site.server()->isRunning());
    }

    // The server dies while the client runs and is started again: the rows
    // it wrote before are still there, it takes the controller back and
    // logs later alarms; the client keeps running and keeps its run log.
    void serverCrashLosesNothingAndTheSiteComesBack()
    {
        CFakeSerialController controller;
        QVERIFY(controller.isOpen());
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY(site.addSerialController(CAlarmSite::SerialControllerId, controller.portPath()));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));

        int sent = 0;
        const auto send = [&](quint8 code, int address) {
            controller.sendFrame(code, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address));
            return waitForAcks(controller, ++sent);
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
        const QList<QPair<QString, QString>> survived = site.syslogRows();
        QCOMPARE(survived, logged);

        QVERIFY(site.client()->isRunning());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));

        // The restarted server opens the controller again and acknowledges.
        QVERIFY2(send(Restored, 1), qPrintable(site.diagnostics()));
        QCOMPARE(site.syslogRows().mid(0, survived.size()), survived);
        const QStringList runLogAfter = site.runLogActions();
        QCOMPARE(runLogAfter.mid(0, runLogBefore.size()), runLogBefore);
        QVERIFY(site.client()->isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_AlarmPath)
#include "tst_alarmpath.moc"
