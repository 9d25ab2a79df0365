// Compiled only into the monitoring client's test build (see this folder's
// CMakeLists.txt): ZYN_RUNLOG_WRITE_MS writes the run log more often than
// every five seconds, so a drill reading it from outside waits for the row
// it checks and not for the clock.
#include "EventRecord.h"

#include <QtGlobal>

namespace {

bool installClientTimings()
{
    bool ok = false;
    const int writeMs = qEnvironmentVariableIntValue("ZYN_RUNLOG_WRITE_MS", &ok);
    if (!ok || writeMs < 1)
        return false;
    EventRecord::setDefaultWriteIntervalMs(writeMs);
    return true;
}

const bool clientTimingsInstalled = installClientTimings();

} // namespace
