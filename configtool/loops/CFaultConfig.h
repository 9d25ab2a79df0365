#pragma once

#include "FaultConfigRecords.h"

#include <QHash>
#include <QObject>
#include <QVariant>

class QDomElement;

// The configuration tool's reading of the event and fault catalogue
// EventConfig.xml of the application folder: device types with their
// events, record events, fault names and board kinds.  The file is read once;
// a missing or damaged file leaves every table empty.
class CFaultConfig : public QObject
{
    Q_OBJECT

public:
    // The one catalogue of the process, read on the first call.
    static CFaultConfig *instance();

    // A catalogue read from the given file; the singleton reads
    // <application folder>/EventConfig.xml.
    explicit CFaultConfig(const QString &path);

    // The name of the device type stored under the low byte of the argument;
    // empty when there is none.
    QString typeName(int deviceType) const;

    const QHash<quint8, FaultDevTypeInfo> &deviceTypes() const { return m_hashDeviceTypes; }
    const QHash<quint8, DevEventInfo> &deviceEvents() const { return m_hashDeviceEvents; }
    const QHash<quint8, FaultNameInfo> &faultNames() const { return m_hashFaultNames; }
    const QHash<quint8, CardInfo> &cards() const { return m_hashCards; }

signals:
    void sendEvent(QVariant);

private:
    void load(const QString &path);
    void readDeviceTypes(const QDomElement &section);
    void readDeviceEvents(const QDomElement &section);
    void readFaultNames(const QDomElement &section);
    void readCards(const QDomElement &section);

    QHash<quint8, FaultDevTypeInfo> m_hashDeviceTypes;
    QHash<quint8, DevEventInfo> m_hashDeviceEvents;
    QHash<quint8, FaultNameInfo> m_hashFaultNames;
    QHash<quint8, CardInfo> m_hashCards;
};
