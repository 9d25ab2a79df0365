#include "CRepeatFilter.h"

CRepeatFilter::CRepeatFilter(int windowMs, int inFlight)
    : m_windowMs(windowMs)
    , m_inFlight(inFlight)
{
}

bool CRepeatFilter::isRepeat(quint8 key, const QByteArray &message, qint64 nowMs)
{
    const auto taken = m_taken.find(key);
    if (taken != m_taken.end() && taken->message == message && nowMs - taken->lastSeenMs <= m_windowMs
        && m_newMessages - taken->takenAs < quint64(m_inFlight)) {
        // Each copy starts the window again: a controller whose
        // acknowledgements never arrive goes on sending the same message.
        taken->lastSeenMs = nowMs;
        return true;
    }
    m_taken.insert(key, {message, nowMs, ++m_newMessages});
    return false;
}
