/*
 * Adds a process-wide offset, 0 until set, to the system's current second.
 */
#include "CServerClock.h"

#include <QDateTime>

qint64 CServerClock::s_offsetSecs = 0;

qint64 CServerClock::nowSecs()
{
    return QDateTime::currentSecsSinceEpoch() + s_offsetSecs;
}

void CServerClock::setOffsetSecs(qint64 offset)
{
    s_offsetSecs = offset;
}
