/*
 * Plain record of a placed device or free text, with a copy operation and a table key. It does not
 * own the project, view or canvas item it points to.
 */
#include "CDevice.h"

CDevice::CDevice(QObject *parent)
    : QObject(parent)
{
}

CDevice::~CDevice()
{
    m_pGraphicsItem = nullptr;
}

// Copies field by field, so a new member must be added here too or copies will carry its default.
// The copy has no parent, which leaves its deletion to the caller, and shares the project and view
// pointers.
CDevice *CDevice::clone() const
{
    auto *copy = new CDevice;
    copy->m_pProject = m_pProject;
    copy->m_pItemView = m_pItemView;
    copy->m_nControllerId = m_nControllerId;
    copy->m_nOneCode = m_nOneCode;
    copy->m_strDeviceNumber = m_strDeviceNumber;
    copy->m_nLoopNumber = m_nLoopNumber;
    copy->m_nZoneNo = m_nZoneNo;
    copy->m_nDeviceTypeId = m_nDeviceTypeId;
    copy->m_strDeviceTypeName = m_strDeviceTypeName;
    copy->m_nDevProp = m_nDevProp;
    copy->m_strMark = m_strMark;
    copy->m_nLoopId = m_nLoopId;
    copy->m_nPanelNo = m_nPanelNo;
    copy->m_nKeyNo = m_nKeyNo;
    copy->m_nX = m_nX;
    copy->m_nY = m_nY;
    copy->m_nWidth = m_nWidth;
    copy->m_nHeight = m_nHeight;
    copy->m_nControllerType = m_nControllerType;
    copy->m_nImageId = m_nImageId;
    copy->m_nHideIco = m_nHideIco;
    copy->m_nType = m_nType;
    copy->m_strText = m_strText;
    copy->m_nTextColor = m_nTextColor;
    copy->m_strFont = m_strFont;
    copy->m_bExist = m_bExist;
    return copy;
}

// Controller 3 with device number "0102" gives "30102".
QString CDevice::deviceKey() const
{
    return QString::number(m_nControllerId) + m_strDeviceNumber;
}
