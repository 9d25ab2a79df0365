/*
 * A repeating 20 ms timer measures the gap since its last tick and keeps the largest excess: a 50
 * ms gap is 30 ms late.
 */
#include "CLoopLateness.h"

#include <QDeadlineTimer>

void CLoopLateness::start()
{
    m_since.start();
    startTimer(kTickMs, Qt::PreciseTimer);
}

void CLoopLateness::timerEvent(QTimerEvent *)
{
    const double elapsed = double(m_since.nsecsElapsed()) / 1e6;
    if (elapsed - kTickMs > m_worstMs.load()) {
        m_worstMs.store(elapsed - kTickMs);
        m_worstAtNs.store(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
    }
    m_since.restart();
}
