#include "CClientOutbox.h"
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CListPage.h"
#include "CLoginListTurns.h"

#include <QtTest>


namespace {
// A frame named by its text; "F" fire, "L" a link's verdict, "O" other,
// "P" one that holds its place, by the first letter.
CClientOutbox::Lane laneOf(const QByteArray &frame)
{
    switch (frame.at(0)) {
    case 'F':
        return CClientOutbox::Lane::Fire;
    case 'L':
        return CClientOutbox::Lane::Supervision;
    case 'P':
        return CClientOutbox::Lane::InPlace;
    default:
        return CClientOutbox::Lane::Other;
    }
}

// A real frame of that lane: a fire, a link's verdict, another event, or a
// login answer, which holds its place; the number tells frames apart.
CClientFrame realFrame(const QString &name)
{
    if (name.startsWith('P'))
        return CClientFrame(QStringLiteral("LogOK"), QVariant(QString()), name.mid(1));
    CEvent event;
    event.eventCode = 1;
    event.eventProperty = 1;
    event.address = name.mid(1).toInt();
    event.eventGroup = name.startsWith('F')   ? CEventCatalog::FireGroup
                       : name.startsWith('L') ? CEventCatalog::LinkStateGroup
                                              : 2;
    return CClientFrame(QStringLiteral("NewEvent"), event.toVariant(), QStringLiteral("1"));
}

// Queues the frames named, each its text followed by ";"; their bytes.
qint64 queueNamed(CClientOutbox &outbox, const QStringList &names)
{
    qint64 bytes = 0;
    for (const QString &name : names) {
        const QByteArray frame = name.toLatin1() + ';';
        outbox.add(frame, laneOf(frame));
        bytes += frame.size();
    }
    return bytes;
}

QByteArray joined(const QStringList &frames)
{
    return frames.join(QLatin1Char(';')).toLatin1() + (frames.isEmpty() ? "" : ";");
}
} // namespace

