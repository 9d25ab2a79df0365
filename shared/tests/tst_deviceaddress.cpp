#include "CDeviceAddress.h"

#include <QtTest>

// The device's address along the site: the record the configuration tool
// sends, the code bytes the controller reports and the number the layout
// holds must name one device.
class tst_DeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void oneDeviceOneNumber_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("zoneNo");
        QTest::addColumn<int>("zoneLocal");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("number");
        QTest::newRow("Kor, zone 2, 3, smoke")
            << 250 << "000002" << 3 << 23 << "00000203" << QByteArray::fromHex("00000203") << "000002003023";
        QTest::newRow("Kor, zone-local past 99")
            << 250 << "000002" << 123 << 23 << "000002123" << QByteArray::fromHex("0000027b") << "000002123023";
        QTest::newRow("Kor, zone-local 242, type past 99")
            << 250 << "001234" << 242 << 153 << "001234242" << QByteArray::fromHex("000c22f2") << "001234242153";
        QTest::newRow("Orvx, zone 2, 3, smoke")
            << 240 << "000002" << 3 << 1 << "00000203" << QByteArray::fromHex("00000203") << "0000020301";
        QTest::newRow("Orvx, zone 123456, 99")
            << 240 << "123456" << 99 << 52 << "12345699" << QByteArray::fromHex("0c223863") << "1234569952";
    }

    void oneDeviceOneNumber()
    {
        QFETCH(int, series);
        QFETCH(QString, zoneNo);
        QFETCH(int, zoneLocal);
        QFETCH(int, type);
        QFETCH(QString, download);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, number);
        QCOMPARE(CDeviceAddress::downloadCode(zoneNo, QString::number(zoneLocal)), download);
        const CDeviceAddress received = CDeviceAddress::fromDownload(series, download, type);
        QVERIFY(received.isValid());
        QCOMPARE(received.zone(), zoneNo.toInt());
        QCOMPARE(received.zoneLocal(), zoneLocal);
        QCOMPARE(received.reportedBytes(), bytes);
        QCOMPARE(CDeviceAddress::reportedCode(series, bytes, type), number);
        QCOMPARE(CDeviceAddress::layoutNumber(series, zoneNo, zoneLocal, type), number);
        QCOMPARE(received.layoutNumber(), number);
    }

    void unreadableRecordsNameNoDevice_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("zone only") << "000002";
        QTest::newRow("letters") << "0000x203";
    }

    void unreadableRecordsNameNoDevice()
    {
        QFETCH(QString, code);
        QVERIFY(!CDeviceAddress::fromDownload(250, code, 23).isValid());
    }

    void shortCodeBytesGiveNoCode()
    {
        QVERIFY(CDeviceAddress::reportedCode(250, QByteArray::fromHex("000002"), 23).isEmpty());
    }
};

QTEST_APPLESS_MAIN(tst_DeviceAddress)
#include "tst_deviceaddress.moc"
