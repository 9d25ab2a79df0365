// Compiled only into the monitoring client's test build (see this folder's
// CMakeLists.txt): ZYN_RUNLOG_WRITE_MS writes the run log more often than
// every five seconds, so a drill reading it from outside waits for the row
// it checks and not for the clock.
#include "EventRecord.h"
#include "PositiveVariable.h"

namespace {

bool installClientTimings()
{
    if (const int writeMs = positiveVariable("ZYN_RUNLOG_WRITE_MS"))
        EventRecord::setDefaultWriteIntervalMs(writeMs);
    return true;
}

const bool clientTimingsInstalled = installClientTimings();

} // namespace
