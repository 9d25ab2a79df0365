#include "COrderKeeper.h"

#include <algorithm>

#include <QMap>

namespace {
// Where a count starts: far enough from 0 that a message placed behind the
// first one taken keeps a place above every "none".
const qint64 kStart = 1 << 16;
} // namespace

COrderKeeper::COrderKeeper(const COrderWindow &geometry)
    : m_geometry(geometry), m_held(geometry), m_shown(geometry), m_doubts(geometry.window()), m_earlier(geometry)
{
}

COrderKeeper::Verdict COrderKeeper::judge(const COrderedMessage &message, QStringList *ends,
                                          QList<Retaken> *retaken, qint64 *place)
{
    qint64 unused = 0;
    qint64 &position = place ? *place : unused;
    position = 0;
    if (message.sequence < 0) {
        const bool copy = !m_lastUncounted.isEmpty() && m_lastUncounted == message.fingerprint;
        m_lastUncounted.clear();
        return copy ? Verdict::Copy : Verdict::News;
    }
    const quint8 sequence = quint8(message.sequence);
    if (isCopy(message)) {
        position = m_taken.value(sequence).position;
        if (!message.beat)
            m_held.hold(message, position);
        return Verdict::Copy;
    }
    qint64 lapBehind = 0;
    if (isRepeatALapBehind(message, &lapBehind))
        return judgeRepeatALapBehind(message, lapBehind, &position);
    qint64 earlier = 0;
    if (isCopyOfEarlierCount(message, &earlier) && !showsOnPlaceHeldOnDoubt(message))
        return judgeEarlierCopy(message, earlier, &position);
    // A report of the start carries which start it is: other bytes than a
    // report taken at its place are a new start, never the network's copy.
    if (message.started) {
        position = judgeReport(message, retaken);
        return Verdict::News;
    }
    if (mayBeUnheardOfEarlierCount(message, &position))
        return judgeAt(message, ends, position);
    if (!locate(sequence, &position))
        return judgeBeyondWindow(message, ends, &position);
    // Asked before the doubt is settled: a place given on doubt proves no
    // restart, whatever settles it.
    const bool takenByOthers = isTakenByOthers(message, position) || isTakenInEarlierCount(message, position);
    settleDoubt(message, position, retaken);
    if (!takenByOthers) {
        settleBeforeLaterReport(message, position, retaken);
        if (!m_acknowledgedElsewhere.contains(sequence))
            settleAWindowAhead(message, position, retaken);
    }
    m_acknowledgedElsewhere.remove(sequence);
    if (takenByOthers) {
        // It takes the place its byte gives it, the first of the new count:
        // what the proof put after it on doubt stays after it, so a reset or
        // a restoration that proves the restart ends nothing that may be
        // the new count's.
        position = restartCount(sequence, false, retaken);
    } else if (message.beat) {
        // Ahead, the count as it stands; at or behind the newest a datagram
        // the network delayed or repeated, which moves nothing.
        take(message, position);
        return Verdict::News;
    }
    if (message.reset ? m_marks.isOvertaken(message, position, ends) : isOlder(message, position)) {
        // Its copies are copies of history; what it still ends is its own.
        settling().noteOverruled(message, position);
        if (message.reset)
            mark(message, position);
        setTaken(sequence, {position, message.fingerprint, true});
        m_held.hold(message, position);
        return Verdict::Older;
    }
    take(message, position);
    return Verdict::News;
}

COrderKeeper::Verdict COrderKeeper::judgePart(const COrderedMessage &message)
{
    if (message.sequence < 0 || !m_counting)
        return Verdict::News;
    const auto taken = m_taken.constFind(quint8(message.sequence));
    if (taken == m_taken.constEnd() || !taken->placed)
        return Verdict::News;
    if (isOlder(message, taken->position))
        return Verdict::Older;
    mark(message, taken->position);
    return Verdict::News;
}

