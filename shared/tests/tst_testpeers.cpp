/*
 * Tests the helpers that play the other end of a connection: the port probe, the UDP and TCP peers
 * and the pseudo-terminal pair. Each test holds both ends in one process and compares what arrives
 * with what was sent. Port numbers are read back from the objects, so none is fixed here.
 */
#include "CLoopbackTcpPeer.h"
#include "CPortProbe.h"
#include "CLoopbackUdpPeer.h"
#include "CPtyPair.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The fake-peer building blocks every protocol test stands on.
class tst_TestPeers : public QObject
{
    Q_OBJECT

private slots:
    void portProbeSeesListenersOfBothAddressFamilies_data()
    {
        // The address travels as an int because the enum is not declared as a type for test data;
        // the test casts it back.
        QTest::addColumn<int>("address");
        QTest::newRow("IPv4 loopback") << int(QHostAddress::LocalHost);
        QTest::newRow("dual stack") << int(QHostAddress::Any);
    }

    // The probe only reads: a listener keeps its port and sees no connection.
    void portProbeSeesListenersOfBothAddressFamilies()
    {
        QFETCH(int, address);
        QTcpServer listener;
        // Port 0 lets the system choose a free port.
        QVERIFY(listener.listen(QHostAddress(QHostAddress::SpecialAddress(address)), 0));
        const quint16 port = listener.serverPort();
        QVERIFY(CPortProbe::isListening(port));
        QVERIFY(!listener.hasPendingConnections());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(2000));
        // An open connection on the same port must not hide the listener from the probe.
        QVERIFY(CPortProbe::isListening(port));
        listener.close();
        QVERIFY(!CPortProbe::isListening(port));
    }

    void udpPeersExchangeDatagramsAndSeeTheSender()
    {
        CLoopbackUdpPeer a;
        CLoopbackUdpPeer b;
        QVERIFY(a.bind());
        QVERIFY(b.bind());
        QCOMPARE(a.sendTo("one", b.port()), qint64(3));
        // Both datagrams leave before any is read, so the receiver has to queue them in order and
        // apart, not as "onetwo".
        QCOMPARE(a.sendTo("two", b.port()), qint64(3));
        QVERIFY(b.waitForDatagrams(2));
        QCOMPARE(b.datagrams().at(0).data, QByteArray("one"));
        QCOMPARE(b.datagrams().at(1).data, QByteArray("two"));
        QCOMPARE(b.datagrams().at(0).senderPort, a.port());
    }

    void tcpPeersExchangeBytesBothWays()
    {
        CLoopbackTcpPeer server;
        CLoopbackTcpPeer client;
        QVERIFY(server.listen());
        QVERIFY(client.connectTo(server.serverPort()));
        QVERIFY(server.waitForConnection());
        client.send("{\"b\":\"BEAT\"}");
        // The message {"b":"BEAT"} is 12 bytes long. TCP keeps no message borders, so the wait
        // counts bytes.
        QVERIFY(server.waitForBytes(12));
        QCOMPARE(server.takeReceived(), QByteArray("{\"b\":\"BEAT\"}"));
        server.send("ok");
        QVERIFY(client.waitForBytes(2));
        client.disconnectPeer();
        QVERIFY(server.waitForDisconnect());
    }

    void ptyCarriesRawBytesToASerialPort()
    {
        CPtyPair pty;
        QVERIFY(pty.isOpen());
        QSerialPort port(pty.slavePath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // The explicit length keeps the zero byte, at which a plain C string would end after two
        // bytes. The 0x0a and 0x0d are bytes a terminal may translate, so they show that the line
        // is raw.
        const QByteArray frame("\x7e\x01\x00\x0a\x0d\xff", 6);
        QCOMPARE(pty.write(frame), qint64(frame.size()));
        QVERIFY(QTest::qWaitFor([&] { return port.bytesAvailable() >= frame.size(); }, 2000));
        QCOMPARE(port.readAll(), frame);

        port.write(QByteArray("\xcb\xbc\xa0\xa0\x0a", 5));
        // QSerialPort buffers what is written until the event loop runs; flush() sends it before
        // the read below.
        port.flush();
        QCOMPARE(pty.read(5), QByteArray("\xcb\xbc\xa0\xa0\x0a", 5));
    }
};

QTEST_GUILESS_MAIN(tst_TestPeers)
#include "tst_testpeers.moc"
