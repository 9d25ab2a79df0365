#include "CFakeUdpController.h"
#include "CRepeatFilter.h"

#include <QtTest>

// Which messages a link takes as a controller's resend of one it has
// already passed on.
class TestRepeatFilter : public QObject
{
    Q_OBJECT

private slots:
    void secondMessage_data();
    void secondMessage();
    void copiesKeepTheWindowOpen();
    void anotherMessageOnTheSequenceEndsTheRepeats();
    void sameBytesOnceTheCountCameRoundAreNew_data();
    void sameBytesOnceTheCountCameRoundAreNew();
    void oneFrameInFlightEndsItsRepeatsWithTheNext();
};

namespace {
const int kWindowMs = 10000;
const int kInFlight = 64;

QByteArray deviceMessage(quint8 panel, quint8 sequence)
{
    return CFakeUdpController::message(5, panel, sequence, QByteArray::fromHex("0001000205180305070809"));
}
} // namespace

void TestRepeatFilter::secondMessage_data()
{
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("sent again") << 7 << deviceMessage(2, 7) << 300 << true;
    QTest::newRow("sent again at the window's end") << 7 << deviceMessage(2, 7) << kWindowMs << true;
    QTest::newRow("same bytes after the window") << 7 << deviceMessage(2, 7) << kWindowMs + 1 << false;
    QTest::newRow("same sequence, other bytes") << 7 << deviceMessage(3, 7) << 300 << false;
    QTest::newRow("same bytes, other sequence") << 8 << deviceMessage(2, 7) << 300 << false;
}

void TestRepeatFilter::secondMessage()
{
    QFETCH(int, sequence);
    QFETCH(QByteArray, message);
    QFETCH(int, afterMs);
    QFETCH(bool, repeat);
    CRepeatFilter filter(kWindowMs, kInFlight);
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 5000));
    QCOMPARE(filter.isRepeat(quint8(sequence), message, 5000 + afterMs), repeat);
}

// A controller that never hears its acknowledgement goes on sending.
void TestRepeatFilter::copiesKeepTheWindowOpen()
{
    CRepeatFilter filter(kWindowMs, kInFlight);
    const QByteArray message = deviceMessage(2, 7);
    QVERIFY(!filter.isRepeat(7, message, 0));
    for (int copy = 1; copy <= 5; ++copy)
        QVERIFY(filter.isRepeat(7, message, qint64(copy) * kWindowMs));
}

// The sequence byte came round again with a new message: the old one sent
// once more is a new message too.
void TestRepeatFilter::anotherMessageOnTheSequenceEndsTheRepeats()
{
    CRepeatFilter filter(kWindowMs, kInFlight);
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 0));
    QVERIFY(!filter.isRepeat(7, deviceMessage(3, 7), 100));
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 200));
    QVERIFY(filter.isRepeat(7, deviceMessage(2, 7), 300));
}

void TestRepeatFilter::sameBytesOnceTheCountCameRoundAreNew_data()
{
    QTest::addColumn<int>("between");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("resent while others are in flight") << kInFlight - 1 << true;
    QTest::newRow("the controller numbered a window further") << kInFlight << false;
    QTest::newRow("the count came round: 256 messages later") << 255 << false;
}

// A controller whose clock stands still sends the same bytes for a device's
// next event once its count came round to the same byte: the messages taken
// between show it had the first acknowledged long ago.
void TestRepeatFilter::sameBytesOnceTheCountCameRoundAreNew()
{
    QFETCH(int, between);
    QFETCH(bool, repeat);
    CRepeatFilter filter(kWindowMs, kInFlight);
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 0));
    for (int i = 1; i <= between; ++i) {
        const quint8 sequence = quint8(7 + i);
        QVERIFY(!filter.isRepeat(sequence, deviceMessage(3, sequence), i));
    }
    QCOMPARE(filter.isRepeat(7, deviceMessage(2, 7), 1000), repeat);
}

// A serial controller sends one frame at a time: the same frame after
// another one is a new event.
void TestRepeatFilter::oneFrameInFlightEndsItsRepeatsWithTheNext()
{
    CRepeatFilter filter(kWindowMs, 1);
    QVERIFY(!filter.isRepeat(0, deviceMessage(2, 0), 0));
    QVERIFY(filter.isRepeat(0, deviceMessage(2, 0), 2000));
    QVERIFY(!filter.isRepeat(0, deviceMessage(3, 0), 2100));
    QVERIFY(!filter.isRepeat(0, deviceMessage(2, 0), 2200));
}

QTEST_GUILESS_MAIN(TestRepeatFilter)
#include "tst_repeatfilter.moc"
