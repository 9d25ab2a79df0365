/*
 * Splits the count of left-out lines in two: one still growing in the current interval, one frozen
 * at the last admission for the caller to print.
 */
#include "CLogThrottle.h"

#include <limits>

CLogThrottle::CLogThrottle(qint64 intervalMs)
    : m_intervalMs(intervalMs)
{
}

bool CLogThrottle::admit()
{
    if (!m_sinceAdmitted.isValid() || m_sinceAdmitted.elapsed() >= m_intervalMs) {
        m_sinceAdmitted.start();
        m_suppressedAtAdmit = m_suppressed;
        m_suppressed = 0;
        return true;
    }
    // Stays at the largest int instead of overflowing.
    if (m_suppressed < std::numeric_limits<int>::max())
        ++m_suppressed;
    return false;
}

int CLogThrottle::takeSuppressed()
{
    const int count = m_suppressedAtAdmit;
    m_suppressedAtAdmit = 0;
    return count;
}

int CLogThrottle::untold() const
{
    return int(qMin<qint64>(qint64(m_suppressed) + m_suppressedAtAdmit, std::numeric_limits<int>::max()));
}
