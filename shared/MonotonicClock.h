#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Milliseconds of the machine's monotonic clock since this program first
// asked: never set back, whatever is done to the wall clock.
inline qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}
