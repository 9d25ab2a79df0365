#include "CFakeUdpController.h"
#include "COrvxRepeatFilter.h"

#include <QtTest>

// Which messages a UDP link takes as a controller's resend of one it has
// already passed on.
class TestOrvxRepeatFilter : public QObject
{
    Q_OBJECT

private slots:
    void secondMessage_data();
    void secondMessage();
    void copiesKeepTheWindowOpen();
    void anotherMessageOnTheSequenceEndsTheRepeats();
};

namespace {
const int kWindowMs = 10000;

QByteArray deviceMessage(quint8 panel, quint8 sequence)
{
    return CFakeUdpController::message(5, panel, sequence, QByteArray::fromHex("0001000205180305070809"));
}
} // namespace

void TestOrvxRepeatFilter::secondMessage_data()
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

void TestOrvxRepeatFilter::secondMessage()
{
    QFETCH(int, sequence);
    QFETCH(QByteArray, message);
    QFETCH(int, afterMs);
    QFETCH(bool, repeat);
    COrvxRepeatFilter filter(kWindowMs);
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 5000));
    QCOMPARE(filter.isRepeat(quint8(sequence), message, 5000 + afterMs), repeat);
}

// A controller that never hears its acknowledgement goes on sending.
void TestOrvxRepeatFilter::copiesKeepTheWindowOpen()
{
    COrvxRepeatFilter filter(kWindowMs);
    const QByteArray message = deviceMessage(2, 7);
    QVERIFY(!filter.isRepeat(7, message, 0));
    for (int copy = 1; copy <= 5; ++copy)
        QVERIFY(filter.isRepeat(7, message, qint64(copy) * kWindowMs));
}

// The sequence byte came round again with a new message: the old one sent
// once more is a new message too.
void TestOrvxRepeatFilter::anotherMessageOnTheSequenceEndsTheRepeats()
{
    COrvxRepeatFilter filter(kWindowMs);
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 0));
    QVERIFY(!filter.isRepeat(7, deviceMessage(3, 7), 100));
    QVERIFY(!filter.isRepeat(7, deviceMessage(2, 7), 200));
    QVERIFY(filter.isRepeat(7, deviceMessage(2, 7), 300));
}

QTEST_GUILESS_MAIN(TestOrvxRepeatFilter)
#include "tst_orvxrepeatfilter.moc"
