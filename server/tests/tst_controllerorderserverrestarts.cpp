#include "COrderRowsFixture.h"

#include <QtTest>

// The order of a controller's messages across a restart of the server, as
// SIGTERM ends it and as SIGKILL does: the server takes the order up again
// from its log's rows and what it kept beside the link's count.
class TestControllerOrderServerRestarts : public COrderRowsFixture
{
    Q_OBJECT

private slots:
    void genuineMessagesShownReorderingsKeptAsHistory_data();
    void genuineMessagesShownReorderingsKeptAsHistory();
};

void TestControllerOrderServerRestarts::genuineMessagesShownReorderingsKeptAsHistory_data()
{
    addRowColumns();
    QTest::newRow("the server's count began at byte 5, the controller restarts from 0 and fires")
        << QStringList{"server away 5", "fire 21", "reset", "restart", "fire 21"} << QStringList{"fire 21"} << 0;
    QTest::newRow("a fault lost, its restoration logged, the server killed, the fault resent")
        << QStringList{"fault 22", "resends held", "lose 1", "fault 21", "fault end 21", "server killed, then resends"}
        << QStringList{"fault 22"} << 1;
    QTest::newRow("a restoration lost, the fault again logged, the server killed, the restoration resent")
        << QStringList{"resends held", "fault 21", "lose 1", "fault end 21", "fault 21", "server killed, then resends"}
        << QStringList{"fault 21"} << 1;
    // The server's own restarts, each as SIGTERM ends it and as SIGKILL
    // does: its count goes on from where the controller's stands, the
    // heartbeats since the last row included.
    restartRows("fire, reset, 253 heartbeats, restart, two fires",
                {"fire 21", "reset", "beats 253", "SERVER", "fire 21", "fire 22"}, {"fire 21", "fire 22"}, 0);
    restartRows("fire, reset, 200 heartbeats, the server away while 50 go by, fire",
                {"fire 21", "reset", "beats 200", "SERVER, away 50", "fire 21"}, {"fire 21"}, 0);
    restartRows("fire, reset, 230 heartbeats, a fire sent while the server is away and sent again",
                {"fire 21", "reset", "beats 230", "SERVER, fire 22 away"}, {"fire 22"}, 0);
    restartRows("fault, 230 heartbeats, restart, its restoration first",
                {"fault 21", "beats 230", "SERVER", "fault end 21"}, {}, 0);
    restartRows("fire, 230 heartbeats, restart, a reset first", {"fire 21", "beats 230", "SERVER", "reset"}, {},
                0);
    restartRows("fire, 200 heartbeats, reset, restart, the same detector's fire",
                {"fire 21", "beats 200", "reset", "SERVER", "fire 21"}, {"fire 21"}, 0);
    restartRows("fire, reset, restart, the same bytes 256 messages later",
                {"fire 21", "reset", "SERVER", "others 254", "fire 21"}, {"fire 21"}, 0);
    restartRows("a log across a restart of the count, a reset resent after the server's restart",
                {"beats 20", "fire 21", "reset", "restart reported", "fire 22", "resends held", "lose 1", "reset",
                 "fire 23", "all but 1 taken", "SERVER", "resends on"},
                {"fire 23"}, 1);
    restartRows("a start report repeated by the network after the server's restart, a reset resent late",
                {"restart reported", "fire 21", "beats 2", "resends held", "lose 1", "reset", "fault 22",
                 "all but 1 taken", "SERVER", "repeat 5", "beats 1", "resends on"},
                {"fault 22"}, 1);
    restartRows("two restarts reported, the server's restart between, the clock standing still, the same fire",
                {"restart reported", "fire 21", "reset", "SERVER", "restart reported", "fire 21"}, {"fire 21"}, 0);
    restartRows("two restarts reported without a start number, the server's restart between, another fire",
                {"restart reported, unnumbered", "fire 21", "reset", "SERVER", "restart reported, unnumbered",
                 "fire 22"},
                {"fire 22"}, 0);
    restartRows("a controller restarted while the server was away, its first heartbeat lost, three fires",
                {"beats 1", "fire 21", "reset", "SERVER, away 0", "restart unheard", "fire 21", "fire 22",
                 "fire 23"},
                {"fire 21", "fire 22", "fire 23"}, 0);
    // What a restart of the count needs to be proven after a restart of the
    // server: the messages kept as history since the count last went on, and
    // the heartbeats' places within its window.
    restartRows("a restart unheard, the same fire held as a copy, the server's restart, the next message proves it",
                {"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "settled", "SERVER", "fault 22"},
                {"fault 22", "fire 21"}, 0);
    restartRows("heartbeats, a reset, the server's restart, a restart unheard, a fire on a heartbeat's place",
                {"beats 3", "reset", "SERVER", "restart unheard", "fire 21"}, {"fire 21"}, 0);
    // What the old count took a hundred messages before its newest is known
    // after a restart of the server as before it: the rows hold it.
    restartRows("a fault ended a hundred messages back, the server's restart, a reported start, the fault repeated",
                {"beats 5", "fault 21", "fault end 21", "beats 100", "SERVER", "restart reported", "settled",
                 "repeat 102", "beats 10"},
                {}, 1);
    restartRows("a fault ended a hundred messages back, a reported start, the server's restart, the fault repeated",
                {"beats 5", "fault 21", "fault end 21", "beats 100", "restart reported", "SERVER", "repeat 102",
                 "beats 10"},
                {}, 1);
    // However many rows another link wrote since: the server reads back each
    // link's own rows of its last lap.
    restartRows("a fault ended a hundred messages back, another link's 9000 rows, the server's restart, a reported "
                "start, the fault repeated",
                {"beats 5", "fault 21", "fault end 21", "beats 100", "elsewhere 9000", "SERVER", "restart reported",
                 "settled", "repeat 102", "beats 10"},
                {}, 1);
    // The link's own rows since then span pages of the read-back and most
    // of a lap: every one of them back to the lap is read.
    restartRows("a fault ended two hundred of the link's rows back, another link's 9000 rows, the server's restart, "
                "a reported start, the fault repeated",
                {"beats 5", "fault 21", "fault end 21", "others 200", "elsewhere 9000", "SERVER", "restart reported",
                 "settled", "repeat 202", "beats 10"},
                {}, 1);
    // After a start, reported or proven, a datagram of the old count that the
    // network held back or repeated is the old count's copy: the same place
    // and bytes as a message taken in the old count, whatever the new count
    // did since.
    restartRows("network of 3: an old fire repeated ahead of the reports, the server's restart, the last report on "
                "its place",
                {"beats 2", "fire 21", "reset", "restart reported", "settled", "repeat 2", "report of 2", "settled",
                 "SERVER", "report of 3"},
                {}, 1);
    restartRows("network of 2: an old fire repeated, the server's restart, its controller's report",
                {"beats 3", "fire 21", "reset", "restart reported by 2", "settled", "repeat 2", "beats 1", "SERVER",
                 "report of 1"},
                {}, 1);
    restartRows("a fault, a reset, the fault again, a restart reported, the first fault repeated, the server's "
                "restart, the doubt settled",
                {"beats 3", "fault 21", "reset", "fault 21", "restart reported", "settled", "repeat 3", "beats 1",
                 "SERVER", "beats 2"},
                {"fault 21"}, 0);
    // An earlier count's heartbeat is no copy any more once the link surely
    // numbered a lap of messages after it, over the counts since: there the
    // new count's own heartbeat settles the doubt, and the reset that
    // proved the restart ends the fire.
    restartRows("heartbeats, two restarts reported, a fire, a reset proves a restart, a heartbeat a lap after the "
                "first count's",
                {"beats 41", "restart reported", "beats 212", "SERVER", "restart reported", "restart silent",
                 "fault end 30", "fire 21", "restart silent", "reset", "beats 1"},
                {}, 2);
    restartRows("a reset held back, a restart reported, a new fire, the held reset, a heartbeat",
                {"fire 21", "reset", "restart reported", "fire 22", "SERVER", "repeat 2", "beats 1"}, {"fire 22"},
                0);
    restartRows("a reset held back behind heartbeats, a restart reported, a fire and a fault, the held reset",
                {"beats 3", "fire 21", "reset", "beats 5", "restart reported", "fire 22", "fault 23", "SERVER",
                 "repeat 8", "beats 1"},
                {"fault 23", "fire 22"}, 0);
    restartRows("a fault held back after its restoration, a restart reported, a fire, the held fault",
                {"fault 21", "fault end 21", "restart reported", "fire 22", "SERVER", "repeat 3", "beats 1"},
                {"fire 22"}, 0);
    restartRows("network of 2: an old fire repeated after its controller's report, the server's restart, a later "
                "reporter's message before its place",
                {"beats 3", "fire 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                 "settled", "SERVER", "others 1 of 2"},
                {}, 1);
    // The same with an old fault; the new count's own fault and its
    // restoration (each sent once) come behind the place given on doubt, the
    // restoration kept as history because of the doubt; the server restarts
    // before the later reporter's message settles it: the restoration ends
    // the fault.
    restartRows("network of 2: an old fault repeated after its controller's report, the new count's fault and "
                "restoration behind it, the server's restart, a later reporter's message before its place",
                {"beats 5", "fault 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                 "settled", "resends held", "fault 21", "fault end 21", "all but 0 taken", "resends on", "SERVER",
                 "others 1 of 2"},
                {}, 2);
    // A reset of the new count behind the place carried on doubt ends no
    // state set there; replaying its row at the server's start must not end
    // the fault either, or the later reporter's message that settles the
    // doubt afterwards finds nothing left to end.
    restartRows("network of 2: an old fault repeated after its controller's report, a later report, the new "
                "count's reset behind its place, the server's restart, a later reporter's message before its place",
                {"beats 5", "fault 21", "reset", "restart reported by 1", "settled", "repeat 2", "report of 2",
                 "settled", "resends held", "reset", "all but 0 taken", "resends on", "SERVER", "others 1 of 2"},
                {}, 2);
    // What the rows held as history is held again at the server's start,
    // however many heartbeats followed the newest row: a restart nobody
    // reported, proven after the server's restart, judges it again.
    for (const int beats : {1, 5, 200}) {
        const QByteArray name = QStringLiteral("heartbeats, fire, reset, %1 heartbeats, a restart unheard on a clock "
                                               "standing still, the same fire, the server's restart, a fault")
                                    .arg(beats)
                                    .toUtf8();
        restartRows(name.constData(),
                    {"beats 3", "fire 21", "reset", QStringLiteral("beats %1").arg(beats), "restart with its heartbeat",
                     "beats 2", "fire 21", "settled", "SERVER", "fault 22"},
                    {"fault 22", "fire 21"}, 0);
    }
    restartRows("a restart unheard after 5 heartbeats, the same fire held as a copy, the server's restart, the next "
                "message proves it",
                {"beats 1", "fire 21", "reset", "beats 5", "restart unheard", "fire 21", "settled", "SERVER",
                 "fault 22"},
                {"fault 22", "fire 21"}, 0);
    // The heartbeat that settled a doubt stays the last message at its place
    // across the server's restart: its copy proves no restart, and a copy of
    // the restoration that proved the real one stays a copy (the settled
    // doubt showed the fault the old count's, which the restoration ended).
    restartRows("a restart unheard, a restoration proves it, a heartbeat settles the fault's doubt, its copy",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2", "SERVER", "repeat 0",
                 "repeat 2", "beats 1"},
                {}, 2);
    // The doubt, and the restoration kept as history because of it, stay
    // known across the server's restart: the heartbeat that settles the
    // doubt after it still ends the fault.
    restartRows("a restart unheard, a restoration on a heartbeat's place, the server's restart, the doubt settled",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "SERVER", "beats 2"}, {}, 2);
    restartRows("a restart unheard, a restoration on a heartbeat's place, the doubt settled, the server's restart",
                {"beats 3", "fault 21", "restart unheard", "fault end 21", "settled", "beats 2", "SERVER", "beats 1"},
                {}, 2);
    // Two places given one fire on doubt stay known across the server's
    // restart, and so does where the state goes once one is settled.
    restartRows("a fire resent after a reset and a newer fire, a restart silent proven, the server's restart, its "
                "messages on both places",
                {"beats 1", "resends held", "lose 1", "fire 21", "reset", "fire 21", "all but 1 taken", "resends on",
                 "restart silent", "fault 22", "SERVER", "resends held", "lose 1", "fault 23", "fault 24", "fault 25",
                 "all but 1 taken", "resends on"},
                {"fault 22", "fault 23", "fault 24", "fault 25", "fire 21"}, 1);
    // Where the state goes back to once the doubt is settled stays known
    // across the server's restart.
    restartRows("a fault, a reset, the fault again, a restart reported, the first fault repeated, the server's "
                "restart, its place filled",
                {"beats 1", "fault 21", "reset", "fault 21", "restart reported", "repeat 3", "SERVER", "fault 22"},
                {"fault 21", "fault 22"}, 0);
    restartRows("a fault resent after its restoration, a restart unheard, the server's restart, the doubt settled",
                {"beats 3", "resends held", "lose 1", "fault 21", "fault end 21", "all but 1 taken", "resends on",
                 "restart unheard", "fire 22", "settled", "SERVER", "beats 2"},
                {"fire 22"}, 2);
}

void TestControllerOrderServerRestarts::genuineMessagesShownReorderingsKeptAsHistory()
{
    runRow();
}

QTEST_GUILESS_MAIN(TestControllerOrderServerRestarts)
#include "tst_controllerorderserverrestarts.moc"
