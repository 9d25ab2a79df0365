#pragma once

#include <QColor>
#include <QString>

// One entry of the event catalogue: a device event, a system event or the
// controller type of a system.  A table leaves the fields it does not use at
// their defaults; a lookup of an absent key yields the default record.
class EventTypeInfo
{
public:
    qint32 m_nSystemNo = 0;
    QString m_strName;
    QString m_strOccurredText;
    qint32 m_nCategoryCode = 0;
    qint32 m_nEventCode = 0;      // in the systems table: the controller type
    qint32 m_nEventProperty = 0;
    QString m_strSecondText;      // restored text; in the systems table: the system name
    QString m_strTreePicture;
    QColor m_color;
    QColor m_onColor;
    QColor m_offColor;
    QString m_strSound;
    qint32 m_nWidth = 0;
    qint32 m_nHeight = 0;
};
