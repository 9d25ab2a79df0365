#pragma once

#include <QtGlobal>

// The fixed ports of the system.  A test that binds one of them names it in
// the PORTS list of zyn_test(), which then runs it in a network of its own,
// or where the machine allows none, never beside another test of that port.
namespace SystemPorts {
constexpr quint16 instanceGuard = 21534;   // configuration tool, server, layout designer
constexpr quint16 clientGuard = 5678;      // monitoring client
constexpr quint16 clientProtocol = 5999;
constexpr quint16 remoteCentre = 2009;
constexpr quint16 remoteQuery = 2000;
constexpr quint16 controllerCommand = 8090;
constexpr quint16 controllerReply = 8091;
constexpr quint16 fileIn = 8092;
constexpr quint16 fileChunkAck = 8093;
constexpr quint16 fileInAck = 7758;
constexpr quint16 fileChunkOut = 7759;
constexpr quint16 serverControllerPort = 9001;
constexpr quint16 serverLocalPort = 9002;
} // namespace SystemPorts
