#include "COrderRoom.h"

#include <QtTest>

// The order room as the router meets it: what is kept beside a link's count
// reaches the store only when a message changed it, and a start gives back
// to each keeper its rows, those read further back, and what was kept.
class TestOrderRoom : public QObject
{
    Q_OBJECT

private slots:
    void keptReachesTheStoreWhenChanged();
    void startReadsBackTheLapsTheNewestRowsLack_data();
    void startReadsBackTheLapsTheNewestRowsLack();
    void startGivesBackWhatWasKeptOfTheRowsPlaces_data();
    void startGivesBackWhatWasKeptOfTheRowsPlaces();

private:
    struct Written
    {
        int link = 0;
        COrderKept kept;
    };

    COrderRoom roomWith(const QHash<int, COrderKept> &kept)
    {
        return COrderRoom(COrderRoom::Store{[kept] { return kept; }, [this](int link, const COrderKept &now) {
                                                m_written.append({link, now});
                                            }});
    }
    static COrderRoom::Question heard(quint8 link, qint64 place, const QString &fingerprint, bool beat = false)
    {
        COrderRoom::Question question;
        question.link = link;
        question.message.sequence = qint32(place & 0xFF);
        question.message.fingerprint = fingerprint;
        question.message.controller = 1;
        question.message.beat = beat;
        return question;
    }
    static COrderRoom::Row row(quint8 link, qint64 place, const QString &fingerprint)
    {
        COrderRoom::Row row;
        row.link = link;
        row.place = place;
        row.message.sequence = qint32(place & 0xFF);
        row.message.fingerprint = fingerprint;
        row.message.controller = 1;
        return row;
    }

    QList<Written> m_written;
};

void TestOrderRoom::keptReachesTheStoreWhenChanged()
{
    m_written.clear();
    COrderRoom room = roomWith({});
    QCOMPARE(room.judge(heard(3, 70000, QStringLiteral("1"), true)).verdict, COrderRoom::Verdict::News);
    QCOMPARE(m_written.size(), 1);
    QCOMPARE(m_written.last().link, 3);
    const qint64 first = m_written.last().kept.place;
    QVERIFY(first > 0);
    // The network repeats the heartbeat: nothing of the count changed.
    room.judge(heard(3, 70000, QStringLiteral("1"), true));
    QCOMPARE(m_written.size(), 1);
    QCOMPARE(room.judge(heard(3, 70001, QStringLiteral("1"), true)).verdict, COrderRoom::Verdict::News);
    QCOMPARE(m_written.size(), 2);
    QCOMPARE(m_written.last().kept.place, first + 1);
    // A message no link carried, and a copy its link marked, keep nothing.
    room.judge(heard(0, 70002, QStringLiteral("2|21")));
    COrderRoom::Question marked = heard(3, 70002, QStringLiteral("2|21"));
    marked.markedCopy = true;
    QCOMPARE(room.judge(marked).verdict, COrderRoom::Verdict::Copy);
    QCOMPARE(m_written.size(), 2);
}

void TestOrderRoom::startReadsBackTheLapsTheNewestRowsLack_data()
{
    QTest::addColumn<QList<COrderRoom::Placed>>("newest");
    QTest::addColumn<bool>("readBack");
    const qint64 lapAndWindow = 10000 - 256 - 64;
    QTest::newRow("the link's rows reach a lap and a window back")
        << QList<COrderRoom::Placed>{{4, lapAndWindow}, {4, 9999}} << false;
    QTest::newRow("the link's rows end one place short of it")
        << QList<COrderRoom::Placed>{{4, lapAndWindow + 1}, {4, 9999}} << true;
    QTest::newRow("a row of the link that gives no place") << QList<COrderRoom::Placed>{{4, 0}} << false;
    QTest::newRow("only another link's rows, far back") << QList<COrderRoom::Placed>{{5, 100}} << true;
}

// What the room asks to have read, and that what is read is restored: a
// copy of a row read back is known for one.
void TestOrderRoom::startReadsBackTheLapsTheNewestRowsLack()
{
    QFETCH(QList<COrderRoom::Placed>, newest);
    QFETCH(bool, readBack);
    COrderKept kept;
    kept.place = 10000;
    COrderRoom room = roomWith({{4, kept}});
    QList<COrderRoom::Row> rows;
    for (const COrderRoom::Placed &placed : newest)
        rows.append(row(quint8(placed.first), placed.second, QStringLiteral("7|%1").arg(placed.second)));
    QHash<int, qint64> asked;
    room.restore(rows, [&](const QHash<int, qint64> &behind) {
        asked = behind;
        return behind.contains(4) ? QList<COrderRoom::Row>{row(4, 9990, QStringLiteral("2|21"))}
                                  : QList<COrderRoom::Row>();
    });
    QHash<int, qint64> expected;
    if (readBack)
        expected.insert(4, 10000 - 256 - 64);
    QCOMPARE(asked, expected);
    QCOMPARE(COrderRoom::lapsBehind(newest, {{4, kept}}), asked);
    if (readBack)
        QCOMPARE(room.judge(heard(4, 9990, QStringLiteral("2|21"))).verdict, COrderRoom::Verdict::Copy);
}

void TestOrderRoom::startGivesBackWhatWasKeptOfTheRowsPlaces_data()
{
    QTest::addColumn<QList<qint64>>("rowPlaces");
    QTest::addColumn<bool>("keptGivenBack");
    QTest::newRow("no rows of the link") << QList<qint64>{} << true;
    QTest::newRow("rows that give their place") << QList<qint64>{69990} << true;
    // Rows of an earlier version: what was kept is of places they lack.
    QTest::newRow("rows that give none") << QList<qint64>{0} << false;
}

// The count goes on from where it was kept, and what is kept now is judged
// against it: a heartbeat a place on changes it once.
void TestOrderRoom::startGivesBackWhatWasKeptOfTheRowsPlaces()
{
    QFETCH(QList<qint64>, rowPlaces);
    QFETCH(bool, keptGivenBack);
    m_written.clear();
    COrderKept kept;
    kept.place = 70000;
    COrderRoom room = roomWith({{4, kept}});
    QList<COrderRoom::Row> rows;
    for (qint64 place : rowPlaces)
        rows.append(row(4, place, QStringLiteral("7|21")));
    room.restore(rows, {});
    QVERIFY(m_written.isEmpty());
    room.judge(heard(4, 70001, QStringLiteral("1"), true));
    QCOMPARE(m_written.size(), 1);
    QCOMPARE(m_written.last().kept.place == 70001, keptGivenBack);
}

QTEST_GUILESS_MAIN(TestOrderRoom)
#include "tst_orderroom.moc"
