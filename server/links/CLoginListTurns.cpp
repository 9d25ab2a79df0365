/*
 * Runs the batches of the enlisted lists from one shared timer. enlist() and wake() start it with
 * no delay; timerEvent() then runs turn() and picks the next delay by what the batches reported,
 * until the round is empty. A list is out of m_round while its batch runs, so a nested turn cannot
 * start it again.
 */
#include "CLoginListTurns.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>

CLoginListTurns &CLoginListTurns::instance()
{
    static CLoginListTurns *turns = new CLoginListTurns;
    return *turns;
}

bool CLoginListTurns::isEnlisted(const QObject *owner) const
{
    for (const List &list : m_round) {
        if (list.owner == owner)
            return true;
    }
    return false;
}

void CLoginListTurns::enlist(QObject *owner, int intervalMs, Batch batch)
{
    if (isEnlisted(owner))
        return;
    m_round.append({owner, std::move(batch), true});
    // While the timer runs the shortest interval asked for wins: 50 beside 20 stays 20.
    if (!m_timer.isActive() || intervalMs < m_intervalMs)
        m_intervalMs = intervalMs;
    wake();
}

void CLoginListTurns::wake()
{
    if (!m_round.isEmpty())
        m_timer.start(0, this);
}

void CLoginListTurns::enlist(QObject *owner, int intervalMs, SimpleBatch batch)
{
    // SentFires is never reported here, so such a list falls behind the fires after its first
    // batch.
    enlist(owner, intervalMs, [batch = std::move(batch)] { return batch() ? Step::Sent : Step::Done; });
}

void CLoginListTurns::leave(QObject *owner)
{
    for (int i = 0; i < m_round.size(); ++i) {
        if (m_round.at(i).owner == owner)
            m_round.removeAt(i--);
    }
}

void CLoginListTurns::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const TurnResult result = turn();
    if (m_round.isEmpty())
        m_timer.stop();
    else
        m_timer.start(nextTurnMs(result), this);
}

int CLoginListTurns::nextTurnMs(const TurnResult &result) const
{
    if (result.sent)
        return 0;
    // With a held list an interval of 50 gives 10, and one of 5 stays 5.
    return result.held ? qMin(m_intervalMs, int(kHeldPollMs)) : m_intervalMs;
}

// Each list at most once a turn, those telling fire alarms first; a batch
// may run the event loop, and what enlists or leaves meanwhile changes the
// round, not this turn's count.
CLoginListTurns::TurnResult CLoginListTurns::turn()
{
    QElapsedTimer slice;
    slice.start();
    TurnResult result;
    std::stable_partition(m_round.begin(), m_round.end(), [](const List &list) { return list.tellsFires; });
    const int lists = int(m_round.size());
    for (int served = 0; served < lists && !m_round.isEmpty(); ++served) {
        // Lists not reached stay ahead of those served: A, B, C with only A served becomes B, C,
        // A.
        if (served > 0 && slice.elapsed() >= m_sliceMs)
            break;
        List list = m_round.takeFirst();
        if (!list.owner)
            continue;
        const Step step = list.batch();
        const bool waited = step == Step::Waited || step == Step::Held;
        result.sent = result.sent || !waited;
        result.held = result.held || step == Step::Held;
        if (!waited)
            list.tellsFires = step == Step::SentFires;
        // The batch may have destroyed the owner or enlisted it anew; a second entry would give it
        // two turns.
        if (step != Step::Done && list.owner && !isEnlisted(list.owner))
            m_round.append(list);
    }
    return result;
}
