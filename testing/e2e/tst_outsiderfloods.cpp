#include "CAlarmSite.h"
#include "CDatagramFlood.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CStrangerCrowd.h"
#include "CollidingKeys.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "StationLogin.h"
#include "SystemPorts.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
constexpr quint8 FireAlarm = 2;
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// What a fire may take from the controller to a logged-in client.
constexpr int FireWithinMs = 1000;
constexpr int Fires = 3;

bool heardFireOnLoop(const CFakeMonitorClient &client, int loop)
{
    const QList<QJsonObject> messages = client.messages();
    return std::any_of(messages.cbegin(), messages.cend(), [loop](const QJsonObject &message) {
        return message.value(ProtocolKeys::KeyB).toString() == QLatin1String("NewEvent")
               && message.value(ProtocolKeys::KeyI).toInt() == loop;
    });
}

// A message just under the framer's cap, every key different, every key
// sharing one hash value.
QByteArray collidingMessage()
{
    QByteArray message = "{";
    for (int i = 0; message.size() < 63 * 1024; ++i)
        message += '"' + collidingKey(i) + "\":0,";
    message += "\"b\":\"BEAT\"}";
    return message;
}

// Connections from each address that stream one message over and over and
// connect again whenever they are closed.
class CMessageStreams : public QObject
{
public:
    CMessageStreams(const QList<QHostAddress> &from, const QByteArray &message)
        : m_from(from)
        , m_message(message)
        , m_streams(from.size(), nullptr)
    {
        connect(&m_timer, &QTimer::timeout, this, &CMessageStreams::feed);
        m_timer.start(5);
    }
    ~CMessageStreams() override { qDeleteAll(m_streams); }
    qint64 written() const { return m_nWritten; }

private:
    void feed()
    {
        for (int i = 0; i < m_streams.size(); ++i) {
            QTcpSocket *&stream = m_streams[i];
            if (stream && stream->state() == QAbstractSocket::UnconnectedState) {
                stream->deleteLater();
                stream = nullptr;
            }
            if (!stream) {
                stream = new QTcpSocket;
                stream->bind(m_from.at(i));
                stream->connectToHost(QHostAddress::LocalHost, SystemPorts::clientProtocol);
            } else if (stream->state() == QAbstractSocket::ConnectedState && stream->bytesToWrite() < 256 * 1024) {
                m_nWritten += stream->write(m_message);
            }
        }
    }

    QList<QHostAddress> m_from;
    QByteArray m_message;
    QVector<QTcpSocket *> m_streams;
    QTimer m_timer;
    qint64 m_nWritten = 0;
};
} // namespace

// The real server of a network site while strangers spend its time: messages
// whose keys all share one hash on the client port, and datagrams as fast as
// this machine sends them on the controller port.  Fires reach the operator
// within a second, the controller's messages are acknowledged, and a station
// that never logged in is answered within two seconds.
class tst_OutsiderFloods : public QObject
{
    Q_OBJECT

private:
    // Fires from the controller while the strangers go on: each reaches the
    // logged-in client within the bound and is acknowledged; then stations
    // that never logged in are answered in time.
    static void firesAndLoginsHold(CAlarmSite &site, CFakeUdpController &controller, CFakeMonitorClient &client)
    {
        QList<qint64> fireMs;
        for (int fire = 0; fire < Fires; ++fire) {
            const int loop = 200 + fire;
            QElapsedTimer waited;
            waited.start();
            controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(loop));
            QVERIFY2(QTest::qWaitFor([&] { return heardFireOnLoop(client, loop); }, Patience),
                     qPrintable(site.diagnostics().right(3000)));
            fireMs << waited.elapsed();
            QVERIFY2(QTest::qWaitFor([&] { return controller.unacknowledged() == 0; }, Patience),
                     "the controller's fire was never acknowledged");
        }
        QList<qint64> loginMs;
        for (int station = 1; station <= 3; ++station)
            loginMs << stationLoginMs(QHostAddress(QStringLiteral("127.0.5.%1").arg(station)), QStringLiteral("watch"));
        qInfo("fires reached the client after %lld, %lld, %lld ms (resent %d times); new stations answered after "
              "%lld, %lld, %lld ms",
              fireMs[0], fireMs[1], fireMs[2], controller.resends(), loginMs[0], loginMs[1], loginMs[2]);
        for (const qint64 ms : qAsConst(fireMs))
            QVERIFY2(ms <= FireWithinMs, qPrintable(QStringLiteral("a fire reached the client after %1 ms").arg(ms)));
        // The server's lines tell whether a station lost its place, and why.
        for (const qint64 ms : qAsConst(loginMs))
            QVERIFY2(ms >= 0, qPrintable("a new station's right password was not answered within 2 s\n"
                                         + site.diagnostics().right(3000)));
    }

    static bool startWithOperator(CAlarmSite &site, CFakeUdpController &controller, CFakeMonitorClient &client)
    {
        controller.setResendMs(500);
        if (!startNetworkSite(site, controller)
            || !client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                       Patience))
            return false;
        client.keepBeating();
        return true;
    }

private slots:
    void firesBesideCollidingKeys_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("1 address") << 1;
        QTest::newRow("8 addresses") << 8;
        QTest::newRow("32 addresses") << 32;
        QTest::newRow("199 addresses") << 199;
    }

    void firesBesideCollidingKeys()
    {
        QFETCH(int, addresses);
        CFakeUdpController controller;
        CAlarmSite site;
        CFakeMonitorClient client;
        QVERIFY2(startWithOperator(site, controller, client), qPrintable(site.diagnostics()));
        CMessageStreams streams(CStrangerCrowd::loopbackAddresses(addresses), collidingMessage());
        QVERIFY(QTest::qWaitFor([&] { return streams.written() >= 2 * 1024 * 1024; }, Patience));
        firesAndLoginsHold(site, controller, client);
        qInfo("%lld MB of colliding keys written", streams.written() / 1000000);
        QVERIFY(site.server()->isRunning());
    }

    void firesBesideADatagramFlood_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("1 address") << 1;
        QTest::newRow("199 addresses") << 199;
    }

    // The flood goes at the rate one thread of this machine sends.
    void firesBesideADatagramFlood()
    {
        QFETCH(int, addresses);
        CFakeUdpController controller;
        CAlarmSite site;
        CFakeMonitorClient client;
        QVERIFY2(startWithOperator(site, controller, client), qPrintable(site.diagnostics()));
        const QByteArray junk = QByteArray::fromHex("7e01") + QByteArray(60, '\x7e');
        CDatagramFlood flood(CStrangerCrowd::loopbackAddresses(addresses), QHostAddress::LocalHost,
                             SystemPorts::serverLocalPort, junk);
        flood.start();
        QVERIFY(QTest::qWaitFor([&] { return flood.sent() >= 100000; }, Patience));
        QElapsedTimer flooding;
        flooding.start();
        const qint64 sentBefore = flood.sent();
        firesAndLoginsHold(site, controller, client);
        qInfo("%lld datagrams a second", (flood.sent() - sentBefore) * 1000 / qMax<qint64>(1, flooding.elapsed()));
        flood.stop();
        QVERIFY(site.server()->isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_OutsiderFloods)
#include "tst_outsiderfloods.moc"
