#include "COrderHistoryExplorer.h"

namespace {
enum Kind : char {
    Beat = 'B',
    Fault = 'F',
    Ending = 'E',
    Fire = 'G',
    Reset = 'X',
    // The second controller's reset, and its report of a start.
    SecondReset = 'Y',
    Report = 'S',
    SecondReport = 'T',
};

bool isState(char kind)
{
    return kind != Beat && kind != Report && kind != SecondReport;
}
} // namespace

COrderHistoryExplorer::COrderHistoryExplorer(const Bounds &bounds) : m_bounds(bounds)
{
    if (m_bounds.firstPlaces.isEmpty()) {
        for (int place = 0; place < m_bounds.lap; ++place)
            m_bounds.firstPlaces << place;
    }
}

COrderHistoryExplorer::Result COrderHistoryExplorer::run()
{
    World world;
    world.keeper = COrderKeeper(COrderWindow(m_bounds.window, m_bounds.lap));
    sweep(world);
    Result result;
    result.histories = m_histories;
    result.longestArrivals = m_longestArrivals;
    result.longestSteps = m_longestSteps;
    result.missing = m_missing;
    result.missingWhat = m_missingWhat;
    if (!m_bounds.oracle)
        return result;
    m_secondPass = true;
    for (auto each = m_shownOff.cbegin(); each != m_shownOff.cend(); ++each) {
        for (int length = 0; length <= each.key().size(); ++length)
            m_prefixes.insert(each.key().left(length));
    }
    sweep(world);
    classify(&result);
    if (result.endedShown.isEmpty())
        return result;
    // A held datagram delivered late spends a step of the bounded search
    // though the arrivals it must match bound it already: the observations
    // left uncovered are sought again, their deliveries free.
    m_widened = true;
    m_prefixes.clear();
    m_visited.clear();
    for (auto each = m_shownOff.cbegin(); each != m_shownOff.cend(); ++each) {
        if (each.value() & ~m_onSomewhere.value(each.key())) {
            for (int length = 0; length <= each.key().size(); ++length)
                m_prefixes.insert(each.key().left(length));
        }
    }
    sweep(world);
    result.endedShown.clear();
    result.ambiguousFaults = 0;
    result.ambiguousFires = 0;
    classify(&result);
    return result;
}

void COrderHistoryExplorer::sweep(World world)
{
    for (const int start : qAsConst(m_bounds.firstPlaces)) {
        world.nextPlace = start;
        explore(world);
    }
}

void COrderHistoryExplorer::classify(Result *result) const
{
    for (auto each = m_shownOff.cbegin(); each != m_shownOff.cend(); ++each) {
        const int uncovered = each.value() & ~m_onSomewhere.value(each.key());
        const QStringList &steps = m_shownOffHistory.value(each.key());
        if (uncovered && (result->endedShown.isEmpty() || steps.size() < result->endedShown.size()))
            result->endedShown = steps;
        const int ambiguous = each.value() & ~uncovered;
        if (ambiguous & kFaultOn) {
            ++result->ambiguousFaults;
            if (result->shortestAmbiguousFault.isEmpty() || steps.size() < result->shortestAmbiguousFault.size())
                result->shortestAmbiguousFault = steps;
        }
        if (ambiguous & kFireOn) {
            ++result->ambiguousFires;
            if (result->shortestAmbiguousFire.isEmpty() || steps.size() < result->shortestAmbiguousFire.size())
                result->shortestAmbiguousFire = steps;
        }
    }
}

