#pragma once

#include <QObject>
#include <QString>

class CItemView;
class CProject;
class QGraphicsItem;

// One placed device (or free text) of the layout, and the property record of
// every project item; one "device" element of config.xml.
class CDevice : public QObject
{
    Q_OBJECT
public:
    explicit CDevice(QObject *parent = nullptr);
    ~CDevice() override;

    // A copy with no canvas item.
    CDevice *clone() const;
    // Key of the device inside a zone's device table.
    QString deviceKey() const;

    CProject *m_pProject = nullptr;
    CItemView *m_pItemView = nullptr;
    QGraphicsItem *m_pGraphicsItem = nullptr;
    int m_nControllerId = 0;
    int m_nOneCode = 0;
    QString m_strDeviceNumber;
    int m_nLoopNumber = 0;
    int m_nZoneNo = 0;
    int m_nDeviceTypeId = 0;
    QString m_strDeviceTypeName;
    int m_nDevProp = 0;
    QString m_strMark;
    int m_nLoopId = 0;
    int m_nPanelNo = 0;
    int m_nKeyNo = 0;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 16;
    int m_nHeight = 16;
    int m_nControllerType = 0;
    int m_nImageId = 0;
    int m_nHideIco = 0;
    int m_nType = 0;
    QString m_strText;
    // Black: a new label must read on the light plans zones show.
    int m_nTextColor = 0x000000;
    QString m_strFont;
    bool m_bExist = true;
};

// Controller type of free texts.
constexpr int kTextControllerType = 999;
