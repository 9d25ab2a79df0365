#pragma once

#include <QHostAddress>

// Ports, beacon target and intervals of the UDP controller links.  The
// defaults are the site's; tests move everything to loopback and free ports.
struct OrvxLinkSettings
{
    quint16 localPort = 9002;        // where every controller's datagrams arrive
    quint16 controllerPort = 9001;   // where acknowledgements and commands go
    QHostAddress beaconTarget = QHostAddress(QHostAddress::Broadcast);
    quint16 beaconPort = 9001;
    int beaconIntervalMs = 5000;
    int ackDelayMs = 100;
};
