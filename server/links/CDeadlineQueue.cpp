/*
 * Runs many deadlines on one timer, set for the earliest. Each entry stands in two maps, by due
 * time and by object, which add and take change together. When the timer fires, the entries due
 * leave the queue one by one and are announced with due. A destroyed entry leaves by itself.
 */
#include "CDeadlineQueue.h"

#include <QTimerEvent>

CDeadlineQueue::CDeadlineQueue(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

void CDeadlineQueue::add(QObject *entry, qint64 inMs)
{
    if (!entry)
        return;
    // An entry added again moves to its new deadline; it is already connected, and a second
    // connection would call remove twice.
    if (!contains(entry))
        connect(entry, &QObject::destroyed, this, &CDeadlineQueue::remove);
    else
        m_byDue.erase(m_dueOf.value(entry));
    // The running number keeps keys distinct and puts equal deadlines in the order added: two
    // entries due at 1250 become (1250, 1) and (1250, 2).
    const Key key{m_clock.elapsed() + qMax<qint64>(0, inMs), ++m_nAdded};
    m_byDue.emplace(key, entry);
    m_dueOf.insert(entry, key);
    arm();
}

void CDeadlineQueue::remove(QObject *entry)
{
    if (take(entry))
        arm();
}

bool CDeadlineQueue::take(QObject *entry)
{
    const auto it = m_dueOf.find(entry);
    if (it == m_dueOf.end())
        return false;
    m_byDue.erase(it.value());
    m_dueOf.erase(it);
    disconnect(entry, &QObject::destroyed, this, &CDeadlineQueue::remove);
    return true;
}

// Re-armed only when the earliest deadline changed: the timer is registered
// again once per deadline that passes, not once per entry.
void CDeadlineQueue::arm()
{
    if (m_byDue.empty()) {
        m_timer.stop();
        m_armedFor = -1;
        return;
    }
    const qint64 first = m_byDue.begin()->first.first;
    if (m_timer.isActive() && first == m_armedFor)
        return;
    m_armedFor = first;
    // A wait is cut to 24 hours: for a deadline 30 hours off the timer fires once with nothing
    // due, then is set for the remaining 6.
    m_timer.start(int(qBound<qint64>(0, first - m_clock.elapsed(), 24 * 3600 * 1000)), Qt::PreciseTimer, this);
}

void CDeadlineQueue::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Stopped first, or arm would take the running timer as already set when the earliest deadline
    // has not changed.
    m_timer.stop();
    const qint64 now = m_clock.elapsed();
    // Those due now, taken first: a handler may add or remove entries.
    while (!m_byDue.empty() && m_byDue.begin()->first.first <= now) {
        QObject *entry = m_byDue.begin()->second;
        // Taken out before the signal, so a handler may add the same entry again or delete it.
        take(entry);
        emit due(entry);
    }
    arm();
}
