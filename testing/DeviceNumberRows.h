#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Devices of zone-addressed controllers as each program meets them: the zone
// text and zone-local number the project stores, the record the
// configuration tool downloads, the four code bytes the controller reports
// and the device number the layout holds.  The designer, the shared address
// rule and both server decoders are tested against these same rows, so no
// program can name a device differently from the others.
struct DeviceNumberRow
{
    const char *name;
    int series;
    QString zoneNo;
    int zoneLocal;
    int deviceType;
    QString download;
    QByteArray reportedBytes;
    QString number;
};

QList<DeviceNumberRow> deviceNumberRows();
