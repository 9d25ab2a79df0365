#pragma once

#include <QDateTime>
#include <QHostAddress>

#include <functional>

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
    // The time the beacon passes go by: the hourly time command follows it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};
