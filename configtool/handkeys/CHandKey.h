#pragma once

#include <QString>

// One key or LED of a hand-key panel, mirroring its KeyInfo row.  The panel
// owns it; editors, the upload and the formula store change it in place.
class CHandKey
{
public:
    CHandKey() = default;

    // Undefines the record; its identity (type, controller, panel, number) stays.
    void clear();
    // Writes the record into its own KeyInfo row on the default connection.
    bool save() const;

    quint8 type = 0; // 1 LED, 2 key
    quint8 controllerId = 1;
    quint8 panelNo = 1;
    quint8 keyNo = 1;
    qint32 keyType = 0;
    qint32 keyEventType = 0;
    quint8 reserved1 = 0;
    quint8 reserved2 = 0;
    quint8 lightColor = 0;
    quint8 deviceType = 0;
    QString zoneNo;
    QString deviceNumber;
    QString endZoneNo;
    QString endDeviceNumber;
};
