#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CFakeRemoteCentre.h"
#include "CFakeUdpController.h"
#include "CStrangerCrowd.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "SystemPorts.h"

#include <QJsonDocument>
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
// Crowds that come and go one after the other in a row of the memory test;
// after the first few, what the server holds stays within an allowance.
constexpr int Crowds = 6;
constexpr int WarmingCrowds = 3;
constexpr qint64 CrowdAllowanceKib = 1024;

// What an operator waits at most for a login beside strangers.
constexpr int LoginWithinMs = 2000;

int linesWith(const QByteArray &output, const QByteArray &text)
{
    int lines = 0;
    for (const QByteArray &line : output.split('\n'))
        lines += line.contains(text) ? 1 : 0;
    return lines;
}

// The server's resident memory in KiB (0 when unknown).
qint64 residentKib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Resident memory shows what the server holds only once glibc returns large
// freed blocks: by default freeing a block of a megabyte raises the size
// under which later blocks come from the heap, which then stays resident, a
// step of about a megabyte at whatever point of a run that happens.  With a
// fixed threshold every large block is mapped on its own and given back.
void measureMemoryAsHeld(CAlarmSite &site)
{
    site.setServerEnvironment(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.mmap_threshold=131072"));
}

QString kibList(const QList<qint64> &kib)
{
    QStringList figures;
    for (const qint64 value : kib)
        figures << QString::number(value);
    return figures.join(QStringLiteral(", "));
}

// Descriptors the process holds: its files, listeners and connections.
QStringList descriptors(qint64 pid)
{
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList targets;
    for (const QFileInfo &link : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        targets << link.fileName() + QStringLiteral(" -> ") + link.symLinkTarget();
    return targets;
}

// The entries of `these` that `others` lacks.
QStringList missingFrom(const QStringList &others, const QStringList &these)
{
    QStringList missing;
    for (const QString &entry : these) {
        if (!others.contains(entry))
            missing << entry;
    }
    return missing;
}

int descriptorCount(qint64 pid)
{
    return descriptors(pid).size();
}

int opened(const QList<CStrangerCrowd *> &crowds)
{
    int count = 0;
    for (const CStrangerCrowd *crowd : crowds)
        count += crowd->opened();
    return count;
}

QByteArray loginText(const QString &user, const QString &password)
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), user},
                                                                               {QStringLiteral("u"), password}}))
        .toJson();
}

// What the strangers of a churn row do.
enum Churn { ResetAtOnce, HoldAndReturn, MixedAbuse };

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

    // The site's server started, and an operator logged in who stays for
    // as long as the test runs.
    static bool startWithOperator(CAlarmSite &site, CFakeMonitorClient &client)
    {
        if (!site.prepare() || !site.startServer() || !logIn(client))
            return false;
        client.keepBeating();
        return true;
    }

    // The strangers of a row: how many addresses (the operator's own when
    // 0), and how many connections each keeps open.
    static void addCrowdRows()
    {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<int>("refillMs");
        QTest::newRow("4 addresses") << 4 << 8 << 0;
        QTest::newRow("16 addresses") << 16 << 2 << 0;
        // 167 more strangers than places, each back at once, are a flood
        // of new connections beyond what the server takes in each second:
        // the operator's own would wait its turn behind them in the system.
        // Each back after a second, they still hold every place.
        QTest::newRow("199 addresses") << 199 << 1 << 1000;
        QTest::newRow("the operator's own address") << 0 << 8 << 0;
    }

    static QList<QHostAddress> crowdAddresses(int addresses)
    {
        return addresses > 0 ? CStrangerCrowd::loopbackAddresses(addresses)
                             : QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    }

    // Five logins, each within two seconds, beside whatever the crowds do
    // (the account the crowds guess is logged in already).
    static void logInFiveTimes(CAlarmSite &site, const QString &when, const QList<CStrangerCrowd *> &crowds)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            CFakeMonitorClient client;
            QElapsedTimer waited;
            waited.start();
            const bool loggedIn =
                client.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("watch"), QStringLiteral("pw"),
                                       LoginWithinMs);
            QVERIFY2(loggedIn && waited.elapsed() <= LoginWithinMs + 500,
                     qPrintable(QStringLiteral("%1: attempt %2 after %3 ms, %4 strangers opened\n")
                                    .arg(when)
                                    .arg(attempt + 1)
                                    .arg(waited.elapsed())
                                    .arg(opened(crowds))
                                + site.diagnostics().right(3000)));
            client.disconnectFromServer();
            QVERIFY(client.waitForDisconnected());
        }
    }

    // The crowds of a churn row, started.
    static QList<CStrangerCrowd *> startChurn(Churn churn, int addresses, int perAddress, QObject *parent,
                                              int firstAddress = 2)
    {
        const QList<QHostAddress> from = CStrangerCrowd::loopbackAddresses(addresses, firstAddress);
        if (churn != MixedAbuse) {
            auto *crowd = new CStrangerCrowd(SystemPorts::clientProtocol, parent);
            crowd->setResetAtOnce(churn == ResetAtOnce);
            crowd->start(from, perAddress);
            return {crowd};
        }
        // Half logins, huge logins, a byte now and then, garbage and runs
        // of wrong passwords, each from its own share of the addresses.
        const QByteArray login = loginText(QStringLiteral("duty"), QStringLiteral("guess"));
        QByteArray guesses;
        for (int i = 0; i < 50; ++i)
            guesses += loginText(QStringLiteral("duty"), QStringLiteral("guess%1").arg(i));
        const QList<QByteArray> messages{login.left(login.size() / 2),
                                         loginText(QStringLiteral("duty"), QString(10 * 1024 * 1024, QLatin1Char('x'))),
                                         QByteArray(), QByteArray(1024, '\x9c'), guesses};
        QList<CStrangerCrowd *> crowds;
        const int share = addresses / messages.size();
        for (int kind = 0; kind < messages.size(); ++kind) {
            auto *crowd = new CStrangerCrowd(SystemPorts::clientProtocol, parent);
            crowd->setMessage(messages.at(kind));
            if (messages.at(kind).isEmpty())
                crowd->setDripMs(4000);
            // Ten megabytes each stay few: the test's own memory counts too.
            const int count = kind == 1 ? 4 : share;
            crowd->start(from.mid(kind * share, count), perAddress);
            crowds << crowd;
        }
        return crowds;
    }

