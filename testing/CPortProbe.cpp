#include "CPortProbe.h"

#include <QFile>
#include <QString>

namespace {
// State column value of a listening socket in /proc/net/tcp and tcp6, and
// of a bound one in /proc/net/udp and udp6.
const QByteArray kListenState = "0A";
const QByteArray kUdpBoundState = "07";
}

bool CPortProbe::isListening(quint16 port)
{
    return tableHasListener(QStringLiteral("/proc/net/tcp"), port, kListenState)
        || tableHasListener(QStringLiteral("/proc/net/tcp6"), port, kListenState);
}

bool CPortProbe::isUdpBound(quint16 port)
{
    return tableHasListener(QStringLiteral("/proc/net/udp"), port, kUdpBoundState)
        || tableHasListener(QStringLiteral("/proc/net/udp6"), port, kUdpBoundState);
}

bool CPortProbe::tableHasListener(const QString &tablePath, quint16 port, const QByteArray &state)
{
    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray portSuffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine(); // column titles
    while (!table.atEnd()) {
        // "sl local_address rem_address st ...", the address as HEXADDR:PORT.
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() > 3 && columns.at(1).endsWith(portSuffix) && columns.at(3) == state)
            return true;
    }
    return false;
}
