#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "CLoginGuessers.h"
#include "CStrangerCrowd.h"
#include "SystemPorts.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// What the genuine operator waits at most for its answer under any guessing.
constexpr int AnsweredWithinMs = 2000;
constexpr int Ipv6Hosts = 2000;

QByteArray loginText(const QString &user, const QString &password)
{
    return QJsonDocument(CFakeMonitorClient::message(QStringLiteral("Login"), {{QStringLiteral("t"), user},
                                                                               {QStringLiteral("u"), password}}))
        .toJson(QJsonDocument::Compact);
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
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-force"), QStringLiteral("-batch"), QStringLiteral("-")});
    if (!ip.waitForStarted(5000))
        return {};
    ip.write(commands);
    ip.closeWriteChannel();
    ip.waitForFinished(Patience);
    QTcpSocket probe;
    return probe.bind(addresses.last()) ? addresses : QList<QHostAddress>{};
}

QList<QHostAddress> guessingAddresses(int count)
{
    return count > 0 ? CStrangerCrowd::loopbackAddresses(count) : ipv6AddressesOfOneHost(Ipv6Hosts);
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

private slots:
    void operatorAnsweredWhileItsAccountIsGuessed_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("1 address") << 1;
        QTest::newRow("8 addresses") << 8;
        QTest::newRow("32 addresses") << 32;
        QTest::newRow("199 addresses") << 199;
        QTest::newRow("IPv6 addresses of one host") << 0;
    }

    // The operator's station logged in before; then guessers try the
    // account's password, two connections from each address, each sending a
    // guess whenever the last was refused and back whenever it is closed.
    // The station's right password is answered within two seconds, five
    // times of five, and the guesses tested stay one per wait.
    void operatorAnsweredWhileItsAccountIsGuessed()
    {
        QFETCH(int, addresses);
        const QList<QHostAddress> from = guessingAddresses(addresses);
        if (from.isEmpty())
            QSKIP("IPv6 addresses cannot be added to the loopback interface here");
        CAlarmSite site;
        QVERIFY(site.prepare());
        // A site of mode 2 tests the password from every machine: the
        // guessers' are heard, not refused by the machine rule.
        QVERIFY(site.setServerMode(2));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        logInAndLeave(site, QStringLiteral("duty"), QStringLiteral("before the guessing"), 0);
        if (QTest::currentTestFailed())
            return;
        CLoginGuessers guessers(serverFor(from), SystemPorts::clientProtocol, [](int number) {
            return loginText(QStringLiteral("duty"), QStringLiteral("guess%1").arg(number));
        });
        QElapsedTimer guessing;
        guessing.start();
        guessers.start(from, qMin(2 * from.size(), 400));
        // Five refused, and the account's wait is at its longest (4 s).  A
        // guesser the server closes at once loses its answer: with many
        // addresses the guessing goes on as long instead.
        QVERIFY2(QTest::qWaitFor([&] {
            return guessers.refused() >= 5 || (guessers.refused() >= 1 && guessing.elapsed() >= 4000);
        }, Patience),
                 qPrintable(site.diagnostics()));
        for (int attempt = 1; attempt <= 5; ++attempt) {
            logInAndLeave(site, QStringLiteral("duty"), QStringLiteral("during the guessing"), attempt);
            if (QTest::currentTestFailed())
                return;
        }
        const int refused = guessers.refused();
        const qint64 seconds = guessing.elapsed() / 1000;
        qInfo("%d guesses sent on %d connections, %d refused in %lld ms", guessers.sent(), guessers.opened(), refused,
              guessing.elapsed());
        guessers.stop();
        // 250 ms doubling to 4 s: five in the first four seconds, then one
        // each four (and one more for the moment the count was taken).
        QVERIFY2(refused <= 5 + seconds / 4 + 1, qPrintable(QStringLiteral("%1 guesses refused in %2 s")
                                                               .arg(refused)
                                                               .arg(guessing.elapsed() / 1000.0)));
        QVERIFY(site.server()->isRunning());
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
            QSKIP("IPv6 addresses cannot be added to the loopback interface here");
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
        for (int attempt = 1; attempt <= 5; ++attempt) {
            const QString account = attempt % 2 ? QStringLiteral("watch") : QStringLiteral("duty");
            logInAndLeave(site, account, QStringLiteral("beside the wrong names"), attempt);
            if (QTest::currentTestFailed())
                return;
        }
        guessers.stop();
        QVERIFY(site.server()->isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_Guessing)
#include "tst_guessing.moc"
