#include "CLoginGuard.h"

#include <QtTest>

// Whose failures hold whose login: a station's own slips cost it nothing
// beside guessing elsewhere, and IPv6 neighbours of guessing addresses cost
// it no more than a seat in their /64's fair line.
class TestLoginGuard : public QObject
{
    Q_OBJECT

private slots:
    void stationThatSlippedIsTestedAtOnce_data();
    void stationThatSlippedIsTestedAtOnce();
    void guessingNeighboursOfOne64_data();
    void guessingNeighboursOfOne64();
    void newAddressesOfAGuessing64AreTestedAtItsPace();
    void namesAreNotToldApartByTheWait();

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
    QTest::addColumn<int>("slips");
    for (const int guessing : {1, CLoginGuard::kHostsCountedAsOne - 1, CLoginGuard::kHostsCountedAsOne, 64, 199, 2000}) {
        for (int slips = 0; slips <= CTrustedStations::kSlipsKept; ++slips)
            QTest::addRow("%d addresses, station with %d slips", guessing, slips) << guessing << slips;
    }
}

// Addresses of one /64 guess "duty"; a station of the /64 that never failed,
// or only slipped, logs in as "duty" or another account: it never waits for
// the account's wait the guessers made, at most for a turn of its /64's fair
// line, and its own slips never make the /64 a guessing host.  Stations of
// other /64s are never held; the guessers stay held.
void TestLoginGuard::guessingNeighboursOfOne64()
{
    QFETCH(int, guessing);
    QFETCH(int, slips);
    CLoginGuard guard;
    QStringList from;
    for (int i = 1; i <= guessing; ++i)
        from << QStringLiteral("fd00::1:%1").arg(i, 0, 16);
    guess(guard, from);
    QObject connection;
    // Other addresses of the /64 that failed: the guessers, and the stations
    // before that slipped.
    int othersFailed = guessing;
    for (const QString &account : {QStringLiteral("duty"), QStringLiteral("watch")}) {
        const QString station = account == QLatin1String("duty") ? QStringLiteral("fd00::2:1") : QStringLiteral("fd00::2:2");
        for (int slip = 0; slip < slips; ++slip)
            guard.failed({account, station, true});
        const CLoginGuard::Attempt attempt{account, station, true};
        const qint64 wait = guard.waitMs(&connection, attempt);
        QVERIFY2(wait <= guard.timing().fairTurnMs, qPrintable(QString::number(wait)));
        const bool guessingHost = othersFailed >= CLoginGuard::kHostsCountedAsOne;
        if (!guessingHost)
            QCOMPARE(wait, 0);
        guard.testing(&connection, attempt);
        QCOMPARE(guard.waitMs(&connection, {account, QStringLiteral("fd00:0:0:1::1"), true}), 0);
        QCOMPARE(guard.standingOf(station), guessingHost ? CPendingPeers::Standing::NeighbourOfGuessers
                                                         : CPendingPeers::Standing::Unknown);
        othersFailed += slips > 0 ? 1 : 0;
    }
    // A station of another /64 goes before them all when strangers crowd the port.
    QCOMPARE(guard.standingOf(QStringLiteral("fd00:0:0:1::1")), CPendingPeers::Standing::Unknown);
    QVERIFY(guard.waitMs(&connection, {QStringLiteral("duty"), from.first(), true}) > guard.timing().fairTurnMs);
}

// Once the /64 guesses from many addresses, its addresses that never failed
// are tested one per turn of the fair line, as the guessed account: a
// guesser with ever new addresses gets no more than that pace.
void TestLoginGuard::newAddressesOfAGuessing64AreTestedAtItsPace()
{
    CLoginGuard guard;
    QStringList from;
    for (int i = 1; i <= CLoginGuard::kHostsCountedAsOne; ++i)
        from << QStringLiteral("fd00::1:%1").arg(i, 0, 16);
    guess(guard, from);
    QObject first;
    QObject second;
    const CLoginGuard::Attempt fresh{QStringLiteral("duty"), QStringLiteral("fd00::3:1"), true};
    QCOMPARE(guard.waitMs(&first, fresh), 0);
    guard.testing(&first, fresh);
    guard.failed(fresh);
    const qint64 next = guard.waitMs(&second, {QStringLiteral("duty"), QStringLiteral("fd00::3:2"), true});
    QVERIFY2(next > 0 && next <= guard.timing().fairTurnMs, qPrintable(QString::number(next)));
    // Another account's line is its own.
    QCOMPARE(guard.waitMs(&second, {QStringLiteral("watch"), QStringLiteral("fd00::3:2"), true}), 0);
}

// A guesser with addresses that failed before asks for a name another
// address is guessing: it waits as long whether the name is an account or
// not, so the wait tells it nothing of which names are accounts.
void TestLoginGuard::namesAreNotToldApartByTheWait()
{
    QList<qint64> waits;
    for (const bool known : {true, false}) {
        CLoginGuard guard;
        const QString asker = QStringLiteral("10.0.0.20");
        for (int i = 0; i < 3; ++i)
            guard.failed({QStringLiteral("zzz%1").arg(i), asker, false});
        for (int i = 0; i < 4; ++i)
            guard.failed({QStringLiteral("name"), QStringLiteral("10.0.0.21"), known});
        QObject connection;
        waits << guard.waitMs(&connection, {QStringLiteral("name"), asker, known});
    }
    QVERIFY2(waits.first() > 0 && qAbs(waits.first() - waits.last()) <= 50,
             qPrintable(QStringLiteral("%1 ms as an account, %2 ms as no account").arg(waits.first()).arg(waits.last())));
}

QTEST_GUILESS_MAIN(TestLoginGuard)
#include "tst_loginguard.moc"
