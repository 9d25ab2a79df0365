#pragma once

#include <QtGlobal>

// The arithmetic of a link's window, in one place.  A controller keeps at
// most kWindow messages on their way, each numbered with a byte that wraps:
// a byte names one place only within the window around a place the count
// knows.
class COrderWindow
{
public:
    static constexpr int kWindow = 64;
    // The places one byte names, a lap of the count.
    static constexpr int kLap = 256;

    enum class Side { Ahead, At, Behind, Beyond };
    // Where place lies from the place from: within the window ahead of it
    // or behind it, or beyond.
    static Side sideOf(qint64 place, qint64 from);
    // Where a message of the byte lies from the place from, ahead of it or
    // at it, or behind it, within the window; false beyond it either way.
    static bool placeNear(quint8 sequence, qint64 from, qint64 *position);
    // Where a message of the byte lies in the new count that starts at base,
    // within the window on either side; false beyond it.
    static bool placeInNewCount(quint8 sequence, qint64 base, qint64 *position);
};
