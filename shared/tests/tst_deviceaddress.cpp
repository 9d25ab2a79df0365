/*
 * Puts device codes through the conversions of CDeviceAddress and compares the text, bytes and
 * numbers that come out with fixed rows. The rows of deviceNumberRows() go through the download,
 * report and layout forms; the other tables, written out here, cover uploaded codes and input that
 * must be refused. A refusal shows as an invalid result or, for reported bytes, as an empty text.
 */
#include "CDeviceAddress.h"
#include "DeviceNumberRows.h"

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
        // Each row holds all the forms of one device, so a form that drifts from the others fails
        // under that row's name.
        for (const DeviceNumberRow &row : deviceNumberRows())
            QTest::newRow(row.name) << row.series << row.zoneNo << row.zoneLocal << row.deviceType << row.download
                                    << row.reportedBytes << row.number;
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
        // Every form is compared with the row and not just with another result, so two conversions
        // that are wrong in the same way cannot agree unnoticed.
        QCOMPARE(CDeviceAddress::downloadCode(zoneNo, QString::number(zoneLocal)), download);
        const CDeviceAddress received = CDeviceAddress::fromDownload(series, download, type);
        QVERIFY(received.isValid());
        QCOMPARE(received.zone(), zoneNo.toInt());
        QCOMPARE(received.zoneLocal(), zoneLocal);
        QCOMPARE(received.reportedBytes(), bytes);
        QCOMPARE(CDeviceAddress::reportedCode(series, bytes, type), number);
        QCOMPARE(CDeviceAddress::layoutNumber(series, zoneNo.toInt(), zoneLocal, type), number);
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
        // The hex text makes three bytes, not six characters. The answer must be empty, not a
        // number built from what is there.
        QVERIFY(CDeviceAddress::reportedCode(250, QByteArray::fromHex("000002"), 23).isEmpty());
    }
    void uploadedCodeSplitsByTheSeriesWidths_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("zoneLocal");
        QTest::addColumn<QString>("type");
        // Six digits of zone come first, then the address in the zone, then up to three digits of
        // type. For series 250 the length decides: "00000299023" has 11 digits and splits as
        // 000002, 99, 023, while the 12 digits of "000002255023" give the three-digit address 255.
        QTest::newRow("orvx") << 240 << "00000203001" << "000002" << "03" << "001";
        QTest::newRow("kor below 100") << 250 << "00000299023" << "000002" << "99" << "023";
        QTest::newRow("kor empty at 101") << 250 << "000000101000" << "000000" << "101" << "000";
        QTest::newRow("kor at 255") << 250 << "000002255023" << "000002" << "255" << "023";
        QTest::newRow("kor nothing held") << 250 << "00000000000" << "000000" << "00" << "000";
        QTest::newRow("no type") << 250 << "00001203" << "000012" << "03" << "";
        QTest::newRow("short type") << 240 << "0000120323" << "000012" << "03" << "23";
    }

    void uploadedCodeSplitsByTheSeriesWidths()
    {
        QFETCH(int, series);
        QFETCH(QString, code);
        const CDeviceAddress::UploadCode parts = CDeviceAddress::splitUploadCode(series, code);
        QVERIFY(parts.valid);
        // QTEST fetches the expected value from the column of that name.
        QTEST(parts.zone, "zone");
        QTEST(parts.zoneLocal, "zoneLocal");
        QTEST(parts.type, "type");
    }

    void unreadableUploadedCodes_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("code");
        // Twelve digits are good for series 250 but one too many for 240; thirteen are too many
        // for 250 as well.
        QTest::newRow("orvx three-digit address") << 240 << "000002101001";
        QTest::newRow("kor four-digit address") << 250 << "0000021010023";
        QTest::newRow("short") << 250 << "0000020";
        QTest::newRow("letters") << 250 << "0000x2101023";
    }

    void unreadableUploadedCodes()
    {
        QFETCH(int, series);
        QFETCH(QString, code);
        QVERIFY(!CDeviceAddress::splitUploadCode(series, code).valid);
    }
};

// Pure conversions need no application object.
QTEST_APPLESS_MAIN(tst_DeviceAddress)
#include "tst_deviceaddress.moc"
