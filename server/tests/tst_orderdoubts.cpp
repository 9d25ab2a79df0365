#include "CControllerOrders.h"
#include "COrderDoubts.h"
#include "CEvent.h"
#include "CRoutedEvent.h"

#include <QtTest>

namespace {
const QString kFire = QStringLiteral("1.1|1.4|1");

// A fire the old count had at 17, put at 100 017 (or another place) in the
// new count on doubt.
COrderDoubts::Record fireOnDoubt(qint64 place = 100017)
{
    COrderDoubt kept;
    kept.place = place;
    kept.fingerprint = QStringLiteral("2|1|4|5");
    kept.identity = kFire;
    kept.oldPlace = 17;
    return {kept, {}};
}

COrderedMessage restorationOfTheFire(qint32 sequence)
{
    COrderedMessage message;
    message.sequence = sequence;
    message.fingerprint = QStringLiteral("9|1|4|5");
    message.identity = kFire;
    return message;
}
} // namespace

// The places of a link's count given on doubt: one record each, what ends
// the state shown there noted against it, and settled once the new count's
// own message comes to the place.
class TestOrderDoubts : public QObject
{
    Q_OBJECT

private slots:
    // A doubt is kept beside the link's count with its message's
    // fingerprint: a server started again compares the fingerprints it
    // makes with those written before, so the form never changes.
    void aMessagesFingerprintKeepsItsWrittenForm_data()
    {
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("timeReplaced");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("a fire") << QList<qint64>{1, 2, 35, 41, 0, 0, 3, 0} << QStringList{"0302035", "0302035", "一层大厅", "2026-12-17 08:30:00"}
                                << false << "1|2|35|41|0|0|0302035|0302035|一层大厅|2026-12-17 08:30:00|3|0";
        QTest::newRow("a time the server put in, a new count")
            << QList<qint64>{7, -1, -300, 0, -2147483648LL, 2147483647, 255, 65535} << QStringList{"", "x|y", "", "now"}
            << true << "7|-1|-300|0|-2147483648|2147483647||x|y||255|65535";
    }

    void aMessagesFingerprintKeepsItsWrittenForm()
    {
        QFETCH(QList<qint64>, numbers);
        QFETCH(QStringList, texts);
        QFETCH(bool, timeReplaced);
        QFETCH(QString, fingerprint);
        CEvent event;
        event.eventCode = qint32(numbers.at(0));
        event.loop = qint32(numbers.at(1));
        event.address = qint32(numbers.at(2));
        event.deviceType = qint32(numbers.at(3));
        event.value = qint32(numbers.at(4));
        event.auxValue = qint32(numbers.at(5));
        event.panelId = quint8(numbers.at(6));
        event.startNumber = quint16(numbers.at(7));
        event.code = texts.at(0);
        event.code2 = texts.at(1);
        event.note = texts.at(2);
        event.time = texts.at(3);
        event.timeReplaced = timeReplaced;
        QCOMPARE(CControllerOrders::messageOf(event, CRoutedEvent()).fingerprint, fingerprint);
    }

    void aPlaceIsOnDoubtWithTheBytesPutThere()
    {
        COrderDoubts doubts(64);
        doubts.open(fireOnDoubt());
        QVERIFY(doubts.isOpen(100017, QStringLiteral("2|1|4|5")));
        QVERIFY(!doubts.isOpen(100017, QStringLiteral("1|0")));
        QVERIFY(!doubts.isOpen(100273, QStringLiteral("2|1|4|5")));
        QVERIFY(doubts.isStateOpen(kFire, 100017));
        QVERIFY(!doubts.isStateOpen(kFire, 17));
        QVERIFY(!doubts.isStateOpen(QStringLiteral("1.1|1.5|1"), 100017));
        doubts.closeAll();
        QVERIFY(!doubts.isOpen(100017, QStringLiteral("2|1|4|5")));
    }

    // Only a message between the old count's place and the doubtful one is
    // history because of the doubt; the newest of them is kept.
    void theNewestEnderBetweenTheTwoPlacesIsNoted_data()
    {
        QTest::addColumn<QList<qint64>>("enders");
        QTest::addColumn<qint64>("endedAt");
        QTest::newRow("one behind the doubtful place") << QList<qint64>{100005} << qint64(100005);
        QTest::newRow("the newest of two") << QList<qint64>{100003, 100009} << qint64(100009);
        QTest::newRow("an older after a newer") << QList<qint64>{100009, 100003} << qint64(100009);
        QTest::newRow("at the doubtful place") << QList<qint64>{100017} << qint64(0);
        QTest::newRow("ahead of it") << QList<qint64>{100020} << qint64(0);
        QTest::newRow("at the old count's place") << QList<qint64>{17} << qint64(0);
    }

