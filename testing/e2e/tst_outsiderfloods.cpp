#include "CAlarmSite.h"
#include "CDatagramFlood.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CStrangerCrowd.h"
#include "CollidingKeys.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "ServerControllerFrames.h"
#include "StationLogin.h"
#include "SystemPorts.h"

#include <QJsonDocument>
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
// More than a page of the history a client asks for.
constexpr int HistoryEvents = 600;
// The commands a station may have carried out: a person's, a few at once
// and then two a second.
constexpr int CommandsAtOnce = 5;
constexpr int CommandEveryMs = 500;

// The frames of that command the controller was sent.
int commandsHeard(const CFakeUdpController &controller, quint8 code)
{
    int count = 0;
    for (const QByteArray &datagram : controller.datagrams()) {
        for (const QByteArray &frame : ServerControllerFrames::splitFrames(datagram))
            count += frame.size() > 5 && quint8(frame.at(5)) == code ? 1 : 0;
    }
    return count;
}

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

// Connections from each address that stream one message over and over (or
// send it once) and connect again whenever they are closed.  Given logins,
// the connection of each address logs in with its own first and streams
// once it is answered; what the server sends is read and let go.
class CMessageStreams : public QObject
{
public:
    enum class Sending { OverAndOver, Once };

    CMessageStreams(const QList<QHostAddress> &from, const QByteArray &message, const QList<QByteArray> &logins = {},
                    Sending sending = Sending::OverAndOver)
        : m_from(from)
        , m_message(message)
        , m_logins(logins)
        , m_sending(sending)
        , m_streams(from.size())
    {
        connect(&m_timer, &QTimer::timeout, this, &CMessageStreams::feed);
        m_timer.start(5);
    }
    ~CMessageStreams() override
    {
        for (const Stream &stream : qAsConst(m_streams))
            delete stream.socket;
    }
    qint64 written() const { return m_nWritten; }
    int loggedIn() const
    {
        return int(std::count_if(m_streams.cbegin(), m_streams.cend(), [](const Stream &stream) { return stream.loggedIn; }));
    }

private:
    struct Stream
    {
        QTcpSocket *socket = nullptr;
        bool loggedIn = false;
        bool sent = false;
        QByteArray heard;
    };

    void open(int i)
    {
        Stream &stream = m_streams[i];
        stream = Stream();
        stream.socket = new QTcpSocket;
        stream.socket->bind(m_from.at(i));
        if (i < m_logins.size()) {
            QTcpSocket *socket = stream.socket;
            const QByteArray login = m_logins.at(i);
            connect(socket, &QTcpSocket::connected, this, [socket, login] { socket->write(login); });
            connect(socket, &QTcpSocket::readyRead, this, [this, i, socket] {
                Stream &reading = m_streams[i];
                if (reading.socket != socket)
                    return;
                if (reading.loggedIn) {
                    socket->readAll();
                    return;
                }
                reading.heard += socket->readAll();
                reading.loggedIn = reading.heard.contains("LogOK");
            });
        }
        stream.socket->connectToHost(QHostAddress::LocalHost, SystemPorts::clientProtocol);
    }

    void feed()
    {
        for (int i = 0; i < m_streams.size(); ++i) {
            Stream &stream = m_streams[i];
            if (stream.socket && stream.socket->state() == QAbstractSocket::UnconnectedState) {
                stream.socket->deleteLater();
                stream.socket = nullptr;
            }
            if (!stream.socket) {
                open(i);
                continue;
            }
            const bool ready = stream.socket->state() == QAbstractSocket::ConnectedState
                               && (i >= m_logins.size() || stream.loggedIn)
                               && !(m_sending == Sending::Once && stream.sent);
            if (ready && stream.socket->bytesToWrite() < 256 * 1024) {
                m_nWritten += stream.socket->write(m_message);
                stream.sent = true;
            }
        }
    }

