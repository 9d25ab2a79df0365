#include "COrderKeeper.h"

#include <algorithm>

// The keeper at a start of the server: the rows of the system log and what
// was kept beside the count give back the keeper that ran before.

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

QList<COrderDoubt> COrderKeeper::doubtsKept() const
{
    QList<COrderDoubt> doubts;
    if (!m_counting)
        return doubts;
    for (const COrderDoubts::Record &record : m_doubts.open()) {
        const auto taken = m_taken.constFind(byteOf(record.kept.place));
        if (isInLapOrWindowAhead(record.kept.place) && taken != m_taken.cend()
            && taken->position == record.kept.place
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
    kept.doubts = doubtsKept();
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
        if (!m_counting || !isInLapOrWindowAhead(doubt.place) || taken == m_taken.cend()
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
