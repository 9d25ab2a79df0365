/*
 * Feeds hand-built controller messages to COrvxMessageDecoder::decode and checks the verdict:
 * refused, kept with the receive time in place of an impossible one, or decoded field by field.
 * Each test is a pair, a _data function that lists the rows and a function that runs once per row.
 * The rows build their bytes with body() and textField(), so one wrong length there shifts the
 * fields of many rows. Every decode looks its code up in eventCatalog, and the expected texts
 * depend on that catalogue's entries.
 */
#include "CDeviceAddress.h"
#include "CFakeUdpController.h"
#include "CLinkCatalog.h"
#include "COrvxMessageDecoder.h"
#include "DecodedEventColumns.h"
#include "DeviceNumberRows.h"

#include <QtTest>

// UDP messages in, acknowledgement and event fields out.
class TestOrvxDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_catalog.reset(new CLinkCatalog); }
    void cleanupTestCase() { m_catalog.reset(); }
    void refused_data();
    void refused();
    void impossibleTimeKeepsTheEventWithItsReceiveTime_data();
    void impossibleTimeKeepsTheEventWithItsReceiveTime();
    void decode_data();
    void decode();
    void siteDeviceNumbers_data();
    void siteDeviceNumbers();
    void startReportCarriesItsStartNumber_data();
    void startReportCarriesItsStartNumber();

private:
    // Held from before the first test until after the last. The tests never read it through this
    // pointer; they hand eventCatalog to the decoder.
    QScopedPointer<CLinkCatalog> m_catalog;
};

namespace {
// Puts rest at byte 8: byte 5 is the code, byte 6 the panel and byte 7 the sequence. The last two
// bytes of the fake controller's message are cut off, so a row's data ends exactly where rest
// ends.
QByteArray body(quint8 code, quint8 panel, quint8 sequence, const QByteArray &rest = QByteArray())
{
    const QByteArray message = CFakeUdpController::message(code, panel, sequence, rest);
    return message.left(message.size() - 2);
}

// Pads with zero bytes to the 40 bytes the field takes, so what follows starts at byte 59 of a
// device message. The text may have at most 40 bytes, which is fewer characters in Chinese.
QByteArray textField(const QByteArray &utf8)
{
    return utf8 + QByteArray(40 - utf8.size(), '\0');
}

// Bytes 8..18 of a device message: loop 200, address 300, type 5, time
// 2021-03-09 14:05:00.
const QByteArray kDeviceHead = QByteArray::fromHex("00c8012c051503090e0500");
} // namespace

void TestOrvxDecoder::refused_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("sequence");
    // Too short to have a code at byte 5 or a sequence at byte 7, so the sequence reads 0.
    QTest::newRow("five bytes") << QByteArray::fromHex("7e01020200") << 0;
    QTest::newRow("code 0") << body(0, 1, 9) << 9;
    QTest::newRow("code not in the catalogue") << body(99, 1, 4, kDeviceHead) << 4;
    // The sequence 0x81 must come back as 129, not as a negative number.
    QTest::newRow("byte 0x86 not in the catalogue") << body(0x86, 1, 0x81) << 0x81;
}

void TestOrvxDecoder::refused()
{
    QFETCH(QByteArray, message);
    QFETCH(int, sequence);
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    QVERIFY(!result.hasEvent);
    // A refused message still gets an acknowledgement kind and its own sequence, though it yields
    // no event.
    QCOMPARE(result.ackKind, 2);
    QCOMPARE(int(result.sequence), sequence);
}

void TestOrvxDecoder::impossibleTimeKeepsTheEventWithItsReceiveTime_data()
{
    // In the first row a line code makes the decoder take the time from byte 10, after a two-byte
    // line number. The device head has 01 2c 05 15 03 09 there, and 0x2c would be month 44.
    QTest::addColumn<QByteArray>("message");
    // A time that is no date: the fields were read with a layout the sender
    // did not use, or the controller's clock is broken.
    QTest::newRow("device layout sent with a line code")
        << body(34, 2, 5, kDeviceHead + textField("") + QByteArray::fromHex("0000020103"));
    // Six bytes are enough to hold the code, here 5, so this is an event, unlike the five bytes in
    // refused_data().
    QTest::newRow("short device message, no time") << QByteArray::fromHex("7e0102020105");
    QTest::newRow("month 13") << body(12, 1, 6, QByteArray::fromHex("180d05070809"));
    QTest::newRow("30 February") << body(12, 1, 6, QByteArray::fromHex("18021e070809"));
    QTest::newRow("hour 24") << body(20, 1, 6, QByteArray::fromHex("0007180102180000"));
    QTest::newRow("minute 60") << body(5, 1, 6, QByteArray::fromHex("00c8012c05150309093c00"));
    QTest::newRow("year byte 100") << body(12, 1, 6, QByteArray::fromHex("640305070809"));
    QTest::newRow("year byte 0x85") << body(12, 1, 6, QByteArray::fromHex("850305070809"));
    // 5 March 2005 is a real date, yet the row expects it to be replaced: a valid calendar date
    // alone is not enough.
    QTest::newRow("year byte 5") << body(12, 1, 6, QByteArray::fromHex("050305070809"));
}

