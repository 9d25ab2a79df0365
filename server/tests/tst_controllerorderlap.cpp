#include "COrderRowsFixture.h"

#include <QtTest>

// The order of a controller's messages at the edges of what the network may
// do: it can deliver a datagram late or twice until the link has numbered a
// full lap of messages after it, not only within the window the controller
// sends again from.  Such a datagram may be the old message or a new one
// that reads the same (a clock that stands still): it never moves, loses or
// restarts the count by itself, it is news when it shows a state, and it
// ends only what it proves older.
class TestControllerOrderLap : public COrderRowsFixture
{
    Q_OBJECT

private slots:
    void aDatagramALapOldHidesNoGenuineState_data();
    void aDatagramALapOldHidesNoGenuineState();

private:
    // The fixture's steps and these: "beat lost" (a heartbeat the server
    // never hears, its bytes kept), "hold 1" (the next send held back on
    // the way), "release held", "old 9 at 6" (the network delivers again the
    // newest datagram numbered with code 9 and sequence byte 6, of whichever
    // count), "restart reported, the restoration not taken" (a reported
    // start while a message waits for its acknowledgement).
    void runLapStep(const QString &step);
    void deliverOld(quint8 code, quint8 sequence);
    // "late 9": the newest datagram numbered with code 9, of whichever count.
    void deliverNewest(quint8 code);
};