void COrderKeeper::restore(const COrderedMessage &message, qint64 place, Verdict verdict, const QStringList &ends)
{
    const bool news = verdict == Verdict::News;
    if (message.sequence < 0) {
        if (news)
            m_lastUncounted = message.fingerprint;
        return;
    }
    if (message.beat)
        return;
    if (place <= 0) {
        if (news)
            restoreUnplaced(message);
        return;
    }
    if (!news) {
        restoreHistory(message, place, verdict, ends);
        return;
    }
    if (!m_counting || place > m_newest) {
        m_counting = true;
        m_newest = place;
        m_held.clear();
    }
    // A datagram held back from beyond the window was taken behind the
    // newest message of its byte.
    const auto taken = m_taken.constFind(quint8(message.sequence));
    if (taken == m_taken.cend() || taken->position <= place)
        setTaken(quint8(message.sequence), {place, message.fingerprint, true});
    mark(message, place);
    if (message.shows)
        m_shown.note(message, place, m_newest);
    else if (!message.identity.isEmpty() && !message.reset)
        noteRestoredEnder(message, place);
    if (message.started)
        m_reportedFrom = qMax(m_reportedFrom, place);
}

// A doubt kept across the restart names the restoration that ends its state
// by its place; a newer restoration of the same device may since be the
// device's newest, so the rows' restorations within a lap are kept by place
// until the doubts are restored.
void COrderKeeper::noteRestoredEnder(const COrderedMessage &message, qint64 place)
{
    m_restoredEnders.insert(place, {message, place});
    while (m_restoredEnders.size() > lap())
        m_restoredEnders.erase(m_restoredEnders.begin());
}

// As judge left it: an older message takes its place and a reset still
// marks what it ended; a copy only is held.  The rows come back at the
// places their messages were taken at, and a state put ahead on doubt gets
// its place back only once the doubts are restored: so a reset ends again
// just the states its row names, not every state whose row lies behind it.
void COrderKeeper::restoreHistory(const COrderedMessage &message, qint64 place, Verdict verdict,
                                  const QStringList &ends)
{
    if (verdict == Verdict::Older) {
        if (message.reset)
            m_marks.markReset(message, place, ends);
        // A second row of a message that ended a state once a doubt was
        // settled comes after the rows of newer messages of its byte.
        const auto taken = m_taken.constFind(quint8(message.sequence));
        if (taken == m_taken.cend() || taken->position <= place)
            setTaken(quint8(message.sequence), {place, message.fingerprint, true});
    }
    m_held.hold(message, place);
    m_held.noteRow(message, place);
}

// A message shown before a proof of a restart nobody reported keeps a place
// the new count gives it, which can lie ahead of the newest message: its
// row is no message that moved the count.
void COrderKeeper::restoreCount(qint64 newest)
{
    if (newest <= 0)
        return;
    if (!m_counting || newest > m_newest) {
        m_newest = newest;
        m_held.clear();
    } else if (isInWindow(newest)) {
        m_newest = newest;
    }
    m_counting = true;
}

void COrderKeeper::restoreBeat(qint64 place, const QString &fingerprint)
{
    if (!m_counting || !isInLapBehind(place))
        return;
    const quint8 sequence = byteOf(place);
    const auto taken = m_taken.constFind(sequence);
    if (taken == m_taken.constEnd() || taken->position <= place)
        setTaken(sequence, {place, fingerprint, true, true});
}

COrderKept::Places COrderKeeper::beatsInLap() const
{
    COrderKept::Places beats;
    if (!m_counting)
        return beats;
    for (const Taken &taken : m_taken) {
        if (taken.beat && isInLapBehind(taken.position))
            beats.append({taken.position, taken.fingerprint});
    }
    std::sort(beats.begin(), beats.end());
    return beats;
}

// A row that does not say where the count stood: its place is where the
// rows before it put it, and what it repeats is known for a copy.
void COrderKeeper::restoreUnplaced(const COrderedMessage &message)
{
    const quint8 sequence = quint8(message.sequence);
    qint64 position = 0;
    if (!locate(sequence, &position) || isOlder(message, position)) {
        // The log took it as news, so the count went round or started
        // afresh since the rows before it: they place nothing any more.
        beginCount(sequence);
        position = m_newest;
    }
    m_counting = true;
    advanceTo(qMax(m_newest, position));
    setTaken(sequence, {position, message.fingerprint, false});
    mark(message, position);
}

