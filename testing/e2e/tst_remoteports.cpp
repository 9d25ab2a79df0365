#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CFakeRemoteCentre.h"
#include "CFakeUdpController.h"
#include "CStrangerCrowd.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "SystemPorts.h"

#include <QFile>
#include <QSettings>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// How long a genuine query may take beside the strangers: its answer, the
// closing pause and a turn behind the crowd.
constexpr int AnswerWithinMs = 10000;

constexpr quint8 FireAlarm = 2;
constexpr quint8 Fault = 7;
constexpr quint8 DeviceNormal = 9;

// A device message's bytes after its sequence byte: the loop, address 2,
// type 5, the controller's time (the second given), no description, the
// device code.
QByteArray deviceRest(int loop, int second)
{
    QByteArray rest = QByteArray::fromHex("0001000205180305070800");
    rest[1] = char(loop);
    rest[10] = char(second);
    return rest + QByteArray(40, '\0') + QByteArray::fromHex("0102030400000000");
}

// What a fire may take from its controller to a logged-in operator beside
// any crowd.
constexpr int FireWithinMs = 1000;

int linesWith(const QByteArray &output, const QByteArray &text)
{
    int lines = 0;
    for (const QByteArray &line : output.split('\n'))
        lines += line.contains(text) ? 1 : 0;
    return lines;
}

QStringList recordsWith(const QStringList &records, const QString &text)
{
    QStringList found;
    std::copy_if(records.cbegin(), records.cend(), std::back_inserter(found),
                 [&text](const QString &record) { return record.contains(text); });
    return found;
}

