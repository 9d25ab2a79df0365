#include "COrderKeeper.h"

// The keeper judging each message within the count as it stands.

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
    if (!locate(sequence, &position) && !provesRestartBehindWindow(message, &position))
        return judgeBeyondWindow(message, ends, &position);
    if (isBeforeReportOfEarlierCount(message, position, &position))
        return judgeAt(message, ends, position);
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

bool COrderKeeper::isInLapOrWindowAhead(qint64 position) const
{
    return isInWindow(position) || isInLapBehind(position);
}

bool COrderKeeper::isInLapBehind(qint64 position) const
{
    return position <= m_newest && m_newest - position < lap();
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

// The report of a start is acknowledged before the controller numbers
// anything new, so a place the count gives ahead of the report's is never
// the new count's: a message that lands there (one that shows a state too)
// is the earlier count's, at the place of its byte the server never heard.
bool COrderKeeper::isBeforeReportOfEarlierCount(const COrderedMessage &message, qint64 here,
                                                qint64 *position) const
{
    const bool reported = m_countFrom > 0 && m_reportedFrom == m_countFrom;
    return m_counting && reported && here < m_countFrom && !message.beat && !message.started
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
        if (free && !message.shows && (!message.beat || here > m_newest))
            holdPlaceOnDoubt(message, here);
        if (free)
            m_acknowledgedElsewhere.insert(quint8(message.sequence));
        *position = earlier;
        return Verdict::Copy;
    }
    *position = here;
    takeOnDoubt(message, earlier, here);
    return Verdict::News;
}

// The new count's own heartbeat, restoration or reset, or the old count's
// copy: the place is the new count's only on doubt, so other bytes there
// later prove no restart, and the same bytes come again a lap on may be its
// copy.  A heartbeat moves the count on as the new count's own would (a
// count that stood still would take the new count's later messages for the
// old count's), but it is no sure numbering of the link.
void COrderKeeper::holdPlaceOnDoubt(const COrderedMessage &message, qint64 here)
{
    setTaken(quint8(message.sequence), {here, message.fingerprint, true, message.beat});
    openDoubt(message, here, 0);
    if (message.beat && here > m_newest)
        advanceTo(here);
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
// doubt (other bytes there show it the copy, and its state goes back).
// Unless the controller cannot have numbered that place yet: then it is the
// copy, whatever it is (see mayBeNumbered).  A
// restoration or a reset ends nothing it does not prove older, and as its
// copy it proves nothing newer than its old place: the copy.  A heartbeat
// shows and ends nothing: it moves the count as before.
COrderKeeper::Verdict COrderKeeper::judgeRepeatALapBehind(const COrderedMessage &message, qint64 lapBehind,
                                                         qint64 *position)
{
    const quint8 sequence = quint8(message.sequence);
    *position = lapBehind + lap();
    if (!mayBeNumbered(*position)) {
        *position = lapBehind;
        if (!message.beat)
            m_held.hold(message, lapBehind);
        return Verdict::Copy;
    }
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
    qint64 earlier = 0;
    if (isBeforeReportOfEarlierCount(message, *position, &earlier))
        *position = earlier;
    return judgeAt(message, ends, *position);
}

// Beyond the window behind the newest place, on a place the server heard a
// heartbeat at: other bytes there are no datagram of this count held back
// (two messages never share a place in one count), nor of an earlier count
// (judged before), so the controller numbered the place again, from a start
// nobody reported.  When in doubt, show: it proves the restart as it would
// within the window, and is never ranked behind what the old count sent.
bool COrderKeeper::provesRestartBehindWindow(const COrderedMessage &message, qint64 *position) const
{
    const qint64 behind = m_geometry.placeAhead(quint8(message.sequence), m_newest) - lap();
    const auto taken = m_taken.constFind(quint8(message.sequence));
    qint64 earlier = 0;
    if (message.beat || taken == m_taken.cend() || !taken->beat || !isInLapBehind(behind)
        || !isTakenByOthers(message, behind) || isBeforeReportOfEarlierCount(message, behind, &earlier))
        return false;
    *position = behind;
    return true;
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

void COrderKeeper::setTaken(quint8 sequence, const Taken &taken)
{
    m_taken.insert(sequence, taken);
}

// The controller numbers a place only once every place a window or more
// behind it was acknowledged, and an acknowledgement names only the byte.
// A place of the count within the lap that the server heard nothing at,
// while the last message under its byte lies further back (whose copies the
// network no longer delivers once the place is numbered), and whose byte it
// did not acknowledge for an earlier count's datagram, was never
// acknowledged: nothing a window past it can be the controller's yet.
// Before the oldest place the count heard within the lap nothing is known;
// nor while an earlier count's datagrams may still come, which are
// acknowledged by the same bytes.  What is read here is what a restart of
// the server gives back.
bool COrderKeeper::mayBeNumbered(qint64 place) const
{
    if (!m_counting || !earlierCountsForgotten())
        return true;
    qint64 oldest = m_newest;
    for (const Taken &taken : m_taken) {
        if (!taken.placed)
            return true;
        if (isInLapBehind(taken.position))
            oldest = qMin(oldest, taken.position);
    }
    for (qint64 before = qMax(oldest, place - lap() + 1); before <= place - window(); ++before) {
        const quint8 sequence = byteOf(before);
        const auto taken = m_taken.constFind(sequence);
        if ((taken == m_taken.cend() || taken->position < before) && !m_acknowledgedElsewhere.contains(sequence))
            return false;
    }
    return true;
}
