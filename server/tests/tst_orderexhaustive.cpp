#include "COrderHistoryExplorer.h"

#include <QElapsedTimer>
#include <QtTest>

// Every history of a few arrivals on one link, at a small count (a lap of 8,
// a window of 3), judged by the order keeper and checked against an oracle
// that knows nothing of the keeper: the controller histories consistent with
// what arrived (COrderHistoryExplorer).  The controller keeps the rules: it
// numbers nothing a window or more past its oldest message not acknowledged
// (heartbeats included) and nothing after a report of its start until the
// report is acknowledged; its clock stands still, so the same message reads
// the same; an acknowledgement names only the byte.
//
// At each step the states the clients are shown are checked:
// - no genuine state missing: each state on in the history (its messages
//   received, applied in the order the link numbered them) is shown;
// - an ended state is shown only where some history consistent with the
//   arrivals (the same datagrams in the same order, the same restarts of the
//   server) still has it on.  Such a state is an ambiguous verdict, counted
//   by kind; an ambiguous verdict never excuses a state missing.
// The shortest failing history is printed.
//
// CI runs every history of up to 4 steps (up to 16 arrivals), at most 3 of
// them other than a message numbered and delivered at once, at most 3
// fault, fire or reset messages, from every first place of the count; the
// consistent histories are sought a step further (and deliver any datagram
// again), with any heartbeats the server never heard, and a restarted count
// may begin at any byte with either controller's report first: a power-on
// of the link's controllers whose second controller reports first reads as
// that controller's report while the count goes on.  An observation they
// leave uncovered is sought again, alone, with its late deliveries spending
// no step: messages of the earlier count held back across the start and
// delivered after it are bounded by the arrivals they must match, not by
// the step bound.  The same with two controllers behind the link.  Beside
// them, families of longer histories (up to 12 steps) with fewer kinds of
// step reach the corners a short history cannot: a heartbeat copy first
// heard beyond the window, a reported start on a clock that stands still,
// an acknowledgement of an old copy's byte ending the wait for a lost
// message (with the server's restart too).  The families check that no genuine state is missing: their
// consistent histories would be as narrow as they are.
// A longer run (5,206,840 histories of one controller: 13 minutes and 9 GB
// of memory on one core): ORDER_EXHAUSTIVE_STEPS=5
// QTEST_FUNCTION_TIMEOUT=3600000; ORDER_EXHAUSTIVE_SPECIAL,
// ORDER_EXHAUSTIVE_STATES, ORDER_EXHAUSTIVE_LAP and ORDER_EXHAUSTIVE_WINDOW
// widen it or change the count's geometry.  ORDER_EXHAUSTIVE_FAMILY runs a
// family of one's own in place of the rows of deeperFamilies (their words
// show how; "script=" replays one history as printed, spaces written "_"),
// ORDER_EXHAUSTIVE_LIST=1 prints every history that misses a state, and
// ORDER_EXHAUSTIVE_KNOWN=1 adds the histories the order is known to fail
// today.
// Two kinds of history are left out of the checks (they still count among
// the consistent histories): a history with a start nobody reported (the
// new count's messages are judged in the old one until the count proves the
// start); and (unless ORDER_EXHAUSTIVE_CROSSING=1) a datagram the server
// never heard, first delivered after a later reported start: where the
// server did not keep the old count's place for its byte, a restoration or
// a reset so delivered reads as the new count's and ends the old count's
// states.  Even then a datagram of a count the server heard no message of
// before the start is left out: the server promises nothing of it
// (docs/site.md, section 8).
namespace {

using Bounds = COrderHistoryExplorer::Bounds;
using Result = COrderHistoryExplorer::Result;

int envOr(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

QList<int> numbersOf(const QString &text)
{
    QList<int> numbers;
    for (const QString &number : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        numbers << number.toInt();
    return numbers;
}

// Words such as "steps=7 kinds=BFG runs=3/4 moves=hrs": the step kinds
// besides numbering a message and delivering it at once are h (hold it), a
// (deliver one again), r and u (a restart reported, unreported), s (a
// restart of the server), c (crossing, see above).
Bounds boundsOf(const QString &words)
{
    Bounds bounds;
    bounds.lap = envOr("ORDER_EXHAUSTIVE_LAP", bounds.lap);
    bounds.window = envOr("ORDER_EXHAUSTIVE_WINDOW", bounds.window);
    bounds.crossing = envOr("ORDER_EXHAUSTIVE_CROSSING", 0) != 0;
    bounds.listMissing = envOr("ORDER_EXHAUSTIVE_LIST", 0) != 0;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = word.section(QLatin1Char('='), 0, 0);
        const QString value = word.section(QLatin1Char('='), 1);
        if (key == QLatin1String("steps"))
            bounds.maxSteps = value.toInt();
        else if (key == QLatin1String("special"))
            bounds.maxSpecial = value.toInt();
        else if (key == QLatin1String("states"))
            bounds.maxStates = value.toInt();
        else if (key == QLatin1String("controllers"))
            bounds.controllers = value.toInt();
        else if (key == QLatin1String("kinds"))
            bounds.kinds = value;
        else if (key == QLatin1String("again"))
            bounds.againKinds = value;
        else if (key == QLatin1String("holds"))
            bounds.holdKinds = value;
        else if (key == QLatin1String("runs"))
            bounds.beatRuns = numbersOf(value);
        else if (key == QLatin1String("first"))
            bounds.firstPlaces = numbersOf(value);
        else if (key == QLatin1String("script") || key == QLatin1String("prefix")) {
            bounds.script = QString(value).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(','));
            bounds.scriptEnds = key == QLatin1String("script");
        }
        else if (key == QLatin1String("oracle"))
            bounds.oracle = value.toInt() != 0;
        else if (key == QLatin1String("moves")) {
            bounds.hold = value.contains(QLatin1Char('h'));
            bounds.deliverAgain = value.contains(QLatin1Char('a'));
            bounds.reportedRestart = value.contains(QLatin1Char('r'));
            bounds.unreportedRestart = value.contains(QLatin1Char('u'));
            bounds.serverRestart = value.contains(QLatin1Char('s'));
            bounds.crossing = bounds.crossing || value.contains(QLatin1Char('c'));
        } else
            qFatal("unknown word %s", qPrintable(word));
    }
    return bounds;
}

Result explored(const Bounds &bounds, const char *name)
{
    QElapsedTimer timer;
    timer.start();
    const Result result = COrderHistoryExplorer(bounds).run();
    qInfo("%s: lap %d, window %d: %lld histories of up to %d steps (%d arrivals at most), %d ambiguous fault "
          "verdicts, %d ambiguous fire verdicts, %lld ms",
          name, bounds.lap, bounds.window, result.histories, result.longestSteps, result.longestArrivals,
          result.ambiguousFaults, result.ambiguousFires, timer.elapsed());
    if (!result.shortestAmbiguousFault.isEmpty() || !result.shortestAmbiguousFire.isEmpty())
        qInfo("shortest ambiguous: fault: %s; fire: %s", qPrintable(result.shortestAmbiguousFault.join(", ")),
              qPrintable(result.shortestAmbiguousFire.join(", ")));
    return result;
}

void verifyHolds(const Result &result)
{
    QVERIFY2(result.missing.isEmpty(), qPrintable(QStringLiteral("a genuine state missing (%1): %2")
                                                      .arg(result.missingWhat, result.missing.join(", "))));
    QVERIFY2(result.endedShown.isEmpty(), qPrintable(QStringLiteral("an ended state shown that no consistent "
                                                                    "history has on: %1")
                                                         .arg(result.endedShown.join(", "))));
}

} // namespace