// Strangers of 199 addresses, from a thread of their own, that hold a
// number of connections and open each again the moment the server closes
// it: a crowd back as fast as it is refused, as machines of a crowd are,
// not paced by the test's own event loop.
class CConnectionStorm
{
public:
    CConnectionStorm(quint16 port, int held)
        : m_thread([this, port, held] { run(port, held); })
    {
    }
    ~CConnectionStorm()
    {
        m_stop = true;
        m_thread.join();
    }
    int opened() const { return m_opened; }

private:
    int open(quint16 port)
    {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (descriptor < 0)
            return -1;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7f000002 + quint32(m_opened++) % 199);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(descriptor, reinterpret_cast<sockaddr *>(&from), sizeof(from));
        ::connect(descriptor, reinterpret_cast<sockaddr *>(&server), sizeof(server));
        return descriptor;
    }
    // Closed by the server (or never connected): true, and it is closed here too.
    static bool ended(int descriptor)
    {
        char bytes[4096];
        const ssize_t read = ::recv(descriptor, bytes, sizeof(bytes), MSG_DONTWAIT);
        if (read > 0 || (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
            return false;
        ::close(descriptor);
        return true;
    }
    void run(quint16 port, int held)
    {
        std::vector<pollfd> connections;
        for (int i = 0; i < held; ++i)
            connections.push_back(pollfd{open(port), POLLIN | POLLRDHUP, 0});
        while (!m_stop) {
            ::poll(connections.data(), connections.size(), 10);
            for (pollfd &connection : connections) {
                if (connection.revents != 0 && ended(connection.fd))
                    connection.fd = open(port);
                connection.revents = 0;
            }
        }
        for (const pollfd &connection : connections)
            ::close(connection.fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// The soft descriptor limit of the test for the programs it starts, put
// back when it goes.
class CScopedDescriptorLimit
{
public:
    explicit CScopedDescriptorLimit(rlim_t soft)
    {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        rlimit lowered = m_saved;
        lowered.rlim_cur = qMin(soft, m_saved.rlim_max);
        m_ok = m_ok && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~CScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool isSet() const { return m_ok; }
    rlim_t hard() const { return m_saved.rlim_max; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// "Max open files" of /proc/<pid>/limits: soft and hard.
QPair<QString, QString> descriptorLimits(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (!line.startsWith("Max open files"))
            continue;
        const QList<QByteArray> fields = line.mid(14).simplified().split(' ');
        return {QString::fromLatin1(fields.value(0)), QString::fromLatin1(fields.value(1))};
    }
    return {};
}
} // namespace

// The real server's two ports for the remote centre: the feed of port 2009
// and the queries of port 2000, beside strangers from many addresses.
class tst_RemotePorts : public QObject
{
    Q_OBJECT

private:
    // A site whose document 应急预案 a genuine query asks for.
    static bool prepareWithDocument(CAlarmSite &site, const QByteArray &document)
    {
        if (!site.prepare() || !QDir(site.folder().path()).mkpath(QStringLiteral("ManageDoc")))
            return false;
        QFile file(site.folder().filePath(QStringLiteral("ManageDoc/应急预案.pdf")));
        return file.open(QIODevice::WriteOnly) && file.write(document) == document.size();
    }

    static bool setRemoteCentre(CAlarmSite &site, const QString &addresses)
    {
        QSettings settings(site.folder().filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Network/RemoteCentre"), addresses);
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

    // A query for the document from the address; its answer, whole or not.
    // The request leaves the moment the connection stands, as from a
    // machine of its own: the crowds of this process wait meanwhile.
    static QByteArray askForDocument(const QHostAddress &from, int timeoutMs)
    {
        QTcpSocket query;
        if (!query.bind(from))
            return QByteArray();
        query.connectToHost(QHostAddress::LocalHost, SystemPorts::remoteQuery);
        if (!query.waitForConnected(timeoutMs))
            return QByteArray();
        query.write(CFakeRemoteCentre::frame("1005||||"));
        query.waitForBytesWritten(timeoutMs);
        QByteArray answer;
        // Unanswered within the time, the answer stays cut.
        (void)QTest::qWaitFor([&] {
            answer += query.readAll();
            return query.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
        return answer + query.readAll();
    }

    // Strangers that keep asking, each time again as soon as they are closed.
    static std::unique_ptr<CStrangerCrowd> askAgainAndAgain(const QList<QHostAddress> &addresses, int perAddress,
                                                            const QByteArray &request)
    {
        auto crowd = std::make_unique<CStrangerCrowd>(SystemPorts::remoteQuery);
        crowd->setMessage(request);
        crowd->start(addresses, perAddress);
        return crowd;
    }

private slots:
    // A fault the server never heard is resent by its controller after its
    // restoration was taken: the router keeps the copy as history, and the
    // remote centre hears the restoration as the newest state, never the
    // fault after it.
    void centreHearsNewsNeverHistory()
    {
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort));
        CAlarmSite site;
        QVERIFY(site.prepareWithNetworkController(controller.address().toString()));
        // Sent while no server listens: lost, and kept for a resend.
        controller.sendNumbered(Fault, CAlarmSite::NetworkControllerId, deviceRest(1, 9));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeRemoteCentre centre;
        QVERIFY(centre.connectTo(SystemPorts::remoteCentre, Patience));
        QVERIFY(centre.waitForKeepAlives(1, Patience));

        controller.sendNumbered(DeviceNormal, CAlarmSite::NetworkControllerId, deviceRest(1, 9));
        QVERIFY2(QTest::qWaitFor([&] { return controller.unacknowledged() == 1; }, Patience),
                 qPrintable(site.diagnostics()));
        // Now the fault goes again, after its restoration.
        controller.setResendMs(100);
        QVERIFY2(QTest::qWaitFor([&] { return controller.unacknowledged() == 0; }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY(controller.resends() > 0);
        // A fire after both: once the centre has it, it has whatever came before.
        controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, deviceRest(2, 10));
        QVERIFY2(QTest::qWaitFor([&] { return !recordsWith(centre.records(), QStringLiteral(":火警||")).isEmpty(); },
                                 Patience),
                 qPrintable(centre.records().join('\n') + site.diagnostics()));
        QCOMPARE(recordsWith(centre.records(), QStringLiteral(":设备恢复正常||")).size(), 1);
        QVERIFY2(recordsWith(centre.records(), QStringLiteral(":故障||")).isEmpty(),
                 qPrintable(centre.records().join('\n')));
    }

    void genuineQueryAnsweredBesideStrangers_data()
    {
        QTest::addColumn<bool>("sixteenFromOne");
        QTest::addColumn<bool>("tenFromAnother");
        QTest::addColumn<bool>("speakers");
        QTest::newRow("16 connections of one address asking again") << true << false << false;
        QTest::newRow("ten of 127.0.10.2 asking again") << false << true << false;
        QTest::newRow("462 speaking strangers of 199 addresses") << false << false << true;
        QTest::newRow("all of them at once") << true << true << true;
    }

    // Valid queries asked again and again from one address, and strangers
    // that send at once (refused, bad and half-sent requests) from 199
    // addresses: a genuine query from elsewhere is answered, five of five.
    void genuineQueryAnsweredBesideStrangers()
    {
        QFETCH(bool, sixteenFromOne);
        QFETCH(bool, tenFromAnother);
        QFETCH(bool, speakers);
        CAlarmSite site;
        const QByteArray document(3000, 'D');
        QVERIFY(prepareWithDocument(site, document));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        std::vector<std::unique_ptr<CStrangerCrowd>> crowds;
        // A valid query: a kind of system, answered with no line.
        const QByteArray valid = CFakeRemoteCentre::frame("1008||||");
        if (sixteenFromOne)
            crowds.push_back(askAgainAndAgain({QHostAddress(QStringLiteral("127.0.9.2"))}, 16, valid));
        if (tenFromAnother)
            crowds.push_back(askAgainAndAgain({QHostAddress(QStringLiteral("127.0.10.2"))}, 10, valid));
        if (speakers) {
            const QList<QHostAddress> addresses = CStrangerCrowd::loopbackAddresses(199);
            crowds.push_back(askAgainAndAgain(addresses, 1, CFakeRemoteCentre::frame("99||2024-05-01||2024-05-31")));
            crowds.push_back(askAgainAndAgain(addresses, 1, CFakeRemoteCentre::frame(QByteArray(1023, 'x'))));
            crowds.push_back(askAgainAndAgain(addresses.mid(0, 64), 1, QByteArray::fromHex("20000000") + "5||2024"));
        }
        // The crowds are all in before the first genuine query.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(crowds.cbegin(), crowds.cend(), [](const auto &crowd) { return crowd->opened() > 16; });
        }, Patience));
        int answered = 0;
        QStringList misses;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QElapsedTimer waited;
            waited.start();
            const QByteArray answer = askForDocument(QHostAddress::LocalHost, AnswerWithinMs);
            if (answer.endsWith(document))
                ++answered;
            else
                misses << QStringLiteral("attempt %1: %2 bytes after %3 ms")
                              .arg(attempt + 1)
                              .arg(answer.size())
                              .arg(waited.elapsed());
        }
        int opened = 0;
        for (const auto &crowd : crowds) {
            opened += crowd->opened();
            crowd->stop();
        }
        qInfo("%d of 5 genuine queries answered beside %d stranger connections", answered, opened);
        QVERIFY2(answered == 5, qPrintable(QStringLiteral("%1 of 5 answered\n").arg(answered) + misses.join('\n')
                                           + "\n" + site.diagnostics()));
        QVERIFY(site.server()->isRunning());
    }

    // Some 600 idle connections to the centre's port from 199 addresses,
    // with the system's usual soft limit of 1,024 descriptors: the server
    // raised its own to the hard limit, keeps only the few connections a
    // centre needs, says so in a bounded number of lines, and the centre
    // linked before them is still served.
    void idleCrowdOnTheCentrePort()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        {
            CScopedDescriptorLimit usual(1024);
            QVERIFY(usual.isSet());
            QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
            const QPair<QString, QString> limits = descriptorLimits(site.server()->processId());
            QVERIFY2(limits.first == limits.second && !limits.first.isEmpty(),
                     qPrintable(limits.first + " of " + limits.second));
        }
        CFakeRemoteCentre centre;
        QVERIFY(centre.connectTo(SystemPorts::remoteCentre, Patience));
        QVERIFY(centre.waitForKeepAlives(1, Patience));
        CStrangerCrowd crowd(SystemPorts::remoteCentre);
        crowd.setRefillDelayMs(1000);
        crowd.start(CStrangerCrowd::loopbackAddresses(199), 3);
        QVERIFY2(QTest::qWaitFor([&] { return crowd.opened() >= 600 || !site.server()->isRunning(); }, Patience),
                 qPrintable(site.diagnostics()));
        // A few seconds of the crowd knocking again.
        const int opened = crowd.opened();
        QVERIFY(QTest::qWaitFor([&] { return crowd.opened() >= opened + 300 || !site.server()->isRunning(); },
                                Patience));
        QVERIFY2(site.server()->isRunning(), qPrintable(site.diagnostics()));
        const int keepAlives = centre.keepAlives();
        QVERIFY2(centre.waitForKeepAlives(keepAlives + 2, Patience), qPrintable(site.diagnostics()));
        QVERIFY(centre.isConnected());
        // Its own files, the listeners and a few connections: no descriptor
        // (nor thread) per connection of the crowd.
        const int descriptors = int(QDir(QStringLiteral("/proc/%1/fd").arg(site.server()->processId()))
                                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                        .size());
        qInfo("%d connections to the centre's port; the server holds %d descriptors", crowd.opened(), descriptors);
        QVERIFY2(descriptors < 200, qPrintable(QString::number(descriptors)));
        crowd.stop();
        const QByteArray output = site.server()->output();
        QVERIFY2(linesWith(output, "Remote centre connection") <= 2 * 10, output.right(3000).constData());
    }

    void fireReachesTheOperatorBesideACrowd_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<bool>("resetAtOnce");
        QTest::newRow("1,592 idle strangers back at once on 2009") << int(SystemPorts::remoteCentre) << 8 << false << false;
        QTest::newRow("connect and reset on 2009") << int(SystemPorts::remoteCentre) << 4 << false << true;
        QTest::newRow("1,592 idle strangers back at once on 2000") << int(SystemPorts::remoteQuery) << 8 << false << false;
        QTest::newRow("597 speaking strangers on 2000") << int(SystemPorts::remoteQuery) << 3 << true << false;
        // perAddress 0: a storm from a thread of its own, 1,592 held.
        QTest::newRow("a storm of 1,592 back at once on 2009") << int(SystemPorts::remoteCentre) << 0 << false << false;
        QTest::newRow("a storm of 1,592 back at once on 2000") << int(SystemPorts::remoteQuery) << 0 << false << false;
    }

    // A crowd of 199 addresses on the centre's port or the query port,
    // coming back as fast as it is closed: each fire of the controller
    // reaches the logged-in operator within a second all the same.
    void fireReachesTheOperatorBesideACrowd()
    {
        QFETCH(int, port);
        QFETCH(int, perAddress);
        QFETCH(bool, speaking);
        QFETCH(bool, resetAtOnce);
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CFakeMonitorClient client;
        QVERIFY2(client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                        Patience),
                 qPrintable(site.diagnostics()));
        client.keepBeating();
        CStrangerCrowd crowd(quint16(port), this);
        std::unique_ptr<CConnectionStorm> storm;
        if (speaking)
            crowd.setMessage(CFakeRemoteCentre::frame("99||2024-05-01||2024-05-31"));
        crowd.setResetAtOnce(resetAtOnce);
        if (perAddress > 0)
            crowd.start(CStrangerCrowd::loopbackAddresses(199), perAddress);
        else
            storm = std::make_unique<CConnectionStorm>(quint16(port), 1592);
        const auto opened = [&] { return crowd.opened() + (storm ? storm->opened() : 0); };
        QVERIFY(QTest::qWaitFor([&] { return opened() >= 1500 || !site.server()->isRunning(); }, Patience));
        QStringList late;
        for (int loop = 1; loop <= 5; ++loop) {
            const auto fires = [&] {
                const QList<QJsonObject> events = client.messagesOf(QStringLiteral("NewEvent"));
                return std::count_if(events.cbegin(), events.cend(), [loop](const QJsonObject &event) {
                    return event.value(ProtocolKeys::KeyI).toInt() == loop;
                });
            };
            QElapsedTimer travelling;
            travelling.start();
            controller.sendNumbered(FireAlarm, CAlarmSite::NetworkControllerId, deviceRest(loop, loop));
            const bool arrived = QTest::qWaitFor([&] { return fires() > 0; }, Patience);
            if (!arrived || travelling.elapsed() > FireWithinMs)
                late << QStringLiteral("fire %1 after %2 ms%3")
                            .arg(loop)
                            .arg(travelling.elapsed())
                            .arg(arrived ? "" : " (never)");
        }
        qInfo("%d stranger connections; %s", opened(), late.isEmpty() ? "every fire in time" : qPrintable(late.join(", ")));
        crowd.stop();
        storm.reset();
        QVERIFY2(late.isEmpty(), qPrintable(late.join('\n') + "\n" + site.diagnostics().right(2000)));
        QVERIFY(site.server()->isRunning());
    }

    // With the centre's address set, a stranger on either port is refused
    // and logged; the clients never hear "RemoteOK" for it; the centre at
    // its address is linked and its query answered.
    void onlyTheSetCentreCounts()
    {
        CAlarmSite site;
        const QByteArray document(2000, 'C');
        QVERIFY(prepareWithDocument(site, document));
        QVERIFY(setRemoteCentre(site, QStringLiteral("127.0.0.5")));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeMonitorClient client;
        QVERIFY2(client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("duty"), QStringLiteral("pw"),
                                        Patience),
                 qPrintable(site.diagnostics()));
        // Logged in for as long as a slow machine takes the test.
        client.keepBeating();

        CFakeRemoteCentre stranger;
        // Refused the moment it is taken, it may close before it is ever
        // seen connected: a wait for that would only run out.
        (void)stranger.connectTo(SystemPorts::remoteCentre, 0);
        QVERIFY(stranger.waitForDisconnected(Patience));
        QVERIFY(stranger.records().isEmpty() && stranger.keepAlives() == 0);
        QVERIFY(askForDocument(QHostAddress::LocalHost, Patience).isEmpty());
        // What the clients would have been told goes before the close.
        (void)client.staysSilent(500);
        QVERIFY2(!client.commands().contains(QStringLiteral("RemoteOK")), qPrintable(client.commands().join(',')));

        CFakeRemoteCentre centre;
        QVERIFY(centre.connectTo(SystemPorts::remoteCentre, Patience, QHostAddress(QStringLiteral("127.0.0.5"))));
        QVERIFY2(QTest::qWaitFor([&] { return client.commands().contains(QStringLiteral("RemoteOK")); }, Patience),
                 qPrintable(client.commands().join(',') + site.diagnostics()));
        QVERIFY(centre.waitForKeepAlives(1, Patience));
        QVERIFY(askForDocument(QHostAddress(QStringLiteral("127.0.0.5")), Patience).endsWith(document));
        const QByteArray output = site.server()->output();
        QCOMPARE(linesWith(output, "Remote centre connection from 127.0.0.1 refused: not an address"), 1);
        QCOMPARE(linesWith(output, "Remote query connection from 127.0.0.1 refused: not an address"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_RemotePorts)
#include "tst_remoteports.moc"
