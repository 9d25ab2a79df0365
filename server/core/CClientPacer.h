#pragma once

#include "CRoutedEvent.h"

#include <QHash>
#include <QList>

// What waits to go to the clients, and in which order: a list per event
// number, taken in priority order (groups 24 to 34, the device events, the
// link states, mains, battery, shutdown, then every other number), and
// before them the current events told again after a client's reset.  The
// events of one number, and so of one identity, keep their order.
class CClientPacer
{
public:
    // A storm is told within this many ticks (two seconds at the usual
    // tick) whatever its size: each tick takes as many events as spread the
    // backlog over them, one at a time on a quiet site.
    static const int kDrainTicks = 20;

    void queue(const CPacedEvent &paced) { m_byNumber[paced.event.eventCode].append(paced); }
    void setResends(const QList<CPacedEvent> &resends) { m_resends = resends; }
    // The next event in priority order; false when nothing waits.
    bool takeNext(CPacedEvent *next);
    // How many events one tick sends now: never fewer than the tick before
    // while a backlog lasts, so the last of a storm is not slowed down.
    int batchSize();
    int backlog() const;
    bool isEmpty() const { return backlog() == 0; }

    // A group-15 report empties its list, or opens it.
    void clearOrOpen(const CPacedEvent &paced);
    // A reset drops what waits of the controllers it covers
    // (CRoutedEvent::resetCovers), a link's verdict excepted.
    void dropCovered(const CEvent &reset);

    QList<CEvent> pending(qint32 number) const;
    bool hasList(qint32 number) const { return m_byNumber.contains(number); }
    int listCount() const { return int(m_byNumber.size()); }
    QList<CEvent> resends() const;
    const QList<CPacedEvent> &pacedResends() const { return m_resends; }

private:
    bool takeFrom(qint32 number, CPacedEvent *next);

    QHash<qint32, QList<CPacedEvent>> m_byNumber;
    QList<CPacedEvent> m_resends;
    int m_batch = 1;
};
