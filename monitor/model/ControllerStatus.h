#pragma once

#include <QString>

// The status of one controller that has devices in the layout.
class ControllerStatus
{
public:
    quint8 m_uchStatus1 = 0;
    quint8 m_uchStatus2 = 0;
    QString m_strControllerId;
    quint8 m_uchControllerType = 0;
    qint32 m_nValue1 = 0;
    qint32 m_nValue2 = 0;
    qint32 m_nValue3 = 0;
    qint32 m_nValue4 = 0;
};
