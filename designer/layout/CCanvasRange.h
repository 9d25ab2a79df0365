#pragma once

#include <QtGlobal>

// The range every place and size of the layout is kept in.  Values come from
// config.xml, which any program or hand may have written: clamped on reading
// and in the writer's arithmetic, a huge number neither wraps an int nor
// moves a symbol off its page, and every sum below fits an int.
class CCanvasRange
{
public:
    // Far beyond any picture the canvas can show.
    static constexpr int kLimit = 1000000;

    static constexpr int coordinate(qint64 value) { return int(qBound<qint64>(-kLimit, value, kLimit)); }
    static constexpr int size(qint64 value) { return int(qBound<qint64>(0, value, kLimit)); }
    // Centre of a symbol from the corner the file keeps, and back.
    static constexpr int centre(qint64 corner, qint64 extent) { return coordinate(coordinate(corner) + size(extent) / 2); }
    static constexpr int corner(qint64 centre, qint64 extent) { return coordinate(coordinate(centre) - size(extent) / 2); }
};