void TestControllerOrderLap::aDatagramALapOldHidesNoGenuineState_data()
{
    addRowColumns();
    // A repeat a whole window and more behind the newest lands, by its byte,
    // within the window ahead of it: the network's copy, or a message that
    // reads the same.  A reset or a restoration so repeated ends nothing
    // new; a fault so repeated is shown until the count proves it the old
    // one (its place taken by other bytes), and then its restoration ends it.
    for (const int back : {191, 192, 200, 255}) {
        const QString beats = QStringLiteral("beats %1").arg(back - 1);
        const QString repeat = QStringLiteral("repeat %1").arg(back);
        QTest::addRow("a reset repeated %d places back, a new fire", back)
            << QStringList{"fire 21", "reset", beats, "fire 22", "settled", repeat, "fire 23"}
            << QStringList{"fire 22", "fire 23"} << 0;
        QTest::addRow("a restoration repeated %d places back, the fault on again", back)
            << QStringList{"fault 21", "fault end 21", beats, "fault 21", "settled", repeat, "beats 70"}
            << QStringList{"fault 21"} << 0;
        QTest::addRow("a fault repeated %d places back, its restoration before it", back)
            << QStringList{"beats 1", "fault 21", "fault end 21", beats, "settled", repeat, "fault 22", "beats 70"}
            << QStringList{"fault 22"} << (back < 192 ? 0 : 1);
    }
    // A repeat whose byte lands within the window ahead, where a place a
    // window or more behind that place was never acknowledged: the
    // controller cannot have numbered it yet, so it is the network's copy.
    // A fault so repeated after its restoration is not shown again, and a
    // heartbeat so repeated does not move the count onto a place the
    // controller's own fire takes later (a restart nobody made, which would
    // judge a fire ended by its reset again as news).
    QTest::newRow("a fault repeated 200 places back after its restoration, a heartbeat between never heard")
        << QStringList{"fault 21", "beats 149", "resends held", "beat lost", "beats 49", "fault end 21",
                       "all but 1 taken", "repeat 200", "resends on", "beats 1"}
        << QStringList{} << 0;
    QTest::newRow("a heartbeat repeated 230 places back, a heartbeat between never heard, a fire on its place")
        << QStringList{"beats 200", "resends held", "beat lost", "beats 39", "hold 1", "fire 22", "reset",
                       "beats 9", "all but 2 taken", "repeat 230", "release held", "resends on", "settled",
                       "beats 25", "fire 23"}
        << QStringList{"fire 23"} << 1;
    // A heartbeat held back from an earlier count, first heard far ahead of
    // the newest place, then the reset numbered before a fire and overtaken:
    // no rule-following controller numbers such a heartbeat, so it proves
    // nothing, and the reset ends nothing newer than itself.
    for (const int held : {64, 66, 95}) {
        const QStringList steps{QStringLiteral("beats %1").arg(held), "beat lost", "beats 2", "restart reported",
                                "resends held", "lose 1", "reset", "fire 21", "all but 1 taken",
                                QStringLiteral("old 1 at %1").arg(held), "resends on"};
        QTest::addRow("an earlier count's heartbeat held back to %d, a reset overtaken by a fire", held)
            << steps << QStringList{"fire 21"} << 1;
        QStringList across = steps;
        across.insert(across.size() - 1, QStringLiteral("SERVER"));
        restartRows(qPrintable(QStringLiteral("an earlier count's heartbeat held back to %1, a reset overtaken by a "
                                              "fire, the server's restart")
                                   .arg(held)),
                    across, {"fire 21"}, 1);
    }
    QTest::newRow("a heartbeat held back 92 places, a reset overtaken by a fire")
        << QStringList{"beats 60", "beat lost", "beats 90", "resends held", "lose 1", "reset", "fire 21",
                       "all but 1 taken", "old 1 at 60", "resends on"}
        << QStringList{"fire 21"} << 1;
    // A restoration the server never heard, held back across a reported
    // start, comes after the new count began: it may be the old count's,
    // numbered before the fault it would end, or the new count's own.  In
    // doubt it ends only what it proves older, and it restarts nothing,
    // also where the new count took its byte with other bytes.
    const QStringList heldAcross{"resends held", "lose 1", "fault end 21", "fault 21", "all but 1 taken",
                                 "restart reported, the restoration not taken", "resends on", "settled",
                                 "late 9"};
    QTest::newRow("a restoration never heard, held across a reported start")
        << QStringList{"beats 5"} + heldAcross + QStringList{"beats 3"} << QStringList{"fault 21"} << 1;
    QTest::newRow("a restoration never heard, held across a reported start to the report's byte")
        << heldAcross + QStringList{"beats 3"} << QStringList{"fault 21"} << 1;
    QStringList acrossServer = QStringList{"beats 5"} + heldAcross + QStringList{"beats 3"};
    acrossServer.insert(acrossServer.indexOf("late 9"), QStringLiteral("SERVER"));
    restartRows("a restoration never heard, held across a reported start, the server's restart", acrossServer,
                {"fault 21"}, 1);
    // After a reported start on a clock that stands still, the new count's
    // own messages read as the old count's: its heartbeats and restoration
    // may be copies, and its fire with the old fire's bytes is shown.
    const QStringList oldCount{"beats 6", "fault end 30", "beats 63", "fire 21", "reset"};
    const QStringList sameAgain{"restart reported", "beats 5", "fault end 30", "beats 63"};
    QTest::newRow("a reported start, the old count's messages again, the old fire's bytes")
        << oldCount + sameAgain + QStringList{"fire 21"} << QStringList{"fire 21"} << 0;
    restartRows("a reported start, the old count's messages again, the server's restart, the old fire's bytes",
                oldCount + sameAgain + QStringList{"SERVER", "fire 21"}, {"fire 21"}, 0);
    restartRows("a reported start, the old count's messages again, the old fire's bytes, the server's restart",
                oldCount + sameAgain + QStringList{"fire 21", "SERVER"}, {"fire 21"}, 0);
    QTest::newRow("two quick reported starts, the old count's messages again, the old fire's bytes")
        << oldCount + QStringList{"restart reported"} + sameAgain + QStringList{"fire 21"} << QStringList{"fire 21"}
        << 0;
    // After a reported start on a still clock the new count's restoration
    // reads as the old count's, so it is taken for that one's copy; it
    // holds its place in the new count on doubt all the same, so the
    // network's copy of it, come a lap less a window later, is that copy
    // again and ends no fault the new count set since.
    QTest::newRow("a reported start, the new count's restoration like the old one's, repeated after a new fault")
        << oldCount
               + QStringList{"beats 100", "restart reported", "beats 5", "fault end 30", "beats 194", "fault 30",
                             "settled", "repeat 195", "beats 1"}
        << QStringList{"fault 30"} << 0;
    // The old count's heartbeats, delivered again after a reported start,
    // move the count on over places the new count has not filled: its own
    // fire there proves no restart, and the old count's restoration
    // delivered again ends nothing of the new count.
    QTest::newRow("a reported start, the old count's heartbeats again ahead of a new fault, a fire on their place")
        << QStringList{"beats 6", "fault end 30", "beats 2", "fire 21", "reset", "restart reported", "beats 5",
                       "fault 30", "settled", "old 1 at 7", "old 1 at 8", "fire 22", "settled", "old 9 at 6"}
        << QStringList{"fault 30", "fire 22"} << 0;
    // The server acknowledges the old restoration's copy with the byte of
    // the new count's fault that was lost: the controller stops waiting for
    // the fault and numbers on.  The fault, come at last a window behind the
    // fire shown on doubt, proves nothing of the fire.
    QTest::newRow("an acknowledgement of an old copy ends the wait for a lost fault, the fire with the old bytes")
        << oldCount
               + QStringList{"beats 100",   "restart reported", "beats 5",  "resends held", "hold 1",   "fault 23",
                             "old 9 at 6", "resends on",       "beats 63", "fire 21",      "settled", "release held"}
        << QStringList{"fault 23", "fire 21"} << 0;
    restartRows("an acknowledgement of an old copy ends the wait for a lost fault, the server's restart, the fault",
                oldCount
                    + QStringList{"beats 100",  "restart reported", "beats 5", "resends held", "hold 1",  "fault 23",
                                  "old 9 at 6", "resends on",       "beats 63", "fire 21",     "SERVER", "release held"},
                {"fault 23", "fire 21"}, 0);
}

