#include "CAccountFile.h"
#include "CClient.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "CPanelManager.h"
#include "CUdpControllerPort.h"
#include "CWindowUnderTest.h"
#include "LoopbackOrvxSettings.h"

#include <QJsonObject>
#include <QLabel>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

// A server that cannot read its event catalogue (missing, or refused as
// too large) is not deaf: its window and every client show a standing
// fault, and every controller message is logged and told as an event of an
// unknown kind, naming its controller, loop and address.
class tst_Catalogueless : public QObject
{
    Q_OBJECT

private:
    static QList<QJsonObject> unknownKindEvents(const CFakeMonitorClient &client)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : client.messagesOf("NewEvent")) {
            if (event.value("f").toInt() == CEventCatalog::UnknownKindGroup)
                found.append(event);
        }
        return found;
    }

    // The addresses of the events of an unknown kind in the list a client
    // that logs in now is sent.
    static QList<int> listedUnknownKinds(quint16 port)
    {
        CFakeMonitorClient late;
        if (!late.connectAndLogIn(port, "late", "pw", 5000))
            return {-1};
        const auto closed = [&late] {
            for (const QJsonObject &event : late.messagesOf("NewEvent")) {
                if (event.value("g").toInt() == -1 && event.value("h").toInt() == 0)
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(closed, 5000))
            return {-2};
        QList<int> addresses;
        for (const QJsonObject &event : unknownKindEvents(late))
            addresses.append(event.value("j").toInt());
        std::sort(addresses.begin(), addresses.end());
        return addresses;
    }

private slots:
    void initTestCase()
    {
        CClientTiming timing;
        timing.loginSettleMs = 10;
        CClient::setDefaultTiming(timing);
    }

    void everyMessageIsToldAsUnknownKind_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray() << "不存在";
        // A site that added comments: one byte over the cap.
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EventConfig><!--";
        const QByteArray tail = "--></EventConfig>";
        QTest::newRow("one byte over its cap")
            << head + QByteArray(1024 * 1024 + 1 - head.size() - tail.size(), 'x') + tail << "larger than";
    }

    void everyMessageIsToldAsUnknownKind()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QString, problem);
        CLoopbackUdpPeer beacons;
        QVERIFY(beacons.bind());
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        controller.setResendMs(300);
        CWindowUnderTest test("[System]\nmode=2\n");
        QVERIFY(QFile::remove(test.folder.filePath("EventConfig.xml")));
        if (!catalogue.isEmpty())
            QVERIFY(test.folder.writeFile("EventConfig.xml", catalogue));
        test.folder.writeFile("FireServerInfo.cfg",
                              CAccountFile::encode("user|duty|pw|Local\nuser|late|pw|Local\nPassWord|qzw\n"));
        QVERIFY(test.storeController(1, "hall", 240, controller.commValue()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .*: no event is known"));
        QWidgetMain &window = test.start(0, loopbackOrvxSettings(controller.port(), beacons.port()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The window's standing fault, for as long as the server runs.
        auto *banner = window.findChild<QLabel *>("lblCatalogueFault");
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        QVERIFY2(banner->text().contains(QStringLiteral("事件目录无法读取")), qPrintable(banner->text()));
        QVERIFY2(banner->text().contains(problem), qPrintable(banner->text()));

        // Every client is told at its login.
        CFakeMonitorClient client;
        QVERIFY(client.connectAndLogIn(window.clientServer()->serverPort(), "duty", "pw", 5000));
        QTRY_COMPARE(client.messagesOf("CatalogueFailed").size(), 1);

        // A fire of detector loop 1, address 2: taken, logged, acknowledged
        // and told as an event of an unknown kind.
        controller.setServerPort(window.panelManager()->udpPort()->localPort());
        controller.sendNumbered(2, 1, QByteArray::fromHex("0001000205180305070809"));
        QTRY_COMPARE_WITH_TIMEOUT(unknownKindEvents(client).size(), 1, 5000);
        const QJsonObject event = unknownKindEvents(client).first();
        QCOMPARE(event.value("d").toInt(), 1);
        QCOMPARE(event.value("i").toInt(), 1);
        QCOMPARE(event.value("j").toInt(), 2);
        QCOMPARE(event.value("g").toInt(), CEventCatalog::UnknownKindNumber);
        QCOMPARE(event.value("h").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, 5000);
        window.eventProcess()->flushLog();
        QSqlQuery rows(QStringLiteral("Select controller, content From syslog where Action = '2'"));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), QStringLiteral("1"));
        QVERIFY2(rows.value(1).toString().contains(QStringLiteral("未知类型事件(控制器代码2)")),
                 qPrintable(rows.value(1).toString()));
        // A read left open keeps the log's writer from committing.
        rows.finish();

        // The heartbeat is no event: the fire after it is the next told.
        controller.sendNumbered(1, 1);
        controller.sendNumbered(2, 1, QByteArray::fromHex("0001000305180305070809"));
        QTRY_COMPARE_WITH_TIMEOUT(unknownKindEvents(client).size(), 2, 5000);
        QCOMPARE(unknownKindEvents(client).last().value("j").toInt(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, 5000);
        QCOMPARE(unknownKindEvents(client).size(), 2);

        // Current like any other event: a client that logs in late is sent
        // both, and so is one after the server starts again, still without
        // its catalogue.
        QCOMPARE(listedUnknownKinds(window.clientServer()->serverPort()), (QList<int>{2, 3}));
        test.window.reset();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .*: no event is known"));
        QWidgetMain &again = test.start(0, loopbackOrvxSettings(controller.port(), beacons.port()));
        QCOMPARE(listedUnknownKinds(again.clientServer()->serverPort()), (QList<int>{2, 3}));
    }

    // A catalogue that reads knows its events: no standing fault, and a code
    // it lacks is dropped, told once in the daily log.
    void readableCatalogueShowsNoFault()
    {
        CLoopbackUdpPeer beacons;
        QVERIFY(beacons.bind());
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nPassWord|qzw\n"));
        QVERIFY(test.storeController(1, "hall", 240, controller.commValue()));
        QWidgetMain &window = test.start(0, loopbackOrvxSettings(controller.port(), beacons.port()));
        QVERIFY(!window.findChild<QLabel *>("lblCatalogueFault"));
        CFakeMonitorClient client;
        QVERIFY(client.connectAndLogIn(window.clientServer()->serverPort(), "duty", "pw", 5000));

        // Code 99 is in no catalogue: acknowledged, dropped, and said so.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Controller 1: message \\d+ with code 99 is not in the "
                                                            "event catalogue: dropped"));
        controller.setServerPort(window.panelManager()->udpPort()->localPort());
        controller.sendNumbered(99, 1, QByteArray::fromHex("0001000205180305070809"));
        controller.sendNumbered(2, 1, QByteArray::fromHex("0001000205180305070809"));
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, 5000);
        const auto fireTold = [&client] {
            const QList<QJsonObject> events = client.messagesOf("NewEvent");
            return std::any_of(events.cbegin(), events.cend(),
                               [](const QJsonObject &event) { return event.value("f").toInt() == 1; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(fireTold(), 5000);
        QVERIFY(client.messagesOf("CatalogueFailed").isEmpty());
        QVERIFY(unknownKindEvents(client).isEmpty());
    }
};

QTEST_MAIN(tst_Catalogueless)
#include "tst_catalogueless.moc"