// The same bytes under the same sequence byte, where the count puts the
// message taken before: ahead of the newest within the window it is a new
// message that happens to read the same (a clock that stands still, a
// count come round).
bool COrderKeeper::isCopy(const COrderedMessage &message) const
{
    const quint8 sequence = quint8(message.sequence);
    const auto taken = m_taken.constFind(sequence);
    if (taken == m_taken.constEnd() || taken->fingerprint != message.fingerprint)
        return false;
    if (!m_counting)
        return true;
    if (m_doubts.isOpen(taken->position, taken->fingerprint)) {
        qint64 position = 0;
        return locate(sequence, &position) && position == taken->position;
    }
    qint64 near = 0;
    const bool located = placeNear(sequence, m_newest, &near);
    // The very place its byte gives: one kept as history between the newest
    // message and a place given on doubt ahead of it, too.
    if (located && taken->placed && near == taken->position)
        return true;
    const bool ahead = located && near > m_newest;
    if (!taken->placed)
        return !ahead;
    return m_newest - taken->position < lap() && !ahead;
}

bool COrderKeeper::isTakenByOthers(const COrderedMessage &message, qint64 position) const
{
    const auto taken = m_taken.constFind(quint8(message.sequence));
    return m_counting && taken != m_taken.constEnd() && taken->placed && taken->position == position
           && taken->fingerprint != message.fingerprint && !m_doubts.isOpen(position, taken->fingerprint);
}

bool COrderKeeper::isTakenInEarlierCount(const COrderedMessage &message, qint64 position) const
{
    return m_counting && position < m_countFrom && isOtherThanEarlierCount(message);
}

bool COrderKeeper::isOtherThanEarlierCount(const COrderedMessage &message) const
{
    return m_earlier.isOther(message, earlierCountsForgotten());
}

bool COrderKeeper::earlierCountsForgotten() const
{
    return !m_counting || m_newest - m_countFrom >= lap();
}

bool COrderKeeper::locate(quint8 sequence, qint64 *position) const
{
    if (!m_counting) {
        *position = kStart + sequence;
        return true;
    }
    // The newest message's own byte is its place: other bytes there mean the
    // controller numbered it again, from a new start.
    return placeNear(sequence, m_newest, position);
}

bool COrderKeeper::isInWindow(qint64 position) const
{
    return sideOf(position, m_newest) != Side::Beyond;
}

bool COrderKeeper::isInLapBehind(qint64 position) const
{
    return position <= m_newest && m_newest - position < lap();
}

void COrderKeeper::beginCount(quint8 sequence)
{
    m_acknowledgedElsewhere.clear();
    const qint64 base = m_counting ? m_newest + 2 * lap() : kStart;
    m_held.clear();
    m_shown.clear();
    m_doubts.closeAll();
    m_counting = true;
    m_newest = m_geometry.placeAhead(sequence, base);
    m_earlier.beginCount(m_newest);
    // Where the new count began is known only from a report of its start.
    m_countFrom = m_newest - window();
}

// In a network every controller reports its start and the link's count goes
// on, each report beginning a count here: a report on a place after the
// first report's is the same power-on's, so the places the count gave on
// doubt ahead of it stay in doubt in the next count, and are settled by what
// the power-on's reports show.
qint64 COrderKeeper::judgeReport(const COrderedMessage &report, QList<Retaken> *retaken)
{
    qint64 here = 0;
    const bool samePowerOn = m_counting && m_reportedFrom == m_countFrom && locate(quint8(report.sequence), &here)
                             && sideOf(here, m_countFrom) == Side::Ahead;
    QList<COrderDoubts::Record> ahead;
    if (samePowerOn) {
        settleDoubt(report, here, retaken);
        settling().settleBeforeOwnReport(report.controller, here, retaken);
        for (COrderDoubts::Record record : m_doubts.open()) {
            if (record.kept.place <= here)
                continue;
            if (!record.kept.laterReporters.contains(report.controller))
                record.kept.laterReporters.append(report.controller);
            ahead.append(record);
        }
    }
    const qint64 position = restartCount(quint8(report.sequence), true, retaken);
    carryDoubts(ahead);
    m_reportedFrom = position;
    take(report, position);
    return position;
}

