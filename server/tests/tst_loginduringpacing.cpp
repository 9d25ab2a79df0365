#include "CClient.h"
#include "CClientPortUnderTest.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include "CJsonFramer.h"
#include "CLoginListTurns.h"
#include "ClientRecords.h"

#include <QJsonDocument>
#include <QtTest>

#include <sys/socket.h>

// A client logs in while the router still paces events out: whatever the
// interleaving of its list and the live traffic, it ends with the current
// state, and what is no part of that state reaches it all the same.
class TestLoginDuringPacing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void staleLiveEventsDoNotOverturnTheList_data();
    void staleLiveEventsDoNotOverturnTheList();
    void eventsOutsideTheListReachTheClientWhileItWaits();
    void fireOvertakesTheListOfASlowReader_data();
    void fireOvertakesTheListOfASlowReader();
    void stationsLoggingInTogetherTakeTheirListsAsFastAsTheyRead();
    void theOldestFireComesFirstThoughAFireComesAsTheListOpens();
    void listedFiresGoAheadOfFaultsWaitingForTheStation();
    void wrongPasswordIsLoggedAsOneWhileTheAccountIsInUse();

private:
    CFakeMonitorClient *logIn();
    void drain();
    static bool listClosed(const CFakeMonitorClient *peer);
    static QStringList picture(const CFakeMonitorClient *peer);

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CClientPortUnderTest> m_server;
    QScopedPointer<CFakeMonitorClient> m_peer;
};

void TestLoginDuringPacing::initTestCase()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.replayMs = 5;
    timing.eventsPerReplayTick = 4;
    timing.loginSettleMs = 150;
    CClient::setDefaultTiming(timing);
}

void TestLoginDuringPacing::init()
{
    m_fixture.reset(new CServerFixture);
    QVERIFY(m_fixture->isValid());
    // The router's ticks are run by hand: the test chooses the interleaving.
    m_router.reset(new CEventProcess(m_fixture->routerTiming()));
    CServerContext::instance().mode = 1;
    m_server.reset(new CClientPortUnderTest(m_router.data()));
    QVERIFY(m_server->isListening());
}

void TestLoginDuringPacing::cleanup()
{
    m_peer.reset();
    QTest::qWait(10);
    m_server.reset();
    m_router.reset();
    m_fixture.reset();
}

CFakeMonitorClient *TestLoginDuringPacing::logIn()
{
    m_peer.reset(new CFakeMonitorClient);
    if (!m_peer->connectAndLogIn(m_server->port(), QStringLiteral("duty"), QStringLiteral("pw"), 3000))
        return nullptr;
    return m_peer.data();
}

void TestLoginDuringPacing::drain()
{
    while (m_router->pacingTick())
        QCoreApplication::processEvents();
}

bool TestLoginDuringPacing::listClosed(const CFakeMonitorClient *peer)
{
    for (const QJsonObject &message : peer->messages()) {
        if (message.value(QStringLiteral("g")).toVariant().toInt() == -1
            && message.value(QStringLiteral("h")).toVariant().toInt() == 0)
            return true;
    }
    return false;
}

// What the client shows: the list opening clears it, occurrences add their
// state, restorations end it.
QStringList TestLoginDuringPacing::picture(const CFakeMonitorClient *peer)
{
    QStringList states;
    for (const QJsonObject &message : peer->messages()) {
        if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
            continue;
        const int number = message.value(QStringLiteral("g")).toVariant().toInt();
        const int property = message.value(QStringLiteral("h")).toVariant().toInt();
        const QString state = QStringLiteral("%1:%2").arg(number).arg(message.value(QStringLiteral("m")).toString());
        if (number == -1) {
            if (property == 1)
                states.clear();
        }
        else if (property % 2 == 1)
            states << state;
        else
            states.removeAll(state);
    }
    states.sort();
    return states;
}

void TestLoginDuringPacing::staleLiveEventsDoNotOverturnTheList_data()
{
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("state");
    QTest::newRow("fault") << 7 << 913 << "7:X";
    QTest::newRow("isolation") << 8 << 80 << "8:X";
}

