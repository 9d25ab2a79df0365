/*
 * Turns a message's stamp into the time it was held. noteArrival compares the message's clock
 * difference with the smallest one known and sets what lastIsFresh answers from, so it has to run
 * before a command in that message is judged. steadyAbove decides when a larger difference becomes
 * the new base.
 */
#include "CCommandFreshness.h"

#include "CClientProtocol.h"
#include "MonotonicClock.h"
#include "ProtocolKeys.h"

#include <algorithm>


qint64 CCommandFreshness::serverNowMs()
{
    return monotonicMs();
}

void CCommandFreshness::noteArrival(const QJsonObject &object, qint64 receivedMs)
{
    qint64 stamp = 0;
    m_bLastStamped = CClientProtocol::stampOf(object, &stamp);
    m_nLastHeldMs = 0;
    if (!m_bLastStamped)
        return;
    const qint64 difference = receivedMs - stamp;
    if (!m_bHasQuickest || difference < m_nQuickest) {
        m_nQuickest = difference;
        m_bHasQuickest = true;
        m_run = SteadyRun();
    } else if (steadyAbove(receivedMs, difference)) {
        m_nQuickest = m_run.least;
        m_run = SteadyRun();
    }
    // Never negative, as the base is at most this difference by now: with a base of 6000, a
    // difference of 6200 gives 200 ms.
    m_nLastHeldMs = difference - m_nQuickest;
}

bool CCommandFreshness::steadyAbove(qint64 receivedMs, qint64 difference)
{
    if (difference - m_nQuickest <= m_freshMs) {
        m_run = SteadyRun();
        return false;
    }
    // The spread of the whole run counts, not the step from the last message: after 12000 and
    // 12200, a 12300 starts a new run, as 300 is over the jitter allowed.
    const bool joins = m_run.count > 0 && std::max(m_run.most, difference) - std::min(m_run.least, difference)
                                              <= kSteadyJitterMs;
    if (!joins)
        m_run = SteadyRun{0, receivedMs, difference, difference};
    ++m_run.count;
    m_run.least = std::min(m_run.least, difference);
    m_run.most = std::max(m_run.most, difference);
    return m_run.count >= kSteadyMessages && receivedMs - m_run.sinceMs >= kSteadySpanMs;
}
