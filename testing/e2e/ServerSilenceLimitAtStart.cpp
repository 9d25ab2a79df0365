// Compiled only into the server's test build (see this folder's
// CMakeLists.txt): ZYN_SILENCE_LIMIT_SECS shortens the time a controller may
// stay silent before "通讯超时", so a drill need not wait the site's 70 s.
#include "CPanelManager.h"
#include "PositiveVariable.h"

namespace {

bool installSilenceLimit()
{
    const int seconds = positiveVariable("ZYN_SILENCE_LIMIT_SECS");
    if (seconds == 0)
        return false;
    CPanelManager::setDefaultSilenceLimitSecs(seconds);
    return true;
}

const bool silenceLimitInstalled = installSilenceLimit();

} // namespace
