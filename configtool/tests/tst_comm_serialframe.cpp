/*
 * Pins down the bytes of the serial protocol in both directions: number and sequence encoding,
 * data and query frames, and how replies are cut out of a receive buffer and turned into CDevice
 * records. The helpers build expected frames independently of CSerialFrame, so that a mistake
 * there is not repeated in the expectation. A frame has four header bytes, a command byte, two
 * sequence bytes, a length byte, the payload and a sum byte. A record is 52 bytes long, so a frame
 * with one record has 8 + 52 + 1 = 61.
 */
#include "CSerialFrame.h"

#include <QTextCodec>
#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The frame with its sum byte appended.
QByteArray withSum(const QByteArray &frame)
{
    quint8 sum = 0;
    // The four header bytes stay out of the sum, which wraps at 256. For the acknowledgement below
    // it is 80 + 00 + 02 + 00, so 82 in hex.
    for (int i = 4; i < frame.size(); ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(frame.at(i)));
    return frame + char(sum);
}

// Lays out one 52-byte record: 3 fixed bytes, loop, code, 4 zone bytes, a zero, config3, 40 bytes
// of description padded with spaces, and a closing zero. The zone must be 8 hex digits and the
// description at most 40 bytes, since neither is cut here.
QByteArray replyRecord(int loop, int oneCode, const char *zoneHex, int config3, const QByteArray &description)
{
    return hex("f80001") + char(loop) + char(oneCode) + hex(zoneHex) + char(0) + char(config3)
        + description.leftJustified(40, ' ') + char(0);
}

QByteArray dataReply(const QList<QByteArray> &records)
{
    // The length byte 34 in hex is 52, the size of one record, and stays the same however many
    // records follow.
    QByteArray frame = hex("cbbca0a041000234");
    for (const QByteArray &record : records)
        frame += record;
    return withSum(frame);
}

const QByteArray ack = withSum(hex("cbbca0a080000200"));

} // namespace

class TestSerialFrame : public QObject
{
    Q_OBJECT

private slots:
    void hexPairs_data();
    void hexPairs();
    void controllerNumbers_data();
    void controllerNumbers();
    void sequenceAdvancesTwicePerFrame();
    void dataFrameWithOneRecord();
    void dataFrameHoldsAtMostFourRecords();
    void queryFrame();
    void longDescriptionIsCutBetweenCharacters();
    void takeReply_data();
    void takeReply();
    void replyArrivingInPiecesIsTakenWhenWhole();
    void noiseNeverGrowsWithoutBound();
    void parseRecords();
    void recordWithZeroZoneEndsTheReply();
    void recordsRoundTrip();
};

void TestSerialFrame::hexPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("lower-case hex") << "0a" << 10;
    // The digits are read as hex, so "99" becomes 153 and not 99.
    QTest::newRow("decimal digits are packed BCD") << "99" << 0x99;
    QTest::newRow("one character") << "7" << 7;
    QTest::newRow("upper-case") << "FF" << 0xFF;
    QTest::newRow("empty") << "" << 0;
}

void TestSerialFrame::hexPairs()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(CSerialFrame::hexToByte(text)), value);
}

void TestSerialFrame::controllerNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("bytes");
    // Each decimal digit takes half a byte, padded to four digits: 123 becomes the bytes 01 23.
    QTest::newRow("123") << 123 << hex("0123");
    QTest::newRow("7") << 7 << hex("0007");
    QTest::newRow("250") << 250 << hex("0250");
}

void TestSerialFrame::controllerNumbers()
{
    QFETCH(int, number);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CSerialFrame::controllerBytes(number), bytes);
}

void TestSerialFrame::sequenceAdvancesTwicePerFrame()
{
    int sequence = 0;
    // The counter is passed by reference and moves on by two with each call, so the test gives the
    // same variable again.
    QCOMPARE(CSerialFrame::frameSequence(sequence), quint16(0x0002));
    QCOMPARE(CSerialFrame::frameSequence(sequence), quint16(0x0004));
    sequence = 0xFFFE;
    // Fits a high byte taken after the first step, at FFFF, and a low byte taken after the second,
    // when the counter has wrapped to 0.
    QCOMPARE(CSerialFrame::frameSequence(sequence), quint16(0xFF00));
    QCOMPARE(sequence, 0);
}