class TestOrderExhaustive : public QObject
{
    Q_OBJECT

private slots:
    void everyShortHistoryShowsWhatSomeConsistentHistoryHasOn();
    void twoControllersBehindOneLink();
    void deeperFamilies_data();
    void deeperFamilies();
    void aKnownAmbiguousHistoryIsClassifiedSo_data();
    void aKnownAmbiguousHistoryIsClassifiedSo();
};

void TestOrderExhaustive::everyShortHistoryShowsWhatSomeConsistentHistoryHasOn()
{
    Bounds bounds = boundsOf(QString());
    bounds.maxSteps = envOr("ORDER_EXHAUSTIVE_STEPS", 4);
    bounds.maxSpecial = envOr("ORDER_EXHAUSTIVE_SPECIAL", 3);
    bounds.maxStates = envOr("ORDER_EXHAUSTIVE_STATES", 3);
    for (int beats = 2; beats <= bounds.lap / 2; ++beats)
        bounds.beatRuns << beats;
    const Result result = explored(bounds, "every short history");
    verifyHolds(result);
    // When in doubt the keeper shows: both kinds of state meet such doubt.
    QVERIFY(result.ambiguousFaults > 0);
    QVERIFY(result.ambiguousFires > 0);
}

void TestOrderExhaustive::twoControllersBehindOneLink()
{
    const Result result = explored(boundsOf(QStringLiteral("controllers=2 kinds=BFEGXYT steps=4 runs=2/4 moves=hraus")),
                                   "two controllers");
    verifyHolds(result);
    QVERIFY(result.ambiguousFaults > 0);
    QVERIFY(result.ambiguousFires > 0);
}

