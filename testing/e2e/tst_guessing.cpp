#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CLoginGuessers.h"
#include "CStrangerCrowd.h"
#include "StationLogin.h"
#include "SystemPorts.h"

#include <QJsonDocument>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// What the genuine operator waits at most for its answer under any guessing.
constexpr int AnsweredWithinMs = 2000;
constexpr int Ipv6Hosts = 2000;
// The failed logins a person may make at a new station and be tested at
// once all the same; the addresses of one IPv6 /64 whose failures make it
// one guessing host.
constexpr int SlipsOfAStation = 2;
constexpr int HostsOfA64 = 16;
// The pace of a guessing /64's fair line: its addresses that only slipped
// are tested one per turn.
constexpr int FairTurnMs = 30;
constexpr char NoIpv6Here[] = "IPv6 addresses cannot be added to the loopback interface here";

QByteArray loginText(const QString &user, const QString &password)
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), user},
                                                                               {QStringLiteral("u"), password}}))
        .toJson(QJsonDocument::Compact);
}

// Runs "ip" with one command a line; false when it cannot be started.
bool runIpCommands(const QByteArray &commands)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-force"), QStringLiteral("-batch"), QStringLiteral("-")});
    if (!ip.waitForStarted(5000))
        return false;
    ip.write(commands);
    ip.closeWriteChannel();
    ip.waitForFinished(Patience);
    return true;
}

// The addresses this test put on the loopback interface, to be taken away
// at its end: a machine that gives tests no network of their own keeps its
// loopback as it was.
QList<QHostAddress> &addedAddresses()
{
    static QList<QHostAddress> added;
    return added;
}

// count addresses of one /64 on the loopback interface, as one machine can
// hold them; none when this test may not add them.
QList<QHostAddress> ipv6AddressesOfOneHost(int count)
{
    QByteArray commands;
    QList<QHostAddress> addresses;
    for (int i = 1; i <= count; ++i) {
        addresses << QHostAddress(QStringLiteral("fd00::1:%1").arg(i, 0, 16));
        commands += "address add " + addresses.last().toString().toLatin1() + "/64 dev lo nodad\n";
    }
    if (!runIpCommands(commands))
        return {};
    // Some may have come even when not all did: all are taken away.
    for (const QHostAddress &address : qAsConst(addresses)) {
        if (!addedAddresses().contains(address))
            addedAddresses() << address;
    }
    QTcpSocket probe;
    if (!probe.bind(addresses.last()))
        return {};
    return addresses;
}

void removeAddedAddresses()
{
    QByteArray commands;
    for (const QHostAddress &address : qAsConst(addedAddresses()))
        commands += "address del " + address.toString().toLatin1() + "/64 dev lo\n";
    if (!commands.isEmpty())
        runIpCommands(commands);
    addedAddresses().clear();
}

// The guessers' addresses of the row's column "addresses": as many of
// IPv4 loopback, or for 0 IPv6 addresses of one host (none where they
// cannot be added here).
QList<QHostAddress> rowGuessingAddresses()
{
    QFETCH(int, addresses);
    return addresses > 0 ? CStrangerCrowd::loopbackAddresses(addresses) : ipv6AddressesOfOneHost(Ipv6Hosts);
}

QString msList(const QList<qint64> &figures)
{
    QStringList texts;
    for (const qint64 ms : figures)
        texts << QString::number(ms);
    return texts.join(QStringLiteral(", "));
}

QHostAddress serverFor(const QList<QHostAddress> &from)
{
    return from.first().protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                     : QHostAddress(QHostAddress::LocalHost);
}
} // namespace

// The real server while outsiders guess passwords on its client port, from
// many addresses, reconnecting as fast as they are closed: the operators
// are answered at once, and the guesses against an account stay slow.
class tst_Guessing : public QObject
{
    Q_OBJECT

    // One server of mode 2 for the cases that leave no record a later one
    // meets: its start's warnings, and wrong names, which cost only the
    // addresses that sent them (each row's stations are its own).
    std::unique_ptr<CAlarmSite> m_sharedSite;

