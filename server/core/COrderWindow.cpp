/*
 * Places a wrapping sequence byte near a known place, trying ahead first, then one lap back.
 */
#include "COrderWindow.h"

COrderWindow::Side COrderWindow::sideOf(qint64 place, qint64 from)
{
    const qint64 distance = place - from;
    if (distance == 0)
        return Side::At;
    if (distance > 0)
        return distance <= kWindow ? Side::Ahead : Side::Beyond;
    return -distance <= kWindow ? Side::Behind : Side::Beyond;
}

bool COrderWindow::placeNear(quint8 sequence, qint64 from, qint64 *position)
{
    // From 250, byte 3 gives 259; from 259, byte 250 gives 506, beyond the window, so 250 is
    // taken.
    const qint64 ahead = from + ((sequence - int(from & 0xFF)) & 0xFF);
    if (sideOf(ahead, from) != Side::Beyond)
        *position = ahead;
    else if (sideOf(ahead - kLap, from) == Side::Behind)
        *position = ahead - kLap;
    else
        return false;
    return true;
}

bool COrderWindow::placeInNewCount(quint8 sequence, qint64 base, qint64 *position)
{
    // The base itself is refused, though position is already written then.
    return placeNear(sequence, base, position) && *position != base;
}