// An earlier count took the message's byte with other bytes, so the message
// is this power-on's own.  Its controller reported after a place ahead of it
// was given on doubt, and numbered it only once that report was
// acknowledged: after the message given the place came, so after that
// message was numbered.  A count numbers its places in order, so that
// message was the old count's.
void COrderKeeper::settleBeforeLaterReport(const COrderedMessage &message, qint64 position,
                                           QList<Retaken> *retaken)
{
    if (message.started || message.controller == 0 || !isOtherThanEarlierCount(message))
        return;
    settling().settleBeforeLaterReport(message.controller, position, retaken);
}

// Each keeps its byte's place in the count the report began, still in doubt.
void COrderKeeper::carryDoubts(const QList<COrderDoubts::Record> &records)
{
    for (COrderDoubts::Record record : records) {
        qint64 position = 0;
        if (!placeInNewCount(byteOf(record.kept.place), m_newest, &position)
            || position < m_newest)
            continue;
        moveDoubtful(record.kept.place, position, record.kept);
        record.kept.place = position;
        m_doubts.open(record);
    }
}

// The rows give the state's mark to its newest message; one let through
// behind a place a report carried on doubt (kept as the doubt's oldPlace)
// took it from the row put on doubt, though the mark stayed at the doubt's
// place while the server ran.
void COrderKeeper::markStateOnDoubt(qint64 rowPlace, const COrderDoubt &doubt)
{
    Mark *setter = m_marks.setterOf(doubt.identity);
    if (!doubt.identity.isEmpty() && setter && setter->position == doubt.oldPlace
        && setter->position > rowPlace && setter->position < doubt.place)
        setter->position = rowPlace;
}

void COrderKeeper::moveDoubtful(qint64 from, qint64 to, const COrderDoubt &doubt)
{
    setTaken(byteOf(to), {to, doubt.fingerprint, true});
    m_shown.forget(from, doubt.fingerprint);
    Mark *setter = m_marks.setterOf(doubt.identity);
    if (doubt.identity.isEmpty() || !setter || setter->position != from)
        return;
    setter->position = to;
    m_marks.noteNewest(setter->controller, to);
}

qint64 COrderKeeper::restartCount(quint8 sequence, bool reported, QList<Retaken> *retaken)
{
    const QList<Held> held = m_held.messages();
    const QList<Held> shown = m_shown.inWindow(m_newest);
    retireCount();
    const QList<COrderEarlierCounts::Earlier> before = m_earlier.places();
    const QList<COrderEarlierCounts::Span> spans = m_earlier.spans();
    // A start nobody reported came before its proof: what was acknowledged
    // since may be the new count's.
    const QSet<quint8> acknowledged = reported ? QSet<quint8>() : m_acknowledgedElsewhere;
    beginCount(sequence);
    m_acknowledgedElsewhere = acknowledged;
    m_earlier.restorePlaces(before, spans);
    const qint64 base = m_newest;
    if (reported) {
        m_countFrom = base;
    } else {
        replaceShown(shown, retaken);
        retakeHeld(held, retaken);
    }
    return base;
}

// The network can deliver a datagram until the link numbered a lap after it,
// so every place of the count's last lap is kept, not only its window.  Of
// the places behind the window only the rows' messages are: a heartbeat
// there leaves no row.  A place of the count's last window the server never
// heard may still come late (see mayBeUnheardOfEarlierCount): it lies
// within the window behind the newest, as the controller numbered nothing a
// window past a message the server had not acknowledged, and not before the
// count's report.
void COrderKeeper::retireCount()
{
    COrderKept::Places retired;
    for (const Taken &taken : qAsConst(m_taken)) {
        const bool kept = isInWindow(taken.position) || (!taken.beat && m_newest - taken.position < lap());
        if (m_counting && taken.placed && kept)
            retired.append({taken.position, taken.fingerprint});
    }
    const bool reported = m_countFrom > 0 && m_reportedFrom == m_countFrom;
    const qint64 from = qMax(reported ? m_countFrom : 0, m_newest - window() + 1);
    m_earlier.retire(retired, earlierCountsForgotten(), from, m_counting ? m_newest : 0);
}

// A restoration or a reset may be one the server never heard of an earlier
// count, held back: when in doubt it ends only the states it proves older,
// those before that place, and it neither moves nor restarts the new count.
// A message that shows a state is news in the new count, and a heartbeat
// moves it as before (a count standing still would take the new count's
// later messages for old ones).
bool COrderKeeper::mayBeUnheardOfEarlierCount(const COrderedMessage &message, qint64 *position) const
{
    const bool ends = message.reset || !message.identity.isEmpty();
    return m_counting && ends && !message.shows && !message.beat && !message.started
           && m_earlier.unheardPlace(quint8(message.sequence), earlierCountsForgotten(), position);
}

