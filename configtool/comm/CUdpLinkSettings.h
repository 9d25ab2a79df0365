#pragma once

#include <QHostAddress>
#include <QString>

// Addresses and ports of the UDP controller link.  The ports are the system's
// fixed ones; tests may move them (0 binds any free local port).
struct CUdpLinkSettings
{
    QHostAddress heartbeatAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 localReplyPort = 8091;
    quint16 localFilePort = 8092;
    quint16 localChunkPort = 8093;
    quint16 controllerCommandPort = 8090;
    quint16 controllerFileAckPort = 7758;
    quint16 controllerChunkPort = 7759;
    // How long a job waits for the heartbeat it sends itself.
    int heartbeatWaitMs = 3000;
    // How long a start-up picture chunk may wait for its acknowledgement.
    int chunkAckTimeoutMs = 10000;

    // Reads "Network/HeartbeatAddress" of Config.ini in the given folder;
    // everything else keeps its default.
    static CUdpLinkSettings load(const QString &appFolder);
};
