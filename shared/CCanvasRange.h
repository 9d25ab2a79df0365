#pragma once

#include <QString>
#include <QtGlobal>

// Coordinates and sizes that layout files give for pictures and symbols.
// The readers add half a size to a coordinate and a margin to a size in
// 32-bit integers; a value such as 2147483647 wrapped there and a symbol
// vanished from its picture.  Values are therefore held to a range far
// beyond any real drawing when they are read, and in the designer writer's
// arithmetic, so every sum below fits an int.
class CCanvasRange
{
public:
    static constexpr int maxExtent = 1000000;

    // Decimal text as a coordinate in [-maxExtent, maxExtent]; text that is
    // no whole number reads as 0, a number too large for any integer type
    // as the nearest end of the range.
    static int coordinateFromText(const QString &text);
    // Decimal text as a size in [0, maxExtent], read like a coordinate.
    static int sizeFromText(const QString &text);

    static constexpr int coordinate(qint64 value)
    {
        return int(qBound<qint64>(-maxExtent, value, maxExtent));
    }
    static constexpr int size(qint64 value) { return int(qBound<qint64>(0, value, maxExtent)); }
    // Centre of a symbol from the corner the file keeps, and back.
    static constexpr int centre(qint64 corner, qint64 extent)
    {
        return coordinate(coordinate(corner) + size(extent) / 2);
    }
    static constexpr int corner(qint64 centre, qint64 extent)
    {
        return coordinate(coordinate(centre) - size(extent) / 2);
    }

private:
    static int clamped(const QString &text, qint64 lowest);
};
