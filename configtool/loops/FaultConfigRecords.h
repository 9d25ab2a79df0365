#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The records of the event and fault catalogue as the configuration tool
// keeps them; each is keyed by the low byte of its id in its table.

// An event that a device type can report.
struct FaultEventInfo
{
    qint32 id = 0;
    quint8 eventType = 0;
    quint8 value = 0;
    quint8 lightId = 0;
    QString name;
};

struct FaultDevTypeInfo
{
    qint32 id = 0;
    quint8 lightId = 0;
    QString name;
    QHash<quint8, FaultEventInfo> events;
    quint8 faultValue = 0;
};

// An event of the controller's record list.
struct DevEventInfo
{
    qint32 id = 0;
    quint8 type = 0;
    QString name;
    quint8 eventType = 0;
    quint8 eventValue = 0;
    quint8 deviceType = 0;
    QString zoneId;
};

struct FaultNameInfo
{
    quint8 id = 0;
    QString name;
    QStringList faultNames;
};

// A board kind of a controller slot.
struct CardInfo
{
    quint8 id = 0;
    QString name;
    QString number;
    quint8 type = 0;
    quint8 subType = 0;
};