void COrderHistoryExplorer::explore(const World &world)
{
    // The consistent histories may need more than the checked ones: a few
    // messages the server never hears, unbounded.
    if (m_secondPass) {
        // What is consistent depends on the world, not on the way to it: a
        // world met before is not explored again.
        const QByteArray key = keyOf(world);
        if (m_visited.contains(key))
            return;
        m_visited.insert(key);
        lostBeat(world);
    }
    if (world.depth >= m_bounds.maxSteps + (m_secondPass ? 1 : 0))
        return;
    if (!m_secondPass && m_bounds.scriptEnds && !m_bounds.script.isEmpty() && world.depth >= m_bounds.script.size())
        return;
    if (scripted(world)) {
        for (int beats = 2; beats <= m_bounds.lap; ++beats)
            beatsDelivered(world, beats);
    } else {
        for (const int beats : qAsConst(m_bounds.beatRuns))
            beatsDelivered(world, beats);
    }
    for (const QChar kind : scripted(world) ? QStringLiteral("BFEGXYT") : m_bounds.kinds) {
        numberAndDeliver(world, kind.toLatin1(), true);
        if (scripted(world)
            || (m_bounds.hold && world.special < maxSpecial()
                && (m_bounds.holdKinds.isEmpty() || m_bounds.holdKinds.contains(kind))))
            numberAndDeliver(world, kind.toLatin1(), false);
    }
    // A consistent history may deliver any datagram again: the observation
    // it must match bounds it.
    const bool spent = world.special >= maxSpecial() && !scripted(world);
    if ((m_bounds.deliverAgain || scripted(world)) && (!spent || m_secondPass)) {
        for (int index = 0; index < world.numbered.size(); ++index) {
            const Numbered &numbered = world.numbered.at(index);
            const bool crosses = !numbered.received && numbered.count < world.reportedCount;
            const bool kind = m_bounds.againKinds.isEmpty() || m_bounds.againKinds.contains(numbered.kind)
                              || m_secondPass || scripted(world);
            const bool promised = !crosses || (m_bounds.crossing && (world.heardCounts >> numbered.count & 1));
            if (kind && world.numbered.size() - 1 - index < m_bounds.lap && (promised || m_secondPass))
                deliverAgain(world, index);
        }
    }
    if (spent)
        return;
    if (m_bounds.reportedRestart || scripted(world))
        restartController(world, true);
    if (m_bounds.unreportedRestart || scripted(world))
        restartController(world, false);
    if ((m_bounds.serverRestart || scripted(world)) && world.arrivals > 0 && !world.lastWasServerRestart)
        restartServer(world);
}

// The script's steps are taken whatever the bounds let other steps do.
bool COrderHistoryExplorer::scripted(const World &world) const
{
    return !m_secondPass && world.depth < m_bounds.script.size();
}

// In the first pass of a scripted run, only the script's next step; after
// a script that does not end the history, any.
// The consistent histories are sought a step further (see explore), with as
// many steps other than a message delivered at once.
int COrderHistoryExplorer::maxSpecial() const
{
    return m_bounds.maxSpecial;
}

void COrderHistoryExplorer::addStep(World &world, const QString &step) const
{
    ++world.depth;
    if (!m_secondPass)
        world.steps << step;
}

bool COrderHistoryExplorer::follows(const World &world, const QString &step) const
{
    if (m_secondPass || world.depth >= m_bounds.script.size())
        return !m_bounds.scriptEnds || m_secondPass || m_bounds.script.isEmpty();
    return m_bounds.script.at(world.depth) == step;
}

quint8 COrderHistoryExplorer::controllerOf(char kind) const
{
    if (m_bounds.controllers < 2)
        return 1;
    switch (kind) {
    case Fire:
    case SecondReset:
    case SecondReport:
        return 2;
    case Reset:
        // A reset naming no controller ends the states of every one.
        return 0;
    default:
        return 1;
    }
}

COrderedMessage COrderHistoryExplorer::messageOf(char kind) const
{
    COrderedMessage message;
    message.fingerprint = QString(QChar(kind));
    message.beat = kind == Beat;
    message.reset = kind == Reset || kind == SecondReset;
    message.started = kind == Report || kind == SecondReport;
    message.shows = kind == Fault || kind == Fire;
    if (kind == Fault || kind == Ending)
        message.identity = QStringLiteral("fault 1");
    else if (kind == Fire)
        message.identity = QStringLiteral("fire 2");
    message.controller = controllerOf(kind);
    message.payload = QChar(kind);
    return message;
}