// The impossible time is never stored; the alarm is not lost for it.
void TestOrvxDecoder::impossibleTimeKeepsTheEventWithItsReceiveTime()
{
    QFETCH(QByteArray, message);
    // The stored time has whole seconds only, so it can lie up to a second before the moment of
    // decoding. The margins here and in the last check allow for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    QVERIFY(result.hasEvent);
    QVERIFY(result.timeReplaced);
    const QDateTime stored = QDateTime::fromString(result.event.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(stored.isValid(), qPrintable(result.event.time));
    QVERIFY(stored >= before.addSecs(-1) && stored <= QDateTime::currentDateTime().addSecs(1));
}

void TestOrvxDecoder::decode_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("ackKind");
    // Adds the columns after message and ackKind, so each row must give its values in that order:
    // panel, loop or line, address, type, two numbers, text, time and name.
    DecodedEventColumns::add();

    // The only row with acknowledgement kind 1, and so the only one where decode() expects
    // immediate to be true.
    QTest::newRow("code 1") << body(1, 3, 7) << 1 << 3 << 0 << 0 << 0 << "" << "" << "开机" << "" << "开机";
    const QByteArray codes = QByteArray::fromHex("01020304050607");
    // 8 bytes before the data, 11 of head, 40 of text and 7 of codes make 66. The second number
    // expected has 00 after 07, the last code byte sent.
    QTest::newRow("device, 66 bytes")
        << body(5, 2, 1, kDeviceHead + textField("烟感") + codes) << 2 << 2 << 200 << 300 << 5 << "0102030405"
        << "0506070005" << "烟感" << "2021-03-09 14:05:00"
        << " 设备:0102030405-0506070005 信息：火警 回路号:200 地址号:300 类型:5:烟感";
    // Fills the whole field, so the text has to end at the field's length and not at a zero byte.
    const QByteArray fullText(40, 'A');
    QTest::newRow("device text without a zero byte")
        << body(35, 2, 1, kDeviceHead + fullText) << 2 << 2 << 200 << 300 << 5 << "" << "" << QString(fullText)
        << "2021-03-09 14:05:00" << " 设备:- 信息：故障 回路号:200 地址号:300 类型:5:" + QString(fullText);
    QTest::newRow("device message ending after its time")
        << body(5, 2, 1, kDeviceHead) << 2 << 2 << 200 << 300 << 5 << "" << "" << "" << "2021-03-09 14:05:00"
        << " 设备:- 信息：火警 回路号:200 地址号:300 类型:5:";
    // Byte 7 is the sequence byte, never a controller: byte 6 = 0 names none.
    QTest::newRow("controller, byte 6 = 0 names none")
        << body(12, 0, 4, QByteArray::fromHex("180305070809")) << 2 << 0 << 0 << 0 << 0 << "" << "" << ""
        << "2024-03-05 07:08:09" << "主电故障";
    const QByteArray controllerTime = QByteArray::fromHex("180305070809");
    // The panel, 2, shows up in the expected number 9002000000. Code 12 with the same time leaves
    // the number empty.
    QTest::newRow("controller code 14 names itself")
        << body(14, 2, 9, controllerTime) << 2 << 2 << 0 << 0 << 0 << "9002000000" << "" << ""
        << "2024-03-05 07:08:09" << "控制器故障";
    QTest::newRow("panel 0xFB means none") << body(12, 0xFB, 1, controllerTime) << 2 << 0 << 0 << 0 << 0 << ""
                                          << "" << "" << "2024-03-05 07:08:09" << "主电故障";
    QTest::newRow("leap day") << body(12, 1, 1, QByteArray::fromHex("18021d000000")) << 2 << 1 << 0 << 0 << 0
                              << "" << "" << "" << "2024-02-29 00:00:00" << "主电故障";
    QTest::newRow("line") << body(20, 6, 1, QByteArray::fromHex("000718010203040f")) << 2 << 6 << 7 << 0 << 0 << ""
                          << "" << "" << "2024-01-02 03:04:15" << "线路故障 线路号(区号):7";
    // The code byte is signed: 0x85 is 133 - 256 = -123. The line number is high byte first,
    // 0x0102 = 258.
    QTest::newRow("byte 0x85 is code -123") << body(0x85, 1, 2, QByteArray::fromHex("0102") + controllerTime) << 2
                                            << 1 << 258 << 0 << 0 << "" << "" << "" << "2024-03-05 07:08:09"
                                            << "负码 线路号(区号):258";
    QTest::newRow("line code 34") << body(34, 6, 1, QByteArray::fromHex("0007180102030405")) << 2 << 6 << 7 << 0
                                  << 0 << "" << "" << "" << "2024-01-02 03:04:05" << "请求 线路号(区号):7";
}

