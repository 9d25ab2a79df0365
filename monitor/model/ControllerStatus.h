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
    // The link (the source the server names) that last reported the
    // controller: a reset over that link clears its power states.
    qint32 m_nReportingLink = 0;
    qint32 m_nValue2 = 0;
    qint32 m_nValue3 = 0;
    qint32 m_nValue4 = 0;
};