void TestOrderExhaustive::deeperFamilies_data()
{
    QTest::addColumn<QString>("words");
    const QString own = qEnvironmentVariable("ORDER_EXHAUSTIVE_FAMILY");
    if (!own.isEmpty()) {
        QTest::newRow("own") << own;
        return;
    }
    QTest::newRow("heartbeats, a reset held, a fire, copies up to a lap")
        << QStringLiteral("steps=5 kinds=BGX runs=4 holds=X moves=ha special=3 states=2 oracle=0");
    QTest::newRow("a reported start on a still clock, heartbeats, a reset and a fire after it")
        << QStringLiteral("steps=5 kinds=BGX runs=3/4 moves=rs special=2 states=2 oracle=0");
    // The old count ended a fire at the place the new count's fire takes,
    // and an old restoration's copy is acknowledged by the byte of the new
    // count's fault the network holds.
    const QString acknowledgedByACopy = QStringLiteral(
        "first=1 prefix=E@1,2_beats_from_2,G@4,X@5,restart_reported_S@0/c1,held_F@1/c1,deliver_E@1/c0 ");
    QTest::newRow("an old copy acknowledged with a held fault's byte, then heartbeats, a fire, the fault")
        << acknowledgedByACopy
               + QStringLiteral("steps=12 special=7 states=6 kinds=BFG runs=2/3 holds=F again=F moves=has oracle=0");
    // A copy a lap old whose byte lands within the window ahead, past a
    // place never acknowledged: the controller cannot have numbered that
    // place yet.  (The second history also holds with every kind of move,
    // in about a minute: moves=hraus.)
    QTest::newRow("a heartbeat copy a lap ahead of a held reset, past a place never heard")
        << QStringLiteral("first=0 steps=6 oracle=0 "
                          "script=3_beats_from_0,held_X@3,B@4,G@5,deliver_B@0/c0,deliver_X@3/c0");
    QTest::newRow("a fault's copy after its restoration, a place between never heard")
        << QStringLiteral("steps=5 runs=2/3/4 moves=ha "
                          "script=F@6,4_beats_from_7,held_B@11,E@12,deliver_F@6/c0");
    // After a reported start, a copy of an earlier count's heartbeat or
    // restoration may be the new count's own message with the same bytes:
    // the place its byte gives in the new count is held on doubt, so the
    // new count's fire there proves no restart nobody made, and the copy
    // come again a lap on is that copy again.
    const QString oldCount = QStringLiteral("first=1 steps=10 oracle=0 script=E@1,2_beats_from_2,G@4,X@5,");
    QTest::newRow("an old restoration's copy on the byte of the new count's fault, old heartbeats ahead of it")
        << oldCount + QStringLiteral("restart_reported_S@0/c1,F@1/c1,deliver_B@2/c0,deliver_B@3/c0,G@2/c1,"
                                     "deliver_E@1/c0");
    QTest::newRow("the new count's restoration like the old count's, repeated after a new fault")
        << oldCount + QStringLiteral("restart_reported_S@0/c1,E@1/c1,2_beats_from_2,2_beats_from_4,F@6/c1,"
                                     "deliver_E@1/c1");
    // A held datagram of the earlier count delivered after a reported
    // start lands on a place before the report's: the report is
    // acknowledged before the controller numbers anything new, so it is the
    // earlier count's message, judged at that count's place of its byte.
    QTest::newRow("an earlier count's held fault, its restoration heard, delivered after a reported start")
        << QStringLiteral("first=7 steps=5 moves=hrc script=held_F@7,E@8,restart_reported_S@0/c1,deliver_F@7/c0");
    QTest::newRow("an earlier count's held fire, the reset heard, delivered beyond the window after a reported start")
        << QStringLiteral("first=4 steps=5 moves=hrc script=held_F@4,X@5,restart_reported_S@0/c1,deliver_F@4/c0");
    QTest::newRow("two controllers: a held fire, the reset heard, a start reported, the fire delivered")
        << QStringLiteral("controllers=2 kinds=BFEGXYT first=3 steps=5 moves=hrc "
                          "script=held_G@3,Y@4,T@5,deliver_G@3/c0");
    if (envOr("ORDER_EXHAUSTIVE_KNOWN", 0) == 0)
        return;
    QTest::newRow("known: two reported starts, a copy of the middle count's restoration")
        << oldCount + QStringLiteral("restart_reported_S@0/c1,E@1/c1,F@2/c1,restart_reported_S@0/c2,"
                                     "deliver_E@1/c1");
}