void TestOrvxDecoder::decode()
{
    QFETCH(QByteArray, message);
    QFETCH(int, ackKind);
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    QVERIFY(result.hasEvent);
    QCOMPARE(result.ackKind, ackKind);
    QCOMPARE(result.immediate, ackKind == 1);
    QCOMPARE(int(result.sequence), message.size() >= 8 ? int(quint8(message.at(7))) : 0);
    const CEvent &event = result.event;
    DecodedEventColumns::compare(event);
    // A failed check inside compare() returns only from compare(), so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    // The key is signed, so the byte must go through qint8; 0x85 would otherwise be looked up as
    // 133 and miss its entry.
    const EventCatalogEntry entry = eventCatalog->byCode.value(qint8(message.at(5)));
    QCOMPARE(event.eventCode, entry.comData);
    QCOMPARE(event.eventGroup, entry.group);
    QCOMPARE(event.eventProperty, entry.property);
    QCOMPARE(event.panelType, 240);
    QCOMPARE(event.source, QStringLiteral("ORVXController"));
}

// The code a device event carries is the number the designer gives the
// device, for the same rows.
void TestOrvxDecoder::siteDeviceNumbers_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("number");
    for (const DeviceNumberRow &row : deviceNumberRows()) {
        // The table is shared with other device series, whose rows are not for this decoder.
        if (row.series == CDeviceAddress::OrvxSeries)
            QTest::newRow(row.name) << row.deviceType << row.reportedBytes << row.number;
    }
}

void TestOrvxDecoder::siteDeviceNumbers()
{
    QFETCH(int, deviceType);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    QByteArray head = kDeviceHead;
    // Index 4 of the head is byte 12 of the message, the device type. The time after it stays
    // valid.
    head[4] = char(deviceType);
    // The empty text still takes its 40 bytes; without them the number bytes would be read as
    // text.
    const QByteArray message = body(5, 2, 1, head + textField("") + bytes);
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    QVERIFY(result.hasEvent);
    QCOMPARE(result.event.code, number);
    QCOMPARE(result.event.deviceType, deviceType);
}

// Bytes 14 and 15 of a controller's report that it started (code 12), high
// byte first: which start it reports.  A byte the message lacks reads 0.
void TestOrvxDecoder::startReportCarriesItsStartNumber_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("startNumber");
    const QByteArray time = QByteArray::fromHex("180305070809");
    QTest::newRow("start 258") << body(12, 1, 0, time + QByteArray::fromHex("0102")) << 258;
    // Needs all 16 bits unsigned, and the bytes after the number must not change it.
    QTest::newRow("start 65535, more bytes after it")
        << body(12, 1, 0, time + QByteArray::fromHex("ffff0000")) << 65535;
    QTest::newRow("start 0") << body(12, 1, 0, time + QByteArray::fromHex("0000")) << 0;
    QTest::newRow("none: the report ends after its time") << body(12, 1, 0, time) << 0;
    // The one byte present is the high one: 3 * 256 = 768.
    QTest::newRow("one byte of it: the low byte reads 0") << body(12, 1, 0, time + QByteArray::fromHex("03")) << 768;
    QTest::newRow("another controller code carries none")
        << body(14, 1, 0, time + QByteArray::fromHex("0102")) << 0;
    // Bytes 14 and 15 are 03 09 here, the month and day; read without regard to the code they
    // would give 777.
    QTest::newRow("a device message's time bytes are no start number")
        << body(5, 2, 1, kDeviceHead + textField("")) << 0;
}

void TestOrvxDecoder::startReportCarriesItsStartNumber()
{
    QFETCH(QByteArray, message);
    QFETCH(int, startNumber);
    const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
    QVERIFY(result.hasEvent);
    QCOMPARE(int(result.event.startNumber), startNumber);
    // A missing start number must not make the time count as impossible.
    QVERIFY(!result.timeReplaced);
}

QTEST_GUILESS_MAIN(TestOrvxDecoder)
#include "tst_orvxdecoder.moc"
