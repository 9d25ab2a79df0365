#include "CLoginGuard.h"

#include <QtTest>

// Whose failures hold whose login: a station's own slips cost it nothing
// beside guessing elsewhere, and IPv6 neighbours of one guessing address go
// on as before, until so many addresses of their /64 guess that the /64 is
// one guessing host.
class TestLoginGuard : public QObject
{
    Q_OBJECT

private slots:
    void stationThatSlippedIsTestedAtOnce_data();
    void stationThatSlippedIsTestedAtOnce();
    void guessingNeighboursOfOne64_data();
    void guessingNeighboursOfOne64();

private:
    // The account is guessed from the addresses until its wait is long.
    static void guess(CLoginGuard &guard, const QStringList &from)
    {
        for (int round = 0; round < 6; ++round) {
            for (const QString &address : from)
                guard.failed({QStringLiteral("duty"), address, true});
        }
    }
};

void TestLoginGuard::stationThatSlippedIsTestedAtOnce_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("slips");
    QTest::addColumn<bool>("wrongName");
    QTest::addColumn<bool>("atOnce");
    for (const QString &account : {QStringLiteral("duty"), QStringLiteral("watch")}) {
        for (int slips = 1; slips <= CTrustedStations::kSlipsKept + 1; ++slips) {
            const bool atOnce = slips <= CTrustedStations::kSlipsKept;
            QTest::addRow("%s, %d slips", qPrintable(account), slips) << "10.0.0.7" << account << slips << false << atOnce;
            QTest::addRow("%s, %d slips, IPv6", qPrintable(account), slips)
                << "fd00::1:2" << account << slips << false << atOnce;
            QTest::addRow("%s, %d wrong names", qPrintable(account), slips)
                << "10.0.0.7" << account << slips << true << atOnce;
        }
    }
}

// A new station mistypes once or twice while the account "duty" is guessed
// from one address of its /64 (IPv6) or of its own: its next login is
// tested at once, as the guessed account or another.  A third mistake makes
// it wait like a guesser.
void TestLoginGuard::stationThatSlippedIsTestedAtOnce()
{
    QFETCH(QString, station);
    QFETCH(QString, account);
    QFETCH(int, slips);
    QFETCH(bool, wrongName);
    QFETCH(bool, atOnce);
    CLoginGuard guard;
    const QString guesser = station.contains(QLatin1Char(':')) ? QStringLiteral("fd00::1:1") : QStringLiteral("10.0.0.9");
    guess(guard, {guesser});
    QObject connection;
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("duty"), guesser, true}) > 0);
    for (int slip = 0; slip < slips; ++slip)
        guard.failed({wrongName ? QStringLiteral("dutty") : account, station, !wrongName});
    const qint64 wait = guard.waitMs(&connection, {account, station, true});
    QVERIFY2(atOnce ? wait == 0 : wait > 0, qPrintable(QString::number(wait)));
    QCOMPARE(guard.standingOf(station),
             atOnce ? CPendingPeers::Standing::Unknown : CPendingPeers::Standing::FailedLately);
    QCOMPARE(guard.standingOf(guesser), CPendingPeers::Standing::FailedLately);
}

void TestLoginGuard::guessingNeighboursOfOne64_data()
{
    QTest::addColumn<int>("guessing");
    QTest::addColumn<bool>("neighboursHeld");
    QTest::newRow("one address") << 1 << false;
    QTest::newRow("a few addresses") << CLoginGuard::kHostsCountedAsOne - 1 << false;
    QTest::newRow("as many as one host") << CLoginGuard::kHostsCountedAsOne << true;
    QTest::newRow("thousands") << 2000 << true;
}

// Addresses of one /64 guess "duty": a station of the /64 that never failed
// is tested at once, as "duty" or another account, unless the guessing
// came from so many addresses that the /64 is one host; stations of other
// /64s are never held.
void TestLoginGuard::guessingNeighboursOfOne64()
{
    QFETCH(int, guessing);
    QFETCH(bool, neighboursHeld);
    CLoginGuard guard;
    QStringList from;
    for (int i = 1; i <= guessing; ++i)
        from << QStringLiteral("fd00::1:%1").arg(i, 0, 16);
    guess(guard, from);
    QObject connection;
    for (const QString &account : {QStringLiteral("duty"), QStringLiteral("watch")}) {
        const qint64 neighbour = guard.waitMs(&connection, {account, QStringLiteral("fd00::2:1"), true});
        QVERIFY2(neighboursHeld ? neighbour > 0 : neighbour == 0, qPrintable(QString::number(neighbour)));
        QCOMPARE(guard.waitMs(&connection, {account, QStringLiteral("fd00:0:0:1::1"), true}), 0);
    }
    QCOMPARE(guard.standingOf(QStringLiteral("fd00::2:1")),
             neighboursHeld ? CPendingPeers::Standing::FailedLately : CPendingPeers::Standing::Unknown);
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("duty"), from.first(), true}) > 0);
}

QTEST_GUILESS_MAIN(TestLoginGuard)
#include "tst_loginguard.moc"