    CAlarmSite *sharedModeTwoSite()
    {
        if (!m_sharedSite) {
            m_sharedSite = std::make_unique<CAlarmSite>();
            if (!startModeTwoSite(*m_sharedSite)) {
                qWarning().noquote() << m_sharedSite->diagnostics();
                m_sharedSite.reset();
            }
        }
        return m_sharedSite.get();
    }

    // The cases of one account guessed from the row's addresses: init()
    // finds the addresses (skipping the row where they cannot be added) and
    // starts their own site of mode 2.
    QList<QHostAddress> m_from;
    std::unique_ptr<CAlarmSite> m_site;

private:
    // Logs in as the account, within the answer's bound, and leaves again.
    static void logInAndLeave(CAlarmSite &site, const QString &account, const QString &when, int attempt)
    {
        CFakeMonitorClient client;
        QElapsedTimer waited;
        waited.start();
        const bool loggedIn =
            client.connectAndLogIn(SystemPorts::clientProtocol, account, QStringLiteral("pw"), AnsweredWithinMs);
        QVERIFY2(loggedIn && waited.elapsed() <= AnsweredWithinMs + 500,
                 qPrintable(QStringLiteral("%1: login %2 as %3 after %4 ms, heard %5\n")
                                .arg(when)
                                .arg(attempt)
                                .arg(account)
                                .arg(waited.elapsed())
                                .arg(client.commands().join(QLatin1Char(',')))
                            + site.diagnostics().right(2000)));
        client.disconnectFromServer();
        QVERIFY(client.waitForDisconnected());
        // The server frees the account when it sees the close.
        QTest::qWait(50);
    }

    // Five logins, each as the account named for it.
    static void logInAndLeaveFiveTimes(CAlarmSite &site, const std::function<QString(int)> &account,
                                       const QString &when)
    {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            logInAndLeave(site, account(attempt), when, attempt);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A site of mode 2 tests the password from every machine: the
    // guessers' are heard, not refused by the machine rule.
    static bool startModeTwoSite(CAlarmSite &site)
    {
        return site.prepare() && site.setServerMode(2) && site.startServer();
    }

    // The IPv6 row (0 addresses) is named for what its case makes of it.
    static void addGuessingRows(const char *ipv6Row = "IPv6 addresses of one host")
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("1 address") << 1;
        QTest::newRow("8 addresses") << 8;
        QTest::newRow("32 addresses") << 32;
        QTest::newRow("199 addresses") << 199;
        QTest::newRow(ipv6Row) << 0;
    }

    // Guessers of the account's password, two connections from each
    // address, each sending a guess whenever the last was refused and back
    // whenever it is closed; timed from their start.  Five refused, and the
    // account's wait is at its longest (4 s).  A guesser the server closes
    // at once loses its answer: with many addresses the guessing goes on as
    // long instead.
    static void startGuessing(CAlarmSite &site, CLoginGuessers &guessers, const QList<QHostAddress> &from,
                              QElapsedTimer &guessing)
    {
        guessing.start();
        guessers.start(from, qMin(2 * from.size(), 400));
        QVERIFY2(QTest::qWaitFor([&] {
            return guessers.refused() >= 5 || (guessers.refused() >= 1 && guessing.elapsed() >= 4000);
        }, Patience),
                 qPrintable(site.diagnostics()));
    }

    // The guesses tested stayed one a wait (250 ms doubling to 4 s: five in
    // the first four seconds, then one each four, and one more for the
    // moment the count was taken), besides the first few of each address.
    static void guessesStayedSlow(int refused, const QList<QHostAddress> &from, const QElapsedTimer &guessing)
    {
        QVERIFY2(refused <= firstGuessesOf(from, guessing.elapsed()) + 5 + guessing.elapsed() / 4000 + 1,
                 qPrintable(QStringLiteral("%1 guesses refused in %2 s").arg(refused).arg(guessing.elapsed() / 1000.0)));
    }