COrderedMessage COrderHistoryExplorer::messageOf(const Numbered &numbered) const
{
    COrderedMessage message = messageOf(numbered.kind);
    message.sequence = numbered.place & (m_bounds.lap - 1);
    if (message.started)
        message.fingerprint += QString::number(numbered.startNumber);
    return message;
}

int COrderHistoryExplorer::stateOf(const QString &identity) const
{
    return identity == QLatin1String("fault 1") ? kFaultOn : identity == QLatin1String("fire 2") ? kFireOn : 0;
}

// What a client does with a message taken as news.
int COrderHistoryExplorer::applied(int shown, char kind) const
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
    case SecondReset:
        return shown & ~kFireOn;
    default:
        return shown;
    }
}

int COrderHistoryExplorer::ended(int shown, const QStringList &ends) const
{
    for (const QString &identity : ends)
        shown &= ~stateOf(identity);
    return shown;
}

// The states on: the messages received, in the order the link numbered them.
int COrderHistoryExplorer::truthOf(const World &world) const
{
    int on = 0;
    for (const Numbered &numbered : world.numbered) {
        if (numbered.received)
            on = applied(on, numbered.kind);
    }
    return on;
}

bool COrderHistoryExplorer::mayNumber(const World &world) const
{
    if (world.reportAwaited)
        return false;
    for (const int index : world.unacknowledged) {
        if (world.nextPlace - world.numbered.at(index).place >= m_bounds.window)
            return false;
    }
    return true;
}

bool COrderHistoryExplorer::mayNumberKind(const World &world, char kind) const
{
    if (!mayNumber(world))
        return false;
    if (kind == SecondReport || kind == SecondReset)
        return m_bounds.controllers > 1 && (kind != SecondReport || !world.secondReported);
    if (!isState(kind) || kind == Beat)
        return kind == Beat;
    return scripted(world) || stateMessages(world) < m_bounds.maxStates + (m_secondPass ? 1 : 0);
}

int COrderHistoryExplorer::stateMessages(const World &world) const
{
    int states = 0;
    for (const Numbered &numbered : world.numbered)
        states += isState(numbered.kind);
    return states;
}

void COrderHistoryExplorer::numberAndDeliver(const World &from, char kind, bool deliver)
{
    // The second controller's report goes as a power-on's does: at once.
    if (!mayNumberKind(from, kind) || (kind == SecondReport && !deliver))
        return;
    QString step;
    if (!m_secondPass) {
        step = QStringLiteral("%1%2@%3%4")
                   .arg(deliver ? "" : "held ")
                   .arg(kind)
                   .arg(from.nextPlace)
                   .arg(from.count > 0 ? QStringLiteral("/c%1").arg(from.count) : QString());
        if (!follows(from, step))
            return;
    }
    World world = from;
    if (kind == SecondReport) {
        // The link's count goes on; the keeper begins a count at the report.
        ++world.startNumbers[controllerOf(kind)];
        ++world.count;
        world.reportedCount = world.count;
        world.secondReported = true;
    }
    const int index = number(world, kind);
    addStep(world, step);
    if (kind == SecondReport)
        world.reportAwaited = true;
    if (!deliver) {
        ++world.special;
        world.lastWasServerRestart = false;
        explore(world);
        return;
    }
    arrive(world, index);
}

// A heartbeat the server never hears, as the window lets it go (the next
// world numbers the next).
void COrderHistoryExplorer::lostBeat(const World &from)
{
    World world = from;
    while (mayNumber(world)) {
        number(world, Beat);
        explore(world);
    }
}