// The device's state, its end and the state again wait behind twenty
// faults when the client logs in: its list holds the state as it is; the
// end and the repeat that come live after it are older than the list.
void TestLoginDuringPacing::staleLiveEventsDoNotOverturnTheList()
{
    QFETCH(int, occurrence);
    QFETCH(int, end);
    QFETCH(QString, state);
    m_router->handleEvent(CServerFixture::variant(occurrence, 1, "X"));
    QVERIFY(m_router->pacingTick());
    QStringList expected{state};
    for (int i = 0; i < 20; ++i) {
        const QString code = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        m_router->handleEvent(CServerFixture::variant(7, 1, code));
        expected << QStringLiteral("7:") + code;
    }
    m_router->handleEvent(CServerFixture::variant(end, 2, "X"));
    m_router->handleEvent(CServerFixture::variant(occurrence, 1, "X"));
    CFakeMonitorClient *peer = logIn();
    QVERIFY(peer);
    QTRY_VERIFY(listClosed(peer));
    drain();
    QVERIFY(peer->staysSilent(50));
    expected.sort();
    QCOMPARE(picture(peer), expected);
}

// A silence and a manual-permission report come between the login answer
// and the list: neither is part of the list, both reach the client.
void TestLoginDuringPacing::eventsOutsideTheListReachTheClientWhileItWaits()
{
    CFakeMonitorClient *peer = logIn();
    QVERIFY(peer);
    QVERIFY(!listClosed(peer));
    m_router->handleEvent(CServerFixture::variant(16, 1));
    m_router->handleEvent(CServerFixture::variant(24, 1));
    drain();
    QTRY_VERIFY(listClosed(peer));
    QStringList numbers;
    for (const QJsonObject &message : peer->messages()) {
        if (message.value(QStringLiteral("b")).toString() == QLatin1String("NewEvent"))
            numbers << message.value(QStringLiteral("g")).toVariant().toString();
    }
    QVERIFY2(numbers.contains(QLatin1String("16")) && numbers.contains(QLatin1String("24")),
             qPrintable(QStringLiteral("told: ") + numbers.join(QLatin1Char(' '))));
}

namespace {
// The receive buffer the system gives the socket, bytes.
int receiveBuffer(qintptr descriptor)
{
    int bytes = 0;
    socklen_t size = sizeof(bytes);
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_RCVBUF, &bytes, &size) == 0 ? bytes : -1;
}

QJsonObject objectOf(const QByteArray &message)
{
    return QJsonDocument::fromJson(message).object();
}

int memberNumber(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toVariant().toInt();
}

// A station's login as it writes it, in one piece.
QByteArray loginBytes(const QString &user)
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), user},
                                                                            {QStringLiteral("u"), QStringLiteral("pw")},
                                                                            {QStringLiteral("q"), 1},
                                                                            {QStringLiteral("s"), QStringLiteral("127.0.0.1")}}))
        .toJson(QJsonDocument::Compact);
}

// A station that reads slowly, with a receive buffer of its own size (what
// the system grows it to on its own depends on how fast the station read
// lately), connected and logged in as the duty account.
bool connectSlowStation(QTcpSocket &station, quint16 port, int receiveBufferBytes)
{
    station.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
    station.setReadBufferSize(4096);
    station.connectToHost(QHostAddress::LocalHost, port);
    if (!station.waitForConnected(5000))
        return false;
    station.write(loginBytes(QStringLiteral("duty")));
    return station.flush();
}
} // namespace

void TestLoginDuringPacing::fireOvertakesTheListOfASlowReader_data()
{
    QTest::addColumn<int>("listed");
    QTest::newRow("faults") << 7;
    QTest::newRow("fires") << 1;
}

