#include "COrderRowsFixture.h"

#include <QtTest>

// The order of a controller's messages across a restart of the controller,
// reported or not, and across the power-on of a network of controllers
// behind one link: each start begins a new count, and the network can still
// deliver datagrams of the count before it.
class TestControllerOrderRestarts : public COrderRowsFixture
{
    Q_OBJECT

private slots:
    void genuineMessagesShownReorderingsKeptAsHistory_data();
    void genuineMessagesShownReorderingsKeptAsHistory();
};

void TestControllerOrderRestarts::genuineMessagesShownReorderingsKeptAsHistory_data()
{
    addRowColumns();
    QTest::newRow("a restart with the clock 30 s earlier")
        << QStringList{"fault 21", "fault end 21", "restart", "clock -30", "fault 21"} << QStringList{"fault 21"}
        << 0;
    QTest::newRow("a restart within the same clock second")
        << QStringList{"fault 22", "fault 21", "fault end 21", "restart", "fault 21"}
        << QStringList{"fault 21", "fault 22"} << 0;
    QTest::newRow("a restart, the same fire with a clock that stands still")
        << QStringList{"beats 1", "fire 21", "reset", "restart", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("a restart, the same fault within the same clock second")
        << QStringList{"beats 1", "fault 21", "fault end 21", "restart", "fault 21"} << QStringList{"fault 21"} << 0;
    // A restart whose heartbeat was lost: its first message repeats, byte for
    // byte, one from before it, which the count alone takes for a resend;
    // the next heartbeat, or the next message, shows the count began anew.
    QTest::newRow("a restart unheard, the same fire as before it, a heartbeat")
        << QStringList{"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "beats 1"}
        << QStringList{"fire 21"} << 0;
    QTest::newRow("a restart unheard, the same fire as before it, another device's fault")
        << QStringList{"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "fault 22"}
        << QStringList{"fault 22", "fire 21"} << 0;
    QTest::newRow("a restart unheard, the same fault within the same clock second, a heartbeat")
        << QStringList{"beats 1", "fault 21", "fault end 21", "restart unheard", "fault 21", "settled", "beats 1"}
        << QStringList{"fault 21"} << 0;
    // The fault ended before the restart: shown only if the heartbeat on
    // its restoration's place proves the restart.
    QTest::newRow("a restart unheard, its first message a fault ended before it, a heartbeat")
        << QStringList{"beats 1", "fault 22", "fault end 22", "restart unheard", "fault 22", "settled", "beats 1"}
        << QStringList{"fault 22"} << 0;
    QTest::newRow("after a restart, a fault lost, its restoration, the fault resent")
        << QStringList{"fault 21", "fault end 21", "restart", "clock +5", "lose 1", "fault 21", "fault end 21"}
        << QStringList{} << 1;
    QTest::newRow("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat a lap after the "
                  "first count's")
        << QStringList{"beats 41", "restart reported", "beats 212", "restart reported", "restart silent",
                       "fault end 30", "fire 21", "restart silent", "reset", "beats 1"}
        << QStringList{} << 2;
    // One message less after it, the network may still deliver it: a copy.
    QTest::newRow("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat short of a lap")
        << QStringList{"beats 40", "restart reported", "beats 212", "restart reported", "restart silent",
                       "fault end 30", "fire 21", "restart silent", "reset", "beats 1"}
        << QStringList{"fire 21"} << 1;
    // The network can deliver a datagram of the old count until the link
    // numbered a lap after it, not only the old count's last window: a fault
    // ended a hundred messages before the start, repeated after it, is the
    // old count's copy once the new count's heartbeats take its place (its
    // ending is written again, as history, when the doubt is settled).
    QTest::newRow("a fault ended a hundred messages before a reported start, repeated, heartbeats over its place")
        << QStringList{"beats 5", "fault 21", "fault end 21", "beats 100", "restart reported", "settled",
                       "repeat 102", "beats 10"}
        << QStringList{} << 1;
    QTest::newRow("a fire reset a hundred messages before a reported start, repeated, heartbeats over its place")
        << QStringList{"beats 5", "fire 21", "reset", "beats 100", "restart reported", "settled", "repeat 102",
                       "beats 10"}
        << QStringList{} << 1;
    QTest::newRow("a reset held back, a restart reported, a new fire, the held reset, a heartbeat")
        << QStringList{"fire 21", "reset", "restart reported", "fire 22", "settled", "repeat 2", "beats 1"}
        << QStringList{"fire 22"} << 0;
    QTest::newRow("a reset held back behind heartbeats, a restart reported, a fire and a fault, the held reset")
        << QStringList{"beats 3", "fire 21", "reset", "beats 5", "restart reported", "fire 22", "fault 23", "settled",
                       "repeat 8", "beats 1"}
        << QStringList{"fault 23", "fire 22"} << 0;
    QTest::newRow("a fault held back after its restoration, a restart reported, a fire, the held fault")
        << QStringList{"fault 21", "fault end 21", "restart reported", "fire 22", "settled", "repeat 3", "beats 1"}
        << QStringList{"fire 22"} << 0;
    // The old count's fault before a reset, repeated by the network after a
    // reported start, is shown on doubt at its place in the new count; once
    // the new count's heartbeat there shows it the old count's, the state is
    // again what the old count's newest fault, after the reset, made it.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated, the doubt settled")
        << QStringList{"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3",
                       "beats 3"}
        << QStringList{"fault 21"} << 0;
    // A network powers on: each controller behind the link reports its
    // start.  The network's copy of the first report, after the others, is
    // a copy, not a new start: a reset overtaken by a fire still ends
    // nothing newer, and a fire resent after its reset stays history.
    for (const int controllers : {2, 4}) {
        QStringList reports{"restart reported"};
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        reports << QStringLiteral("settled");
        const int firstReportBack = controllers - 1;
        QTest::addRow("network of %d: the first report copied after a fire, its overtaken reset", controllers)
            << reports + QStringList{"resends held", "lose 1", "reset", "fire 21", "all but 1 taken",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 2), "resends on"}
            << QStringList{"fire 21"} << 1;
        QTest::addRow("network of %d: the first report copied before a fire, its overtaken reset", controllers)
            << reports + QStringList{"resends held", "lose 1", "reset",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 1), "fire 21",
                                     "all but 1 taken", "resends on"}
            << QStringList{"fire 21"} << 1;
        QTest::addRow("network of %d: a fire resent after its reset and the first report's copy", controllers)
            << reports + QStringList{"resends held", "lose 1", "fire 21", "reset", "all but 1 taken",
                                     QStringLiteral("repeat %1").arg(firstReportBack + 2), "resends on"}
            << QStringList{} << 1;
    }
    // A network powers on, a reset, then a controller restarts and reports
    // nothing: its first message lands on the first report's place with
    // other bytes, a place the earlier count took.  That proves the restart;
    // the fire is never ranked behind the reset.
    for (const int controllers : {2, 4}) {
        QStringList steps{"restart reported"};
        for (int other = 2; other <= controllers; ++other)
            steps << QStringLiteral("report of %1").arg(other);
        QTest::addRow("network of %d: a reset, a restart reported by nobody, a fire on the first report's place",
                      controllers)
            << steps + QStringList{"settled", "reset", "restart silent", "fire 22"} << QStringList{"fire 22"} << 0;
    }
    // A restart nobody reported whose first message lands more than a window
    // behind the newest place, on a place a heartbeat took: other bytes than
    // that heartbeat's prove the restart, so the fault is not ranked behind
    // the reset sent before it.
    QTest::newRow("heartbeats, a reset, a restart reported by nobody, a fault on a heartbeat's place a window behind")
        << QStringList{"fault end 21", "beats 331", "reset", "restart silent", "fault 21"}
        << QStringList{"fault 21"} << 0;
    // A network powers on and the network repeats an old fire ahead of the
    // reports.  Once the power-on's next report takes the fire's place, or
    // the fire's own controller reports its start after the fire came (it
    // numbers nothing new before its report is acknowledged), the fire was
    // the old count's and the old reset ended it.  Came after its
    // controller's report, it may be the new count's own: shown.
    for (const int controllers : {3, 4}) {
        QStringList steps{QStringLiteral("beats %1").arg(controllers - 1), "fire 21", "reset", "restart reported",
                          "settled", "repeat 2"};
        QStringList reports;
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        QTest::addRow("network of %d: an old fire repeated ahead of the reports, the last report on its place",
                      controllers)
            << steps + reports << QStringList{} << 1;
    }
    QTest::newRow("network of 2: an old fire repeated before its controller's report")
        << QStringList{"beats 3", "fire 21", "reset", "restart reported by 2", "settled", "repeat 2", "report of 1"}
        << QStringList{} << 1;
    QTest::newRow("network of 2: an old fire repeated after its controller's report")
        << QStringList{"beats 3", "fire 21", "reset", "restart reported by 2", "report of 1", "settled",
                       "repeat 3"}
        << QStringList{"fire 21"} << 0;
    // A network powers on; the fire's own controller reports first, then the
    // network repeats the old fire: it may be the new count's own, shown.
    // But another controller that reported after the fire came numbers
    // nothing before its report is acknowledged: its message on a place
    // before the fire's was numbered after the fire, so the fire was the old
    // count's and the old reset ended it.  Its report alone proves nothing,
    // nor does a message of the fire's own controller, nor one of a
    // controller whose report came before the fire.
    for (const int controllers : {2, 4}) {
        QStringList steps{QStringLiteral("beats %1").arg(controllers + 1), "fire 21", "reset",
                          "restart reported by 1", "settled", "repeat 2"};
        QStringList reports;
        for (int other = 2; other <= controllers; ++other)
            reports << QStringLiteral("report of %1").arg(other);
        reports << QStringLiteral("settled");
        const QString lastReporter = QStringLiteral("others 1 of %1").arg(controllers);
        QTest::addRow("network of %d: an old fire repeated after its controller's report, a later reporter's "
                      "message before its place",
                      controllers)
            << steps + reports + QStringList{lastReporter} << QStringList{} << 1;
        QTest::addRow("network of %d: an old fire repeated after its controller's report, the later reports only",
                      controllers)
            << steps + reports << QStringList{"fire 21"} << 0;
        QTest::addRow("network of %d: an old fire repeated after its controller's report, its controller's message "
                      "before its place",
                      controllers)
            << steps + reports + QStringList{"others 1"} << QStringList{"fire 21"} << 0;
        QStringList reportedFirst{QStringLiteral("beats %1").arg(controllers + 1), "fire 21", "reset",
                                  "restart reported by 1"};
        QTest::addRow("network of %d: an old fire repeated after every report, a reporter's message before its "
                      "place",
                      controllers)
            << reportedFirst + reports + QStringList{QStringLiteral("repeat %1").arg(controllers + 1), lastReporter}
            << QStringList{"fire 21"} << 0;
    }
    QTest::newRow("network of 2: an old fault repeated after its controller's report, the new count's fault and "
                  "restoration behind it, a later reporter's message before its place")
        << QStringList{"beats 5", "fault 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                       "settled", "resends held", "fault 21", "fault end 21", "all but 0 taken", "resends on",
                       "others 1 of 2"}
        << QStringList{} << 2;
    // The old count set the fault again after its reset; the network repeats
    // the first fault after a reported start, and the new count's own
    // heartbeat on its place shows the copy the old count's: the state is
    // as it was before the copy came, the fault set after the reset still
    // on.  Without the fault again, the reset ended it.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated and settled")
        << QStringList{"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3", "beats 3"}
        << QStringList{"fault 21"} << 0;
    QTest::newRow("a fault, a reset, a restart reported, the fault repeated and settled")
        << QStringList{"beats 3", "fault 21", "reset", "restart reported", "settled", "repeat 2", "beats 3"}
        << QStringList{} << 1;
    // A restart proven late: what was kept as history since is judged again,
    // endings included.  The restoration lands on a heartbeat's place and
    // proves the restart; the fault shown before it may be the new count's,
    // sent after the restoration (a count of three heartbeats, then a
    // restart whose fault overtook its restoration, makes the same
    // datagrams): in doubt it stays shown, and the restoration that comes
    // before it by its byte is history.
    QTest::newRow("a restart unheard, a restoration on a heartbeat's place")
        << QStringList{"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 1"}
        << QStringList{"fault 21"} << 1;
    // Once the new count's own heartbeat comes to the place the fault (or
    // the fire) was given on doubt, it was the old count's: the new count's
    // restoration (or reset) kept as history before it ends it after all,
    // and a second row of that message says so for a restart of the server.
    QTest::newRow("a restart unheard, a restoration on a heartbeat's place, the doubt settled")
        << QStringList{"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2"}
        << QStringList{} << 2;
    // The old count's fault, resent after its own restoration, is history;
    // judged again on doubt once the restart is proven, it is shown at its
    // place in the new count.  The new count's heartbeat there shows it the
    // old count's: the restoration the old count sent after it ends it.
    QTest::newRow("a fault resent after its restoration, a restart unheard, the doubt settled")
        << QStringList{"beats 3", "resends held", "lose 1", "fault 21", "fault end 21", "all but 1 taken",
                       "resends on", "restart unheard", "fire 22", "settled", "beats 2"}
        << QStringList{"fire 22"} << 2;
    QTest::newRow("a restart unheard, a reset on a heartbeat's place, the doubt settled")
        << QStringList{"beats 3", "fire 21", "fault 22", "restart unheard", "reset", "settled", "beats 3"}
        << QStringList{} << 3;
    // A clock that stands still: the new count's fault at 3 repeats the
    // old count's bytes there and comes first, on doubt; its fault at 1 and
    // restoration at 2, resent, come after.  The fault at 3 may be the new
    // count's, after the restoration: it stays shown.
    QTest::newRow("a restart reported, its fault like the old count's first, its earlier fault and restoration resent")
        << QStringList{"beats 3", "fault 21", "fault end 21", "restart reported", "resends held", "lose 2",
                       "fault 21", "fault end 21", "fault 21", "all but 2 taken", "resends on"}
        << QStringList{"fault 21"} << 1;
    // The network repeats the old count's fault sent before a reset, after
    // a restart reported: the new count has not filled its place, so it is
    // shown there on doubt.  The new count's own message there shows it the
    // old count's, which the reset ended; the same fault sent after the
    // reset still shows the device.
    QTest::newRow("a fault, a reset, the fault again, a restart reported, the first fault repeated, its place filled")
        << QStringList{"beats 1", "fault 21", "reset", "fault 21", "restart reported", "repeat 3", "fault 22"}
        << QStringList{"fault 21", "fault 22"} << 0;
    // Two fires of one detector go to the new count on doubt: the one shown
    // before the proof, sent after the reset, and one sent before the reset
    // and resent late.  The new count's own message on the earlier one's
    // place shows that one the old count's, which the reset ended; the later
    // fire, still on doubt, keeps the detector in fire.
    QTest::newRow("a fire resent after a reset and a newer fire, a restart silent, its message on the resent one's place")
        << QStringList{"beats 1", "resends held", "lose 1", "fire 21", "reset", "fire 21", "all but 1 taken",
                       "resends on", "restart silent", "fault 22", "fault 23"}
        << QStringList{"fault 22", "fault 23", "fire 21"} << 1;
    // A place held only on doubt proves nothing of what the new count sent
    // there: its fire on the place, byte for byte a fire of a count before
    // the last (the clock standing still), is news, never a copy.
    QTest::newRow("a restart unheard, a fault held on doubt, the new count's fire on its place as two counts back")
        << QStringList{"beats 3", "fire 22", "reset", "restart reported", "fault 23", "fault end 23", "fault 21",
                       "restart unheard", "fault end 21", "settled", "beats 1", "fire 22"}
        << QStringList{"fire 22"} << 2;
    QTest::newRow("a restart reported, the restoration it sent first")
        << QStringList{"beats 3", "fault 21", "restart reported", "fault end 21"} << QStringList{} << 0;
    // A restoration the network repeats, kept as history before a restart
    // nobody reported, may be the old count's: it never makes the new
    // count's fault of the same device, on an earlier byte, history.
    QTest::newRow("a restoration repeated, a restart unheard, the same device's fault on an earlier byte")
        << QStringList{"beats 1", "fault 21", "beats 1", "fault end 21", "repeat 0", "restart unheard", "fault 22",
                       "fault 21"}
        << QStringList{"fault 21", "fault 22"} << 0;
    // A reset resent late is history before a restart nobody reported; once
    // the restart is proven it still ends no more than it did then.
    QTest::newRow("a reset resent after a newer fault, a restart unheard, another device's fault")
        << QStringList{"beats 3", "resends held", "lose 1", "reset", "fault 22", "all but 1 taken", "resends on",
                       "restart unheard", "fault 23"}
        << QStringList{"fault 22", "fault 23"} << 1;
    // A fire shown before the restart is proven may be the new count's: a
    // reset the new count sent before it, resent late, proves the restart
    // and ends nothing after it.
    QTest::newRow("a restart unheard, its reset resent after its fire proves the restart")
        << QStringList{"restart reported", "fault 23", "restart unheard", "resends held", "lose 1", "reset",
                       "fire 21", "all but 1 taken", "resends on"}
        << QStringList{"fire 21"} << 1;
    // A reset of the new count, resent after newer messages, still ends what
    // the old count set.
    QTest::newRow("a fire, a restart reported, a reset resent after a newer fault")
        << QStringList{"fire 21", "restart reported", "resends held", "lose 1", "reset", "fault 22",
                       "all but 1 taken", "resends on"}
        << QStringList{"fault 22"} << 1;
    // Two restarts with a clock that stands still: the second report repeats
    // the first byte for byte, and so do the messages after it.
    QTest::newRow("two restarts reported, the clock standing still, the same fire after each")
        << QStringList{"restart reported", "fire 21", "reset", "restart reported", "fire 21"}
        << QStringList{"fire 21"} << 0;
    // Reports without a start number read alike: the second is taken for a
    // copy, and the restart is proven by the next message on a taken place.
    QTest::newRow("two restarts reported without a start number, the clock standing still, another fire after")
        << QStringList{"restart reported, unnumbered", "fire 21", "reset", "restart reported, unnumbered",
                       "fire 22"}
        << QStringList{"fire 22"} << 0;
    // The network repeats or holds back a report of the start like any
    // datagram: a copy of it after newer messages of its count is no start.
    QTest::newRow("a start report repeated by the network after newer messages, a reset resent late")
        << QStringList{"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fault 22",
                       "all but 1 taken", "repeat 5", "beats 1", "resends on"}
        << QStringList{"fault 22"} << 1;
    QTest::newRow("a start report repeated by the network after newer messages, a reset resent late after a fire")
        << QStringList{"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fire 22",
                       "all but 1 taken", "repeat 5", "beats 1", "resends on"}
        << QStringList{"fire 22"} << 1;
    // A restart nobody reported: the new count's faults at 0 and 1 are lost
    // on the way, its fault at 2 proves the restart, and the old count's
    // fire at 65, shown just before, may be the new count's: it goes there
    // on doubt.  The faults at 0 and 1 come after it: the controller numbers
    // nothing a window ahead of a message the server has not received, so
    // the fire was the old count's, and the new count's reset ends it.
    QTest::newRow("a restart silent, its first two lost, the old fire a window past them on doubt, a reset")
        << QStringList{"beats 65", "fire 21", "restart silent", "resends held", "lose 2", "fault 22", "fault 23",
                       "fault 24", "resends on", "all but 0 taken", "reset"}
        << QStringList{} << 0;
    // After a reported start the network repeats the old count's fault at
    // 42 and fire at 75, both ended by its reset: the new count has numbered
    // up to 5, so the fault may be its own on a clock that stands still
    // (shown on doubt), but the fire lies a window past what it surely
    // numbered, whatever the fault's doubt: the copy it is.
    QTest::newRow("a restart reported, the old fault repeated on doubt, the old fire a window past the count")
        << QStringList{"beats 42", "fault 22", "beats 32", "fire 21", "reset", "restart reported", "beats 5",
                       "settled", "repeat 40", "repeat 7", "settled"}
        << QStringList{"fault 22"} << 0;
    // After a reported start the count reaches 64 with a fault (the count
    // before went to 200, so no heartbeat of an earlier count the server
    // still knows had byte 0).  A restart
    // nobody reported follows; its heartbeat at 0 is held back on the way
    // and its fault at 1, where the old count had a heartbeat, proves it:
    // the old fault, shown just before, goes to 64 in the new count on
    // doubt.  The heartbeat at 0 then comes, the first the server hears of
    // that place:
    // the controller numbers nothing a window ahead of a message the server
    // has not received, so the fault at 64 was the old count's, and the new
    // count's reset ends it.
    QTest::newRow("a restart reported, a fault at 64, a restart unheard, its heartbeat at 0 a window behind, a reset")
        << QStringList{"beats 200", "restart reported", "beats 63", "fault 22", "restart unheard", "fault 23",
                       "all but 0 taken", "repeat 1", "reset"}
        << QStringList{} << 0;
    // A resend from before a restart (its acknowledgement lost) stays history.
    QTest::newRow("a fault resent after its restoration, then a restart with its heartbeat behind")
        << QStringList{"beats 254", "fault 21", "fault end 21", "beats 2", "resend 3", "restart with its heartbeat"}
        << QStringList{} << 0;
    QTest::newRow("a fault resent after its restoration, then a restart reported")
        << QStringList{"beats 2", "fault 21", "fault end 21", "resend 1", "restart reported"} << QStringList{} << 0;
}

void TestControllerOrderRestarts::genuineMessagesShownReorderingsKeptAsHistory()
{
    runRow();
}

QTEST_GUILESS_MAIN(TestControllerOrderRestarts)
#include "tst_controllerorderrestarts.moc"
