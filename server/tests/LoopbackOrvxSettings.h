#pragma once

#include "OrvxLinkSettings.h"

#include <QDateTime>

// The network link's settings of a test: every port free and on loopback,
// acknowledgements at once, and a clock off the hour, so that no hourly time
// command joins the datagrams a case reads.
inline OrvxLinkSettings loopbackOrvxSettings(quint16 controllerPort, quint16 beaconPort, int ackDelayMs = 0)
{
    OrvxLinkSettings settings;
    settings.localPort = 0;
    settings.controllerPort = controllerPort;
    settings.beaconTarget = QHostAddress::LocalHost;
    settings.beaconPort = beaconPort;
    settings.ackDelayMs = ackDelayMs;
    settings.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 30)); };
    return settings;
}
