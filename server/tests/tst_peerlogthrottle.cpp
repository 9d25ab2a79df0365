#include "CPeerLogThrottle.h"

#include <QElapsedTimer>
#include <QtTest>

// The log throttle of a listener's peers after a crowd of addresses.
class TestPeerLogThrottle : public QObject
{
    Q_OBJECT

private slots:
    void crowdGoneLeavesNoTrace();
};

// More addresses than the table holds each cause a line and another within
// the interval, then go for good.  Once their interval is over, two new
// addresses each get a line of their own, not one shared between them; the
// first tells every occurrence the crowd left out, none lost; and the table
// keeps only the addresses still in their interval.
void TestPeerLogThrottle::crowdGoneLeavesNoTrace()
{
    // Long enough that the two newcomers below come within one interval
    // even on a slow machine.
    const qint64 intervalMs = 1000;
    CPeerLogThrottle throttle(intervalMs);
    const int crowd = CPeerLogThrottle::kMaxPeers + 76;
    int written = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < crowd; ++i) {
            const QString peer = QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
            if (throttle.admit(peer)) {
                ++written;
                (void)throttle.takeSuppressed(peer);
            }
        }
    }
    QElapsedTimer waited;
    waited.start();
    QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() > intervalMs, 5000);
    QVERIFY(throttle.admit(QStringLiteral("10.9.0.1")));
    QCOMPARE(throttle.takeSuppressed(QStringLiteral("10.9.0.1")), 2 * crowd - written);
    QVERIFY(throttle.admit(QStringLiteral("10.9.0.2")));
    QCOMPARE(throttle.takeSuppressed(QStringLiteral("10.9.0.2")), 0);
    QCOMPARE(throttle.peerCount(), 2);
}

QTEST_GUILESS_MAIN(TestPeerLogThrottle)
#include "tst_peerlogthrottle.moc"
