#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

using UCHAR = unsigned char;

// One event or command as exchanged with the server.
class CEvent
{
public:
    qint32 m_nSourceController = 0; // "c": controller that reported it; for a reset the one reset (0 = all)
    qint32 m_nControllerId = 0;     // "d"
    qint32 m_nControllerType = 0;   // "e"
    qint32 m_nEventType = 0;        // "f": becomes a device state
    qint32 m_nValue = 0;            // "p"
    qint32 m_nEventCode = 0;        // "g": system event number or device event code
    qint32 m_nOccurred = 0;         // "h"
    qint32 m_nLoopNumber = 0;       // "i"
    qint32 m_nCommandAddress = 0;   // sent as "j" in a control command, never received
    qint32 m_nDeviceTypeId = 0;     // "k"
    qint32 m_nDeviceAddress = 0;    // received as "j", sent as "x"
    QString m_strDeviceCode;        // "m"
    QString m_strSecondCode;        // "n": end of a code range
    QString m_strDeviceText;        // "l"
    QString m_strEventTime;         // "o": "yyyy-MM-dd hh:mm:ss"
    QString m_strSpare1;
    QString m_strSpare2;
    bool m_bOnPanel = false;        // the device was found and sits on a direct-control panel
    qint32 m_nCommandNumber = 0;    // sent as "c" in a control command: the station's number of it

    static CEvent fromVariant(const QVariant &variant);
};

// One device event as the project hands it to the event lists.
class DeviceEvent
{
public:
    qint32 m_nZoneNo = 0;
    QString m_strZoneNo = QStringLiteral("000000");
    quint8 m_uchSourceController = 0;
    quint8 m_uchControllerId = 0;
    quint8 m_uchLoopNumber = 0;
    quint8 m_uchEventType = 0;
    qint32 m_nValue = 0;
    qint32 m_nEventCode = 0;
    qint32 m_nOccurred = 0;
    QString m_strDeviceTypeName;
    QString m_strDeviceCode = QStringLiteral("00000000000");
    QString m_strSecondCode = QStringLiteral("00000000000");
    QString m_strDescription;
    QString m_strFurtherText;
    QString m_strEventTime;
    qint32 m_nDeviceTypeId = 0;
    quint8 m_uchLoopAddress = 0;
    quint8 m_uchPanelType = 0;
    quint8 m_uchControllerType = 0;
    quint8 m_uchOnPanel = 0;
    // Where the reporting controller found the device, as the message names
    // it ("d", "i", "j"); the layout's device found by the code may differ.
    qint32 m_nReportedController = 0;
    qint32 m_nReportedLoop = 0;
    qint32 m_nReportedAddress = 0;
    QString m_strDeviceKey;
    QString m_strStateKey;

    static DeviceEvent fromVariant(const QVariant &variant);
    // The device and the state this event is (CEventIdentity): two devices
    // of one code are two devices, the code only finds the symbol.  Built
    // once by identify() when the record is made; a record made without it
    // builds them at each call.
    void identify();
    QString deviceKey() const;
    QString stateKey() const;
    // Whether a reset reported with that source and controller ends it.
    bool isResetBy(int source, int controller) const;
    // A line message names a zone, not a device (CEventIdentity::namesZone).
    bool namesZone() const;
    bool isInZone(int zone) const;
    // Neither a range, a pattern nor a zone: the event names one device.
    bool namesOneDevice() const;
};

// The first or the last fire alarm as the top panel shows it.
class FirstFireAlarm
{
public:
    qint32 m_nZoneNo = 0;
    QString m_strZoneName;
    QString m_strDeviceCode;
    QString m_strDeviceTypeName;
    QString m_strDescription;

    static FirstFireAlarm fromVariant(const QVariant &variant);
};

// One line of the run log.
class EventRecordStru
{
public:
    QString m_strAction;
    QDateTime m_time = QDateTime::currentDateTime();
    QString m_strTimeText;
    QString m_strContent;
    QString m_strController = QStringLiteral("1");
    QString m_strUser = QStringLiteral("1");
    QString m_strSubsystem;
    // A row told again (the server's list of current events after a login):
    // filed only when the run log holds no row with the same texts.
    bool m_bRestated = false;
    // A row of the server's record of a gap in the station's link.
    bool m_bFromServerRecord = false;

    static EventRecordStru fromVariant(const QVariant &variant);
};

// The operator's account as "Login" and "LogOut" carry it.  A sender whose
// data holds no such record sends this default.
class UserInfo
{
public:
    QString m_strUserName;
    QString m_strPassword;
    qint32 m_nUserType = 1;
    QString m_strClientAddress = QStringLiteral("127.0.0.1");
    QString m_strReserve;

    static UserInfo fromVariant(const QVariant &variant);
};

// One row of the device list: the validity and the maker stay at their
// defaults, no column shows them.
class DeviceListStru
{
public:
    static const QString DefaultMaker;

    qint32 m_nRow = 0;
    QString m_strDeviceCode;
    QString m_strDeviceType;
    QString m_strDescription;
    QString m_strValidity = QStringLiteral("9999-12-31 23:59:59");
    QString m_strMaker = DefaultMaker;
    QString m_strController = QStringLiteral("0");
    QString m_strZone;
};

Q_DECLARE_METATYPE(CEvent)
Q_DECLARE_METATYPE(DeviceEvent)
Q_DECLARE_METATYPE(FirstFireAlarm)
Q_DECLARE_METATYPE(EventRecordStru)
Q_DECLARE_METATYPE(UserInfo)
Q_DECLARE_METATYPE(DeviceListStru)
