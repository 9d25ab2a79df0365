// Compiled only into the server's test build (see this folder's
// CMakeLists.txt): ZYN_SILENCE_LIMIT_SECS shortens the time a controller may
// stay silent before "通讯超时", so a drill need not wait the site's 70 s.
#include "CPanelManager.h"

#include <QtGlobal>

namespace {

bool installSilenceLimit()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZYN_SILENCE_LIMIT_SECS", &ok);
    if (!ok || seconds < 1)
        return false;
    CPanelManager::setDefaultSilenceLimitSecs(seconds);
    return true;
}

const bool installed = installSilenceLimit();

} // namespace