    QList<QHostAddress> m_from;
    QByteArray m_message;
    QList<QByteArray> m_logins;
    Sending m_sending;
    QVector<Stream> m_streams;
    QTimer m_timer;
    qint64 m_nWritten = 0;
};

QByteArray loginOf(const QString &account)
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), account},
                                                                               {QStringLiteral("u"), QStringLiteral("pw")}}))
        .toJson(QJsonDocument::Compact);
}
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

    // The site's accounts and these others, each with the password "pw".
    static bool startWithOperator(CAlarmSite &site, CFakeUdpController &controller, CFakeMonitorClient &client,
                                  const QStringList &accounts = {})
    {
        controller.setResendMs(500);
        if (!controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort)
            || !site.prepareWithNetworkController(controller.address().toString())
            || (!accounts.isEmpty() && !site.addOperators(accounts)) || !site.startServer()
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

    void firesBesideLoggedInClients_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("once");
        QTest::newRow("8 clients streaming heartbeats") << 8 << QByteArray("{\"b\":\"BEAT\"}").repeated(5000) << false;
        QTest::newRow("a client asking for its history 10,000 times")
            << 1 << QByteArray("{\"b\":\"GetHistory\",\"l\":\"0\"}").repeated(10000) << true;
    }

    // Operators' stations, logged in, send as fast as they can: a station
    // is trusted with its alarms, not with the server's time.  Every fire
    // reaches the operator within a second, each controller message is
    // acknowledged before the controller sends it again (0.5 s), and new
    // stations are answered within two seconds.
    void firesBesideLoggedInClients()
    {
        QFETCH(int, clients);
        QFETCH(QByteArray, message);
        QFETCH(bool, once);
        CFakeUdpController controller;
        CAlarmSite site;
        CFakeMonitorClient client;
        QStringList accounts;
        QList<QByteArray> logins;
        for (int i = 1; i <= clients; ++i) {
            accounts << QStringLiteral("low%1").arg(i);
            logins << loginOf(accounts.last());
        }
        controller.setResendMs(500);
        QVERIFY2(controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort)
                     && site.prepareWithNetworkController(controller.address().toString())
                     && site.addOperators(accounts) && site.startServer()
                     && client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                               Patience),
                 qPrintable(site.diagnostics()));
        client.keepBeating();
        // Fires first, so that each page of the history is a full one.
        for (int loop = 1000; loop < 1000 + HistoryEvents; ++loop)
            controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, alarmOnLoop(loop));
        QVERIFY2(QTest::qWaitFor([&] { return heardFireOnLoop(client, 999 + HistoryEvents) && controller.unacknowledged() == 0; },
                                 4 * Patience),
                 qPrintable(site.diagnostics().right(3000)));
        const int resendsBefore = controller.resends();
        CMessageStreams streams(CStrangerCrowd::loopbackAddresses(clients), message, logins,
                                once ? CMessageStreams::Sending::Once : CMessageStreams::Sending::OverAndOver);
        QVERIFY2(QTest::qWaitFor([&] { return streams.loggedIn() == clients && streams.written() >= message.size(); },
                                 Patience),
                 qPrintable(site.diagnostics().right(3000)));
        firesAndLoginsHold(site, controller, client);
        qInfo("%lld MB written by the logged-in clients", streams.written() / 1000000);
        QCOMPARE(controller.resends() - resendsBefore, 0);
        QVERIFY(site.server()->isRunning());
    }

    void commandStreamIsBoundedAndLoggedInSummary_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("复位") << QByteArray("{\"b\":\"SetControl\",\"d\":4,\"g\":11}").repeated(100) << 0x94
                            << QStringLiteral("复位");
        QTest::newRow("对时") << QByteArray("{\"b\":\"SetTime\"}").repeated(100) << 0x95 << QStringLiteral("对时");
    }

    // A logged-in station streams a command as fast as it can: the
    // controller gets what a person gives (a few at once, then two a
    // second), the daily log names those few with the station and its user
    // and tells the rest in one line when the station leaves; fires and
    // logins hold meanwhile.
    void commandStreamIsBoundedAndLoggedInSummary()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, code);
        QFETCH(QString, name);
        CFakeUdpController controller;
        CAlarmSite site;
        CFakeMonitorClient client;
        QVERIFY2(startWithOperator(site, controller, client, {QStringLiteral("low1")}), qPrintable(site.diagnostics()));
        const int logBefore = site.dailyLog().size();
        QElapsedTimer streaming;
        streaming.start();
        {
            CMessageStreams streams({QHostAddress(QStringLiteral("127.0.0.7"))}, message, {loginOf(QStringLiteral("low1"))});
            QVERIFY2(QTest::qWaitFor([&] { return streams.loggedIn() == 1 && streams.written() >= 1024 * 1024; },
                                     4 * Patience),
                     qPrintable(site.diagnostics().right(3000)));
            firesAndLoginsHold(site, controller, client);
            if (QTest::currentTestFailed())
                return;
        }
        const qint64 ms = streaming.elapsed();
        const QByteArray station = "Client 127.0.0.7 of user \"low1\": ";
        QVERIFY2(QTest::qWaitFor([&] { return site.dailyLog().contains("beyond it, not carried out"); }, Patience),
                 site.dailyLog().right(3000).constData());
        const QList<QByteArray> lines = site.dailyLog().mid(logBefore).split('\n');
        QByteArrayList named;
        for (const QByteArray &line : lines) {
            if (line.contains(station + "command " + name.toUtf8()) || line.contains("beyond it, not carried out"))
                named << line.trimmed();
        }
        // Every command named went to the controller; the last may be on its way.
        QTest::qWaitFor([&] { return commandsHeard(controller, quint8(code)) >= named.size() - 1; }, Patience);
        const int heard = commandsHeard(controller, quint8(code));
        qInfo("%d commands reached the controller in %lld ms; the daily log grew by %d bytes, %d commands named "
              "and a summary:\n%s\n%s",
              heard, ms, site.dailyLog().size() - logBefore, int(named.size()) - 1, named.value(0).constData(),
              named.value(named.size() - 1).constData());
        QVERIFY2(heard >= 1 && heard <= CommandsAtOnce + ms / CommandEveryMs + 1,
                 qPrintable(QStringLiteral("%1 commands in %2 ms").arg(heard).arg(ms)));
        QVERIFY2(named.size() >= 2 && named.size() - 1 <= heard, site.dailyLog().mid(logBefore).right(3000).constData());
        QVERIFY2(site.dailyLog().size() - logBefore < 64 * 1024, site.dailyLog().mid(logBefore).right(3000).constData());
        QVERIFY(site.server()->isRunning());
    }

    // A logged-in station sends its login over and over on its connection:
    // the daily log tells the first and then a line a minute at most, with
    // the count; fires and logins hold meanwhile.
    void loginsRepeatedOnOneConnectionCostNoLineEach()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        CFakeMonitorClient client;
        QVERIFY2(startWithOperator(site, controller, client, {QStringLiteral("low1")}), qPrintable(site.diagnostics()));
        const int logBefore = site.dailyLog().size();
        const QByteArray login = loginOf(QStringLiteral("low1"));
        CMessageStreams streams({QHostAddress(QStringLiteral("127.0.0.7"))}, login.repeated(50), {login});
        QVERIFY2(QTest::qWaitFor([&] { return streams.loggedIn() == 1 && streams.written() >= 256 * 1024; }, 4 * Patience),
                 qPrintable(site.diagnostics().right(3000)));
        firesAndLoginsHold(site, controller, client);
        const int lines = site.dailyLog().mid(logBefore).count("Client 127.0.0.7 logged in as \"low1\"");
        qInfo("%lld bytes of logins written, %d lines of them in the daily log", streams.written(), lines);
        QVERIFY2(lines >= 1 && lines <= 2, site.dailyLog().mid(logBefore).right(3000).constData());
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