bool COrderKeeper::isCopyOfEarlierCount(const COrderedMessage &message, qint64 *earlier) const
{
    return m_earlier.isCopy(message, earlierCountsForgotten(), earlier);
}

// A place the count holds only on doubt may still be waiting for the count's
// own message: one that shows a state there, though it reads as an earlier
// count's (a clock standing still repeats the bytes), is judged as the
// count stands (it settles the doubt), never hidden as a copy.
bool COrderKeeper::showsOnPlaceHeldOnDoubt(const COrderedMessage &message) const
{
    qint64 here = 0;
    const Taken taken = m_taken.value(quint8(message.sequence));
    return message.shows && locate(quint8(message.sequence), &here) && here >= m_countFrom
           && taken.position == here && m_doubts.isOpen(here, taken.fingerprint);
}

// Before the count's first place, or where the new count surely put other
// bytes, it can only be the earlier count's.
COrderKeeper::Verdict COrderKeeper::judgeEarlierCopy(const COrderedMessage &message, qint64 earlier,
                                                     qint64 *position)
{
    qint64 here = 0;
    const bool located = locate(quint8(message.sequence), &here);
    const bool free = located && here >= m_countFrom && m_taken.value(quint8(message.sequence)).position != here;
    // Older than what the new count sent since, whichever count sent it.
    if (!message.shows || !free || isOlder(message, here)) {
        if (free && message.beat && here > m_newest) {
            // The new count's own heartbeat, or the old count's copy: it
            // shows and ends nothing, and a count that stood still would
            // take the new count's later messages for the old count's.  It
            // is no sure numbering of the link.
            setTaken(quint8(message.sequence), {here, message.fingerprint, true, true});
            advanceTo(here);
        }
        if (free)
            m_acknowledgedElsewhere.insert(quint8(message.sequence));
        *position = earlier;
        return Verdict::Copy;
    }
    *position = here;
    takeOnDoubt(message, earlier, here);
    return Verdict::News;
}

// The same bytes as the message taken under the byte a lap before the place
// the byte gives within the window ahead: the network may still deliver
// that one, so it may be its copy or a new message that reads the same.
bool COrderKeeper::isRepeatALapBehind(const COrderedMessage &message, qint64 *lapBehind) const
{
    const auto taken = m_taken.constFind(quint8(message.sequence));
    qint64 here = 0;
    if (!m_counting || taken == m_taken.cend() || !taken->placed || taken->fingerprint != message.fingerprint
        || !placeNear(quint8(message.sequence), m_newest, &here) || here <= m_newest)
        return false;
    *lapBehind = taken->position;
    return here - taken->position == lap();
}

// When in doubt, show: a fire or a fault is news at the place ahead, on
// doubt (other bytes there show it the copy, and its state goes back).  A
// restoration or a reset ends nothing it does not prove older, and as its
// copy it proves nothing newer than its old place: the copy.  A heartbeat
// shows and ends nothing: it moves the count as before.
COrderKeeper::Verdict COrderKeeper::judgeRepeatALapBehind(const COrderedMessage &message, qint64 lapBehind,
                                                         qint64 *position)
{
    const quint8 sequence = quint8(message.sequence);
    *position = lapBehind + lap();
    if (message.beat) {
        take(message, *position);
        return Verdict::News;
    }
    if (message.shows) {
        takeOnDoubt(message, lapBehind, *position);
        return Verdict::News;
    }
    m_acknowledgedElsewhere.insert(sequence);
    *position = lapBehind;
    m_held.hold(message, lapBehind);
    return Verdict::Copy;
}

// Beyond the window either way from the newest place: no message the
// controller can be sending now, as it numbers nothing a window past its
// oldest message the server has not acknowledged.  So it is a datagram the
// network held back, within the lap behind (or of a start nobody reported):
// it moves, loses and restarts no count, and is judged at that place.
COrderKeeper::Verdict COrderKeeper::judgeBeyondWindow(const COrderedMessage &message, QStringList *ends,
                                                      qint64 *position)
{
    *position = m_geometry.placeAhead(quint8(message.sequence), m_newest) - lap();
    return judgeAt(message, ends, *position);
}

