#include "CLogThrottle.h"

#include <QElapsedTimer>
#include <QtTest>

class TestLogThrottle : public QObject
{
    Q_OBJECT
private slots:
    void floodCostsOneLinePerInterval();
    void countOfLeftOutLinesComesWithTheNextLine();
};

void TestLogThrottle::floodCostsOneLinePerInterval()
{
    CLogThrottle throttle(60000);
    int admitted = 0;
    for (int i = 0; i < 100000; ++i)
        admitted += throttle.admit() ? 1 : 0;
    QCOMPARE(admitted, 1);
    QCOMPARE(throttle.takeSuppressed(), 0);
}

void TestLogThrottle::countOfLeftOutLinesComesWithTheNextLine()
{
    CLogThrottle throttle(30);
    QVERIFY(throttle.admit());
    for (int i = 0; i < 7; ++i)
        QVERIFY(!throttle.admit());
    QElapsedTimer waited;
    waited.start();
    // The interval is short; whatever the machine's speed, the next line is
    // let through once it has passed, and carries the seven left out.
    QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() >= 30, 5000);
    QVERIFY(throttle.admit());
    QCOMPARE(throttle.takeSuppressed(), 7);
    QCOMPARE(throttle.takeSuppressed(), 0);
}

QTEST_GUILESS_MAIN(TestLogThrottle)
#include "tst_logthrottle.moc"