// A station that reads slowly takes a long login list (of faults, or of
// fires, as after a restart amid a storm); a fire comes while the list goes
// out.  Whatever waits for that station, the fire is read behind no more
// than the buffers between the server and the station hold (the station's
// receive buffer, the server socket's send buffer and share, a page of the
// list), counted in messages, not behind the rest of the list; and the
// station ends with the site's picture, the fire in it.
void TestLoginDuringPacing::fireOvertakesTheListOfASlowReader()
{
    QFETCH(int, listed);
    const CClientTiming timing;
    CClient::setDefaultTiming(timing);
    const int entries = 8000;
    QStringList expected;
    for (int i = 0; i < entries; ++i) {
        const QString code = QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'));
        m_router->handleEvent(CServerFixture::variant(listed, 1, code));
        expected << QStringLiteral("%1:%2").arg(listed).arg(code);
    }
    drain();
    QTcpSocket station;
    QVERIFY(connectSlowStation(station, m_server->port(), 32 * 1024));
    CJsonFramer framer;
    QList<QJsonObject> read;
    int smallestListed = INT_MAX;
    const auto isLiveFire = [](const QJsonObject &message) {
        return memberNumber(message, "g") == 1 && message.value(QStringLiteral("m")).toString() == QLatin1String("FIRE");
    };
    const auto isListed = [&](const QJsonObject &message) {
        return memberNumber(message, "g") == listed && !isLiveFire(message);
    };
    // Reads a little at a time, as a station busy with its screen does.
    const auto readSome = [&] {
        QCoreApplication::processEvents();
        for (const QByteArray &message : framer.feed(station.read(2048))) {
            read << objectOf(message);
            if (isListed(read.last()))
                smallestListed = qMin(smallestListed, message.size());
        }
        return station.state() == QAbstractSocket::ConnectedState;
    };
    const auto readUntil = [&](const std::function<bool()> &done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && readSome() && waited.elapsed() < 60000)
            QTest::qWait(1);
        return done();
    };
    // The list has begun: a page of it came.
    QVERIFY(readUntil([&] { return std::count_if(read.cbegin(), read.cend(), isListed) >= timing.eventsPerReplayTick; }));
    const int readBeforeFire = read.size();
    m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("FIRE")));
    drain();
    QVERIFY(readUntil([&] { return std::any_of(read.cbegin() + readBeforeFire, read.cend(), isLiveFire); }));
    const int ahead = int(std::find_if(read.cbegin() + readBeforeFire, read.cend(), isLiveFire) - read.cbegin())
                      - readBeforeFire;
    // The system gives a socket twice the send buffer it is asked for; the
    // station's Qt buffer holds 4096 bytes.
    const qint64 buffers = receiveBuffer(station.socketDescriptor()) + 4096 + 2 * timing.systemBufferBytes
                           + timing.socketShareBytes;
    const qint64 mostAhead = buffers / smallestListed + timing.eventsPerReplayTick;
    qInfo("%d messages read ahead of the fire, at most %lld expected", ahead, static_cast<long long>(mostAhead));
    QVERIFY2(ahead <= mostAhead, qPrintable(QStringLiteral("%1 messages read ahead of the fire, at most %2 expected "
                                                           "(%3 of the list read before it was sent)")
                                                .arg(ahead).arg(mostAhead).arg(readBeforeFire)));
    QVERIFY(readUntil([&] { return std::any_of(read.cbegin(), read.cend(), [](const QJsonObject &o) {
        return memberNumber(o, "g") == -1 && memberNumber(o, "h") == 0;
    }); }));
    QStringList shown;
    for (const QJsonObject &message : qAsConst(read)) {
        const int number = memberNumber(message, "g");
        if (number == 1 || number == listed)
            shown << QStringLiteral("%1:%2").arg(number).arg(message.value(QStringLiteral("m")).toString());
    }
    expected << QStringLiteral("1:FIRE");
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    initTestCase();
}

