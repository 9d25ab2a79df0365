/*
 * Feeds hand-made frames to CVexMessageDecoder::decode() together with eventCatalog and checks two
 * results apart: the answer owed to the controller and the event, if there is one. Each row of the
 * main table gives the frame, the answer and hasEvent, then the event's fields in the order
 * DecodedEventColumns adds them. A second table puts reported bytes into a device frame and
 * expects the number that deviceNumberRows() lists for them. No link or socket takes part.
 */
#include "CDeviceAddress.h"
#include "CLinkCatalog.h"
#include "CVexMessageDecoder.h"
#include "DecodedEventColumns.h"
#include "DeviceNumberRows.h"
#include "ServerControllerFrames.h"

#include <QTextCodec>
#include <QtTest>

// Serial frames in, answer and event fields out.
class TestVexDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_catalog.reset(new CLinkCatalog); }
    void cleanupTestCase() { m_catalog.reset(); }
    void decode_data();
    void decode();
    void siteDeviceNumbers_data();
    void siteDeviceNumbers();

private:
    QScopedPointer<CLinkCatalog> m_catalog;
};

namespace {
// A frame body (no CRC) with the code and the bytes from offset 6 on.
QByteArray body(quint8 code, const QByteArray &data)
{
    const QByteArray frame = ServerControllerFrames::frame(code, data);
    // The last two bytes are the CRC; decode() is given frames already stripped of it, so no row
    // here tests the CRC.
    return frame.left(frame.size() - 2);
}

// A GBK text filled up with zeros to 40 bytes: two Chinese characters take 4 bytes, so 36 zeros
// follow. A text longer than 40 bytes in GBK would push the device codes behind it out of place.
QByteArray description(const char *text)
{
    QByteArray field = QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(text));
    field.append(QByteArray(40 - field.size(), '\0'));
    return field;
}

// Offsets 6..18 of a device message: unread byte, panel 3, loop 300,
// address 200, type 5, time 2024-12-31 23:59:07.
const QByteArray kDeviceHead = QByteArray::fromHex("0003012c00c805180c1f173b07");
} // namespace

