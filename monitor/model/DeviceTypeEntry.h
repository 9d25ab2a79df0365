#pragma once

#include <QList>
#include <QString>

// One device type of a controller family of the published SysSet.xml.
class DeviceTypeEntry
{
public:
    qint32 m_nId = 0;
    qint32 m_nPicture = 0;
    QList<qint32> m_listControllerTypes;
    QString m_strName;
    QString m_strShow;
    QString m_strUnit;
    QString m_strType;   // value kind shown for such devices
};
