#include "CPortProbe.h"

#include <QFile>
#include <QString>

namespace {
// State column value of a listening socket in /proc/net/tcp and tcp6.
const QByteArray kListenState = "0A";
}

bool CPortProbe::isListening(quint16 port)
{
    return tableHasListener(QStringLiteral("/proc/net/tcp"), port)
        || tableHasListener(QStringLiteral("/proc/net/tcp6"), port);
}

bool CPortProbe::tableHasListener(const QString &tablePath, quint16 port)
{
    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray portSuffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine(); // column titles
    while (!table.atEnd()) {
        // "sl local_address rem_address st ...", the address as HEXADDR:PORT.
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() > 3 && columns.at(1).endsWith(portSuffix) && columns.at(3) == kListenState)
            return true;
    }
    return false;
}
