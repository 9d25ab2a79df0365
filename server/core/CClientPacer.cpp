/*
 * Hands out waiting events one at a time in a fixed priority and works out how many go per tick.
 * batchSize() carries its last result forward, so it belongs to one call per tick, while
 * takeNext() removes what it returns from the resends or the lists by number. A list drained that
 * way keeps its key, and clearOrOpen() depends on this.
 */
#include "CClientPacer.h"

#include "CEventCatalog.h"

#include <algorithm>

namespace {
const qint32 kGroup15List = 15;

QList<CEvent> eventsOf(const QList<CPacedEvent> &paced)
{
    QList<CEvent> events;
    events.reserve(paced.size());
    for (const CPacedEvent &one : paced)
        events.append(one.event);
    return events;
}
} // namespace

int CClientPacer::backlog() const
{
    int waiting = m_resends.size();
    for (const QList<CPacedEvent> &list : m_byNumber)
        waiting += list.size();
    return waiting;
}

int CClientPacer::batchSize()
{
    const int waiting = backlog();
    if (waiting == 0)
        m_batch = 1;
    // Rounded up: 45 waiting give (45 + 19) / 20 = 3. At 20 left the quotient is 1, but the batch
    // stays 3 until nothing waits.
    m_batch = qMax(m_batch, (waiting + kDrainTicks - 1) / kDrainTicks);
    return m_batch;
}

bool CClientPacer::takeFrom(qint32 number, CPacedEvent *next)
{
    const auto list = m_byNumber.find(number);
    if (list == m_byNumber.end() || list->isEmpty())
        return false;
    *next = list->takeFirst();
    return true;
}

bool CClientPacer::takeNext(CPacedEvent *next)
{
    if (!m_resends.isEmpty()) {
        *next = m_resends.takeFirst();
        return true;
    }
    if (m_byNumber.isEmpty())
        return false;
    for (qint32 number = 24; number <= 34; ++number) {
        if (takeFrom(number, next))
            return true;
    }
    if (eventCatalog) {
        QList<qint32> deviceNumbers = eventCatalog->deviceEventNumbers.values();
        // Sorted so that the lowest number goes first, whatever order values() gives.
        std::sort(deviceNumbers.begin(), deviceNumbers.end());
        for (qint32 number : qAsConst(deviceNumbers)) {
            if (takeFrom(number, next))
                return true;
        }
    }
    for (qint32 number : {17, 13, 14, 10}) {
        if (takeFrom(number, next))
            return true;
    }
    // A catalogue may give system events numbers outside the order above
    // (clock set, network and remote link faults, self-test ...): they come
    // last, lowest number first, but they are never left waiting for ever.
    QList<qint32> others = m_byNumber.keys();
    std::sort(others.begin(), others.end());
    for (qint32 number : qAsConst(others)) {
        if (takeFrom(number, next))
            return true;
    }
    return false;
}

void CClientPacer::clearOrOpen(const CPacedEvent &paced)
{
    // The key alone decides: a list that was opened and since drained still counts as there, so
    // the report then only clears it and is not queued itself.
    const auto list = m_byNumber.find(kGroup15List);
    if (list != m_byNumber.end())
        list->clear();
    else
        m_byNumber.insert(kGroup15List, {paced});
}

void CClientPacer::dropCovered(const CEvent &reset)
{
    const auto covered = [&reset](const CPacedEvent &paced) {
        return CRoutedEvent::resetCovers(reset, paced.event)
               && paced.event.eventGroup != CEventCatalog::LinkStateGroup;
    };
    // Every list left empty starts afresh, as after a reset of a link of
    // one controller.
    for (auto list = m_byNumber.begin(); list != m_byNumber.end();) {
        // Removing the key along with the last event makes hasList() false, so the next group-15
        // report opens its list again. Lists drained earlier go too, even when the reset covers
        // nothing.
        list->erase(std::remove_if(list->begin(), list->end(), covered), list->end());
        list = list->isEmpty() ? m_byNumber.erase(list) : std::next(list);
    }
    m_resends.erase(std::remove_if(m_resends.begin(), m_resends.end(), covered), m_resends.end());
}

QList<CEvent> CClientPacer::pending(qint32 number) const
{
    return eventsOf(m_byNumber.value(number));
}

QList<CEvent> CClientPacer::resends() const
{
    return eventsOf(m_resends);
}
