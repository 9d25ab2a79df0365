/*
 * Checks the UDP link with its default settings, first as they are loaded from Config.ini and then
 * in use on the fixed system ports. The link test walks through the traffic in one go: a heartbeat
 * and its reply, a picture sent out in chunks, and a file taken in and acknowledged. The fake
 * controller must hold its ports before the link sends anything. As the port numbers are fixed,
 * another program or test using them at the same time makes this one fail.
 */
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "SystemPorts.h"

#include <QTemporaryDir>
#include <QtTest>

// The link on the system's own ports, against a controller on its own ports.
class TestUdpPorts : public QObject
{
    Q_OBJECT

private slots:
    void heartbeatAddressIsASetting_data();
    void heartbeatAddressIsASetting();
    void linkUsesTheSystemPorts();
};

void TestUdpPorts::heartbeatAddressIsASetting_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("address");

    QTest::newRow("no Config.ini: broadcast") << QByteArray() << QStringLiteral("255.255.255.255");
    QTest::newRow("set") << QByteArray("[Network]\nHeartbeatAddress=127.0.0.1\n") << QStringLiteral("127.0.0.1");
    // A value that does not parse as an address falls back to broadcast, just like a missing file.
    QTest::newRow("not an address") << QByteArray("[Network]\nHeartbeatAddress=nowhere\n")
                                    << QStringLiteral("255.255.255.255");
}

void TestUdpPorts::heartbeatAddressIsASetting()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, address);
    QTemporaryDir dir;
    if (!ini.isEmpty()) {
        // The file lives in this block so that its destructor flushes and closes it before the
        // settings are loaded.
        QFile file(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const CUdpLinkSettings settings = CUdpLinkSettings::load(dir.path());
    QCOMPARE(settings.heartbeatAddress.toString(), address);
    QCOMPARE(settings.localReplyPort, SystemPorts::controllerReply);
    QCOMPARE(settings.controllerCommandPort, SystemPorts::controllerCommand);
}

void TestUdpPorts::linkUsesTheSystemPorts()
{
    CFakeController fake;
    QVERIFY(fake.bind({SystemPorts::controllerCommand, SystemPorts::fileInAck, SystemPorts::fileChunkOut}));
    QTemporaryDir dir;
    CUdpLinkSettings settings;
    // The default is broadcast; the local address keeps the heartbeat on this machine, where the
    // fake controller listens.
    settings.heartbeatAddress = QHostAddress(QHostAddress::LocalHost);
    CIOUDP link(settings, dir.path());
    link.setTimeScale(0.001);
    QCOMPARE(link.replyPort(), SystemPorts::controllerReply);
    QCOMPARE(link.filePort(), SystemPorts::fileIn);
    QCOMPARE(link.chunkPort(), SystemPorts::fileChunkAck);

    CRecordingMessageSink sink;
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = 1;
    link.sendCommand(QVariant::fromValue(heartbeat));
    QTRY_COMPARE(link.replyList(), QStringList{QStringLiteral("OK")});

    const QString picture = dir.filePath(QStringLiteral("logo.bmp"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // With 200 bytes to a chunk, 250 bytes make two: 200 and 50.
    file.write(QByteArray(250, 'p'));
    file.close();
    CEvent send;
    send.m_uchKind = 25;
    send.m_uchControllerId = 1;
    send.m_strText2 = picture;
    link.sendCommand(QVariant::fromValue(send));
    QTRY_COMPARE(fake.pictureChunks(), 2);

    // The content is no database, but that does not matter here: each chunk is acknowledged as it
    // arrives, and 600 bytes take two.
    fake.setFileToSend(QByteArray(600, 'f'));
    CEvent records;
    records.m_uchKind = 20;
    records.m_uchControllerId = 1;
    link.sendCommand(QVariant::fromValue(records));
    QTRY_COMPARE(fake.fileAcknowledgements(), 2);
}

QTEST_MAIN(TestUdpPorts)
#include "tst_comm_udpports.moc"
