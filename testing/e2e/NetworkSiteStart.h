#pragma once

#include "CAlarmSite.h"
#include "CFakeUdpController.h"

// A site of mode 2 whose network controller is the fake one, answering on
// the controller port of loopback, with the server started.
inline bool startNetworkSite(CAlarmSite &site, CFakeUdpController &controller)
{
    return controller.bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort)
           && site.prepareWithNetworkController(controller.address().toString()) && site.startServer();
}
