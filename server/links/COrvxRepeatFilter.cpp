#include "COrvxRepeatFilter.h"

COrvxRepeatFilter::COrvxRepeatFilter(int windowMs)
    : m_windowMs(windowMs)
{
}

bool COrvxRepeatFilter::isRepeat(quint8 sequence, const QByteArray &message, qint64 nowMs)
{
    Taken &taken = m_taken[sequence];
    const bool repeat = taken.message == message && nowMs - taken.lastSeenMs <= m_windowMs;
    // Each copy starts the window again: a controller whose acknowledgements
    // never arrive goes on sending the same message.
    taken.lastSeenMs = nowMs;
    if (!repeat)
        taken.message = message;
    return repeat;
}
