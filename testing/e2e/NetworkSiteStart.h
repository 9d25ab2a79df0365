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

// A fire alarm of a UDP controller's smoke detector on the given loop,
// address 300.
inline QByteArray alarmOnLoop(int loop)
{
    QByteArray rest = QByteArray::fromHex("00c8012c051503090e0500") + QByteArray(40, '\0')
                      + QByteArray::fromHex("01020304050607");
    rest[0] = char(loop >> 8);
    rest[1] = char(loop & 0xFF);
    return rest;
}
