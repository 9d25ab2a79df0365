#pragma once

#include "CFakeController.h"
#include "CUdpLinkSettings.h"

#include <QHostAddress>

// Link settings that point the configuration tool's UDP link at a fake
// controller bound on free ports: the heartbeat goes to loopback and the
// link's own sockets take free ports too.
inline CUdpLinkSettings fakeControllerLinkSettings(const CFakeController &fake)
{
    CUdpLinkSettings settings;
    settings.heartbeatAddress = QHostAddress(QHostAddress::LocalHost);
    settings.localReplyPort = 0;
    settings.localFilePort = 0;
    settings.localChunkPort = 0;
    settings.controllerCommandPort = fake.ports().command;
    settings.controllerFileAckPort = fake.ports().fileAck;
    settings.controllerChunkPort = fake.ports().chunk;
    return settings;
}
