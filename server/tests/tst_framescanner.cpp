/*
 * Feeds CFrameScanner with chunks of bytes and checks which frames it hands back, each without its
 * two CRC bytes. A chunk goes in through append, takeFrames then returns what is complete, and an
 * unfinished frame waits in the scanner for the next chunk. Each table row pairs its chunks with
 * the frames due right after each, so a frame that comes late fails just like a lost one. Two
 * further tests check how many bytes may be kept and how a length byte of 0 is treated.
 */
#include "CFrameScanner.h"
#include "ServerControllerFrames.h"

#include <QtTest>

using ServerControllerFrames::frame;
using ServerControllerFrames::withBadCrc;

// Cutting controller frames out of the bytes as they arrive: split, joined,
// garbage, bad CRC and impossible length bytes.
class TestFrameScanner : public QObject
{
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
    void keptBytesStayBelowOneFrame();
    void udpTakesEmptyMessages();
};

namespace {
QByteArray body(const QByteArray &frame)
{
    return frame.left(frame.size() - 2);
}

const QByteArray kFirst = frame(5, QByteArray::fromHex("00010002000304"));
const QByteArray kSecond = frame(12, QByteArray::fromHex("180102030405"));
} // namespace

void TestFrameScanner::scan_data()
{
    // Each read the link makes, and the frame bodies it must get after each.
    QTest::addColumn<QList<QByteArray>>("reads");
    // One inner list for each read, empty where no frame is complete yet; scan() indexes it by the
    // read's number, so both lists must be equally long.
    QTest::addColumn<QList<QList<QByteArray>>>("expected");
    using Reads = QList<QByteArray>;
    using Frames = QList<QList<QByteArray>>;

    QTest::newRow("one frame") << Reads{kFirst} << Frames{{body(kFirst)}};
    QTest::newRow("two frames joined with garbage around")
        << Reads{QByteArray::fromHex("00ff7e") + kFirst + QByteArray::fromHex("7e0203") + kSecond + "xyz"}
        << Frames{{body(kFirst), body(kSecond)}};
    QTest::newRow("split after the start pair")
        << Reads{kFirst.left(3), kFirst.mid(3)} << Frames{{}, {body(kFirst)}};
    QTest::newRow("split after the first byte")
        << Reads{kFirst.left(1), kFirst.mid(1)} << Frames{{}, {body(kFirst)}};
    QTest::newRow("split in three, second frame joined to the last piece")
        << Reads{kFirst.left(6), kFirst.mid(6, 3), kFirst.mid(9) + kSecond}
        << Frames{{}, {}, {body(kFirst), body(kSecond)}};
    QTest::newRow("bad CRC then a good frame")
        << Reads{withBadCrc(kFirst) + kSecond} << Frames{{body(kSecond)}};
    // As a signed char 0x85 is -123; the scanner must give up this start and still find the good
    // frame behind it.
    QTest::newRow("negative length byte")
        << Reads{QByteArray::fromHex("7e01020285") + kSecond} << Frames{{body(kSecond)}};
    QTest::newRow("length byte 0")
        << Reads{QByteArray::fromHex("7e0102020000") + kSecond} << Frames{{body(kSecond)}};
    // 0x7f announces 127 bytes, far more than follow, yet kSecond must come out of this same read
    // instead of waiting for them.
    QTest::newRow("noise start with a long length does not hold back a frame")
        << Reads{QByteArray::fromHex("7e0102027f") + kSecond} << Frames{{body(kSecond)}};
    QTest::newRow("garbage only") << Reads{QByteArray("\x01\x02\x7e\x7e\x02", 5), "hello"} << Frames{{}, {}};
}

void TestFrameScanner::scan()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QList<QByteArray>>, expected);
    // One scanner serves all reads of a row, so the bytes of a split frame carry over from one
    // turn to the next.
    CFrameScanner scanner;
    for (int i = 0; i < reads.size(); ++i) {
        scanner.append(reads.at(i));
        QCOMPARE(scanner.takeFrames(), expected.at(i));
    }
}

void TestFrameScanner::keptBytesStayBelowOneFrame()
{
    // Endless frame starts that never complete must not grow the buffer.
    CFrameScanner scanner;
    for (int i = 0; i < 1000; ++i) {
        scanner.append(QByteArray::fromHex("7e01ffff7f0102030405"));
        scanner.takeFrames();
        // Five bytes up to the length byte, at most 127 after it and two of CRC make 134, so
        // anything longer would already hold a whole frame.
        QVERIFY(scanner.pending().size() < 134);
    }
    // A complete frame behind the noise comes out at once.
    scanner.append(kFirst);
    QCOMPARE(scanner.takeFrames(), QList<QByteArray>{body(kFirst)});
}

void TestFrameScanner::udpTakesEmptyMessages()
{
    const QByteArray empty = frame(0, QByteArray()).left(5);
    QByteArray lenZero = empty;
    lenZero[4] = 0;
    // The CRC covers the length byte, so it is computed after that byte is set to 0; it is
    // appended high byte first.
    const quint16 crc = ServerControllerFrames::crc16(lenZero);
    lenZero.append(char(crc >> 8)).append(char(crc & 0xFF));
    // Built with 0, the scanner accepts a length of 0; the default one below gets the same bytes
    // and must give nothing.
    CFrameScanner udp(0);
    udp.append(lenZero);
    QCOMPARE(udp.takeFrames(), QList<QByteArray>{lenZero.left(5)});
    CFrameScanner serial;
    serial.append(lenZero);
    QVERIFY(serial.takeFrames().isEmpty());
}

QTEST_GUILESS_MAIN(TestFrameScanner)
#include "tst_framescanner.moc"
