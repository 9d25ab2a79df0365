#include "COrderKeeper.h"

#include <QMutableHashIterator>

COrderKeeper::Verdict COrderKeeper::judge(const COrderedMessage &message)
{
    if (message.sequence < 0)
        return Verdict::News;
    noteClockSets(message.clockSets);
    const qint64 position = placeOf(message);
    const auto taken = m_taken.constFind(quint8(message.sequence));
    if (taken != m_taken.constEnd() && taken->position == position && taken->fingerprint == message.fingerprint)
        return Verdict::Copy;
    if (isOlder(message, position)) {
        // Its copies are copies of history.
        m_taken.insert(quint8(message.sequence), {position, message.fingerprint});
        return Verdict::Older;
    }
    take(message, position);
    return Verdict::News;
}

COrderKeeper::Verdict COrderKeeper::judgePart(const COrderedMessage &message)
{
    qint64 position = 0;
    if (message.sequence < 0 || !m_counting || !locate(quint8(message.sequence), &position))
        return Verdict::News;
    if (isOlder(message, position))
        return Verdict::Older;
    mark(message, position);
    return Verdict::News;
}

void COrderKeeper::restore(const COrderedMessage &message)
{
    if (message.sequence >= 0)
        take(message, placeOf(message));
}

bool COrderKeeper::locate(quint8 sequence, qint64 *position) const
{
    const int forwards = (sequence - int(m_newest & 0xFF)) & 0xFF;
    if (forwards <= kWindow)
        *position = m_newest + forwards;
    else if (forwards >= 256 - kWindow)
        *position = m_newest - (256 - forwards);
    else
        return false;
    return true;
}

// A controller never numbers two messages alike while it may still send the
// first again: the same byte with other bytes inside the window, or a byte
// the window cannot hold, means it counts from a new start (it restarted).
qint64 COrderKeeper::placeOf(const COrderedMessage &message)
{
    const quint8 sequence = quint8(message.sequence);
    qint64 position = 0;
    if (m_counting && locate(sequence, &position)) {
        const auto taken = m_taken.constFind(sequence);
        if (taken == m_taken.constEnd() || taken->position != position || taken->fingerprint == message.fingerprint)
            return position;
    }
    startCount(sequence);
    return m_newest;
}

void COrderKeeper::startCount(quint8 sequence)
{
    m_taken.clear();
    m_setBy.clear();
    m_hasReset = false;
    m_hasState = false;
    m_counting = true;
    m_newest = sequence;
}

// A reset sent before a state already taken stays history: kept, it would
// end that newer state, so what it knows of the newest state is kept too.
void COrderKeeper::startOrderAfresh()
{
    m_setBy.clear();
    m_hasReset = false;
}

// The server set the controller's clock since the last message: the order
// starts afresh from it, as the controller's own start would.
void COrderKeeper::noteClockSets(qint32 clockSets)
{
    if (clockSets < 0)
        return;
    if (m_clockSets >= 0 && clockSets != m_clockSets)
        startOrderAfresh();
    m_clockSets = clockSets;
}

bool COrderKeeper::isOlder(const COrderedMessage &message, qint64 position) const
{
    if (message.reset)
        return m_hasState && position < m_newestState;
    if (message.identity.isEmpty())
        return false;
    const auto setter = m_setBy.constFind(message.identity);
    if (setter != m_setBy.constEnd() && position < setter->position)
        return true;
    return message.endedByReset && m_hasReset && position < m_resetAt;
}

void COrderKeeper::take(const COrderedMessage &message, qint64 position)
{
    m_taken.insert(quint8(message.sequence), {position, message.fingerprint});
    m_newest = qMax(m_newest, position);
    mark(message, position);
}

// A reset that is taken ends what came before it: the states it ended need
// no mark of their own, it is theirs.
void COrderKeeper::mark(const COrderedMessage &message, qint64 position)
{
    if (message.reset) {
        m_resetAt = position;
        m_hasReset = true;
        QMutableHashIterator<QString, Mark> each(m_setBy);
        while (each.hasNext()) {
            if (each.next().value().endedByReset)
                each.remove();
        }
    } else if (!message.identity.isEmpty()) {
        m_setBy.insert(message.identity, {position, message.endedByReset});
    } else {
        return;
    }
    if (!m_hasState || position > m_newestState)
        m_newestState = position;
    m_hasState = true;
}