// After a start every station logs in at once and takes a long list (as
// after a restart of the server amid a storm), and a fire comes while the
// lists go out.  Each list goes as fast as its station reads it, not a page
// per interval of the turns (here far longer than the test waits); the fire
// reaches every station behind no more than the buffers between hold and a
// page; every station ends with the site's picture, the fire in it.
void TestLoginDuringPacing::stationsLoggingInTogetherTakeTheirListsAsFastAsTheyRead()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.replayMs = 3600000;
    CClient::setDefaultTiming(timing);
    const int entries = 2000;
    QStringList expected;
    for (int i = 0; i < entries; ++i) {
        const int number = i % 4 == 0 ? 1 : 7;
        const QString code = QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'));
        m_router->handleEvent(CServerFixture::variant(number, 1, code));
        expected << QStringLiteral("%1:%2").arg(number).arg(code);
    }
    drain();
    struct Station
    {
        QTcpSocket socket;
        CJsonFramer framer;
        QList<QJsonObject> read;
    };
    const int stationCount = 8;
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < stationCount; ++i) {
        CClientPortUnderTest::addLocalAccount(QStringLiteral("station%1").arg(i));
        stations.push_back(std::make_unique<Station>());
        stations.back()->socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(stations.back()->socket.waitForConnected(5000));
    }
    for (int i = 0; i < stationCount; ++i) {
        QTcpSocket &socket = stations.at(size_t(i))->socket;
        socket.write(loginBytes(QStringLiteral("station%1").arg(i)));
        socket.flush();
    }
    const auto isLiveFire = [](const QJsonObject &message) {
        return memberNumber(message, "g") == 1 && message.value(QStringLiteral("m")).toString() == QLatin1String("FIRE");
    };
    const auto isListed = [&](const QJsonObject &message) {
        const int number = memberNumber(message, "g");
        return (number == 1 || number == 7) && !isLiveFire(message);
    };
    const auto isListEnd = [](const QJsonObject &message) {
        return memberNumber(message, "g") == -1 && memberNumber(message, "h") == 0;
    };
    int smallestListed = INT_MAX;
    const auto everyStation = [&](const std::function<bool(const Station &)> &done) {
        QElapsedTimer waited;
        waited.start();
        const auto allDone = [&] {
            return std::all_of(stations.cbegin(), stations.cend(), [&](const auto &station) { return done(*station); });
        };
        while (!allDone() && waited.elapsed() < 30000) {
            QTest::qWait(1);
            for (auto &station : stations) {
                for (const QByteArray &message : station->framer.feed(station->socket.readAll())) {
                    station->read << objectOf(message);
                    if (isListed(station->read.last()))
                        smallestListed = qMin(smallestListed, message.size());
                }
            }
        }
        return allDone();
    };
    // Every list has begun: a page of it came to every station.
    QVERIFY(everyStation([&](const Station &station) {
        return std::count_if(station.read.cbegin(), station.read.cend(), isListed) >= timing.eventsPerReplayTick;
    }));
    QList<int> readBeforeFire;
    for (const auto &station : stations)
        readBeforeFire << station->read.size();
    m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("FIRE")));
    drain();
    QVERIFY2(everyStation([&](const Station &station) {
                 return std::any_of(station.read.cbegin(), station.read.cend(), isLiveFire)
                        && std::any_of(station.read.cbegin(), station.read.cend(), isListEnd);
             }),
             "a station's list did not end, or the fire did not reach it, while the stations read all they were sent");
    expected << QStringLiteral("1:FIRE");
    expected.sort();
    for (int i = 0; i < stationCount; ++i) {
        const Station &station = *stations.at(size_t(i));
        const int before = readBeforeFire.at(i);
        const int ahead = int(std::find_if(station.read.cbegin() + before, station.read.cend(), isLiveFire)
                              - station.read.cbegin()) - before;
        const qint64 buffers = receiveBuffer(station.socket.socketDescriptor()) + 2 * timing.systemBufferBytes
                               + timing.socketShareBytes;
        const qint64 mostAhead = buffers / smallestListed + timing.eventsPerReplayTick;
        QVERIFY2(ahead <= mostAhead, qPrintable(QStringLiteral("station %1: %2 messages read ahead of the fire, at most "
                                                               "%3 expected").arg(i).arg(ahead).arg(mostAhead)));
        QStringList shown;
        for (const QJsonObject &message : station.read) {
            const int number = memberNumber(message, "g");
            if (number == 1 || number == 7)
                shown << QStringLiteral("%1:%2").arg(number).arg(message.value(QStringLiteral("m")).toString());
        }
        shown.sort();
        QCOMPARE(shown, expected);
    }
    initTestCase();
}

// The first-alarm line of a station names the first fire it is told.  A
// station logs in while fires are current and cannot take its bytes at
// once (silences it was told fill what lies between); a new fire comes
// the moment its list opens.  The list's oldest fire still reaches it
// before the new one: the station's first alarm is the site's.
void TestLoginDuringPacing::theOldestFireComesFirstThoughAFireComesAsTheListOpens()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    timing.loginSettleMs = 1000;
    CClient::setDefaultTiming(timing);
    for (int i = 0; i < 400; ++i)
        m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'))));
    drain();
    QTcpSocket station;
    QVERIFY(connectSlowStation(station, m_server->port(), 16 * 1024));
    QTRY_VERIFY(clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    // Told while the login settles, unread: what the station's and the
    // server's buffers hold is full when the list opens.
    for (int i = 0; i < 3000; ++i)
        m_router->handleEvent(CServerFixture::variant(16, 1));
    QTRY_VERIFY_WITH_TIMEOUT(CLoginListTurns::instance().count() == 1, 5000);
    m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("NEW")));
    drain();
    CJsonFramer framer;
    QList<QJsonObject> read;
    const auto listEnded = [&] {
        for (const QByteArray &message : framer.feed(station.readAll()))
            read << objectOf(message);
        return std::any_of(read.cbegin(), read.cend(), [](const QJsonObject &message) {
            return memberNumber(message, "g") == -1 && memberNumber(message, "h") == 0;
        });
    };
    QVERIFY(QTest::qWaitFor(listEnded, 30000));
    QStringList firesInOrder;
    for (const QJsonObject &message : qAsConst(read)) {
        if (memberNumber(message, "g") == 1 && memberNumber(message, "h") == 1)
            firesInOrder << message.value(QStringLiteral("m")).toString();
    }
    QVERIFY(firesInOrder.size() > 1);
    QCOMPARE(firesInOrder.first(), QStringLiteral("E00000"));
    initTestCase();
}

