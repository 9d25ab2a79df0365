/*
 * Registers two compiled-in resource sets, on the first call only.
 */
#include "ClientResources.h"

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(clientui);
    Q_INIT_RESOURCE(deviconpng);
}

void initClientResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
