#pragma once

#include <QMetaType>
#include <QString>

// The device record of one download or upload item.  Fields without a
// documented start value are zeroed so that a copy never carries garbage.
struct CDevice
{
    qint32 m_nControllerId = 0;
    quint8 m_uchLoopId = 0;
    quint8 m_uchOneCode = 0;
    quint8 m_uchDevType = 3;
    quint8 m_uchConfig3 = 0;
    quint8 m_uchConfig4 = 0;
    quint8 m_uchPASProperty = 0;
    quint8 m_uchPanelNo = 0;
    QString m_strCode;
    QString m_strDescription;
    quint8 m_uchSpare1 = 0;
    qint32 m_nOnline = 0;
    qint32 m_nRecordCount = 0;
    qint32 m_nSpare1 = 0;
    quint8 m_uchRecordKind = 0;
    quint8 m_uchSpare2 = 0;
    qint32 m_nSpare2 = 0;
    quint8 m_uchSpare3 = 0;
    quint8 m_uchSpare4 = 0;
    qint32 m_nConfig3 = 0;
    qint32 m_nConfig4 = 0;
    quint8 m_uchSpare5 = 0;
    quint8 m_uchSpare6 = 0;
    quint8 m_uchClearOption = 0;
    QString m_strTextA;
    QString m_strPosition;
    QString m_strTextC;
    QString m_strTextD;
    QString m_strTextE;
    // What the engineer made of what this record carries, as the download's
    // end tells it: 0 for a clear; -1: one item, or the records of a
    // finished text.
    qint32 m_nItemsMade = -1;
};

Q_DECLARE_TYPEINFO(CDevice, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(CDevice)