// A station takes a long list of fires (as after a restart amid a storm)
// while more faults come live than it can take at once: the listed fires
// go ahead of the faults waiting for it, as live fires do, not after the
// last of them.
void TestLoginDuringPacing::listedFiresGoAheadOfFaultsWaitingForTheStation()
{
    CClientTiming timing;
    timing.heartbeatMs = 60000;
    CClient::setDefaultTiming(timing);
    const int fires = 2000;
    for (int i = 0; i < fires; ++i)
        m_router->handleEvent(CServerFixture::variant(1, 1, QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0'))));
    drain();
    QTcpSocket station;
    QVERIFY(connectSlowStation(station, m_server->port(), 16 * 1024));
    QTRY_VERIFY(clientAccounts.value(QStringLiteral("duty"))->m_bLoggedIn);
    QTRY_VERIFY_WITH_TIMEOUT(CLoginListTurns::instance().count() == 1, 5000);
    // The buffers between are full of the list's first pages: the faults
    // wait for the station.  They are queued in one go, so that no turn of
    // the list comes between, however slow the machine.
    const int faults = 4000;
    for (int i = 0; i < faults; ++i)
        m_router->handleEvent(CServerFixture::variant(7, 1, QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'))));
    while (m_router->pacingTick()) {
    }
    CJsonFramer framer;
    QList<QJsonObject> read;
    const auto isFault = [](const QJsonObject &message) { return memberNumber(message, "g") == 7; };
    const auto allRead = [&] {
        for (const QByteArray &message : framer.feed(station.readAll()))
            read << objectOf(message);
        const auto isListEnd = [](const QJsonObject &message) {
            return memberNumber(message, "g") == -1 && memberNumber(message, "h") == 0;
        };
        return std::count_if(read.cbegin(), read.cend(), isFault) == faults
               && std::any_of(read.cbegin(), read.cend(), isListEnd);
    };
    QVERIFY(QTest::qWaitFor(allRead, 30000));
    int lastFire = -1;
    int firesRead = 0;
    for (int i = 0; i < read.size(); ++i) {
        if (memberNumber(read.at(i), "g") == 1) {
            lastFire = i;
            ++firesRead;
        }
    }
    QCOMPARE(firesRead, fires);
    const int faultsAfterTheFires = int(std::count_if(read.cbegin() + lastFire, read.cend(), isFault));
    qInfo("%d of %d faults read after the list's last fire", faultsAfterTheFires, faults);
    QVERIFY2(faultsAfterTheFires > faults / 2,
             qPrintable(QStringLiteral("%1 of %2 faults read after the list's last fire").arg(faultsAfterTheFires).arg(faults)));
    initTestCase();
}

namespace {
QStringList s_logLines;
void recordLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_logLines << text;
}
} // namespace

// The installer reads why a login was refused: a wrong password while the
// account is in use elsewhere is a wrong password.
void TestLoginDuringPacing::wrongPasswordIsLoggedAsOneWhileTheAccountIsInUse()
{
    QVERIFY(logIn());
    CFakeMonitorClient second;
    QVERIFY(second.connectTo(m_server->port()));
    s_logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLine);
    second.login(QStringLiteral("duty"), QStringLiteral("wrong"));
    const bool answered = second.waitForMessages(1);
    qInstallMessageHandler(previous);
    QVERIFY(answered);
    QCOMPARE(second.commands().first(), QStringLiteral("LogFailed"));
    const QString lines = s_logLines.join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QLatin1String("refused: wrong password")), qPrintable(lines));
}

QTEST_GUILESS_MAIN(TestLoginDuringPacing)
#include "tst_loginduringpacing.moc"
