#include "ServerTiming.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcServerTiming, "zyn.server.timing", QtInfoMsg)

namespace {
// Started as the library is loaded, before main runs.
const QElapsedTimer &processClock()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}
const bool kClockStarted = processClock().isValid();
} // namespace

qint64 ServerTiming::sinceStartMs()
{
    Q_UNUSED(kClockStarted)
    return processClock().elapsed();
}