// At a place behind the count, which it does not move: a message that ends
// states ends those before the place.
COrderKeeper::Verdict COrderKeeper::judgeAt(const COrderedMessage &message, QStringList *ends, qint64 position)
{
    const quint8 sequence = quint8(message.sequence);
    if (message.beat)
        return Verdict::News;
    const auto taken = m_taken.constFind(sequence);
    if (taken == m_taken.cend() || taken->position <= position)
        setTaken(sequence, {position, message.fingerprint, true});
    const bool older = message.reset ? m_marks.isOvertaken(message, position, ends)
                                     : isOlder(message, position);
    if (older) {
        settling().noteOverruled(message, position);
        if (message.reset)
            mark(message, position);
        m_held.hold(message, position);
        return Verdict::Older;
    }
    mark(message, position);
    return Verdict::News;
}

// Should the doubt be settled, the state goes back no further than the
// message that surely showed it before this one came (one on doubt itself
// is followed as a doubt, see settleDoubt).
void COrderKeeper::takeOnDoubt(const COrderedMessage &message, qint64 oldPosition, qint64 newPosition)
{
    const Mark *setter = m_marks.setterOf(message.identity);
    const qint64 shownBefore = setter && setter->shows
                                       && !m_doubts.isStateOpen(message.identity, setter->position)
                                   ? setter->position
                                   : 0;
    const Held ender = m_marks.endingOf(message.identity);
    take(message, newPosition, true, true);
    openDoubt(message, newPosition, oldPosition);
    if (shownBefore < newPosition)
        m_doubts.keepStateAt(newPosition, shownBefore);
    // The old count's own restoration after the old place ends the state
    // again should the doubt be settled.
    if (ender.position > oldPosition && ender.position < newPosition)
        m_doubts.noteEnder(newPosition, ender.message, ender.position);
}

void COrderKeeper::openDoubt(const COrderedMessage &message, qint64 position, qint64 oldPosition)
{
    COrderDoubt doubt;
    doubt.place = position;
    doubt.fingerprint = message.fingerprint;
    if (message.shows) {
        doubt.identity = message.identity;
        doubt.oldPlace = oldPosition;
    }
    m_doubts.open({doubt, {}});
}

// Its state moves only while this message is still what set it; a copy of
// it that comes after is a copy at its new place.
void COrderKeeper::replaceShown(const QList<Held> &shown, QList<Retaken> *retaken)
{
    for (const Held &each : shown) {
        const COrderedMessage &message = each.message;
        qint64 position = 0;
        Mark *setter = m_marks.setterOf(message.identity);
        if (!placeInNewCount(quint8(message.sequence), m_newest, &position) || !setter
            || setter->position != each.position)
            continue;
        setter->position = position;
        m_marks.noteNewest(message.controller, position);
        const auto taken = m_taken.constFind(quint8(message.sequence));
        if (taken != m_taken.constEnd() && taken->position == each.position)
            setTaken(quint8(message.sequence), {position, message.fingerprint, true});
        openDoubt(message, position, each.position);
        if (retaken)
            retaken->append({message.payload, position, true, {}, true});
    }
}

// Each message kept as history is placed in the new count by its byte,
// within the window of the message that proved the restart, and judged in
// the new count's order; a place taken twice keeps the first.  Which count
// sent it is in doubt, and in doubt a state is shown: a message that shows
// a state takes its place in the new count, while one that ends states (a
// restoration, a reset) keeps the place the old count gave it, so that it
// ends no more than it did when it was kept as history, never a state the
// new count set, and never makes one the new count sends later history.
void COrderKeeper::retakeHeld(const QList<Held> &held, QList<Retaken> *retaken)
{
    const qint64 base = m_newest;
    QMap<qint64, Held> placed;
    for (const Held &each : held) {
        qint64 position = 0;
        if (placeInNewCount(quint8(each.message.sequence), base, &position) && !placed.contains(position))
            placed.insert(position, each);
    }
    for (auto each = placed.cbegin(); each != placed.cend(); ++each) {
        const COrderedMessage &message = each->message;
        const qint64 position = message.shows ? each.key() : each->position;
        Retaken again{message.payload, position, true, {}};
        if (message.reset ? m_marks.isOvertaken(message, position, &again.ends) : isOlder(message, position)) {
            settling().noteOverruled(message, position);
            if (!message.reset)
                continue;
            again.news = false;
            mark(message, position);
            // Its old place can lie behind a place the new count gave its
            // byte already (a state shown again there, on doubt): that one
            // stays the byte's, as the rows put it back after a restart.
            const auto taken = m_taken.constFind(quint8(message.sequence));
            if (taken == m_taken.cend() || taken->position <= position)
                setTaken(quint8(message.sequence), {position, message.fingerprint, true});
            openDoubt(message, position, 0);
        } else if (message.shows) {
            takeOnDoubt(message, each->position, position);
        } else {
            take(message, position, true, true);
            openDoubt(message, position, 0);
        }
        if (retaken)
            retaken->append(again);
    }
}