private slots:
    void operatorLogsInBesideAFullPool_data() { addCrowdRows(); }

    // Strangers hold every place of connections not yet logged in and take
    // each place again when it is closed: an operator logs in within two
    // seconds all the same, five times of five, whatever their addresses.
    void operatorLogsInBesideAFullPool()
    {
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        QFETCH(int, refillMs);
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CStrangerCrowd crowd(SystemPorts::clientProtocol);
        crowd.setRefillDelayMs(refillMs);
        crowd.start(crowdAddresses(addresses), perAddress);
        // The pool holds 32 in all, 8 from one address.
        const int held = qMin(32, crowdAddresses(addresses).size() * qMin(8, perAddress));
        QVERIFY(QTest::qWaitFor([&] { return crowd.connectedCount() >= held; }, Patience));
        const QStringList users{QStringLiteral("duty"), QStringLiteral("watch")};
        for (int attempt = 0; attempt < 5; ++attempt) {
            CFakeMonitorClient client;
            QElapsedTimer waited;
            waited.start();
            QVERIFY2(client.connectAndLogIn(SystemPorts::clientProtocol, users.at(attempt % 2), QStringLiteral("pw"),
                                            LoginWithinMs),
                     qPrintable(QStringLiteral("attempt %1 after %2 ms, %3 strangers opened, %4, heard %5\n")
                                    .arg(attempt + 1)
                                    .arg(waited.elapsed())
                                    .arg(crowd.opened())
                                    .arg(client.isConnected() ? "connected" : "not connected")
                                    .arg(client.commands().join(','))
                                + site.diagnostics()));
            client.disconnectFromServer();
            QVERIFY(client.waitForDisconnected());
        }
        QVERIFY(site.server()->isRunning());
    }

    void operatorLogsInDuringChurn_data()
    {
        QTest::addColumn<int>("churn");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("perAddress");
        QTest::newRow("connect and reset from 64 addresses") << int(ResetAtOnce) << 64 << 2;
        QTest::newRow("connect and reset from 199 addresses") << int(ResetAtOnce) << 199 << 2;
        QTest::newRow("199 x 8 holders back when closed") << int(HoldAndReturn) << 199 << 8;
        QTest::newRow("mixed abuse from 199 addresses") << int(MixedAbuse) << 199 << 1;
    }

    // Strangers churn as fast as the server takes them, from many
    // addresses: an operator logs in within two seconds all the same, five
    // times of five, during the churn and once it stops, and the server
    // gives back what the strangers cost.
    void operatorLogsInDuringChurn()
    {
        QFETCH(int, churn);
        QFETCH(int, addresses);
        QFETCH(int, perAddress);
        CAlarmSite site;
        measureMemoryAsHeld(site);
        CFakeMonitorClient first;
        QVERIFY2(startWithOperator(site, first), qPrintable(site.diagnostics()));
        const qint64 pid = site.server()->processId();
        const qint64 startKib = residentKib(pid);
        QElapsedTimer running;
        running.start();
        // The crowds go with the row, even one that fails half-way: left
        // running, they would crowd the rows after it.
        QObject crowdsOwner;
        const QList<CStrangerCrowd *> crowds = startChurn(Churn(churn), addresses, perAddress, &crowdsOwner);
        // Under way: many more connections than the strangers' places (a
        // slow machine may open fewer in the time: the logins go on anyway).
        if (!QTest::qWaitFor([&] { return opened(crowds) >= 2000; }, 3000))
            qInfo("%d strangers opened before the logins", opened(crowds));
        logInFiveTimes(site, QStringLiteral("during the churn"), crowds);
        if (QTest::currentTestFailed())
            return;
        const qint64 duringKib = residentKib(pid);
        const int openedDuring = opened(crowds);
        const qint64 churnMs = running.elapsed();
        qDeleteAll(crowds);
        logInFiveTimes(site, QStringLiteral("after the churn"), {});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(first.isConnected());
        const qint64 afterKib = residentKib(pid);
        qInfo("%d strangers in %lld ms; server memory %lld KiB at the start, %lld during, %lld after", openedDuring,
              churnMs, startKib, duringKib, afterKib);
        QVERIFY2(afterKib - startKib < 20 * 1024,
                 qPrintable(QStringLiteral("memory %1 KiB -> %2 KiB").arg(startKib).arg(afterKib)));
        QVERIFY(site.server()->isRunning());
    }

    void memoryReturnsAfterEachCrowd_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("churn");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("mixed abuse on the client port") << int(SystemPorts::clientProtocol) << int(MixedAbuse)
                                                        << QByteArray();
        QTest::newRow("connect and reset on the client port")
            << int(SystemPorts::clientProtocol) << int(ResetAtOnce) << QByteArray();
        QTest::newRow("idle holders on the centre port")
            << int(SystemPorts::remoteCentre) << int(HoldAndReturn) << QByteArray();
        QTest::newRow("speaking strangers on the query port") << int(SystemPorts::remoteQuery) << int(HoldAndReturn)
                                                              << CFakeRemoteCentre::frame("99||2024-05-01||2024-05-31");
    }

    // Crowds of 199 addresses come and go, each from addresses never seen
    // before: after each the server's memory comes back within a bound of
    // what it held after the first few (which may leave what a server keeps
    // once warm, and fill its tables of addresses to their bounds), so
    // nothing the strangers leave behind adds up crowd after crowd.
    void memoryReturnsAfterEachCrowd()
    {
        QFETCH(int, port);
        QFETCH(int, churn);
        QFETCH(QByteArray, message);
        CAlarmSite site;
        measureMemoryAsHeld(site);
        CFakeMonitorClient first;
        QVERIFY2(startWithOperator(site, first), qPrintable(site.diagnostics()));
        const qint64 pid = site.server()->processId();
        const QStringList quiet = descriptors(pid);
        const int quietDescriptors = quiet.size();
        QList<qint64> afterKib;
        for (int crowd = 0; crowd < Crowds; ++crowd) {
            const int firstAddress = 2 + crowd * 199;
            QObject crowdsOwner;
            QList<CStrangerCrowd *> crowds;
            if (churn != HoldAndReturn) {
                crowds = startChurn(Churn(churn), 199, 2, &crowdsOwner, firstAddress);
            } else {
                crowds << new CStrangerCrowd(quint16(port), &crowdsOwner);
                crowds.last()->setMessage(message);
                crowds.last()->start(CStrangerCrowd::loopbackAddresses(199, firstAddress), 4);
            }
            QVERIFY(QTest::qWaitFor([&] { return opened(crowds) >= 1000 || !site.server()->isRunning(); }, Patience));
            qDeleteAll(crowds);
            // Every stranger's connection is gone from the server.
            // QtTest keeps a kilobyte of a failure's message: the descriptors
            // that differ come first.
            QVERIFY2(QTest::qWaitFor([&] { return descriptorCount(pid) <= quietDescriptors; }, Patience),
                     qPrintable(QStringLiteral("%1 descriptors, %2 before the crowds\nnew: %3\ngone: %4\n")
                                    .arg(descriptorCount(pid))
                                    .arg(quietDescriptors)
                                    .arg(missingFrom(quiet, descriptors(pid)).join(QStringLiteral(", ")))
                                    .arg(missingFrom(descriptors(pid), quiet).join(QStringLiteral(", ")))
                                + site.diagnostics().right(600)));
            QVERIFY(first.isConnected());
            afterKib << residentKib(pid);
        }
        qInfo("server memory after each crowd: %s KiB", qPrintable(kibList(afterKib)));
        const qint64 warmKib = *std::max_element(afterKib.cbegin(), afterKib.cbegin() + WarmingCrowds);
        for (int crowd = WarmingCrowds; crowd < Crowds; ++crowd)
            QVERIFY2(afterKib.at(crowd) <= warmKib + CrowdAllowanceKib,
                     qPrintable(QStringLiteral("after crowd %1: %2 KiB, after the first %3: at most %4 KiB")
                                    .arg(crowd + 1)
                                    .arg(afterKib.at(crowd))
                                    .arg(WarmingCrowds)
                                    .arg(warmKib)));
        QVERIFY(site.server()->isRunning());
    }

    // A stranger's login from an address of its own is refused (the
    // operator's account may log in only from this machine) and the stranger
    // is closed at its deadline: the server holds the descriptors it held
    // before, not one more made for the question of where the login came
    // from.
    void strangersLoginLeavesNoDescriptor()
    {
        CAlarmSite site;
        CFakeMonitorClient first;
        QVERIFY2(startWithOperator(site, first), qPrintable(site.diagnostics()));
        const qint64 pid = site.server()->processId();
        const QStringList quiet = descriptors(pid);
        CFakeMonitorClient stranger;
        QVERIFY(stranger.connectTo(SystemPorts::clientProtocol, QHostAddress(QStringLiteral("127.0.0.2"))));
        stranger.login(QStringLiteral("duty"), QStringLiteral("guess"));
        QVERIFY(stranger.waitForDisconnected(Patience));
        QVERIFY2(QTest::qWaitFor([&] { return descriptors(pid) == quiet; }, Patience),
                 qPrintable(QStringLiteral("new: %1\ngone: %2")
                                .arg(missingFrom(quiet, descriptors(pid)).join(QStringLiteral(", ")))
                                .arg(missingFrom(descriptors(pid), quiet).join(QStringLiteral(", ")))));
        QVERIFY(first.isConnected());
    }

    // The server is stopped while an operator and a stranger are connected:
    // it ends cleanly, and a build with the sanitizers reports nothing of
    // the sockets that close as it goes.
    void stopsWithClientsConnected()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeMonitorClient operatorClient;
        QVERIFY2(logIn(operatorClient), qPrintable(site.diagnostics()));
        CFakeMonitorClient stranger;
        QVERIFY(stranger.connectTo(SystemPorts::clientProtocol, QHostAddress(QStringLiteral("127.0.0.2"))));
        site.killServer();
        QVERIFY(!site.server()->isRunning());
        const QByteArray output = site.server()->output();
        QVERIFY2(!output.contains("runtime error") && !output.contains("Sanitizer"), output.right(4000).constData());
        QCOMPARE(site.server()->exitStatus(), QProcess::NormalExit);
        QCOMPARE(site.server()->exitCode(), 0);
        QVERIFY(operatorClient.waitForDisconnected());
    }

    // Idle strangers on four addresses hold every place of connections
    // still sending their request: queries are answered all the same.
    void queryAnsweredBesideAFullPool()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY(QDir(site.folder().path()).mkpath(QStringLiteral("ManageDoc")));
        const QByteArray document(3000, 'D');
        QFile file(site.folder().filePath(QStringLiteral("ManageDoc/应急预案.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
        file.close();
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CStrangerCrowd crowd(SystemPorts::remoteQuery);
        crowd.start(CStrangerCrowd::loopbackAddresses(4), 4);
        QVERIFY(QTest::qWaitFor([&] { return crowd.connectedCount() >= 16; }, Patience));
        // Each query's request leaves the moment its connection stands.
        QList<QTcpSocket *> queries;
        for (int i = 0; i < 5; ++i) {
            queries << new QTcpSocket(this);
            // Remote parties of their own, each within its address's cap.
            queries.last()->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1)));
            queries.last()->connectToHost(QHostAddress::LocalHost, SystemPorts::remoteQuery);
            queries.last()->write(CFakeRemoteCentre::frame("1005||||"));
        }
        QList<QByteArray> answers;
        for (QTcpSocket *query : qAsConst(queries)) {
            QByteArray answer;
            // An answer cut short shows in the count below.
            static_cast<void>(QTest::qWaitFor([&] {
                answer += query->readAll();
                return query->state() == QAbstractSocket::UnconnectedState;
            }, Patience));
            answers << answer + query->readAll();
        }
        qDeleteAll(queries);
        const int answered = int(std::count_if(answers.cbegin(), answers.cend(), [&](const QByteArray &answer) {
            return answer.endsWith(document);
        }));
        QVERIFY2(answered == 5, qPrintable(QStringLiteral("%1 of 5 answered\n").arg(answered) + site.diagnostics()));
    }

    // Whole requests the service refuses, from 8 addresses, sent again on
    // every close: the server keeps running and answering, and the
    // refusals leave a bounded number of lines.
    void refusedQueriesFromManyAddresses()
    {
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CStrangerCrowd crowd(SystemPorts::remoteQuery);
        // 1,023 bytes without kind, from and to.
        crowd.setMessage(CFakeRemoteCentre::frame(QByteArray(1023, 'x')));
        crowd.start(CStrangerCrowd::loopbackAddresses(8), 2);
        // Seconds of what killed the server within 2 to 9 s before.
        QElapsedTimer running;
        running.start();
        static_cast<void>(QTest::qWaitFor([&] { return !site.server()->isRunning(); }, 6000));
        crowd.stop();
        QVERIFY2(site.server()->isRunning(), qPrintable(site.diagnostics()));
        CFakeRemoteCentre query;
        QVERIFY(query.connectTo(SystemPorts::remoteQuery));
        query.sendFrame("1008||||");
        QVERIFY(query.waitForDisconnected(Patience));
        QVERIFY2(site.server()->isRunning(), qPrintable(site.diagnostics()));
        const QByteArray output = site.server()->output();
        const int lines = linesWith(output, "Remote query");
        qInfo("%d requests refused in %lld ms, %d lines", crowd.opened(), running.elapsed(), lines);
        // Ten a kind for each ten seconds, whatever the number of addresses
        // and requests: the refusals, and the closings of requests cut off.
        QVERIFY2(lines <= 2 * 2 * 10, output.right(3000).constData());
    }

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

    // Strangers on eight addresses stream a message the system's JSON reader
    // loses memory on (a key that comes twice, an object its first value)
    // and connect again whenever they are closed: the server's memory stays
    // flat, and an operator still logs in.
    void memoryFlatUnderRepeatedKeys()
    {
        CAlarmSite site;
        measureMemoryAsHeld(site);
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        const QByteArray burst = QByteArray(R"({"b":{"l":"x"},"b":"BEAT"})").repeated(2000);
        const QList<QHostAddress> from = CStrangerCrowd::loopbackAddresses(8);
        QVector<QTcpSocket *> streams(from.size(), nullptr);
        int connections = 0;
        qint64 written = 0;
        QTimer streaming;
        connect(&streaming, &QTimer::timeout, this, [&] {
            for (int i = 0; i < streams.size(); ++i) {
                QTcpSocket *&stream = streams[i];
                if (stream && stream->state() == QAbstractSocket::UnconnectedState) {
                    stream->deleteLater();
                    stream = nullptr;
                }
                if (!stream) {
                    stream = new QTcpSocket(this);
                    stream->bind(from.at(i));
                    stream->connectToHost(QHostAddress::LocalHost, SystemPorts::clientProtocol);
                    ++connections;
                } else if (stream->state() == QAbstractSocket::ConnectedState && stream->bytesToWrite() < 256 * 1024) {
                    written += stream->write(burst);
                }
            }
        });
        streaming.start(5);
        const qint64 pid = site.server()->processId();
        QTest::qWait(1500);
        const qint64 startKib = residentKib(pid);
        QTest::qWait(6000);
        const qint64 endKib = residentKib(pid);
        streaming.stop();
        qInfo("%lld MB sent on %d connections; server memory %lld KiB, then %lld KiB", written / 1000000, connections,
              startKib, endKib);
        CFakeMonitorClient client;
        QVERIFY2(logIn(client), qPrintable(site.diagnostics()));
        qDeleteAll(streams);
        QVERIFY2(endKib - startKib < 24 * 1024,
                 qPrintable(QStringLiteral("memory %1 KiB -> %2 KiB").arg(startKib).arg(endKib)));
    }

    // Junk and a forged fire alarm from an address no controller row names:
    // the real alarm reaches the client, the forged one never does.
    void strangersFloodLeavesTheControllerHeard()
    {
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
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
