#include "CLoopLateness.h"

void CLoopLateness::start()
{
    m_since.start();
    startTimer(kTickMs, Qt::PreciseTimer);
}

void CLoopLateness::timerEvent(QTimerEvent *)
{
    const double elapsed = double(m_since.nsecsElapsed()) / 1e6;
    m_worstMs.store(qMax(m_worstMs.load(), elapsed - kTickMs));
    m_since.restart();
}
