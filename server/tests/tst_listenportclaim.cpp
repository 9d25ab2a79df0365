#include "CListenPortClaim.h"
#include "ListenBacklog.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The stations' and the remote centre's ports are listened on as the server
// starts: a connection made while the server still reads back its state is
// queued by the system and taken, with what it sent, once the port opens.
class tst_ListenPortClaim : public QObject
{
    Q_OBJECT

private:
    // A port nobody listens on at the moment.
    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0))
            return 0;
        return probe.serverPort();
    }

private slots:
    void cleanup() { CListenPortClaim::releaseUnclaimed(); }

    void aConnectionBeforeThePortOpensIsTakenWithItsLogin()
    {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        CListenPortClaim::claimAtStart({port});
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY2(station.waitForConnected(5000), qPrintable(station.errorString()));
        const QByteArray login = "{\"b\":\"Login\",\"t\":\"duty\"}\r\n";
        station.write(login);
        QVERIFY(station.waitForBytesWritten(5000));

        QTcpServer server;
        QVERIFY(listenWithLargeBacklog(server, QHostAddress::Any, port));
        QCOMPARE(server.serverPort(), port);
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *taken = server.nextPendingConnection();
        QVERIFY(taken);
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read += taken->readAll()).size() >= login.size(), 5000);
        QCOMPARE(read, login);
        QCOMPARE(station.state(), QAbstractSocket::ConnectedState);
    }

    // Over IPv4 and IPv6 alike, as a port opened on every address.
    void bothFamiliesAreQueued_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6") << QStringLiteral("::1");
    }
    void bothFamiliesAreQueued()
    {
        QFETCH(QString, text);
        const QHostAddress address(text);
        const quint16 port = freePort();
        CListenPortClaim::claimAtStart({port});
        QTcpSocket station;
        station.connectToHost(address, port);
        if (!station.waitForConnected(5000) && address.protocol() == QAbstractSocket::IPv6Protocol)
            QSKIP("this machine has no IPv6 loopback");
        QCOMPARE(station.state(), QAbstractSocket::ConnectedState);
        QTcpServer server;
        QVERIFY(listenWithLargeBacklog(server, QHostAddress::Any, port));
        QVERIFY(server.waitForNewConnection(5000));
    }

    // A port held by another program is not claimed: the port that opens
    // later meets the failure and reports it, as without a claim.
    void aHeldPortIsLeftToFailWhereItOpens()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        CListenPortClaim::claimAtStart({holder.serverPort()});
        QCOMPARE(CListenPortClaim::take(holder.serverPort()), qintptr(-1));
        QTcpServer server;
        QVERIFY(!listenWithLargeBacklog(server, QHostAddress::Any, holder.serverPort()));
    }

    // What no port adopted is closed once the server has started: the port
    // is free again, and a port never claimed opens as it always did.
    void anUnadoptedClaimIsReleased()
    {
        const quint16 port = freePort();
        CListenPortClaim::claimAtStart({port});
        CListenPortClaim::releaseUnclaimed();
        QCOMPARE(CListenPortClaim::take(port), qintptr(-1));
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!station.waitForConnected(2000));
        QTcpServer server;
        QVERIFY(listenWithLargeBacklog(server, QHostAddress::Any, port));
        QCOMPARE(server.serverPort(), port);
    }
};

QTEST_GUILESS_MAIN(tst_ListenPortClaim)
#include "tst_listenportclaim.moc"
