#pragma once

#include <QMetaType>
#include <QString>

// The command record that the tree, dialogs, managers and transports pass to
// one another inside a QVariant.  Fields without a documented start value are
// zeroed here so that no receiver ever reads an indeterminate command or kind.
struct CEvent
{
    qint32 m_nCommand = 0;
    qint32 m_nIoKey = 0;
    quint8 m_uchControllerId = 0;
    quint8 m_uchAddress = 0;
    quint8 m_uchFirst = 0;
    qint32 m_nLast = 0;
    quint8 m_uchKind = 0;
    qint32 m_nCount = 1;
    qint32 m_nTotal = 0;
    quint8 m_uchJobMode = 0;
    quint8 m_uchExtra1 = 0;
    quint8 m_uchExtra2 = 0;
    quint8 m_uchExtra3 = 0;
    QString m_strText1;
    QString m_strText2;
    QString m_strText3;
    QString m_strText4;
    qint32 m_nNumber1 = 0;
    qint32 m_nNumber2 = 0;
    qint32 m_nNumber3 = 0;
    qint32 m_nWaitMs = 0;
    qint32 m_nJobPart = 0;
    qint32 m_nNumber4 = 0;
    qint32 m_nNumber5 = 0;
};

Q_DECLARE_TYPEINFO(CEvent, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(CEvent)
