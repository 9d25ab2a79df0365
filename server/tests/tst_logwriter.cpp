#include "CAccountFile.h"
#include "CClient.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "CPanelManager.h"
#include "CUdpControllerPort.h"
#include "CWindowUnderTest.h"
#include "LoopbackOrvxSettings.h"

#include <QJsonObject>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <atomic>

namespace {
const quint8 kFire = 2;
}

// A commit of the system log waits for the disk several times over, a
// fifth of a second or more each on a busy one.  The server goes on
// meanwhile: a controller's fire reaches every client at once, and only
// the controller's acknowledgement waits for the commit that makes the
// fire durable.
class tst_LogWriter : public QObject
{
    Q_OBJECT

private:
    static int firesAt(const CFakeMonitorClient &client, int address)
    {
        int fires = 0;
        for (const QJsonObject &event : client.messagesOf("NewEvent"))
            fires += event.value("j").toInt() == address ? 1 : 0;
        return fires;
    }

    // Read on a connection of the test's own, as a restarted server would.
    static int fireRowsOnDisk(const QString &file)
    {
        int rows = -1;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "fireRowsReader");
            reader.setDatabaseName(file);
            QSqlQuery query(reader);
            if (reader.open() && query.exec(QStringLiteral("Select Count(*) From syslog Where Action = '%1'").arg(kFire))
                && query.next())
                rows = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("fireRowsReader");
        return rows;
    }

private slots:
    void initTestCase()
    {
        CClientTiming timing;
        timing.loginSettleMs = 10;
        CClient::setDefaultTiming(timing);
    }

    void firesReachTheClientsWhileACommitWaitsForTheDisk()
    {
        CLoopbackUdpPeer beacons;
        QVERIFY(beacons.bind());
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nPassWord|qzw\n"));
        QVERIFY(test.storeController(1, "hall", 240, controller.commValue()));
        QWidgetMain &window = test.start(0, loopbackOrvxSettings(controller.port(), beacons.port()));
        CFakeMonitorClient client;
        QVERIFY(client.connectAndLogIn(window.clientServer()->serverPort(), "duty", "pw", 5000));
        controller.setServerPort(window.panelManager()->udpPort()->localPort());
        const QString database = test.folder.filePath("ZynServerSet.db");

        // The disk keeps each commit in its sync until the test lets it go.
        QSemaphore diskDone;
        std::atomic<int> commitsHeld{0};
        CSysLog &log = window.eventProcess()->systemLog();
        log.setBeforeCommit([&] {
            ++commitsHeld;
            diskDone.tryAcquire(1, 30000);
        });

        controller.sendDeviceEvent(kFire, 1, 21);
        QTRY_COMPARE(firesAt(client, 21), 1);
        QTRY_VERIFY(commitsHeld > 0);
        // While that commit waits for the disk, the next fire is taken and
        // told as well.
        controller.sendDeviceEvent(kFire, 1, 22);
        QTRY_COMPARE(firesAt(client, 22), 1);
        QVERIFY(log.commitInFlight());
        QCOMPARE(controller.unacknowledged(), 2);
        QCOMPARE(fireRowsOnDisk(database), 0);

        diskDone.release(1000);
        QTRY_COMPARE(controller.unacknowledged(), 0);
        QCOMPARE(fireRowsOnDisk(database), 2);
        log.setBeforeCommit({});
    }
};

QTEST_MAIN(tst_LogWriter)
#include "tst_logwriter.moc"
