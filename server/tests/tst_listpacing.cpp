#include "CClient.h"
#include "CClientPortUnderTest.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include "CJsonFramer.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QJsonObject objectOf(const QByteArray &message)
{
    return QJsonDocument::fromJson(message).object();
}

int memberNumber(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toVariant().toInt();
}

bool isLiveFire(const QJsonObject &message)
{
    return memberNumber(message, "g") == 1 && message.value(QStringLiteral("m")).toString() == QLatin1String("FIRE");
}

bool isListEnd(const QJsonObject &message)
{
    return memberNumber(message, "g") == -1 && memberNumber(message, "h") == 0;
}

QByteArray loginBytes()
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), QStringLiteral("duty")},
                                                                            {QStringLiteral("u"), QStringLiteral("pw")},
                                                                            {QStringLiteral("q"), 1},
                                                                            {QStringLiteral("s"), QStringLiteral("127.0.0.1")}}))
        .toJson(QJsonDocument::Compact);
}

// A station reading none of what it is sent until the test says so: a
// small buffer in Qt, and a large receive buffer of its own, as the system
// grows it for a station that read fast before.
struct Station
{
    QTcpSocket socket;
    CJsonFramer framer;
    // Every message read, with the bytes it took.
    QList<QPair<QJsonObject, int>> read;

    bool connectAndLogIn(quint16 port)
    {
        socket.setReadBufferSize(4096);
        if (!connectWithLargeBuffer(port))
            return false;
        socket.write(loginBytes());
        return socket.flush();
    }

    // The buffer is set before the connection opens, as Qt does not.
    bool connectWithLargeBuffer(quint16 port)
    {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        const int bytes = 512 * 1024;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (descriptor < 0 || ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0
            || ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            if (descriptor >= 0)
                ::close(descriptor);
            return false;
        }
        return socket.setSocketDescriptor(descriptor);
    }

    // Reads on until done or a minute passed.
    bool readUntil(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < 60000) {
            QTest::qWait(1);
            for (const QByteArray &message : framer.feed(socket.readAll()))
                read.append(qMakePair(objectOf(message), message.size()));
        }
        return done();
    }

    // The receive buffer the system gives the socket.
    int receiveBuffer()
    {
        return socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    }

    // The device codes of the list's entries, in the order read, up to the
    // list's end; the live fire is none of them.
    QStringList listed() const
    {
        QStringList codes;
        for (const auto &item : read) {
            if (isListEnd(item.first))
                break;
            const int number = memberNumber(item.first, "g");
            if ((number == 1 || number == 7) && !isLiveFire(item.first))
                codes << item.first.value(QStringLiteral("m")).toString();
        }
        return codes;
    }

    bool has(const std::function<bool(const QJsonObject &)> &test) const
    {
        return std::any_of(read.cbegin(), read.cend(), [&](const QPair<QJsonObject, int> &item) { return test(item.first); });
    }
};
} // namespace

// A station that falls behind its login list: the pages the server has not
// handed to the system yet wait for it to read, and a fire heard meanwhile
// goes out ahead of them.
class TestListPacing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fireGoesAheadOfThePagesAStationHasNotTaken();
    void stationReadingNothingStillTakesItsList();

private:
    static CClientTiming pacedTiming();
    // Current entries, fires first as a list tells them: the device codes.
    QStringList fillCurrentState(int fires, int faults);
    CClient *serverSide() const;
    void drain();

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CClientPortUnderTest> m_server;
};

void TestListPacing::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    m_router.reset(new CEventProcess(m_fixture->routerTiming()));
    CServerContext::instance().mode = 1;
}

void TestListPacing::cleanup()
{
    m_server.reset();
    m_router.reset();
    m_fixture.reset();
    CClient::setDefaultTiming(CClientTiming());
}

QStringList TestListPacing::fillCurrentState(int fires, int faults)
{
    for (int i = 0; i < fires + faults; ++i) {
        const QString code = QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'));
        m_router->handleEvent(CServerFixture::variant(i < fires ? 1 : 7, 1, code));
    }
    drain();
    QList<CEvent> listed;
    for (const CCurrentEvents::Serial serial : m_router->currentSerialsFiresFirst())
        listed << *m_router->currentEvent(serial);
    return CServerFixture::codesOf(listed);
}

CClient *TestListPacing::serverSide() const
{
    return clientSessions.isEmpty() ? nullptr : clientSessions.values().first();
}

void TestListPacing::drain()
{
    while (m_router->pacingTick())
        QCoreApplication::processEvents();
}