void COrderKeeper::advanceTo(qint64 position)
{
    if (position > m_newest)
        m_held.clear();
    m_newest = position;
}

void COrderKeeper::take(const COrderedMessage &message, qint64 position, bool placed, bool onDoubt)
{
    setTaken(quint8(message.sequence), {position, message.fingerprint, placed, message.beat});
    if (!m_counting) {
        m_counting = true;
        m_newest = position;
        m_earlier.startSureAt(position);
        m_held.clear();
    }
    // A place given on doubt may lie ahead of all the controller numbered:
    // the count goes on only with what is surely its own.
    if (!onDoubt)
        advanceTo(qMax(m_newest, position));
    if (placed && !onDoubt)
        m_earlier.noteNumbered(position);
    if (message.beat)
        return;
    mark(message, position, onDoubt);
    if (message.shows && !onDoubt)
        m_shown.note(message, position, m_newest);
}

// The message is news at its place (no copy of one taken) and no earlier
// count's (other bytes than they took under its byte): the new count's own,
// reaching the server only now.  The controller numbers nothing a window or
// more ahead of a message the server has not received, so what was put that
// far ahead of it on doubt, come before it, was the old count's.  A
// heartbeat shows that as well as an alarm: it too waits for its
// acknowledgement.
void COrderKeeper::settleAWindowAhead(const COrderedMessage &message, qint64 position, QList<Retaken> *retaken)
{
    if (isOtherThanEarlierCount(message))
        settling().settleAWindowAhead(position, retaken);
}

// Two messages never share a place in one count.  The place stays one that
// proves no restart: the message that settled it takes it.
void COrderKeeper::settleDoubt(const COrderedMessage &message, qint64 position, QList<Retaken> *retaken)
{
    const auto taken = m_taken.constFind(quint8(message.sequence));
    if (taken != m_taken.constEnd() && taken->position == position && taken->fingerprint != message.fingerprint
        && m_doubts.isOpen(position, taken->fingerprint))
        settling().settleState(position, retaken);
}

QList<COrderDoubt> COrderKeeper::doubtsInWindow() const
{
    QList<COrderDoubt> doubts;
    if (!m_counting)
        return doubts;
    for (const COrderDoubts::Record &record : m_doubts.open()) {
        const auto taken = m_taken.constFind(byteOf(record.kept.place));
        if (isInWindow(record.kept.place) && taken != m_taken.cend() && taken->position == record.kept.place
            && taken->fingerprint == record.kept.fingerprint)
            doubts.append(record.kept);
    }
    for (COrderDoubt settled : m_doubts.settled()) {
        const Mark *setter = m_marks.setterOf(settled.identity);
        settled.statePlace = setter ? setter->position : 0;
        doubts.append(settled);
    }
    return doubts;
}

// The rows put the state back where the doubt put it; since the doubt was
// settled, the state's newest message stands where the keeper last said
// (or a reset ended it), whatever order the rows and the settling came in.
void COrderKeeper::settleAgain(const COrderDoubt &doubt)
{
    Mark *setter = m_marks.setterOf(doubt.identity);
    if (setter && setter->position == doubt.place) {
        // As the settling did: the controller's newest is again the newest
        // mark it has left, not the place the doubt gave, which the rows
        // noted.
        const quint8 controller = setter->controller;
        if (doubt.statePlace > 0)
            placeSettledState(setter, doubt);
        else
            m_marks.forget(doubt.identity);
        m_marks.recountNewest(controller);
    }
    m_shown.forget(doubt.place, doubt.fingerprint);
    m_doubts.keepSettled(doubt);
}

