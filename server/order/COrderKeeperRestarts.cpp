#include "COrderKeeper.h"

#include <QMap>

// The keeper, when the controller starts its count anew (reported, or proven
// by a message) and on the places it gives on doubt meanwhile.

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
        const QList<Held> moved = replaceShown(shown, retaken);
        retakeHeld(held, retaken);
        keepShownWithoutDoubt(moved);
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
QList<COrderKeeper::Held> COrderKeeper::replaceShown(const QList<Held> &shown, QList<Retaken> *retaken)
{
    QList<Held> moved;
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
        moved.append({message, position});
        if (retaken)
            retaken->append({message.payload, position, true, {}, true});
    }
    return moved;
}

// A message kept as history, judged again, can take the place a shown
// state just moved to: the place's doubt is then that message's, and
// nothing follows the shown one as a doubt any more.  Its state stays
// shown at that place as news of the count, as its row there says: a
// restarted server reads it so, and a later proof of a restart moves it
// again rather than leaving a state still shown behind a newer count.
void COrderKeeper::keepShownWithoutDoubt(const QList<Held> &moved)
{
    for (const Held &each : moved) {
        const auto taken = m_taken.constFind(quint8(each.message.sequence));
        const Mark *setter = m_marks.setterOf(each.message.identity);
        if (taken != m_taken.constEnd() && taken->position == each.position
            && taken->fingerprint != each.message.fingerprint && setter && setter->position == each.position)
            m_shown.note(each.message, each.position, m_newest);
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
