#include "CCommandFreshness.h"

#include "CClientProtocol.h"
#include "MonotonicClock.h"
#include "ProtocolKeys.h"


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
    }
    m_nLastHeldMs = difference - m_nQuickest;
}
