/*
 * Turns a wrapped sequence byte back into a full place: the candidate at or ahead of the reference
 * is tried first, then the one a lap earlier, and a place beyond the window is refused.
 */
#include "COrderWindow.h"

COrderWindow::Side COrderWindow::sideOf(qint64 place, qint64 from) const
{
    const qint64 distance = place - from;
    if (distance == 0)
        return Side::At;
    if (distance > 0)
        return distance <= m_window ? Side::Ahead : Side::Beyond;
    return -distance <= m_window ? Side::Behind : Side::Beyond;
}

bool COrderWindow::placeNear(quint8 sequence, qint64 from, qint64 *position) const
{
    // With the default geometry, byte 240 seen from place 250 gives 496, which is beyond the
    // window, so 240, a lap earlier, is taken.
    const qint64 ahead = placeAhead(sequence, from);
    if (sideOf(ahead, from) != Side::Beyond)
        *position = ahead;
    else if (sideOf(ahead - m_lap, from) == Side::Behind)
        *position = ahead - m_lap;
    else
        return false;
    return true;
}

bool COrderWindow::placeInNewCount(quint8 sequence, qint64 base, qint64 *position) const
{
    // A message that falls on base itself is refused too, and *position has then already been set.
    return placeNear(sequence, base, position) && *position != base;
}