QByteArray COrderHistoryExplorer::keyOf(const World &world) const
{
    QByteArray key = world.observed;
    key.append(char(-2));
    for (const Numbered &numbered : world.numbered) {
        key.append(char(numbered.count)).append(char(numbered.place)).append(numbered.kind);
        key.append(char(numbered.startNumber)).append(char(numbered.received));
    }
    key.append(char(-2));
    for (const int index : world.unacknowledged)
        key.append(char(index));
    const char flags = char(world.reportAwaited | world.secondReported << 1 | world.unreported << 2
                            | world.lastWasServerRestart << 3);
    key.append(char(world.count)).append(char(world.nextPlace)).append(flags);
    key.append(char(world.startNumbers[1])).append(char(world.startNumbers[2]));
    key.append(char(world.special)).append(char(world.depth)).append(char(world.reportedCount));
    return key;
}

// Heartbeats in a row, each delivered once as it goes: one step.
void COrderHistoryExplorer::beatsDelivered(const World &from, int beats)
{
    QString step;
    if (!m_secondPass) {
        step = QStringLiteral("%1 beats from %2").arg(beats).arg(from.nextPlace);
        if (!follows(from, step))
            return;
    }
    World world = from;
    addStep(world, step);
    for (int beat = 0; beat < beats; ++beat) {
        if (!mayNumber(world))
            return;
        const int index = number(world, Beat);
        take(world, index);
    }
    if (check(world))
        explore(world);
}

int COrderHistoryExplorer::number(World &world, char kind) const
{
    Numbered numbered;
    numbered.count = world.count;
    numbered.place = world.nextPlace++;
    numbered.kind = kind;
    numbered.startNumber = world.startNumbers[controllerOf(kind)];
    world.numbered << numbered;
    const int index = int(world.numbered.size()) - 1;
    world.unacknowledged << index;
    return index;
}

void COrderHistoryExplorer::deliverAgain(const World &from, int index)
{
    QString step;
    if (!m_secondPass) {
        const Numbered &numbered = from.numbered.at(index);
        step = QStringLiteral("deliver %1@%2/c%3").arg(numbered.kind).arg(numbered.place).arg(numbered.count);
        if (!follows(from, step))
            return;
    }
    World world = from;
    if (!m_widened)
        addStep(world, step);
    if (!m_secondPass)
        ++world.special;
    arrive(world, index);
}

void COrderHistoryExplorer::restartController(const World &from, bool reported)
{
    if (from.numbered.isEmpty())
        return;
    QString step;
    if (!m_secondPass) {
        step = reported ? QStringLiteral("restart reported S@0/c%1").arg(from.count + 1)
                        : QStringLiteral("restart unreported");
        if (!follows(from, step))
            return;
    }
    World world = from;
    ++world.count;
    world.nextPlace = 0;
    world.unacknowledged.clear();
    world.reportAwaited = false;
    world.secondReported = false;
    ++world.special;
    addStep(world, step);
    if (!reported) {
        world.unreported = true;
        world.lastWasServerRestart = false;
        explore(world);
        return;
    }
    if (!m_secondPass) {
        beginReportedCount(world, Report, 0);
        return;
    }
    // The restarted count may begin at any byte, and behind one link the
    // first report of a power-on may be either controller's: the server
    // cannot tell it from the second controller's report while the link's
    // count goes on.
    for (int firstPlace = 0; firstPlace < m_bounds.lap; ++firstPlace) {
        for (const char report : {Report, SecondReport}) {
            if (report == SecondReport && m_bounds.controllers < 2)
                continue;
            // Only a report the observation goes on with is worth a world.
            const QByteArray observed = world.observed + char(firstPlace) + report
                                        + char(world.startNumbers[controllerOf(report)] + 1);
            if (m_prefixes.contains(observed))
                beginReportedCount(world, report, firstPlace);
        }
    }
}

void COrderHistoryExplorer::beginReportedCount(const World &from, char report, int firstPlace)
{
    World world = from;
    world.nextPlace = firstPlace;
    ++world.startNumbers[controllerOf(report)];
    world.reportedCount = world.count;
    world.secondReported = report == SecondReport;
    const int index = number(world, report);
    world.reportAwaited = true;
    arrive(world, index);
}