void TestSerialFrame::dataFrameWithOneRecord()
{
    CDevice device;
    device.m_nControllerId = 123;
    device.m_uchLoopId = 2;
    device.m_uchOneCode = 17;
    device.m_strCode = QStringLiteral("00012301");
    device.m_uchConfig3 = 5;
    device.m_strDescription = QStringLiteral("AB");
    const QByteArray frame = CSerialFrame::dataFrame({device}, 0x0002);
    // Controller 123 becomes 01 23, loop 2 is 02 and code 17 is 11 in hex. The two letters and 38
    // spaces make up the 40 description bytes.
    const QByteArray expected =
        withSum(hex("cbbca0a030000234" "f8012302110001230100054142") + QByteArray(38, ' ') + char(0));
    QCOMPARE(frame.size(), 61);
    QCOMPARE(frame.toHex(), expected.toHex());
}

void TestSerialFrame::dataFrameHoldsAtMostFourRecords()
{
    const QList<CDevice> records{CDevice(), CDevice(), CDevice(), CDevice(), CDevice()};
    const QByteArray frame = CSerialFrame::dataFrame(records, 0x0002);
    // Of the five records four are sent: 61 bytes with the first, and 52 more for each of the
    // other three, 217 in all.
    QCOMPARE(frame.size(), 3 * 52 + 61);
    QCOMPARE(quint8(frame.back()), CSerialFrame::checksum(frame, frame.size() - 1));
}

void TestSerialFrame::queryFrame()
{
    CEvent event;
    event.m_uchKind = 4;
    event.m_uchControllerId = 1;
    event.m_uchAddress = 1;
    event.m_uchFirst = 0;
    event.m_nLast = 30;
    // The length byte 08 counts the payload alone, without the sum. The controller number takes
    // two bytes, 00 01, as in a data frame.
    QCOMPARE(CSerialFrame::queryFrame(event, 0x0002).toHex(),
             withSum(hex("cbbca0a040000208" "0400010100" "0a0000")).toHex());
}

void TestSerialFrame::longDescriptionIsCutBetweenCharacters()
{
    CDevice device;
    // 21 characters of two bytes and one letter make 43 bytes, three more than the field holds.
    device.m_strDescription = QString(21, QChar(0x697C)) + QStringLiteral("x");  // 楼: two bytes each
    const QByteArray record = CSerialFrame::record(device);
    QCOMPARE(record.size(), 52);
    const QByteArray field = record.mid(11, 40);
    // The 40 bytes decode to exactly 20 whole characters; half a character at the end would show
    // up here.
    QCOMPARE(QTextCodec::codecForName("GB2312")->toUnicode(field), QString(20, QChar(0x697C)));
    QCOMPARE(record.at(51), '\0');
}

void TestSerialFrame::takeReply_data()
{
    const QByteArray reply = dataReply({replyRecord(1, 2, "00000101", 0, "A")});
    QByteArray badSum = ack;
    // Flipping one bit guarantees a sum that differs from the right one.
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("taken");
    QTest::addColumn<QByteArray>("left");
    QTest::newRow("acknowledgement") << ack << ack << QByteArray();
    QTest::newRow("data reply") << reply << reply << QByteArray();
    // The noise itself contains cb bc, the start of a header, so a search that gives up after a
    // false start would miss the real frame.
    QTest::newRow("noise before the header") << hex("0013cbbc55") + ack << ack << QByteArray();
    // A wrong sum may just mean that more records are still to come, so the bytes are kept and not
    // thrown away.
    QTest::newRow("bad sum waits for more") << badSum << QByteArray() << badSum;
    // Once a further header with a good frame follows, waiting is pointless and the damaged bytes
    // go.
    QTest::newRow("bad sum dropped when another frame follows") << badSum + ack << ack << QByteArray();
    QTest::newRow("the next reply stays") << ack + ack.left(5) << ack << ack.left(5);
    // The last two bytes could be a header cut in half by the read, so they must stay for the next
    // piece.
    QTest::newRow("garbage keeps only a possible header start") << hex("112233cbbc") << QByteArray() << hex("cbbc");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestSerialFrame::takeReply()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, taken);
    QFETCH(QByteArray, left);
    // takeReply removes what it has used from its argument, so it works on a copy and both the
    // result and the remainder can be checked.
    QByteArray buffer = input;
    QCOMPARE(CSerialFrame::takeReply(buffer).toHex(), taken.toHex());
    QCOMPARE(buffer.toHex(), left.toHex());
}

