#pragma once

#include <QString>

// Coordinates and sizes that layout files give for pictures and symbols.
// The readers add half a size to a coordinate and a margin to a size in
// 32-bit integers; a value such as 2147483647 wrapped there and a symbol
// vanished from its picture.  Values are therefore held to a range far
// beyond any real drawing when they are read.
class CCanvasRange
{
public:
    static constexpr int maxExtent = 1000000;

    // Decimal text as a coordinate in [-maxExtent, maxExtent]; text that is
    // no whole number reads as 0, a number too large for any integer type
    // as the nearest end of the range.
    static int coordinate(const QString &text);
    // Decimal text as a size in [0, maxExtent], read like a coordinate.
    static int size(const QString &text);

private:
    static int clamped(const QString &text, qint64 lowest);
};
