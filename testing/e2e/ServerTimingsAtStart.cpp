// Compiled only into the server's test build (see this folder's
// CMakeLists.txt): ZYN_PACING_MS shortens the pace of the events sent to the
// clients, ZYN_REOPEN_MS the wait before a serial port that would not
// open is tried again, so a drill need not wait the site's timings;
// ZYN_LIST_MS and ZYN_LIST_BATCH slow the list of current events a client
// is sent after its login, so a drill can act while it goes out;
// ZYN_SUPERVISION_MS makes the passes that judge the controller links more
// often, so a drill waits for a verdict and not for the clock.
#include "CClient.h"
#include "CEventProcess.h"
#include "CPanelManager.h"
#include "PositiveVariable.h"
#include "QWidgetMain.h"

namespace {

bool installTimings()
{
    if (const int pacingMs = positiveVariable("ZYN_PACING_MS"))
        setDefaultPacingMs(pacingMs);
    if (const int reopenMs = positiveVariable("ZYN_REOPEN_MS"))
        CPanelManager::setDefaultReopenMs(reopenMs);
    if (const int supervisionMs = positiveVariable("ZYN_SUPERVISION_MS"))
        ServerWindowSetup::setDefaultSupervisionMs(supervisionMs);
    CClientTiming client;
    if (const int listMs = positiveVariable("ZYN_LIST_MS"))
        client.replayMs = listMs;
    if (const int batch = positiveVariable("ZYN_LIST_BATCH"))
        client.eventsPerReplayTick = batch;
    CClient::setDefaultTiming(client);
    return true;
}

const bool timingsInstalled = installTimings();

} // namespace