    void theNewestEnderBetweenTheTwoPlacesIsNoted()
    {
        QFETCH(QList<qint64>, enders);
        QFETCH(qint64, endedAt);
        COrderDoubts doubts(64);
        doubts.open(fireOnDoubt());
        for (const qint64 place : enders)
            doubts.noteEnder(100017, restorationOfTheFire(int(place & 0xFF)), place);
        QCOMPARE(doubts.open().value(100017).kept.endedAt, endedAt);
        COrderDoubts::Record settled;
        QVERIFY(doubts.settle(100017, &settled));
        QCOMPARE(settled.kept.endedAt, endedAt);
        if (endedAt > 0)
            QCOMPARE(settled.ender.sequence, qint32(endedAt & 0xFF));
    }

    // The state shown at the place on doubt shown surely at a later place
    // than the old count's: settled, it goes back no further, and what
    // ended it before that place ends it no more.
    void theStateKeptAtALaterPlace_data()
    {
        QTest::addColumn<qint64>("statePlace");
        QTest::addColumn<qint64>("oldPlace");
        QTest::addColumn<qint64>("endedAt");
        QTest::newRow("after the ender") << qint64(100009) << qint64(100009) << qint64(0);
        QTest::newRow("before the ender") << qint64(100003) << qint64(100003) << qint64(100005);
        QTest::newRow("before the old count's place") << qint64(12) << qint64(17) << qint64(100005);
    }

    void theStateKeptAtALaterPlace()
    {
        QFETCH(qint64, statePlace);
        QFETCH(qint64, oldPlace);
        QFETCH(qint64, endedAt);
        COrderDoubts doubts(64);
        doubts.open(fireOnDoubt());
        doubts.noteEnder(100017, restorationOfTheFire(5), 100005);
        doubts.keepStateAt(100017, statePlace);
        QCOMPARE(doubts.open().value(100017).kept.oldPlace, oldPlace);
        QCOMPARE(doubts.open().value(100017).kept.endedAt, endedAt);
        COrderDoubts::Record settled;
        QVERIFY(doubts.settle(100017, &settled));
        QCOMPARE(settled.ender.sequence, endedAt > 0 ? qint32(5) : qint32(-1));
    }

    // Of the places given one state on doubt, the newest before a place.
    void theNewestOpenPlaceOfAStateBefore()
    {
        COrderDoubts doubts(64);
        for (qint64 place : {100003, 100009, 100017})
            doubts.open(fireOnDoubt(place));
        COrderDoubts::Record other = fireOnDoubt(100012);
        other.kept.identity = QStringLiteral("1.1|1.5|1");
        doubts.open(other);
        QCOMPARE(doubts.newestOpenOf(kFire, 100017), qint64(100009));
        QCOMPARE(doubts.newestOpenOf(kFire, 100009), qint64(100003));
        QCOMPARE(doubts.newestOpenOf(kFire, 100003), qint64(0));
        QCOMPARE(doubts.newestOpenOf(QStringLiteral("1.1|1.5|1"), 100017), qint64(100012));
        COrderDoubts::Record settled;
        QVERIFY(doubts.settle(100009, &settled));
        QCOMPARE(doubts.newestOpenOf(kFire, 100017), qint64(100003));
    }

    // A settled record leaves the open ones for the settled, without what
    // ended its state (the state's place is the keeper's to give).
    void settlingMovesTheRecord()
    {
        COrderDoubts doubts(64);
        doubts.open(fireOnDoubt());
        doubts.noteEnder(100017, restorationOfTheFire(5), 100005);
        COrderDoubts::Record settled;
        QVERIFY(doubts.settle(100017, &settled));
        QVERIFY(doubts.open().isEmpty());
        QCOMPARE(doubts.settled().size(), 1);
        QVERIFY(doubts.settled().first().settled);
        QCOMPARE(doubts.settled().first().oldPlace, qint64(17));
        QCOMPARE(doubts.settled().first().endedAt, qint64(0));
        QVERIFY(!doubts.settle(100017, &settled));
    }

    // A place given on doubt that shows no state (a restoration, a reset
    // judged again) proves no restart but has no state to settle.
    void aPlaceWithoutStateStaysOpen()
    {
        COrderDoubts doubts(64);
        COrderDoubt kept;
        kept.place = 100012;
        kept.fingerprint = QStringLiteral("11|0");
        doubts.open({kept, {}});
        COrderDoubts::Record settled;
        QVERIFY(!doubts.settle(100012, &settled));
        QVERIFY(doubts.isOpen(100012, QStringLiteral("11|0")));
    }

    // The settled records are a window: the oldest goes first, and those
    // kept across the server's restart never outgrow it.
    void theSettledAreAWindow()
    {
        COrderDoubts doubts(2);
        for (qint64 place : {100017, 100018, 100019}) {
            doubts.open(fireOnDoubt(place));
            COrderDoubts::Record settled;
            QVERIFY(doubts.settle(place, &settled));
        }
        QCOMPARE(doubts.settled().size(), 2);
        QCOMPARE(doubts.settled().first().place, qint64(100018));
        COrderDoubts restarted(2);
        for (const COrderDoubt &doubt : doubts.settled())
            restarted.keepSettled(doubt);
        restarted.keepSettled(doubts.settled().first());
        QCOMPARE(restarted.settled(), doubts.settled());
    }
};

QTEST_GUILESS_MAIN(TestOrderDoubts)
#include "tst_orderdoubts.moc"