    static QByteArray guessOf(int number)
    {
        return loginText(QStringLiteral("duty"), QStringLiteral("guess%1").arg(number));
    }

    // A station of the given address logs in with the right password within
    // the bound; the figure goes to the list.
    static void answeredInTime(CAlarmSite &site, const QHostAddress &station, QList<qint64> &figures)
    {
        figures << stationLoginMs(station, QStringLiteral("duty"));
        if (figures.last() >= 0)
            return;
        // What the server said of the station.
        const QStringList lines = site.diagnostics().split(QLatin1Char('\n')).filter(station.toString());
        QFAIL(qPrintable(QStringLiteral("station %1 not answered within %2 ms\n")
                             .arg(station.toString())
                             .arg(StationAnsweredWithinMs)
                         + lines.join(QLatin1Char('\n')).right(2000)));
    }

    // Five logins with the right password, each from the station named for it.
    static void answeredFiveTimes(CAlarmSite &site, const std::function<QHostAddress(int)> &station,
                                  QList<qint64> &figures)
    {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            answeredInTime(site, station(attempt), figures);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The guesses tested at once, as a new station's login after a slip or
    // two is: the first few of each address; of an IPv6 /64, those of one
    // more address than one host is counted for, and the rest one per turn
    // of the /64's fair line.
    static int firstGuessesOf(const QList<QHostAddress> &from, qint64 elapsedMs)
    {
        const int each = SlipsOfAStation + 1;
        if (from.first().protocol() != QAbstractSocket::IPv6Protocol || from.size() <= HostsOfA64 + 1)
            return each * from.size();
        return each * (HostsOfA64 + 1) + qMin<int>(each * (from.size() - HostsOfA64 - 1), int(elapsedMs / FairTurnMs) + 1);
    }

    // Stations no guesser's address (nor its /64) ever was.
    static QHostAddress newStation(const QList<QHostAddress> &guessing, int number)
    {
        return guessing.first().protocol() == QAbstractSocket::IPv6Protocol
                   ? QHostAddress(QStringLiteral("::1"))
                   : QHostAddress(QStringLiteral("127.0.5.%1").arg(number));
    }

private slots:
    // A case of its own server first stops the shared one, which holds the ports.
    void init()
    {
        static const QList<QByteArray> sharing{"emptyRemoteCentreIsWarnedOfInModeTwo",
                                               "newStationsOfA64BesideWrongNames",
                                               "accountInUseIsToldOnlyToItsOwnStations"};
        if (!sharing.contains(QTest::currentTestFunction()))
            m_sharedSite.reset();
        static const QList<QByteArray> guessedAccount{"newStationsAnsweredWhileTheAccountIsGuessed",
                                                      "stationAnsweredAfterARestart",
                                                      "operatorAnsweredWhileItsAccountIsGuessed"};
        if (!guessedAccount.contains(QTest::currentTestFunction()))
            return;
        m_from = rowGuessingAddresses();
        if (m_from.isEmpty())
            QSKIP(NoIpv6Here);
        m_site = std::make_unique<CAlarmSite>();
        QVERIFY2(startModeTwoSite(*m_site), qPrintable(m_site->diagnostics()));
    }

    // Each row takes away the addresses it added, whether it passed or not:
    // the next row does not run on a loopback of thousands of addresses.
    void cleanup()
    {
        m_site.reset();
        const QList<QHostAddress> added = addedAddresses();
        removeAddedAddresses();
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        for (const QHostAddress &address : added)
            QVERIFY2(!own.contains(address), qPrintable(address.toString() + QStringLiteral(" is left on the loopback")));
    }

    void cleanupTestCase() { m_sharedSite.reset(); }

    void mistypingStationsAnsweredWhileGuessed_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<bool>("ipv6");
        for (const int addresses : {1, 8, 32, 199})
            QTest::addRow("%d addresses", addresses) << addresses << false;
        for (const int addresses : {1, HostsOfA64, 64, 199})
            QTest::addRow("%d IPv6 addresses of the stations' /64", addresses) << addresses << true;
    }