void COrderHistoryExplorer::restartServer(const World &from)
{
    const QString step = QStringLiteral("server restart");
    if (!m_secondPass && !follows(from, step))
        return;
    World world = from;
    addStep(world, step);
    world.observed.append(char(-1));
    ++world.special;
    world.lastWasServerRestart = true;
    if (!m_secondPass) {
        const COrderKept kept = world.keeper.kept();
        world.keeper = COrderKeeper(COrderWindow(m_bounds.window, m_bounds.lap));
        for (const Row &row : qAsConst(world.rows))
            world.keeper.restore(row.message, row.place, row.verdict, row.ends);
        world.keeper.restoreKept(kept);
    }
    if (check(world))
        explore(world);
}

void COrderHistoryExplorer::arrive(World &world, int index)
{
    take(world, index);
    if (check(world))
        explore(world);
}

void COrderHistoryExplorer::take(World &world, int index) const
{
    Numbered &numbered = world.numbered[index];
    numbered.received = true;
    if (numbered.count >= world.reportedCount)
        world.heardCounts |= 1 << numbered.count;
    const COrderedMessage message = messageOf(numbered);
    world.observed.append(char(message.sequence)).append(numbered.kind);
    if (message.started)
        world.observed.append(char(numbered.startNumber));
    ++world.arrivals;
    world.lastWasServerRestart = false;
    if (!m_secondPass)
        judge(world, message);
    acknowledge(world, message.sequence);
}

// As the server routes it: what the message proves judged again first, each
// written as a row, then the message itself.
void COrderHistoryExplorer::judge(World &world, const COrderedMessage &message) const
{
    QStringList ends;
    QList<COrderKeeper::Retaken> retaken;
    qint64 place = 0;
    const COrderKeeper::Verdict verdict = world.keeper.judge(message, &ends, &retaken, &place);
    for (const COrderKeeper::Retaken &again : qAsConst(retaken)) {
        const char kind = again.payload.toChar().toLatin1();
        const COrderedMessage retakenMessage = messageOf(kind);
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

// The controller stops waiting for its message of the byte, whichever
// datagram the acknowledgement answered.
void COrderHistoryExplorer::acknowledge(World &world, int sequence) const
{
    for (int i = 0; i < world.unacknowledged.size(); ++i) {
        const Numbered &numbered = world.numbered.at(world.unacknowledged.at(i));
        if ((numbered.place & (m_bounds.lap - 1)) == sequence) {
            if (numbered.kind == Report || numbered.kind == SecondReport)
                world.reportAwaited = false;
            world.unacknowledged.removeAt(i);
            return;
        }
    }
}

// False where nothing after it can matter (the second pass).
bool COrderHistoryExplorer::check(const World &world)
{
    ++m_histories;
    m_longestArrivals = qMax(m_longestArrivals, world.arrivals);
    m_longestSteps = qMax(m_longestSteps, world.depth);
    const int truth = truthOf(world);
    if (m_secondPass) {
        if (!m_prefixes.contains(world.observed))
            return false;
        if (m_shownOff.contains(world.observed))
            m_onSomewhere[world.observed] |= truth;
        return true;
    }
    // Only a report of the start, or other bytes at a place the server saw
    // taken, proves a start: a start nobody reported may go unseen, and the
    // new count's messages are judged in the old one until then.
    if (world.unreported)
        return true;
    const int missed = truth & ~world.shown;
    if (missed && m_bounds.listMissing)
        qInfo("missing: %s", qPrintable(world.steps.join(QStringLiteral(", "))));
    if (missed && (m_missing.isEmpty() || world.depth < m_missing.size())) {
        m_missing = world.steps;
        m_missingWhat = QStringLiteral("shown %1, on %2").arg(world.shown).arg(truth);
    }
    const int extra = world.shown & ~truth;
    if (extra) {
        m_shownOff[world.observed] |= extra;
        QStringList &shortest = m_shownOffHistory[world.observed];
        if (shortest.isEmpty() || world.depth < shortest.size())
            shortest = world.steps;
    }
    return true;
}
