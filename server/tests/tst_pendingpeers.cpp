#include "CPendingPeers.h"

#include <QtTest>

#include <memory>
#include <vector>

// The pool of connections that have not yet shown who they are, on its own.
class tst_PendingPeers : public QObject
{
    Q_OBJECT

private:
    // Connections from addresses 10.0.0.first … given up one after the other.
    static void giveUpFrom(CPendingPeers &pool, int first, int count)
    {
        std::vector<std::unique_ptr<QObject>> connections;
        for (int i = 0; i < count; ++i) {
            connections.push_back(std::make_unique<QObject>());
            const QString address = QStringLiteral("10.0.%1.%2").arg((first + i) / 256).arg((first + i) % 256);
            pool.add(connections.back().get(), address);
            pool.giveUp(connections.back().get());
        }
    }

private slots:
    // A crowd given up makes its addresses suspects for a while; once that
    // is over they are let go, and the table holds only the newcomers'.
    void suspectsAreLetGoOnceTheirTimeIsOver()
    {
        CPendingPeers::Limits limits;
        limits.suspectMs = 100;
        CPendingPeers pool(limits);
        giveUpFrom(pool, 0, 500);
        QCOMPARE(pool.suspectCount(), 500);
        QVERIFY(pool.isSuspect(QStringLiteral("10.0.1.243")));
        // The last of the crowd's time is over.
        QTRY_VERIFY(!pool.isSuspect(QStringLiteral("10.0.1.243")));
        giveUpFrom(pool, 1000, 3);
        QCOMPARE(pool.suspectCount(), 3);
        QVERIFY(pool.isSuspect(QStringLiteral("10.0.3.233")));
    }

    // Within its time a suspect stays, however many others come and go
    // below the table's bound.
    void aSuspectStaysForItsTime()
    {
        CPendingPeers pool;
        giveUpFrom(pool, 0, 1);
        giveUpFrom(pool, 1, 2000);
        QCOMPARE(pool.suspectCount(), 2001);
        QVERIFY(pool.isSuspect(QStringLiteral("10.0.0.0")));
    }

    // A full pool of strangers whose logins wait their turn: a connection
    // taken a moment ago has had no turn to be read yet, and is no more
    // silent than they are.  It loses its place only once it has had time
    // to speak and did not.
    void aJustTakenConnectionIsNotSilentYet()
    {
        CPendingPeers::Limits limits;
        limits.maxPending = 3;
        limits.maxPerAddress = 3;
        CPendingPeers pool(limits);
        QObject held1, held2, fresh;
        pool.setInputCheck([&](QObject *connection) { return connection != &fresh; });
        pool.add(&held1, QStringLiteral("10.0.0.1"));
        pool.add(&held2, QStringLiteral("10.0.0.2"));
        pool.add(&fresh, QStringLiteral("10.0.0.3"));
        QCOMPARE(pool.placeFor(QStringLiteral("10.0.0.4")), &held1);
        QTRY_COMPARE_WITH_TIMEOUT(pool.placeFor(QStringLiteral("10.0.0.4")), &fresh, 3 * CPendingPeers::kSpeakingGraceMs);
    }

    // What is known of the addresses' logins orders who gives up a place:
    // one of an address that failed lately first, a trusted station's
    // last; a newcomer never takes a trusted station's place.
    void placesGoByWhatTheAddressesDid()
    {
        CPendingPeers::Limits limits;
        limits.maxPending = 2;
        limits.maxPerAddress = 2;
        CPendingPeers pool(limits);
        const QString trusted = QStringLiteral("10.0.0.1"), failed = QStringLiteral("10.0.0.2");
        pool.setStandingCheck([&](const QString &address) {
            return address == trusted  ? CPendingPeers::Standing::Trusted
                   : address == failed ? CPendingPeers::Standing::FailedLately
                                       : CPendingPeers::Standing::Unknown;
        });
        QObject station, guesser;
        pool.add(&station, trusted);
        pool.add(&guesser, failed);
        QCOMPARE(pool.placeFor(QStringLiteral("10.0.0.3")), &guesser);
        pool.remove(&guesser);
        QObject stranger;
        pool.add(&stranger, QStringLiteral("10.0.0.3"));
        QCOMPARE(pool.placeFor(QStringLiteral("10.0.0.4")), &stranger);
        QCOMPARE(pool.placeFor(failed), &stranger);
        pool.remove(&stranger);
        QObject second;
        pool.add(&second, trusted);
        QCOMPARE(pool.placeFor(QStringLiteral("10.0.0.4")), nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_PendingPeers)
#include "tst_pendingpeers.moc"
