// Compiled only into the server's test build (see this folder's
// CMakeLists.txt): ZYN_PACING_MS shortens the pace of the events sent to the
// clients and ZYN_REOPEN_MS the wait before a serial port that would not
// open is tried again, so a drill need not wait the site's timings.
#include "CEventProcess.h"
#include "CPanelManager.h"

#include <QtGlobal>

namespace {

int positiveVariable(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}

bool installTimings()
{
    if (const int pacingMs = positiveVariable("ZYN_PACING_MS"))
        setDefaultPacingMs(pacingMs);
    if (const int reopenMs = positiveVariable("ZYN_REOPEN_MS"))
        CPanelManager::setDefaultReopenMs(reopenMs);
    return true;
}

const bool installed = installTimings();

} // namespace
