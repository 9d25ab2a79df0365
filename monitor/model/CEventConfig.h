#pragma once

#include "EventTypeInfo.h"

#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QString>

// The client's event catalogue: device and system events from EventConfig.xml,
// systems and the control right from the published SysSet.xml.
class CEventConfig
{
public:
    // Both files are looked for in the given application folder.
    explicit CEventConfig(const QString &appFolder);

    // Reads both files; a missing or malformed file leaves its tables empty.
    void load();
    // False while no device event is known (the catalogue missing, refused,
    // or without events): every device event is then shown as one of an
    // unknown kind.
    bool isRead() const { return !m_mapDeviceEvents.isEmpty(); }
    // Why the catalogue is not read; empty once it is.
    QString problem() const { return isRead() ? QString() : m_strProblem; }

    static QHash<QString, QString> readAttributes(const QDomNode &node);

    EventTypeInfo deviceEvent(qint32 eventCode) const { return m_mapDeviceEvents.value(eventCode); }
    EventTypeInfo systemEvent(qint32 eventCode) const { return m_mapSystemEvents.value(eventCode); }

    QMap<qint32, EventTypeInfo> m_mapDeviceEvents;
    QMap<qint32, EventTypeInfo> m_mapSystemEvents;
    QMap<qint32, qint32> m_mapCategoryColumns;
    QMap<qint32, EventTypeInfo> m_mapSystems;   // by controller type
    bool m_bControlAllowed = false;
    QString m_strCataloguePath;
    QString m_strSystemsPath;
    QString m_strProblem;

private:
    void readDeviceEvents(const QDomElement &eventType);
    void readSystemEvents(const QDomElement &eventType);
    void readSystems(const QDomElement &root);
    void readControlRight(const QDomElement &root);
};