void TestSerialFrame::replyArrivingInPiecesIsTakenWhenWhole()
{
    const QByteArray reply = dataReply({replyRecord(1, 2, "00000101", 0, "A"), replyRecord(1, 3, "00000102", 0, "B")});
    QByteArray buffer;
    // The reply has 8 + 2 * 52 + 1 = 113 bytes and comes in six pieces. After the fourth, 80 bytes
    // are there, more than a one-record frame of 61, yet nothing may be taken before the last.
    for (int cut = 0; cut < reply.size(); cut += 20) {
        buffer += reply.mid(cut, 20);
        const QByteArray taken = CSerialFrame::takeReply(buffer);
        if (cut + 20 < reply.size())
            QVERIFY2(taken.isEmpty(), qPrintable(QString::number(cut)));
        else
            QCOMPARE(taken, reply);
    }
}

void TestSerialFrame::noiseNeverGrowsWithoutBound()
{
    // A header with a length byte that no sum ever matches.
    QByteArray buffer = hex("cbbca0a041000201");
    for (int i = 0; i < 100; ++i) {
        buffer += QByteArray(100, '\x01');
        CSerialFrame::takeReply(buffer);
        // The allowance of 100 is the size of one piece, added on top of the limit.
        QVERIFY(buffer.size() <= CSerialFrame::maxReplyBytes + 100);
    }
}

void TestSerialFrame::parseRecords()
{
    QTextCodec *gb = QTextCodec::codecForName("GB2312");
    // The space inside the text must survive, while the padding behind it is stripped.
    const QByteArray reply = dataReply({replyRecord(2, 17, "00012301", 5, gb->fromUnicode(QStringLiteral("一楼 大厅"))),
                                        replyRecord(3, 18, "00012302", 6, "B")});
    const QList<CDevice> records = CSerialFrame::parseRecords(reply);
    QCOMPARE(records.size(), 2);
    QCOMPARE(int(records[0].m_uchLoopId), 2);
    QCOMPARE(int(records[0].m_uchOneCode), 17);
    QCOMPARE(records[0].m_strCode, QStringLiteral("00012301"));
    QCOMPARE(int(records[0].m_uchConfig3), 5);
    QCOMPARE(records[0].m_strDescription, QStringLiteral("一楼 大厅"));
    QCOMPARE(records[1].m_strCode, QStringLiteral("00012302"));
    QCOMPARE(records[1].m_strDescription, QStringLiteral("B"));
}

void TestSerialFrame::recordWithZeroZoneEndsTheReply()
{
    const QByteArray reply = dataReply({replyRecord(1, 1, "00000000", 0, "A"), replyRecord(1, 2, "00000101", 0, "B")});
    // The zero zone in the first record ends the reading, so the valid second record is not
    // returned either.
    QVERIFY(CSerialFrame::parseRecords(reply).isEmpty());
    QVERIFY(CSerialFrame::parseRecords(ack).isEmpty());
    QVERIFY(CSerialFrame::parseRecords(QByteArray()).isEmpty());
}

void TestSerialFrame::recordsRoundTrip()
{
    QList<CDevice> sent;
    for (int i = 1; i <= 4; ++i) {
        CDevice device;
        device.m_nControllerId = 1;
        device.m_uchLoopId = static_cast<quint8>(i);
        // 201 to 204 lie above 127, so a code read as a signed byte would come back wrong.
        device.m_uchOneCode = static_cast<quint8>(200 + i);
        device.m_strCode = QStringLiteral("1234560%1").arg(i);
        device.m_uchConfig3 = static_cast<quint8>(i * 3);
        device.m_strDescription = QStringLiteral("探测器%1").arg(i);
        sent.append(device);
    }
    // Four records fill a frame to its limit, so none is dropped. The frame carries command 30
    // instead of the 41 of a reply, and the records are read all the same.
    const QList<CDevice> read = CSerialFrame::parseRecords(CSerialFrame::dataFrame(sent, 0x0002));
    QCOMPARE(read.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(read[i].m_uchLoopId, sent[i].m_uchLoopId);
        QCOMPARE(read[i].m_uchOneCode, sent[i].m_uchOneCode);
        QCOMPARE(read[i].m_strCode, sent[i].m_strCode);
        QCOMPARE(read[i].m_uchConfig3, sent[i].m_uchConfig3);
        QCOMPARE(read[i].m_strDescription, sent[i].m_strDescription);
    }
}

QTEST_GUILESS_MAIN(TestSerialFrame)
#include "tst_comm_serialframe.moc"