    // New stations, and stations that mistype their password once or twice
    // and then type it right, while "duty" is guessed (IPv6: from addresses
    // of the stations' own /64): each is answered within two seconds, five
    // of five, as "duty" and as "watch", its retries included.  The guesses
    // stay slow: after the first few of each address (a person's slips),
    // one a wait.
    void mistypingStationsAnsweredWhileGuessed()
    {
        QFETCH(int, addresses);
        QFETCH(bool, ipv6);
        const int stations = 2 * (SlipsOfAStation + 1) * 5;
        const QList<QHostAddress> ownHost = ipv6 ? ipv6AddressesOfOneHost(addresses + stations) : QList<QHostAddress>();
        if (ipv6 && ownHost.isEmpty())
            QSKIP(NoIpv6Here);
        const QList<QHostAddress> from = ipv6 ? ownHost.mid(0, addresses) : CStrangerCrowd::loopbackAddresses(addresses);
        CAlarmSite site;
        QVERIFY2(startModeTwoSite(site), qPrintable(site.diagnostics()));
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, guessOf);
        QElapsedTimer guessing;
        startGuessing(site, guessers, from, guessing);
        if (QTest::currentTestFailed())
            return;
        int station = 0;
        QStringList figures;
        for (const QString &account : {QStringLiteral("duty"), QStringLiteral("watch")}) {
            for (int slips = 0; slips <= SlipsOfAStation; ++slips) {
                QList<qint64> answered;
                for (int attempt = 1; attempt <= 5; ++attempt) {
                    ++station;
                    const QHostAddress address = ipv6 ? ownHost.at(addresses + station - 1)
                                                      : QHostAddress(QStringLiteral("127.0.6.%1").arg(station));
                    answered << stationLoginAfterSlipsMs(address, account, slips);
                    QVERIFY2(answered.last() >= 0,
                             qPrintable(QStringLiteral("station %1 (%2 slips, as %3) not answered within %4 ms\n")
                                            .arg(address.toString())
                                            .arg(slips)
                                            .arg(account)
                                            .arg(StationAnsweredWithinMs)
                                        + site.diagnostics().split(QLatin1Char('\n')).filter(address.toString()).join(QLatin1Char('\n')).right(2000)));
                }
                figures << QStringLiteral("%1 after %2 slips: %3 ms").arg(account).arg(slips).arg(msList(answered));
            }
        }
        const int refused = guessers.refused();
        guessers.stop();
        qInfo("%s; %d guesses refused in %lld ms", qPrintable(figures.join(QStringLiteral("; "))), refused,
              guessing.elapsed());
        guessesStayedSlow(refused, from, guessing);
        QVERIFY(site.server()->isRunning());
    }

    void newStationsAnsweredWhileTheAccountIsGuessed_data() { addGuessingRows(); }

    // Stations that never logged in (a new one, a replaced machine) log in
    // with the right password within two seconds, five of five, while the
    // account is guessed; the guesses stay one a wait but for the first few
    // of each address.
    void newStationsAnsweredWhileTheAccountIsGuessed()
    {
        CAlarmSite &site = *m_site;
        const QList<QHostAddress> &from = m_from;
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, guessOf);
        QElapsedTimer guessing;
        startGuessing(site, guessers, from, guessing);
        if (QTest::currentTestFailed())
            return;
        QList<qint64> figures;
        answeredFiveTimes(site, [&from](int attempt) { return newStation(from, attempt); }, figures);
        if (QTest::currentTestFailed())
            return;
        const int refused = guessers.refused();
        guessers.stop();
        qInfo("new stations answered after %s ms; %d guesses refused in %lld ms", qPrintable(msList(figures)),
              refused, guessing.elapsed());
        guessesStayedSlow(refused, from, guessing);
    }

    void stationAnsweredAfterARestart_data() { addGuessingRows(); }

    // A station logs in, the server is killed and started again, and the
    // account is guessed: the station, after a slip of its own, logs in
    // with the right password within two seconds, five of five.
    void stationAnsweredAfterARestart()
    {
        CAlarmSite &site = *m_site;
        const QList<QHostAddress> &from = m_from;
        const QHostAddress station(QHostAddress::LocalHost);
        QList<qint64> figures;
        answeredInTime(site, station, figures);
        if (QTest::currentTestFailed())
            return;
        site.killServerHard();
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, guessOf);
        QElapsedTimer guessing;
        startGuessing(site, guessers, from, guessing);
        if (QTest::currentTestFailed())
            return;
        {
            CFakeMonitorClient slip;
            QVERIFY(slip.connectTo(SystemPorts::clientProtocol, station));
            slip.login(QStringLiteral("duty"), QStringLiteral("mistyped"));
            QVERIFY(QTest::qWaitFor([&] { return slip.commands().contains(QStringLiteral("LogFailed")); }, Patience));
        }
        answeredFiveTimes(site, [&station](int) { return station; }, figures);
        if (QTest::currentTestFailed())
            return;
        guessers.stop();
        qInfo("the station was answered after %s ms", qPrintable(msList(figures)));
        QVERIFY(site.server()->isRunning());
    }

    // A site of mode 2 whose remote centre is not named: the installer is
    // told at start what that leaves open.
    void emptyRemoteCentreIsWarnedOfInModeTwo()
    {
        CAlarmSite *site = sharedModeTwoSite();
        QVERIFY(site);
        QVERIFY2(QTest::qWaitFor([&] { return site->diagnostics().contains(QLatin1String("[Network] RemoteCentre is empty")); },
                                 Patience),
                 qPrintable(site->diagnostics()));
    }

    void newStationsOfA64BesideWrongNames_data()
    {
        QTest::addColumn<int>("strangers");
        QTest::addColumn<int>("firstStation");
        QTest::newRow("one address of the /64") << 1 << 1000;
        QTest::newRow("1000 addresses of the /64") << 1000 << 1005;
    }

    // Strangers of one /64 log in under wrong names; other machines of the
    // same /64 that never logged in are answered within two seconds, five
    // of five: a wrong name costs its own address only.  The rows share a
    // server; the stations of each have never logged in.
    void newStationsOfA64BesideWrongNames()
    {
        QFETCH(int, strangers);
        QFETCH(int, firstStation);
        const QList<QHostAddress> all = ipv6AddressesOfOneHost(1011);
        if (all.isEmpty())
            QSKIP(NoIpv6Here);
        CAlarmSite *shared = sharedModeTwoSite();
        QVERIFY(shared);
        CAlarmSite &site = *shared;
        CLoginGuessers guessers(QHostAddress(QHostAddress::LocalHostIPv6), SystemPorts::clientProtocol,
                                [](int number) { return loginText(QStringLiteral("op%1").arg(number), QStringLiteral("pw")); });
        guessers.start(all.mid(0, strangers), qMin(2 * strangers, 64));
        // Every stranger's address has come once at least.
        QVERIFY2(QTest::qWaitFor([&] { return guessers.refused() >= 5 && guessers.opened() >= qMin(2 * strangers, 64) + (strangers > 1 ? strangers : 0); }, Patience),
                 qPrintable(site.diagnostics()));
        QList<qint64> figures;
        answeredFiveTimes(site, [&all, firstStation](int attempt) { return all.at(firstStation + attempt); }, figures);
        if (QTest::currentTestFailed())
            return;
        qInfo("new stations of the /64 answered after %s ms; %d wrong names refused", qPrintable(msList(figures)),
              guessers.refused());
        guessers.stop();
    }

    void operatorAnsweredWhileItsAccountIsGuessed_data() { addGuessingRows(); }

    // The operator's station logged in before; then guessers try the
    // account's password, two connections from each address, each sending a
    // guess whenever the last was refused and back whenever it is closed.
    // The station's right password is answered within two seconds, five
    // times of five, and the guesses tested stay one per wait.
    void operatorAnsweredWhileItsAccountIsGuessed()
    {
        CAlarmSite &site = *m_site;
        const QList<QHostAddress> &from = m_from;
        logInAndLeave(site, QStringLiteral("duty"), QStringLiteral("before the guessing"), 0);
        if (QTest::currentTestFailed())
            return;
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, guessOf);
        QElapsedTimer guessing;
        startGuessing(site, guessers, from, guessing);
        if (QTest::currentTestFailed())
            return;
        logInAndLeaveFiveTimes(site, [](int) { return QStringLiteral("duty"); }, QStringLiteral("during the guessing"));
        if (QTest::currentTestFailed())
            return;
        const int refused = guessers.refused();
        qInfo("%d guesses sent on %d connections, %d refused in %lld ms", guessers.sent(), guessers.opened(), refused,
              guessing.elapsed());
        guessers.stop();
        guessesStayedSlow(refused, from, guessing);
        QVERIFY(site.server()->isRunning());
    }

    // An account held by a station: the right password from any other
    // station is answered as a wrong one, and counts as one, so a guesser
    // learns nothing of the password from "in use"; a station that logged
    // in with the account before is told it is in use.
    void accountInUseIsToldOnlyToItsOwnStations()
    {
        CAlarmSite *site = sharedModeTwoSite();
        QVERIFY(site);
        const auto answerTo = [&](const QHostAddress &from, const QString &password) {
            CFakeMonitorClient station;
            if (!station.connectTo(SystemPorts::clientProtocol, from))
                return QStringLiteral("not connected");
            station.login(QStringLiteral("watch"), password);
            if (!QTest::qWaitFor([&] { return station.commands().contains(QStringLiteral("LogFailed")); }, Patience))
                return station.commands().join(QLatin1Char(','));
            for (const QJsonObject &message : station.messages()) {
                if (message.value(QStringLiteral("b")).toString() == QLatin1String("LogFailed"))
                    return message.value(QStringLiteral("v")).toString();
            }
            return QString();
        };
        CFakeMonitorClient holder;
        QVERIFY(holder.connectAndLogIn(SystemPorts::clientProtocol, QStringLiteral("watch"), QStringLiteral("pw"), Patience));
        holder.keepBeating();
        const QHostAddress stranger(QStringLiteral("127.0.8.1"));
        QCOMPARE(answerTo(stranger, QStringLiteral("pw")), QStringLiteral("FAILED"));
        QCOMPARE(answerTo(QHostAddress(QStringLiteral("127.0.8.2")), QStringLiteral("wrong")), QStringLiteral("FAILED"));
        QCOMPARE(answerTo(QHostAddress::LocalHost, QStringLiteral("pw")), QStringLiteral("INUSE"));
        QVERIFY2(QTest::qWaitFor([&] { return site->dailyLog().contains("Failed logins as address 127.0.8.1 begin"); },
                                 Patience),
                 site->dailyLog().right(3000).constData());
    }

    void thirdSlipIsHeldUntilItsDeadline_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("8 addresses") << 8;
        QTest::newRow("199 addresses") << 199;
    }

    // A new station mistypes three times while "duty" is guessed from a
    // crowd of addresses: its next login, right, waits its turn behind the
    // guesses like a guesser's, but keeps its place until the deadline
    // (or is answered); a crowd churning beside it does not close it.
    void thirdSlipIsHeldUntilItsDeadline()
    {
        QFETCH(int, addresses);
        const QList<QHostAddress> from = CStrangerCrowd::loopbackAddresses(addresses);
        CAlarmSite site;
        QVERIFY2(startModeTwoSite(site), qPrintable(site.diagnostics()));
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, guessOf);
        QElapsedTimer guessing;
        startGuessing(site, guessers, from, guessing);
        if (QTest::currentTestFailed())
            return;
        const QHostAddress station(QStringLiteral("127.0.7.1"));
        {
            CFakeMonitorClient slipping;
            QVERIFY(slipping.connectTo(SystemPorts::clientProtocol, station));
            for (int slip = 1; slip <= SlipsOfAStation + 1; ++slip) {
                slipping.login(QStringLiteral("duty"), QStringLiteral("mistyped%1").arg(slip));
                QVERIFY2(QTest::qWaitFor([&] { return slipping.commands().count(QStringLiteral("LogFailed")) == slip; },
                                         Patience),
                         qPrintable(slipping.commands().join(QLatin1Char(','))));
            }
        }
        CFakeMonitorClient retry;
        QVERIFY(retry.connectTo(SystemPorts::clientProtocol, station));
        QElapsedTimer held;
        held.start();
        retry.login(QStringLiteral("duty"), QStringLiteral("pw"));
        QVERIFY(QTest::qWaitFor([&] { return retry.commands().contains(QStringLiteral("LogOK")) || !retry.isConnected(); },
                                Patience));
        const qint64 ms = held.elapsed();
        guessers.stop();
        qInfo("the station's login after three slips was %s after %lld ms",
              retry.commands().contains(QStringLiteral("LogOK")) ? "answered" : "closed", ms);
        QVERIFY2(retry.commands().contains(QStringLiteral("LogOK")) || ms >= 4000,
                 qPrintable(site.diagnostics().split(QLatin1Char('\n')).filter(station.toString()).join(QLatin1Char('\n')).right(2000)));
    }

    // Two names are guessed alike from addresses of their own, "duty" an
    // account and "nobody" none; then two addresses that failed before ask
    // for them at the same moment: both answers take as long, so the time
    // tells no guesser which name is an account.
    void namesAreNotToldApartByTheAnswersTime()
    {
        CAlarmSite site;
        QVERIFY2(startModeTwoSite(site), qPrintable(site.diagnostics()));
        const QStringList names{QStringLiteral("duty"), QStringLiteral("nobody")};
        const auto failTogether = [&](CFakeMonitorClient *clients, const std::function<QString(int)> &nameOf, int times) {
            for (int time = 1; time <= times; ++time) {
                for (int i = 0; i < 2; ++i)
                    clients[i].login(nameOf(i), QStringLiteral("wrong%1").arg(time));
                if (!QTest::qWaitFor([&] { return clients[0].commands().count(QStringLiteral("LogFailed")) == time
                                                  && clients[1].commands().count(QStringLiteral("LogFailed")) == time; },
                                     Patience))
                    return false;
            }
            return true;
        };
        CFakeMonitorClient guessing[2];
        CFakeMonitorClient asking[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(guessing[i].connectTo(SystemPorts::clientProtocol, QHostAddress(QStringLiteral("127.0.10.%1").arg(i + 1))));
            QVERIFY(asking[i].connectTo(SystemPorts::clientProtocol, QHostAddress(QStringLiteral("127.0.11.%1").arg(i + 1))));
        }
        QVERIFY(failTogether(asking, [](int i) { return QStringLiteral("zzz%1").arg(i); }, SlipsOfAStation + 1));
        QVERIFY(failTogether(guessing, [&names](int i) { return names.at(i); }, SlipsOfAStation + 2));
        QElapsedTimer waited;
        waited.start();
        qint64 answeredAfter[2] = {-1, -1};
        for (int i = 0; i < 2; ++i)
            asking[i].login(names.at(i), QStringLiteral("wrong"));
        QVERIFY(QTest::qWaitFor([&] {
            for (int i = 0; i < 2; ++i) {
                if (answeredAfter[i] < 0 && asking[i].commands().count(QStringLiteral("LogFailed")) > SlipsOfAStation + 1)
                    answeredAfter[i] = waited.elapsed();
            }
            return answeredAfter[0] >= 0 && answeredAfter[1] >= 0;
        }, Patience));
        qInfo("answered as \"duty\" after %lld ms, as \"nobody\" after %lld ms", answeredAfter[0], answeredAfter[1]);
        QVERIFY2(qAbs(answeredAfter[0] - answeredAfter[1]) <= 400,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(answeredAfter[0]).arg(answeredAfter[1])));
    }

    void storedPasswordRetriedIsNoGuessing_data()
    {
        QTest::addColumn<bool>("samePassword");
        QTest::addColumn<bool>("noticed");
        QTest::newRow("the stored password three times") << true << false;
        QTest::newRow("three passwords") << false << true;
    }

    // A station logged in, then its account's password was changed: the
    // station retries the password it has stored, refused each time.  That
    // is no guessing: the server's window is not told the password is being
    // guessed.  Three different wrong passwords are.
    void storedPasswordRetriedIsNoGuessing()
    {
        QFETCH(bool, samePassword);
        QFETCH(bool, noticed);
        CAlarmSite site;
        QVERIFY2(startModeTwoSite(site), qPrintable(site.diagnostics()));
        const QHostAddress station(QStringLiteral("127.0.9.1"));
        QVERIFY(stationLoginMs(station, QStringLiteral("duty")) >= 0);
        for (int retry = 1; retry <= 3; ++retry) {
            CFakeMonitorClient retrying;
            QVERIFY(retrying.connectTo(SystemPorts::clientProtocol, station));
            retrying.login(QStringLiteral("duty"), samePassword ? QStringLiteral("old") : QStringLiteral("old%1").arg(retry));
            QVERIFY(QTest::qWaitFor([&] { return retrying.commands().contains(QStringLiteral("LogFailed")); }, Patience));
        }
        const QByteArray notice = "its password is being guessed";
        // The notice would come with the third failure; a right login after
        // it shows the server went past that moment.
        QVERIFY(stationLoginMs(QHostAddress(QStringLiteral("127.0.9.2")), QStringLiteral("watch")) >= 0);
        QVERIFY2(QTest::qWaitFor([&] { return site.dailyLog().contains(notice) == noticed; }, noticed ? Patience : 0),
                 site.dailyLog().right(3000).constData());
    }

    void operatorsLogInBesideWrongNames_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("2000 IPv4 addresses") << 2000;
        QTest::newRow("IPv6 addresses of one host") << 0;
    }

    // Outsiders log in under a new name each time, from thousands of
    // addresses, churning: operators who never logged in from this station
    // log in within two seconds all the same, during the flood.
    void operatorsLogInBesideWrongNames()
    {
        QFETCH(int, addresses);
        const QList<QHostAddress> from = addresses > 0 ? CStrangerCrowd::loopbackAddresses(addresses, 256)
                                                       : ipv6AddressesOfOneHost(Ipv6Hosts);
        if (from.isEmpty())
            QSKIP(NoIpv6Here);
        CAlarmSite site;
        QVERIFY(site.prepare());
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, [](int number) {
            return loginText(QStringLiteral("op%1").arg(number), QStringLiteral("pw"));
        });
        guessers.setLoginsPerConnection(2);
        guessers.start(from, 64);
        // Every address has failed once or twice: far more names and
        // addresses than the guard keeps records of.
        QVERIFY2(QTest::qWaitFor([&] { return guessers.opened() >= from.size() + 500; }, 4 * Patience),
                 qPrintable(QStringLiteral("%1 opened, %2 refused\n").arg(guessers.opened()).arg(guessers.refused())
                            + site.diagnostics()));
        qInfo("%d wrong logins on %d connections, %d refused", guessers.sent(), guessers.opened(), guessers.refused());
        logInAndLeaveFiveTimes(
            site, [](int attempt) { return attempt % 2 ? QStringLiteral("watch") : QStringLiteral("duty"); },
            QStringLiteral("beside the wrong names"));
        if (QTest::currentTestFailed())
            return;
        guessers.stop();
        QVERIFY(site.server()->isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_Guessing)
#include "tst_guessing.moc"
