#include "COrderKeeper.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QtTest>

#include <functional>

// Every history of a few arrivals on one link, at a small count (a lap of 8,
// a window of 3), judged by the order keeper and checked against an oracle
// that knows nothing of the keeper: the controller histories consistent with
// what arrived.  A history is made of what the controller does (numbers a
// heartbeat, a fault of device 1, its restoration, a fire of device 2, a
// reset; restarts with a report of the start or without one), what the
// network does with each numbered datagram (delivers it at once, holds it,
// delivers it again or late, at any later step while the link has numbered
// fewer than a lap of messages after it) and restarts of the server
// between arrivals.  The controller keeps the rules: it numbers nothing a
// window or more past its oldest message not acknowledged (heartbeats
// included) and nothing after a report of its start until the report is
// acknowledged; its clock stands still, so the same message reads the same;
// an acknowledgement names only the byte.
//
// At each step the states the clients are shown are checked:
// - no genuine state missing: each state on in the history (its messages
//   received, applied in the order the controller numbered them) is shown;
// - an ended state is shown only where some history consistent with the
//   arrivals (the same datagrams in the same order, the same restarts of the
//   server) still has it on.  Such a state is an ambiguous verdict, counted
//   by kind.
// The shortest failing history is printed.
//
// A step numbers one message (or a run of 2 to lap/2 heartbeats, each
// delivered once), delivers a datagram again, restarts the controller or the
// server.  CI runs every history of up to 4 steps (up to 16 arrivals), at
// most 3 of them other than a message numbered and delivered at once, at
// most 3 fault, fire or reset messages, from every first place of the count
// (about a minute); the consistent histories are sought a step further, with
// any heartbeats the server never heard.  A longer run (many minutes):
// ORDER_EXHAUSTIVE_STEPS=5 QTEST_FUNCTION_TIMEOUT=3600000, and
// ORDER_EXHAUSTIVE_SPECIAL, ORDER_EXHAUSTIVE_STATES, ORDER_EXHAUSTIVE_LAP and
// ORDER_EXHAUSTIVE_WINDOW widen it or change the count's geometry.
// Two kinds of history are left out of the checks (they still count among
// the consistent histories), as the order cannot tell them from old
// datagrams today: a history with a start nobody reported (the new count's
// messages are judged in the old one until the count proves the start); and
// (unless ORDER_EXHAUSTIVE_CROSSING=1) a datagram the server never heard,
// first delivered after a later reported start: where the server did not
// keep the old count's place for its byte, a restoration or a reset so
// delivered reads as the new count's and ends the old count's states.
namespace {

enum Kind : char { Beat = 'B', Fault = 'F', Ending = 'E', Fire = 'G', Reset = 'X', Report = 'S' };
const QList<char> kKinds{Beat, Fault, Ending, Fire, Reset};
// States, as bits.
const int kFaultOn = 1;
const int kFireOn = 2;

int envOr(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

struct Numbered
{
    int count = 0;
    int place = 0;
    char kind = Beat;
    int startNumber = 0;
    bool received = false;
};

// A row of the system log, as the server writes it and reads it back.
struct Row
{
    COrderedMessage message;
    qint64 place = 0;
    COrderKeeper::Verdict verdict = COrderKeeper::Verdict::News;
    QStringList ends;
};

struct World
{
    // The controller.
    QList<Numbered> numbered;
    int count = 0;
    int nextPlace = 0;
    int startNumber = 0;
    QList<int> unacknowledged; // indexes into numbered, current count
    bool reportAwaited = false;
    // The server.
    COrderKeeper keeper;
    QList<Row> rows;
    int shown = 0;
    // The history so far, and what the server saw of it.
    QStringList steps;
    QByteArray observed;
    int arrivals = 0;
    int special = 0;
    bool lastWasServerRestart = false;
    // A start nobody reported: until the count proves it, the new count's
    // messages are judged in the old one (see check).
    bool unreported = false;
    // The count the newest report of a start began.
    int reportedCount = 0;
};

class Explorer
{
public:
    int lap = 8;
    int window = 3;
    int maxSteps = 8;
    int maxSpecial = 3;
    int maxStates = 3;
    bool secondPass = false;
    // A datagram the server never heard, first delivered after a later
    // reported start (see the opening comment).
    bool crossing = false;

    qint64 histories = 0;
    int longest = 0;
    // Shortest failure of "no genuine state missing".
    QStringList missing;
    QString missingWhat;
    // Per observation: a state shown that the history had off (first pass),
    // and what the consistent histories have on (second pass).
    QHash<QByteArray, int> shownOff;
    QHash<QByteArray, QStringList> shownOffHistory;
    QHash<QByteArray, int> onSomewhere;
    // Every beginning of an observation in shownOff.
    QSet<QByteArray> prefixes;

    void explore(const World &world)
    {
        // The consistent histories may need more than the checked ones: a
        // few messages the server never hears, unbounded.
        if (secondPass)
            lostBeats(world);
        if (world.steps.size() >= maxSteps + (secondPass ? 1 : 0))
            return;
        for (int beats = 2; beats <= lap / 2; ++beats)
            beatsDelivered(world, beats);
        for (const char kind : kKinds) {
            numberAndDeliver(world, kind, true);
            if (world.special < maxSpecial)
                numberAndDeliver(world, kind, false);
        }
        if (world.special >= maxSpecial)
            return;
        for (int index = 0; index < world.numbered.size(); ++index) {
            const Numbered &numbered = world.numbered.at(index);
            const bool crosses = !numbered.received && numbered.count < world.reportedCount;
            if (world.numbered.size() - 1 - index < lap && (crossing || !crosses))
                deliverAgain(world, index);
        }
        restartController(world, true);
        restartController(world, false);
        if (world.arrivals > 0 && !world.lastWasServerRestart)
            restartServer(world);
    }

private:
    static COrderedMessage messageOf(const Numbered &numbered, int lapMask)
    {
        COrderedMessage message;
        message.sequence = numbered.place & lapMask;
        message.fingerprint = QString(QChar(numbered.kind));
        if (numbered.kind == Report)
            message.fingerprint += QString::number(numbered.startNumber);
        message.beat = numbered.kind == Beat;
        message.reset = numbered.kind == Reset;
        message.started = numbered.kind == Report;
        message.shows = numbered.kind == Fault || numbered.kind == Fire;
        if (numbered.kind == Fault || numbered.kind == Ending)
            message.identity = QStringLiteral("fault 1");
        else if (numbered.kind == Fire)
            message.identity = QStringLiteral("fire 2");
        message.controller = 1;
        message.payload = QChar(numbered.kind);
        return message;
    }

    static int stateOf(const QString &identity)
    {
        return identity == QLatin1String("fault 1") ? kFaultOn : identity == QLatin1String("fire 2") ? kFireOn : 0;
    }

    // What a client does with a message taken as news.
    static int applied(int shown, char kind)
    {
        switch (kind) {
        case Fault:
            return shown | kFaultOn;
        case Ending:
            return shown & ~kFaultOn;
        case Fire:
            return shown | kFireOn;
        case Reset:
            return 0;
        default:
            return shown;
        }
    }

    static int ended(int shown, const QStringList &ends)
    {
        for (const QString &identity : ends)
            shown &= ~stateOf(identity);
        return shown;
    }

    // The states on: the messages received, in the controller's order.
    static int truthOf(const World &world)
    {
        int on = 0;
        for (const Numbered &numbered : world.numbered) {
            if (numbered.received)
                on = applied(on, numbered.kind);
        }
        return on;
    }

    bool mayNumber(const World &world) const
    {
        if (world.reportAwaited)
            return false;
        for (const int index : world.unacknowledged) {
            if (world.nextPlace - world.numbered.at(index).place >= window)
                return false;
        }
        return true;
    }

    int stateMessages(const World &world) const
    {
        int states = 0;
        for (const Numbered &numbered : world.numbered)
            states += numbered.kind != Beat && numbered.kind != Report;
        return states;
    }

    void numberAndDeliver(const World &from, char kind, bool deliver)
    {
        if (!mayNumber(from) || (kind != Beat && stateMessages(from) >= maxStates + (secondPass ? 1 : 0)))
            return;
        World world = from;
        const int index = number(world, kind);
        world.steps << QStringLiteral("%1%2@%3%4")
                           .arg(deliver ? "" : "held ")
                           .arg(kind)
                           .arg(world.numbered.at(index).place)
                           .arg(world.count > 0 ? QStringLiteral("/c%1").arg(world.count) : QString());
        if (!deliver) {
            ++world.special;
            world.lastWasServerRestart = false;
            explore(world);
            return;
        }
        arrive(world, index);
    }

    // Heartbeats the server never hears, as many as the window lets go.
    void lostBeats(const World &from)
    {
        World world = from;
        while (mayNumber(world)) {
            number(world, Beat);
            explore(world);
        }
    }

    // Heartbeats in a row, each delivered once as it goes: one step.
    void beatsDelivered(const World &from, int beats)
    {
        World world = from;
        world.steps << QStringLiteral("%1 beats from %2").arg(beats).arg(world.nextPlace);
        for (int beat = 0; beat < beats; ++beat) {
            if (!mayNumber(world))
                return;
            const int index = number(world, Beat);
            take(world, index);
        }
        if (check(world))
            explore(world);
    }

    int number(World &world, char kind)
    {
        Numbered numbered;
        numbered.count = world.count;
        numbered.place = world.nextPlace++;
        numbered.kind = kind;
        numbered.startNumber = world.startNumber;
        world.numbered << numbered;
        const int index = int(world.numbered.size()) - 1;
        world.unacknowledged << index;
        return index;
    }

    void deliverAgain(const World &from, int index)
    {
        World world = from;
        const Numbered &numbered = world.numbered.at(index);
        world.steps << QStringLiteral("deliver %1@%2/c%3").arg(numbered.kind).arg(numbered.place).arg(numbered.count);
        ++world.special;
        arrive(world, index);
    }

    void restartController(const World &from, bool reported)
    {
        if (from.numbered.isEmpty())
            return;
        World world = from;
        ++world.count;
        world.nextPlace = 0;
        world.unacknowledged.clear();
        world.reportAwaited = false;
        ++world.special;
        if (!reported) {
            world.steps << QStringLiteral("restart unreported");
            world.unreported = true;
            world.lastWasServerRestart = false;
            explore(world);
            return;
        }
        ++world.startNumber;
        world.reportedCount = world.count;
        const int index = number(world, Report);
        world.reportAwaited = true;
        world.steps << QStringLiteral("restart reported S@0/c%1").arg(world.count);
        arrive(world, index);
    }

    void restartServer(const World &from)
    {
        World world = from;
        world.steps << QStringLiteral("server restart");
        world.observed.append(char(-1));
        ++world.special;
        world.lastWasServerRestart = true;
        if (!secondPass) {
            const COrderKept kept = world.keeper.kept();
            world.keeper = COrderKeeper(COrderWindow(window, lap));
            for (const Row &row : qAsConst(world.rows))
                world.keeper.restore(row.message, row.place, row.verdict, row.ends);
            world.keeper.restoreKept(kept);
        }
        if (check(world))
            explore(world);
    }

    void arrive(World &world, int index)
    {
        take(world, index);
        if (check(world))
            explore(world);
    }

    void take(World &world, int index) const
    {
        Numbered &numbered = world.numbered[index];
        numbered.received = true;
        const COrderedMessage message = messageOf(numbered, lap - 1);
        world.observed.append(char(message.sequence)).append(numbered.kind);
        if (numbered.kind == Report)
            world.observed.append(char(numbered.startNumber));
        ++world.arrivals;
        world.lastWasServerRestart = false;
        if (!secondPass)
            judge(world, message);
        acknowledge(world, message.sequence);
    }

    // As the server routes it: what the message proves judged again first,
    // each written as a row, then the message itself.
    static void judge(World &world, const COrderedMessage &message)
    {
        QStringList ends;
        QList<COrderKeeper::Retaken> retaken;
        qint64 place = 0;
        const COrderKeeper::Verdict verdict = world.keeper.judge(message, &ends, &retaken, &place);
        for (const COrderKeeper::Retaken &again : qAsConst(retaken)) {
            const char kind = again.payload.toChar().toLatin1();
            const COrderedMessage retakenMessage = messageFor(kind);
            if (again.shown) {
                world.rows << Row{retakenMessage, again.place, COrderKeeper::Verdict::News, {}};
            } else if (again.news) {
                world.rows << Row{retakenMessage, again.place, COrderKeeper::Verdict::News, {}};
                world.shown = applied(world.shown, kind);
            } else if (!again.ends.isEmpty()) {
                world.rows << Row{retakenMessage, again.place, COrderKeeper::Verdict::Older, again.ends};
                world.shown = ended(world.shown, again.ends);
            }
        }
        if (message.beat)
            return;
        world.rows << Row{message, place, verdict, ends};
        if (verdict == COrderKeeper::Verdict::News)
            world.shown = applied(world.shown, message.payload.toChar().toLatin1());
        else
            world.shown = ended(world.shown, ends);
    }

    // A message kept as history judged again: its own bytes, not the proof's.
    static COrderedMessage messageFor(char kind)
    {
        COrderedMessage message;
        message.fingerprint = QString(QChar(kind));
        message.reset = kind == Reset;
        message.shows = kind == Fault || kind == Fire;
        if (kind == Fault || kind == Ending)
            message.identity = QStringLiteral("fault 1");
        else if (kind == Fire)
            message.identity = QStringLiteral("fire 2");
        message.controller = 1;
        message.payload = QChar(kind);
        return message;
    }

    // The controller stops waiting for its message of the byte, whichever
    // datagram the acknowledgement answered.
    void acknowledge(World &world, int sequence) const
    {
        for (int i = 0; i < world.unacknowledged.size(); ++i) {
            const Numbered &numbered = world.numbered.at(world.unacknowledged.at(i));
            if ((numbered.place & (lap - 1)) == sequence) {
                if (numbered.kind == Report)
                    world.reportAwaited = false;
                world.unacknowledged.removeAt(i);
                return;
            }
        }
    }

    // False where nothing after it can matter (the second pass).
    bool check(const World &world)
    {
        ++histories;
        longest = qMax(longest, world.arrivals);
        const int truth = truthOf(world);
        if (secondPass) {
            if (!prefixes.contains(world.observed))
                return false;
            if (shownOff.contains(world.observed))
                onSomewhere[world.observed] |= truth;
            return true;
        }
        // Only a report of the start, or other bytes at a place the server saw
        // taken, proves a start: a start nobody reported may go unseen, and
        // the new count's messages are judged in the old one until then.
        if (world.unreported)
            return true;
        const int missed = truth & ~world.shown;
        if (missed && (missing.isEmpty() || world.steps.size() < missing.size())) {
            missing = world.steps;
            missingWhat = QStringLiteral("shown %1, on %2").arg(world.shown).arg(truth);
        }
        const int extra = world.shown & ~truth;
        if (extra) {
            shownOff[world.observed] |= extra;
            QStringList &shortest = shownOffHistory[world.observed];
            if (shortest.isEmpty() || world.steps.size() < shortest.size())
                shortest = world.steps;
        }
        return true;
    }
};

} // namespace

class TestOrderExhaustive : public QObject
{
    Q_OBJECT

private slots:
    void everyShortHistoryShowsWhatSomeConsistentHistoryHasOn();
};

void TestOrderExhaustive::everyShortHistoryShowsWhatSomeConsistentHistoryHasOn()
{
    Explorer explorer;
    explorer.lap = envOr("ORDER_EXHAUSTIVE_LAP", 8);
    explorer.window = envOr("ORDER_EXHAUSTIVE_WINDOW", 3);
    explorer.maxSteps = envOr("ORDER_EXHAUSTIVE_STEPS", 4);
    explorer.maxSpecial = envOr("ORDER_EXHAUSTIVE_SPECIAL", 3);
    explorer.maxStates = envOr("ORDER_EXHAUSTIVE_STATES", 3);
    explorer.crossing = envOr("ORDER_EXHAUSTIVE_CROSSING", 0) != 0;
    QElapsedTimer timer;
    timer.start();
    World world;
    world.keeper = COrderKeeper(COrderWindow(explorer.window, explorer.lap));
    for (int start = 0; start < explorer.lap; ++start) {
        world.nextPlace = start;
        explorer.explore(world);
    }
    const qint64 histories = explorer.histories;
    explorer.secondPass = true;
    for (auto each = explorer.shownOff.cbegin(); each != explorer.shownOff.cend(); ++each) {
        for (int length = 0; length <= each.key().size(); ++length)
            explorer.prefixes.insert(each.key().left(length));
    }
    explorer.histories = 0;
    for (int start = 0; start < explorer.lap; ++start) {
        world.nextPlace = start;
        explorer.explore(world);
    }
    int ambiguousFaults = 0;
    int ambiguousFires = 0;
    QStringList endedShown;
    for (auto each = explorer.shownOff.cbegin(); each != explorer.shownOff.cend(); ++each) {
        const int uncovered = each.value() & ~explorer.onSomewhere.value(each.key());
        const QStringList &steps = explorer.shownOffHistory.value(each.key());
        if (uncovered && (endedShown.isEmpty() || steps.size() < endedShown.size()))
            endedShown = steps;
        if (each.value() & ~uncovered & kFaultOn)
            ++ambiguousFaults;
        if (each.value() & ~uncovered & kFireOn)
            ++ambiguousFires;
    }
    qInfo("lap %d, window %d: %lld histories of up to %d steps (%d arrivals at most), %d ambiguous fault "
          "verdicts, %d ambiguous fire verdicts, %lld ms",
          explorer.lap, explorer.window, histories, explorer.maxSteps, explorer.longest, ambiguousFaults,
          ambiguousFires, timer.elapsed());
    QVERIFY2(explorer.missing.isEmpty(), qPrintable(QStringLiteral("a genuine state missing (%1): %2")
                                                        .arg(explorer.missingWhat, explorer.missing.join(", "))));
    QVERIFY2(endedShown.isEmpty(), qPrintable(QStringLiteral("an ended state shown that no consistent history has "
                                                             "on: %1")
                                                  .arg(endedShown.join(", "))));
    // When in doubt the keeper shows: both kinds of state meet such doubt.
    QVERIFY(ambiguousFaults > 0);
    QVERIFY(ambiguousFires > 0);
}

QTEST_MAIN(TestOrderExhaustive)
#include "tst_orderexhaustive.moc"