void TestVexDecoder::decode_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hasEvent");
    DecodedEventColumns::add();
    const int none = VexDecodeResult::NoAnswer, timeAnswer = VexDecodeResult::TimeAnswer,
              ack = VexDecodeResult::Acknowledge;

    QTest::newRow("time request") << body(0, "") << timeAnswer << false << 0 << 0 << 0 << 0 << "" << "" << ""
                                  << "" << "";
    // A full device head follows, yet an uncatalogued code gives no event and gets the same answer
    // as a time request.
    QTest::newRow("code not in the catalogue") << body(99, kDeviceHead) << timeAnswer << false << 0 << 0 << 0
                                               << 0 << "" << "" << "" << "" << "";
    // Panel 3 is at offset 7, and the bytes 05 00 07 from offset 8 on give the code 507.
    QTest::newRow("code 1 with code digits")
        << QByteArray::fromHex("7e01020206010003050007") << timeAnswer << true << 3 << 0 << 0 << 0 << "507" << ""
        << "开机" << "" << "开机";
    // The frame ends with the panel at offset 7: the code stays empty, but the event is still
    // passed on.
    QTest::newRow("code 1 too short for digits") << body(1, QByteArray::fromHex("0009")) << timeAnswer << true << 9
                                                 << 0 << 0 << 0 << "" << "" << "开机" << "" << "开机";
    // The codes follow the description, at offsets 59 and 63. Bytes 01 02 03 04 with type 5 read
    // 01, 02, 03, 004, 005, joined as 010203004005.
    QTest::newRow("device event, both codes")
        << body(5, kDeviceHead + description("烟感") + QByteArray::fromHex("0102030405060708")) << ack << true << 3
        << 300 << 200 << 5 << "010203004005" << "050607008005" << "烟感" << "2024-12-31 23:59:07"
        << "设备:010203004005|050607008005 火警 回路:300 地址:200 类型:5:烟感";
    // 6 bytes of header, 13 of device head and 40 of description make 59, so both codes are empty;
    // the bar between them stays in the text.
    QTest::newRow("device event of 59 bytes: no codes")
        << body(35, kDeviceHead + description("")) << ack << true << 3 << 300 << 200 << 5 << "" << ""
        << "" << "2024-12-31 23:59:07" << "设备:| 故障 回路:300 地址:200 类型:5:";
    // The frame ends after the type. The missing time bytes count as zeros, which gives month 00
    // and day 00 in the year 2000.
    QTest::newRow("device event without description") << body(5, QByteArray::fromHex("00070001000202")) << ack
                                                      << true << 7 << 1 << 2 << 2 << "" << "" << "" << "2000-00-00 00:00:00"
                                                      << "设备:| 火警 回路:1 地址:2 类型:2:";
    // The time comes first here, at offsets 6 to 11, and the panel is the byte at 13; the ff
    // between them shows in no field.
    QTest::newRow("controller event") << body(12, QByteArray::fromHex("180305070809ff04")) << ack << true << 4 << 0
                                      << 0 << 0 << "" << "" << "主电故障" << "2024-03-05 07:08:09" << "主电故障";
    QTest::newRow("controller event too short for its panel")
        << body(14, QByteArray::fromHex("180305")) << ack << true << 0 << 0 << 0 << 0 << "" << "" << "控制器故障"
        << "2024-03-05 00:00:00" << "控制器故障";
    // Time bytes are not checked for being a real date: 0x7b is 123 and keeps its last two digits,
    // 23, as the month, and 0xfb is read as signed, -5, for the minutes.
    QTest::newRow("loop event") << body(20, QByteArray::fromHex("00020007187b0501fb09")) << ack << true << 2 << 7
                                << 0 << 0 << "" << "" << "" << "2024-23-05 01:-5:09" << "线路故障 回路:7";
    // The code byte is signed: 0x85 is 133, and 133 - 256 = -123, the key the catalogue is asked
    // for.
    QTest::newRow("byte 0x85 is code -123") << body(0x85, QByteArray::fromHex("00010001")) << ack << true << 1 << 1
                                            << 0 << 0 << "" << "" << "" << "2000-00-00 00:00:00" << "负码 回路:1";
    QTest::newRow("shorter than a head") << QByteArray::fromHex("7e0102") << none << false << 0 << 0 << 0 << 0 << ""
                                         << "" << "" << "" << "";
}

void TestVexDecoder::decode()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, answer);
    QFETCH(bool, hasEvent);
    const VexDecodeResult result = CVexMessageDecoder::decode(frame, eventCatalog);
    QCOMPARE(int(result.answer), answer);
    QCOMPARE(result.hasEvent, hasEvent);
    if (!hasEvent)
        return;
    const CEvent &event = result.event;
    DecodedEventColumns::compare(event);
    // A failed comparison inside compare() returns from that helper only, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    const qint8 code = qint8(frame.at(5));
    QCOMPARE(event.eventCode, qint32(code));
    QCOMPARE(event.eventProperty, eventCatalog->byCode.value(code).property);
    QCOMPARE(event.panelType, 250);
    // The class is completed by the link manager, not here.
    QCOMPARE(event.eventGroup, 0);
    QCOMPARE(int(event.com), 0);
    QVERIFY(event.source.isEmpty());
}

// The code a device event carries is the number the designer gives the
// device, for the same rows.
void TestVexDecoder::siteDeviceNumbers_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("number");
    for (const DeviceNumberRow &row : deviceNumberRows()) {
        // Rows of any other series are passed over, as this decoder's numbers are compared with
        // this series alone.
        if (row.series == CDeviceAddress::KorSeries)
            QTest::newRow(row.name) << row.deviceType << row.reportedBytes << row.number;
    }
}

void TestVexDecoder::siteDeviceNumbers()
{
    QFETCH(int, deviceType);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    QByteArray head = kDeviceHead;
    // Index 6 of the head is offset 12 of the frame, the device type. It has to match the row
    // because the type forms the end of the number.
    head[6] = char(deviceType);
    const QByteArray frame = body(5, head + description("") + bytes);
    const VexDecodeResult result = CVexMessageDecoder::decode(frame, eventCatalog);
    QVERIFY(result.hasEvent);
    QCOMPARE(result.event.code, number);
    QCOMPARE(result.event.deviceType, deviceType);
}

QTEST_GUILESS_MAIN(TestVexDecoder)
#include "tst_vexdecoder.moc"