// The station logs in to a long list (fires first, then faults) and reads
// nothing: the server hands it the list's fires, then pages until it has
// the bound unread, and holds the rest, but for a page that goes now and then to learn whether
// the station read meanwhile.  A fire is heard; once the station reads, the
// fire comes behind no more than that, not behind all its receive buffer
// could take; and the list comes whole, in its order, once, though the
// station's system tells little of its reading.
void TestListPacing::fireGoesAheadOfThePagesAStationHasNotTaken()
{
    CClientTiming timing = pacedTiming();
    timing.listHold.longestMs = 600000;
    CClient::setDefaultTiming(timing);
    m_server.reset(new CClientPortUnderTest(m_router.data()));
    const QStringList expected = fillCurrentState(200, 1800);
    Station station;
    QElapsedTimer sinceLogin;
    sinceLogin.start();
    QVERIFY(station.connectAndLogIn(m_server->port()));
    QTRY_VERIFY(serverSide());
    QPointer<CClient> client = serverSide();
    int linesSent = 0;
    connect(client, &CClient::eListSent2Client, this,
            [&](const CClient::SentMessages &messages) { linesSent += messages.size(); });
    // The server hands the station no more for now: the list's next page
    // waits for it, or the system took all it will and Qt's buffer of the
    // socket holds the rest, or the whole list went.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !client || client->socket()->bytesToWrite() > 0 || client->listWaitsForReading()
                   || linesSent > expected.size();
        },
        20000));
    QVERIFY(client);
    m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("FIRE")));
    drain();
    // A page at most each quiet while went to ask for the station's window.
    const qint64 pagesAsking = sinceLogin.elapsed() / timing.listHold.quietMs + 1;
    QVERIFY(station.readUntil([&] { return station.has(isLiveFire) && station.has(isListEnd); }));
    qint64 ahead = 0;
    qint64 listedFires = 0;
    int largest = 0;
    for (const auto &item : qAsConst(station.read)) {
        if (isLiveFire(item.first))
            break;
        ahead += item.second;
        largest = qMax(largest, item.second);
        if (memberNumber(item.first, "g") == 1)
            listedFires += item.second;
    }
    // The list's fires, told first and never held; Qt's buffer of the
    // station, the bound, and the pages the window did not tell yet: a new
    // connection's window still grows while it fills, and tells the unread
    // bytes short of what they cost the station.
    const qint64 mostAhead = listedFires + 4096 + 2 * timing.listHold.unreadBytes
                             + (3 + pagesAsking) * qint64(timing.eventsPerReplayTick) * largest;
    qInfo("%lld bytes read ahead of the fire, at most %lld expected (the station's receive buffer %d)",
          static_cast<long long>(ahead), static_cast<long long>(mostAhead), station.receiveBuffer());
    QVERIFY2(ahead <= mostAhead, qPrintable(QStringLiteral("%1 bytes read ahead of the fire, at most %2 expected")
                                                .arg(ahead)
                                                .arg(mostAhead)));
    QCOMPARE(station.listed(), expected);
    QCOMPARE(std::count_if(station.read.cbegin(), station.read.cend(), [](const auto &item) { return isLiveFire(item.first); }),
             1);
}

// A station that reads nothing for long, its system acknowledging all it
// is sent, still has its list handed out, a page at each wait's end, until
// the system and the socket hold what they can, as without the wait; and
// once it reads, the list comes whole.
void TestListPacing::stationReadingNothingStillTakesItsList()
{
    CClientTiming timing = pacedTiming();
    timing.listHold.quietMs = 600000;
    timing.listHold.longestMs = 20;
    CClient::setDefaultTiming(timing);
    m_server.reset(new CClientPortUnderTest(m_router.data()));
    const QStringList expected = fillCurrentState(200, 1800);
    Station station;
    QVERIFY(station.connectAndLogIn(m_server->port()));
    QTRY_VERIFY(serverSide());
    QPointer<CClient> client = serverSide();
    QVERIFY2(QTest::qWaitFor([&] { return !client || client->unsentBytes() > 0; }, 30000),
             "the list stayed held for a station that reads nothing");
    QVERIFY(client);
    QVERIFY(station.readUntil([&] { return station.has(isListEnd); }));
    QCOMPARE(station.listed(), expected);
}

CClientTiming TestListPacing::pacedTiming()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.loginSettleMs = 10;
    timing.eventsPerReplayTick = 40;
    // The station's small buffers hold far less than the default bound.
    timing.listHold.unreadBytes = 16 * 1024;
    return timing;
}

QTEST_MAIN(TestListPacing)
#include "tst_listpacing.moc"
