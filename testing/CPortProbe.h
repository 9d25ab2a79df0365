#pragma once

#include <QtGlobal>

// Tells whether some process on this host listens on a TCP port (or holds a
// UDP port), read from
// the kernel's socket tables. It neither binds nor connects: a probe that
// bound the port for a moment could take it from a program starting at that
// very moment, and a connection would look like a peer to the program.
class CPortProbe
{
public:
    static bool isListening(quint16 port);
    static bool isUdpBound(quint16 port);

private:
    static bool tableHasListener(const QString &tablePath, quint16 port, const QByteArray &state);
};