// A client's outbox: the order its frames leave in, and the share a write
// takes when the client is slow; and the turns the clients' login lists
// take on the event loop.
class TestClientOutbox : public QObject
{
    Q_OBJECT

private slots:
    void framesLeaveFiresFirst_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("leaving");
        QTest::newRow("a fire queued behind faults") << QStringList{"O1", "O2", "O3", "F1"}
                                                     << QStringList{"F1", "O1", "O2", "O3"};
        QTest::newRow("fires, then verdicts, then the rest, each in order")
            << QStringList{"O1", "L1", "F1", "O2", "L2", "F2"} << QStringList{"F1", "F2", "L1", "L2", "O1", "O2"};
        QTest::newRow("a fire after a frame holding its place stays after it")
            << QStringList{"O1", "P1", "F1"} << QStringList{"O1", "P1", "F1"};
        QTest::newRow("a fire before it leaves first")
            << QStringList{"O1", "F1", "P1", "O2", "F2"} << QStringList{"F1", "O1", "P1", "F2", "O2"};
        QTest::newRow("places held one after another") << QStringList{"P1", "P2", "F1", "P3"}
                                                       << QStringList{"P1", "P2", "F1", "P3"};
        QTest::newRow("nothing queued") << QStringList{} << QStringList{};
    }

    void framesLeaveFiresFirst()
    {
        QFETCH(QStringList, queued);
        QFETCH(QStringList, leaving);
        CClientOutbox outbox;
        const qint64 bytes = queueNamed(outbox, queued);
        QCOMPARE(outbox.bytes(), bytes);
        QCOMPARE(outbox.take(1 << 20), joined(leaving));
        QVERIFY(outbox.isEmpty());
        QCOMPARE(outbox.take(1 << 20), QByteArray());
    }

    // While a login list still tells fires, the other events wait: fires
    // and the links' verdicts leave, the rest stays, in its order, for the
    // next take.  A frame that holds its place keeps nothing behind it.
    void otherEventsWaitWhileHeld_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<bool>("holdsNoPlace");
        QTest::addColumn<QStringList>("leavingHeld");
        QTest::addColumn<QStringList>("leavingAfter");
        QTest::newRow("faults before a fire and a verdict")
            << QStringList{"O1", "O2", "F1", "L1", "O3"} << true << QStringList{"F1", "L1"}
            << QStringList{"O1", "O2", "O3"};
        QTest::newRow("only other events") << QStringList{"O1", "O2"} << true << QStringList{} << QStringList{"O1", "O2"};
        QTest::newRow("nothing queued") << QStringList{} << true << QStringList{} << QStringList{};
        QTest::newRow("a frame holding its place behind other events")
            << QStringList{"O1", "P1", "F1"} << false << QStringList{"O1", "P1", "F1"} << QStringList{};
    }

    void otherEventsWaitWhileHeld()
    {
        QFETCH(QStringList, queued);
        QFETCH(bool, holdsNoPlace);
        QFETCH(QStringList, leavingHeld);
        QFETCH(QStringList, leavingAfter);
        CClientOutbox outbox;
        queueNamed(outbox, queued);
        QCOMPARE(outbox.holdsNoPlace(), holdsNoPlace);
        // A writer holds the other events back only where nothing holds its place.
        QCOMPARE(outbox.take(1 << 20, outbox.holdsNoPlace()), joined(leavingHeld));
        QCOMPARE(outbox.take(1 << 20), joined(leavingAfter));
        QVERIFY(outbox.isEmpty());
    }

    // A login list's page is queued as runs of its frames: what leaves is
    // what its frames queued one by one would have left as.
    void aPagesRunsLeaveAsItsFramesWould_data() { framesLeaveFiresFirst_data(); }

    void aPagesRunsLeaveAsItsFramesWould()
    {
        QFETCH(QStringList, queued);
        CClientOutbox oneByOne;
        CListPage page;
        CListPage::Lines lines;
        for (const QString &name : qAsConst(queued)) {
            CClientFrame frame = realFrame(name);
            oneByOne.add(frame.bytes(), frame.lane());
            if (!frame.text().isEmpty())
                lines.append(qMakePair(frame.data(), frame.text()));
            page.add(frame);
        }
        CClientOutbox byRuns;
        for (const CListPage::Run &run : page.runs())
            byRuns.add(run.bytes, run.lane);
        QCOMPARE(byRuns.bytes(), oneByOne.bytes());
        QCOMPARE(byRuns.take(1 << 20), oneByOne.take(1 << 20));
        QCOMPARE(page.lines(), lines);
    }

    // A login list's page of fires may go while only frames it overtakes
    // wait: the page's fire then leaves before everything that waited.
    void firesWouldLeaveFirstWhenOnlyLaterLanesWait_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<bool>("firstNow");
        QTest::newRow("nothing waits") << QStringList{} << true;
        QTest::newRow("other events wait") << QStringList{"O1", "O2"} << true;
        QTest::newRow("a verdict and other events wait") << QStringList{"O1", "L1"} << true;
        QTest::newRow("a fire waits") << QStringList{"O1", "F1"} << false;
        QTest::newRow("a frame holding its place waits") << QStringList{"P1"} << false;
        QTest::newRow("other events behind a frame holding its place") << QStringList{"P1", "O1"} << false;
    }

    void firesWouldLeaveFirstWhenOnlyLaterLanesWait()
    {
        QFETCH(QStringList, queued);
        QFETCH(bool, firstNow);
        CClientOutbox outbox;
        queueNamed(outbox, queued);
        QCOMPARE(outbox.firesWouldLeaveFirst(), firstNow);
        outbox.add("FNEW;", CClientOutbox::Lane::Fire);
        QCOMPARE(outbox.take(1 << 20).startsWith("FNEW;"), firstNow);
    }

    // A slow client is handed whole frames up to its share; a fire queued
    // while the rest waits still leaves before it.
    void aShareTakesWholeFramesAndAFireOvertakesWhatWaits()
    {
        CClientOutbox outbox;
        for (const char *frame : {"O1;", "O2;", "O3;", "O4;"})
            outbox.add(frame, CClientOutbox::Lane::Other);
        QCOMPARE(outbox.take(7), QByteArray("O1;O2;"));
        outbox.add("F1;", CClientOutbox::Lane::Fire);
        QCOMPARE(outbox.take(2), QByteArray("F1;"));
        QCOMPARE(outbox.bytes(), qint64(6));
        outbox.add("P1;", CClientOutbox::Lane::InPlace);
        outbox.add("F2;", CClientOutbox::Lane::Fire);
        QCOMPARE(outbox.take(100), QByteArray("O3;O4;P1;F2;"));
        QVERIFY(outbox.isEmpty());
    }

    // Every client takes its list at once (after a restart): at each turn
    // the lists get one slice of the loop, here spent by one batch, and an
    // event that comes meanwhile (a live fire) goes before the next batch
    // of any list.
    void liveEventsGoBetweenTheListsBatches()
    {
        CLoginListTurns &turns = CLoginListTurns::instance();
        turns.setSliceMs(0);
        QStringList order;
        QObject first, second, third;
        const QList<QPair<QObject *, QString>> lists{{&first, "a"}, {&second, "b"}, {&third, "c"}};
        for (const auto &list : lists) {
            const QString name = list.second;
            int batches = 2;
            turns.enlist(list.first, 5, [&order, name, batches]() mutable {
                order << name + QString::number(3 - batches);
                if (order.size() == 1)
                    QTimer::singleShot(0, [&order] { order << "live"; });
                return --batches > 0;
            });
        }
        QTRY_COMPARE(turns.count(), 0);
        QCOMPARE(order, (QStringList{"a1", "live", "b1", "c1", "a2", "b2", "c2"}));
        turns.setSliceMs(CLoginListTurns::kDefaultSliceMs);
    }

    // A list still telling fire alarms takes its turn before the lists past
    // theirs, each list still once a turn: the fires at the end of one
    // list's fire section do not wait behind the other lists' faults.
    void listsTellingFiresGoFirst()
    {
        using Step = CLoginListTurns::Step;
        CLoginListTurns &turns = CLoginListTurns::instance();
        turns.setSliceMs(0);
        QStringList order;
        QObject faults, fires, more;
        const QList<QPair<QObject *, QList<Step>>> lists{{&faults, {Step::Sent, Step::Done}},
                                                         {&fires, {Step::SentFires, Step::SentFires, Step::Done}},
                                                         {&more, {Step::Sent, Step::Done}}};
        for (const auto &list : lists) {
            const QString name = list.first == &faults ? "faults" : list.first == &fires ? "fires" : "more";
            QList<Step> steps = list.second;
            int batch = 0;
            turns.enlist(list.first, 5, CLoginListTurns::Batch([&order, name, steps, batch]() mutable {
                             order << name + QString::number(++batch);
                             return steps.at(batch - 1);
                         }));
        }
        QTRY_COMPARE(turns.count(), 0);
        turns.setSliceMs(CLoginListTurns::kDefaultSliceMs);
        QCOMPARE(order, (QStringList{"faults1", "fires1", "more1", "fires2", "fires3", "faults2", "more2"}));
    }

    // A list that leaves (its client logged out or closed) or whose client
    // is gone takes no more turns.
    void aListLeftOrGoneTakesNoTurn()
    {
        CLoginListTurns &turns = CLoginListTurns::instance();
        QStringList served;
        QObject stays, leaves;
        QScopedPointer<QObject> gone(new QObject);
        for (QObject *owner : {&stays, &leaves, gone.data()}) {
            const QString name = owner == &stays ? "stays" : owner == &leaves ? "leaves" : "gone";
            int batches = 2;
            turns.enlist(owner, 5, [&served, name, batches]() mutable {
                served << name;
                return --batches > 0;
            });
        }
        turns.leave(&leaves);
        gone.reset();
        QTRY_COMPARE(turns.count(), 0);
        QCOMPARE(served, (QStringList{"stays", "stays"}));
    }
};

QTEST_GUILESS_MAIN(TestClientOutbox)
#include "tst_clientoutbox.moc"
