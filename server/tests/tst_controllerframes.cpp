/*
 * Compares the frames built for the controllers byte for byte with hex literals, and checks how a
 * host is read from a stored link value. The builders take the time as an argument, so fixed dates
 * give fixed bytes. Most expected frames are written without their CRC, which a helper appends;
 * the fixed acknowledgement is spelled out in full and so pins the CRC value and its byte order.
 */
#include "ControllerFrames.h"
#include "ServerControllerFrames.h"

#include <QtTest>

// The bytes the server sends to both controller series.
class TestControllerFrames : public QObject
{
    Q_OBJECT

private slots:
    void fixedSerialFrames();
    void serialTimeAnswer_data();
    void serialTimeAnswer();
    void orvxAck_data();
    void orvxAck();
    void orvxCommand_data();
    void orvxCommand();
    void beacon();
    void hostFromCommValue_data();
    void hostFromCommValue();
};

namespace {
// The CRC covers all the bytes given, from the leading 7e on, and is appended high byte first. It
// is taken from ServerControllerFrames, while the frames under test come from ControllerFrames.
QByteArray withCrc(const QByteArray &hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    const quint16 crc = ServerControllerFrames::crc16(bytes);
    return bytes.append(char(crc >> 8)).append(char(crc & 0xFF));
}
} // namespace

void TestControllerFrames::fixedSerialFrames()
{
    QCOMPARE(ControllerFrames::serialAckFrame(), QByteArray::fromHex("7e010202014d1856"));
    QVERIFY(ControllerFrames::hasValidCrc(ControllerFrames::serialAckFrame()));
    // The same frame with its two CRC bytes swapped must be refused.
    QVERIFY(!ControllerFrames::hasValidCrc(QByteArray::fromHex("7e010202014d5618")));
    // The poll frame's trailer is fixed, not its CRC.
    QCOMPARE(ControllerFrames::serialPollFrame(), QByteArray::fromHex("7e017f0101898181"));
    // With no bytes to work on, the CRC is its starting value.
    QCOMPARE(ControllerFrames::crc16("", 0), quint16(0xFFFF));
}

// Date and time are plain binary bytes with a two-digit year: 2024 gives 18 hex, 2099 gives 63
// hex. The fifth byte counts what follows it up to the CRC: 7 for 42 and six time bytes, 8 when
// the flag adds a final 01.
void TestControllerFrames::serialTimeAnswer_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("timeSync");
    QTest::addColumn<QByteArray>("expected");
    const QDateTime morning(QDate(2024, 3, 5), QTime(7, 8, 9));
    QTest::newRow("plain") << morning << false << withCrc("7e0102020742180305070809");
    QTest::newRow("time sync flag") << morning << true << withCrc("7e010202084218030507080901");
    QTest::newRow("year end") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << false
                              << withCrc("7e0102020742630c1f173b3b");
}

void TestControllerFrames::serialTimeAnswer()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, timeSync);
    QFETCH(QByteArray, expected);
    // Both sides are turned into hex so that a mismatch prints readably.
    QCOMPARE(ControllerFrames::serialTimeAnswer(now, timeSync).toHex(), expected.toHex());
}

// Kind 1 is sent as 42 ('B') and kind 2 as 4d ('M'); another kind still gets a frame, with 00 in
// that place. The sequence is the last byte before the CRC, and fe shows it is carried unsigned.
void TestControllerFrames::orvxAck_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("B for code 1") << 1 << 9 << withCrc("7e01020203420009");
    QTest::newRow("M") << 2 << 0xFE << withCrc("7e010202034d00fe");
    QTest::newRow("other kind") << 7 << 1 << withCrc("7e01020203000001");
}

void TestControllerFrames::orvxAck()
{
    QFETCH(int, kind);
    QFETCH(int, sequence);
    QFETCH(QByteArray, expected);
    QCOMPARE(ControllerFrames::orvxAck(kind, quint8(sequence)).toHex(), expected.toHex());
}

// The first byte picks the command and the builder decides how many operands follow. 0x90 and 0x93
// carry nine, so the length is 3 + 9 = 0c, and two given bytes are filled up with seven zeros. For
// 0x89 the given 07 gives way to 01, and for 0x95 the operands give way to the current time. An
// unknown code or an empty command yields an empty array, not a frame.
void TestControllerFrames::orvxCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("0x81") << QByteArray::fromHex("81") << withCrc("7e010101038100fb");
    QTest::newRow("0x88 extra bytes ignored") << QByteArray::fromHex("880102") << withCrc("7e010101038800fb");
    QTest::newRow("silence carries 1") << QByteArray::fromHex("8907") << withCrc("7e010101048900fb01");
    QTest::newRow("start with nine bytes") << QByteArray::fromHex("90010203040506070809")
                                          << withCrc("7e0101010c9000fb010203040506070809");
    QTest::newRow("short command padded with 0") << QByteArray::fromHex("930102")
                                                << withCrc("7e0101010c9300fb010200000000000000");
    QTest::newRow("reset") << QByteArray::fromHex("94") << withCrc("7e010101039400fb");
    QTest::newRow("time") << QByteArray::fromHex("950000")
                          << withCrc("7e010101099500fb180305070809");
    QTest::newRow("0x8A names nothing") << QByteArray::fromHex("8a") << QByteArray();
    QTest::newRow("0x80 names nothing") << QByteArray::fromHex("80") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestControllerFrames::orvxCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    // Must match the bytes 180305070809 in the "time" row.
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    QCOMPARE(ControllerFrames::orvxCommand(command, now).toHex(), expected.toHex());
}

void TestControllerFrames::beacon()
{
    const QByteArray beacon = ControllerFrames::orvxBeacon(QHostAddress(QStringLiteral("192.168.1.5")));
    QCOMPARE(beacon.toHex(), withCrc("7e01020212ff0000c0a80105" "0000000000000000").toHex());
    QCOMPARE(beacon.size(), 22);
    // Without an IPv4 address the address field stays zero.
    const QByteArray none = ControllerFrames::orvxBeacon(QHostAddress(QStringLiteral("::1")));
    // Twelve bytes cover the four of the address and the eight zeros behind it.
    QCOMPARE(none.mid(8, 12), QByteArray(12, char(0)));
    QVERIFY(ControllerFrames::hasValidCrc(none));
}

// The host is what stands after the slash and before the colon; either mark may be absent, and an
// empty value gives an empty host.
void TestControllerFrames::hostFromCommValue_data()
{
    QTest::addColumn<QString>("commValue");
    QTest::addColumn<QString>("host");
    QTest::newRow("slash and port") << "/192.168.1.20:9001" << "192.168.1.20";
    QTest::newRow("bare address") << "10.0.0.7" << "10.0.0.7";
    QTest::newRow("slash only") << "/10.0.0.7" << "10.0.0.7";
    QTest::newRow("port only") << "10.0.0.7:9001" << "10.0.0.7";
    QTest::newRow("empty") << "" << "";
}

void TestControllerFrames::hostFromCommValue()
{
    QFETCH(QString, commValue);
    QFETCH(QString, host);
    QCOMPARE(ControllerFrames::hostFromCommValue(commValue), host);
}

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestControllerFrames)
#include "tst_controllerframes.moc"