void TestControllerOrderLap::aDatagramALapOldHidesNoGenuineState()
{
    runRowWith([this](const QString &step) { runLapStep(step); });
}

void TestControllerOrderLap::runLapStep(const QString &step)
{
    const QStringList words = step.split(QLatin1Char(' '));
    if (step == QLatin1String("beat lost")) {
        m_controller->loseNextBeats(1);
        QVERIFY(m_controller->sendBeat(1));
    } else if (step == QLatin1String("hold 1")) {
        m_controller->holdNextSends(1);
    } else if (step == QLatin1String("release held")) {
        QCOMPARE(m_controller->held(), 1);
        m_controller->releaseHeld();
    } else if (step == QLatin1String("restart reported, the restoration not taken")) {
        // The controller starts again while one message waits: it is lost
        // with the start, but the network may still deliver it.
        restartReported();
    } else if (words.first() == QLatin1String("late") && words.size() == 2) {
        deliverNewest(quint8(words.at(1).toInt()));
    } else if (words.first() == QLatin1String("old") && words.size() == 4) {
        deliverOld(quint8(words.at(1).toInt()), quint8(words.at(3).toInt()));
    } else {
        runStep(step);
    }
}

void TestControllerOrderLap::deliverNewest(quint8 code)
{
    const int kCodeAt = 5;
    for (int back = 0;; ++back) {
        const QByteArray bytes = m_controller->numberedBack(back);
        QVERIFY2(!bytes.isEmpty(), "no such datagram was numbered");
        if (quint8(bytes.at(kCodeAt)) == code) {
            deliverOld(code, quint8(bytes.at(7)));
            return;
        }
    }
}

void TestControllerOrderLap::deliverOld(quint8 code, quint8 sequence)
{
    const int kCodeAt = 5;
    const int kSequenceAt = 7;
    for (int back = 0;; ++back) {
        const QByteArray bytes = m_controller->numberedBack(back);
        QVERIFY2(!bytes.isEmpty(), "no such datagram was numbered");
        if (quint8(bytes.at(kCodeAt)) == code && quint8(bytes.at(kSequenceAt)) == sequence) {
            m_controller->clear();
            m_controller->sendDatagram(bytes);
            QVERIFY(m_controller->waitForDatagrams(1));
            return;
        }
    }
}

QTEST_MAIN(TestControllerOrderLap)
#include "tst_controllerorderlap.moc"
