#include "CArrivalOrder.h"

CArrivalOrder::CArrivalOrder(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CArrivalOrder::releaseDue);
}

void CArrivalOrder::add(int delayMs, std::function<void()> action)
{
    m_queue.enqueue(Arrived{m_clock.elapsed() + qMax(0, delayMs), std::move(action)});
    if (!m_releasing)
        releaseDue();
}

// An action may add further messages (the event loop runs while a client is
// told): each is taken from the queue before it runs.
void CArrivalOrder::releaseDue()
{
    m_releasing = true;
    while (!m_queue.isEmpty() && m_queue.head().dueMs <= m_clock.elapsed()) {
        const Arrived next = m_queue.dequeue();
        next.action();
    }
    m_releasing = false;
    if (!m_queue.isEmpty() && !m_timer.isActive())
        m_timer.start(int(qMax<qint64>(0, m_queue.head().dueMs - m_clock.elapsed())));
}
