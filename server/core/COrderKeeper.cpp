#include "COrderKeeper.h"

#include "CEventIdentity.h"

#include <QMutableHashIterator>

namespace {
const int kBytes = 256;
// Where a count starts: far enough from 0 that a message placed behind the
// first one taken keeps a place above every "none".
const qint64 kStart = 1 << 16;

// Within one link every controller shares the count, so only the numbers
// tell a reset's reach.
bool covers(quint8 resetController, quint8 controller)
{
    return CEventIdentity::resetCovers(0, resetController, 0, controller);
}
} // namespace

COrderKeeper::Verdict COrderKeeper::judge(const COrderedMessage &message, QStringList *ends,
                                          QList<QVariant> *retaken)
{
    if (message.sequence < 0) {
        const bool copy = !m_lastUncounted.isEmpty() && m_lastUncounted == message.fingerprint;
        m_lastUncounted.clear();
        return copy ? Verdict::Copy : Verdict::News;
    }
    const quint8 sequence = quint8(message.sequence);
    if (message.beat) {
        noteBeat(sequence, retaken);
        return Verdict::News;
    }
    if (isCopy(message)) {
        hold(message);
        return Verdict::Copy;
    }
    qint64 position = 0;
    if (!locate(sequence, &position)) {
        // A place the count cannot give (a resend further back than any
        // controller keeps its messages, a count the server lost) is news;
        // the count it cannot place stays where it was, and a copy of it
        // is still known for one.
        take(message, m_newest, false);
        return Verdict::News;
    }
    const auto taken = m_taken.constFind(sequence);
    if (taken != m_taken.constEnd() && taken->placed && taken->position == position) {
        restartCount(sequence, retaken);
        position = m_newest;
    }
    if (message.reset ? isOvertaken(message, position, ends) : isOlder(message, position)) {
        // Its copies are copies of history; what it still ends is its own.
        if (message.reset)
            mark(message, position);
        m_taken.insert(sequence, {position, message.fingerprint, true});
        hold(message);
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

void COrderKeeper::restore(const COrderedMessage &message)
{
    if (message.sequence < 0) {
        m_lastUncounted = message.fingerprint;
        return;
    }
    if (message.beat)
        return;
    const quint8 sequence = quint8(message.sequence);
    qint64 position = 0;
    if (!locate(sequence, &position) || isOlder(message, position)) {
        // The log took it as news, so the count went round or started
        // afresh since the rows before it: they place nothing any more.
        m_setBy.clear();
        m_resetAt.clear();
        m_newestStateOf.clear();
        m_counting = false;
        locate(sequence, &position);
    }
    m_counting = true;
    advanceTo(qMax(m_newest, position));
    m_taken.insert(sequence, {position, message.fingerprint, false});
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
    if (!taken->placed || !m_counting)
        return true;
    const int forwards = (sequence - int(m_newest & 0xFF)) & 0xFF;
    return m_newest - taken->position < kBytes && (forwards == 0 || forwards > kWindow);
}

bool COrderKeeper::locate(quint8 sequence, qint64 *position) const
{
    if (!m_counting) {
        *position = kStart + sequence;
        return true;
    }
    const int forwards = (sequence - int(m_newest & 0xFF)) & 0xFF;
    // The newest message's own byte is its place: other bytes there mean the
    // controller numbered it again, from a new start.
    if (forwards <= kWindow)
        *position = m_newest + forwards;
    else if (kBytes - forwards <= kWindow)
        *position = m_newest - (kBytes - forwards);
    else
        return false;
    return true;
}

void COrderKeeper::restartCount(quint8 sequence, QList<QVariant> *retaken)
{
    const QList<COrderedMessage> held = m_held;
    m_taken.clear();
    m_setBy.clear();
    m_resetAt.clear();
    m_newestStateOf.clear();
    m_held.clear();
    m_counting = true;
    m_newest = kStart + sequence;
    retakeHeld(held, sequence, retaken);
}

void COrderKeeper::retakeHeld(const QList<COrderedMessage> &held, quint8 restartedAt, QList<QVariant> *retaken)
{
    for (const COrderedMessage &message : held) {
        const int behind = (restartedAt - message.sequence) & 0xFF;
        if (!message.shows || behind < 1 || behind > kWindow || isCopy(message))
            continue;
        const qint64 position = m_newest - behind;
        if (isOlder(message, position))
            continue;
        take(message, position);
        if (retaken)
            retaken->append(message.payload);
    }
}

// A heartbeat is the count as it stands: ahead within the window it moves
// the count on; anywhere else the controller counts from a new start.
void COrderKeeper::noteBeat(quint8 sequence, QList<QVariant> *retaken)
{
    const int forwards = (sequence - int(m_newest & 0xFF)) & 0xFF;
    if (!m_counting) {
        m_counting = true;
        advanceTo(kStart + sequence);
    } else if (forwards >= 1 && forwards <= kWindow) {
        advanceTo(m_newest + forwards);
    } else {
        restartCount(sequence, retaken);
    }
    m_taken.remove(sequence);
}

void COrderKeeper::hold(const COrderedMessage &message)
{
    m_held.append(message);
    if (m_held.size() > kWindow)
        m_held.removeFirst();
}

void COrderKeeper::advanceTo(qint64 position)
{
    if (position > m_newest)
        m_held.clear();
    m_newest = position;
}

qint64 COrderKeeper::resetOf(quint8 controller) const
{
    qint64 newest = -1;
    for (auto reset = m_resetAt.cbegin(); reset != m_resetAt.cend(); ++reset) {
        if (covers(reset.key(), controller))
            newest = qMax(newest, reset.value());
    }
    return newest;
}

bool COrderKeeper::isOlder(const COrderedMessage &message, qint64 position) const
{
    if (message.identity.isEmpty())
        return false;
    const auto setter = m_setBy.constFind(message.identity);
    if (setter != m_setBy.constEnd() && position < setter->position)
        return true;
    if (!message.endedByReset)
        return false;
    const qint64 reset = resetOf(message.controller);
    return reset >= 0 && position < reset;
}

bool COrderKeeper::isOvertaken(const COrderedMessage &reset, qint64 position, QStringList *ends) const
{
    bool overtaken = false;
    for (auto newest = m_newestStateOf.cbegin(); newest != m_newestStateOf.cend(); ++newest) {
        if (covers(reset.controller, newest.key()) && newest.value() > position)
            overtaken = true;
    }
    if (!overtaken)
        return false;
    for (auto setter = m_setBy.cbegin(); setter != m_setBy.cend(); ++setter) {
        if (ends && setter->endedByReset && covers(reset.controller, setter->controller)
            && setter->position < position)
            ends->append(setter.key());
    }
    return true;
}

void COrderKeeper::take(const COrderedMessage &message, qint64 position, bool placed)
{
    m_taken.insert(quint8(message.sequence), {position, message.fingerprint, placed});
    if (!placed)
        return;
    if (!m_counting) {
        m_counting = true;
        m_newest = position;
        m_held.clear();
    }
    advanceTo(qMax(m_newest, position));
    mark(message, position);
}

// A reset ends what came before it: the states it ended need no mark of
// their own, it is theirs.
void COrderKeeper::mark(const COrderedMessage &message, qint64 position)
{
    if (message.reset) {
        m_resetAt[message.controller] = qMax(m_resetAt.value(message.controller, -1), position);
        QMutableHashIterator<QString, Mark> each(m_setBy);
        while (each.hasNext()) {
            const Mark &setter = each.next().value();
            if (setter.endedByReset && covers(message.controller, setter.controller) && setter.position < position)
                each.remove();
        }
    } else if (!message.identity.isEmpty()) {
        m_setBy.insert(message.identity, {position, message.controller, message.endedByReset});
    } else {
        return;
    }
    qint64 &newest = m_newestStateOf[message.controller];
    newest = qMax(newest, position);
}
