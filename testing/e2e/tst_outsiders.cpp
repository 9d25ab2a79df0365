#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "ProtocolKeys.h"
#include "SystemPorts.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

namespace {
constexpr quint8 FireAlarm = 2;
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
constexpr int Strangers = 100;

// A fire alarm of a UDP controller's smoke detector on the given loop,
// address 300.
QByteArray alarmOnLoop(int loop)
{
    QByteArray rest = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                      + QByteArray::fromHex("01020304050607");
    rest[0] = char(loop >> 8);
    rest[1] = char(loop & 0xFF);
    return rest;
}

int newEventsOnLoop(const CFakeMonitorClient &client, int loop)
{
    const QList<QJsonObject> messages = client.messages();
    return int(std::count_if(messages.cbegin(), messages.cend(), [loop](const QJsonObject &message) {
        return message.value(ProtocolKeys::KeyB).toString() == QLatin1String("NewEvent")
               && message.value(ProtocolKeys::KeyI).toInt() == loop;
    }));
}
} // namespace

// The real server against outsiders on loopback: connections from another
// address that never log in, and datagrams from a controller's address on
// a port that is not the controller's.
class tst_Outsiders : public QObject
{
    Q_OBJECT

private:
    static bool logIn(CFakeMonitorClient &client)
    {
        return client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                      Patience);
    }

private slots:
    // A hundred connections from another machine sit idle, then churn: an
    // operator logs in all the same, and stays logged in past the strangers'
    // deadline.
    void operatorLogsInBesideStrangers()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QList<QTcpSocket *> strangers;
        const auto openStrangers = [&] {
            for (int i = 0; i < Strangers; ++i) {
                auto *socket = new QTcpSocket(this);
                socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
                socket->connectToHost(QHostAddress::LocalHost, SystemPorts::clientProtocol);
                strangers << socket;
            }
        };
        openStrangers();
        QVERIFY(QTest::qWaitFor([&] {
            return std::none_of(strangers.cbegin(), strangers.cend(), [](QTcpSocket *socket) {
                return socket->state() == QAbstractSocket::ConnectingState
                       || socket->state() == QAbstractSocket::HostLookupState;
            });
        }, Patience));
        CFakeMonitorClient first;
        QVERIFY2(logIn(first), qPrintable(site.diagnostics()));

        QTimer churn;
        connect(&churn, &QTimer::timeout, this, [&] {
            qDeleteAll(strangers);
            strangers.clear();
            openStrangers();
        });
        churn.start(50);
        CFakeMonitorClient second;
        QVERIFY(second.connectTo(SystemPorts::clientProtocol, QHostAddress::LocalHost, Patience));
        // The second operator logs in amid the churn.
        second.login(QStringLiteral("watch"), QStringLiteral("pw"));
        QVERIFY2(QTest::qWaitFor([&] { return second.commands().contains(QStringLiteral("LogOK")); }, Patience),
                 qPrintable(site.diagnostics()));
        churn.stop();
        QVERIFY(first.isConnected());
        // The strangers' deadline passes; the operators stay.
        QVERIFY2(QTest::qWaitFor([&] {
            return std::none_of(strangers.cbegin(), strangers.cend(), [](QTcpSocket *socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        }, Patience), qPrintable(site.diagnostics()));
        QVERIFY(first.isConnected());
        QVERIFY(second.isConnected());
        qDeleteAll(strangers);
    }

    // Junk and a forged fire alarm from an address no controller row names:
    // the real alarm reaches the client, the forged one never does.
    void strangersFloodLeavesTheControllerHeard()
    {
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort));
        CAlarmSite site;
        QVERIFY(site.prepareWithNetworkController(controller.address().toString()));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeMonitorClient client;
        QVERIFY2(logIn(client), qPrintable(site.diagnostics()));

        QUdpSocket flood;
        QVERIFY(flood.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        const QByteArray forged =
            CFakeUdpController::message(FireAlarm, CAlarmSite::NetworkControllerId, 9, alarmOnLoop(201));
        const QByteArray junk = QByteArray::fromHex("7e01") + QByteArray(60, '\x7e');
        QTimer flooding;
        int sent = 0;
        connect(&flooding, &QTimer::timeout, this, [&] {
            for (int i = 0; i < 200; ++i)
                flood.writeDatagram(i == 0 ? forged : junk, QHostAddress::LocalHost, 9002);
            ++sent;
        });
        flooding.start(5);
        QVERIFY(QTest::qWaitFor([&] { return sent >= 10; }, Patience));
        controller.sendDatagram(
            CFakeUdpController::message(FireAlarm, CAlarmSite::NetworkControllerId, 7, alarmOnLoop(200)));
        QVERIFY2(QTest::qWaitFor([&] { return newEventsOnLoop(client, 200) > 0; }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY(QTest::qWaitFor([&] { return sent >= 40; }, Patience));
        flooding.stop();
        // Forged copies went out before the real alarm: taken, they would
        // have reached the client first.
        QCOMPARE(newEventsOnLoop(client, 201), 0);
        QCOMPARE(newEventsOnLoop(client, 200), 1);
    }
};

QTEST_GUILESS_MAIN(tst_Outsiders)
#include "tst_outsiders.moc"
