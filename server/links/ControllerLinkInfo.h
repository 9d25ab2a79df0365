#pragma once

#include <QString>

// The settings of one configured controller, a row of ServerControllerInfo.
struct ControllerLinkInfo
{
    int m_nComNo = 0;
    // UDP: the controller's address ("/host:port"); serial: "COMn" or a
    // full device path.
    QString m_strCommValue = QStringLiteral("/127.0.0.1:80");
    QString m_strName;
    int m_nControllerId = 1;
    // 240 UDP, 250 serial; other types get no link.
    int m_nType = 150;
    // Why the row can give no link (bad ID, port, address or type), for the
    // operator; empty when it can.
    QString m_strProblem;
};