void TestOrderExhaustive::deeperFamilies()
{
    QFETCH(QString, words);
    const Result result = explored(boundsOf(words), QTest::currentDataTag());
    verifyHolds(result);
}

// A copy a lap old, or the controller's own message with the same bytes a
// lap on (heartbeats the server never heard between): both are consistent,
// and the state is shown.
void TestOrderExhaustive::aKnownAmbiguousHistoryIsClassifiedSo_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("state");
    QTest::newRow("a fault repeated a lap on, its restoration between")
        << QStringList{"F@3", "4 beats from 4", "X@8", "deliver F@3/c0"} << int(COrderHistoryExplorer::kFaultOn);
    QTest::newRow("a fire repeated a lap on, a reset between")
        << QStringList{"G@7", "X@8", "4 beats from 9", "deliver G@7/c0"} << int(COrderHistoryExplorer::kFireOn);
}

void TestOrderExhaustive::aKnownAmbiguousHistoryIsClassifiedSo()
{
    QFETCH(QStringList, script);
    QFETCH(int, state);
    Bounds bounds = boundsOf(QStringLiteral("runs=2/3/4 moves=hraus"));
    bounds.maxSteps = int(script.size());
    bounds.script = script;
    const Result result = COrderHistoryExplorer(bounds).run();
    QCOMPARE(result.longestSteps, int(script.size()));
    verifyHolds(result);
    QCOMPARE(result.ambiguousFaults, state == COrderHistoryExplorer::kFaultOn ? 1 : 0);
    QCOMPARE(result.ambiguousFires, state == COrderHistoryExplorer::kFireOn ? 1 : 0);
}

QTEST_MAIN(TestOrderExhaustive)
#include "tst_orderexhaustive.moc"