// The rows put the state's restoration back behind the doubt's place, so
// the doubt's message still named the state there: where the state's
// newest message stands is the restoration's place, the state ended.
void COrderKeeper::placeSettledState(Mark *setter, const COrderDoubt &doubt) const
{
    setter->position = doubt.statePlace;
    const Held ending = m_marks.endingOf(doubt.identity);
    if (ending.position != doubt.statePlace)
        return;
    setter->controller = ending.message.controller;
    setter->endedByReset = ending.message.endedByReset;
    setter->shows = false;
}

COrderKept COrderKeeper::kept() const
{
    COrderKept kept;
    kept.place = newest();
    kept.beats = beatsInLap();
    kept.doubts = doubtsInWindow();
    kept.held = m_held.inOrder();
    kept.heldKnown = true;
    kept.countFrom = m_counting ? m_countFrom : 0;
    m_earlier.keepInto(&kept, earlierCountsForgotten());
    kept.surePlace = m_counting ? m_earlier.sure() : 0;
    for (const quint8 sequence : m_acknowledgedElsewhere)
        kept.acknowledgedElsewhere.append(sequence);
    std::sort(kept.acknowledgedElsewhere.begin(), kept.acknowledgedElsewhere.end());
    return kept;
}

// The rows held what they marked as history; the list says which of it was
// still held when the count was last kept.
void COrderKeeper::restoreKept(const COrderKept &kept)
{
    // Heartbeats leave no row: a row past the rows before it may lie behind
    // the count, so what the rows held is taken from all their history.
    const QList<Held> rowsHeld = m_held.takeRows();
    restoreCount(kept.place);
    for (const auto &beat : kept.beats)
        restoreBeat(beat.first, beat.second);
    if (kept.heldKnown)
        m_held.holdRows(kept.held, rowsHeld);
    if (kept.countFrom > 0)
        m_countFrom = kept.countFrom;
    restoreDoubts(kept.doubts, rowsHeld);
    m_restoredEnders.clear();
    m_earlier.restore(kept, m_newest);
    m_acknowledgedElsewhere.clear();
    for (const int sequence : kept.acknowledgedElsewhere)
        m_acknowledgedElsewhere.insert(quint8(sequence));
}

// The rows put a message given its place on doubt there as news, shown: it
// goes back to being what it was, a place given on doubt (or one the new
// count's own message settled, its state at the old count's place).
void COrderKeeper::restoreDoubts(const QList<COrderDoubt> &doubts, const QList<Held> &rowsHeld)
{
    for (const COrderDoubt &doubt : doubts) {
        if (doubt.settled) {
            settleAgain(doubt);
            continue;
        }
        const auto taken = m_taken.constFind(byteOf(doubt.place));
        if (!m_counting || !isInWindow(doubt.place) || taken == m_taken.cend()
            || taken->fingerprint != doubt.fingerprint)
            continue;
        // A place a power-on's report carried into its count has its row in
        // an earlier count.
        if (taken->position < m_countFrom && doubt.place >= m_countFrom) {
            markStateOnDoubt(taken->position, doubt);
            moveDoubtful(taken->position, doubt.place, doubt);
        } else if (taken->position != doubt.place)
            continue;
        m_shown.forget(doubt.place, doubt.fingerprint);
        COrderDoubts::Record record{doubt, {}};
        record.kept.endedAt = 0;
        // The old count's own restoration that ended the state was news.
        const auto ender = m_restoredEnders.constFind(doubt.endedAt);
        if (doubt.endedAt > 0 && ender != m_restoredEnders.cend() && ender->message.identity == doubt.identity) {
            record.ender = ender->message;
            record.kept.endedAt = doubt.endedAt;
        }
        for (const Held &row : rowsHeld) {
            if (doubt.endedAt > 0 && row.position == doubt.endedAt) {
                record.ender = row.message;
                record.kept.endedAt = row.position;
            }
        }
        m_doubts.open(record);
    }
}

void COrderKeeper::setTaken(quint8 sequence, const Taken &taken)
{
    m_taken.insert(sequence, taken);
}

