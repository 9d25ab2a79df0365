#pragma once

#include <QtGlobal>

// The arithmetic of a link's window, in one place.  A controller keeps at
// most window messages on their way, each numbered with a byte that wraps
// after a lap: a byte names one place only within the window around a place
// the count knows.  On the wire the lap is 256 and the window 64; a smaller
// geometry (a lap a power of two, the window at most a quarter of it) lets
// every history of a few messages reach every corner of the count.
class COrderWindow
{
public:
    static constexpr int kWindow = 64;
    // The places one byte names, a lap of the count.
    static constexpr int kLap = 256;

    COrderWindow() = default;
    COrderWindow(int window, int lap) : m_window(window), m_lap(lap) {}

    int window() const { return m_window; }
    int lap() const { return m_lap; }
    // The byte the count gives the place.
    int byteOf(qint64 place) const { return int(place & (m_lap - 1)); }

    enum class Side { Ahead, At, Behind, Beyond };
    // Where place lies from the place from: within the window ahead of it
    // or behind it, or beyond.
    Side sideOf(qint64 place, qint64 from) const;
    // Where a message of the byte lies from the place from, ahead of it or
    // at it, or behind it, within the window; false beyond it either way.
    bool placeNear(quint8 sequence, qint64 from, qint64 *position) const;
    // The place the byte names at or ahead of from, within one lap.
    qint64 placeAhead(quint8 sequence, qint64 from) const { return from + byteOf(sequence - byteOf(from)); }
    // Where a message of the byte lies in the new count that starts at base,
    // within the window on either side; false beyond it.
    bool placeInNewCount(quint8 sequence, qint64 base, qint64 *position) const;

private:
    int m_window = kWindow;
    int m_lap = kLap;
};
