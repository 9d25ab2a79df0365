/*
 * Unpacks records from QVariant and answers which device, state or zone an event names. The keys
 * and zone rules come from CEventIdentity, fed with the reported controller, loop and address
 * rather than those of the layout's device. identify() stores both keys; deviceKey() and
 * stateKey() return the stored text or build it when there is none.
 */
#include "ClientRecords.h"

#include "CEventIdentity.h"

const QString DeviceListStru::DefaultMaker = QStringLiteral("消防设备制造商");

namespace {

// A variant holding no record of the type yields a default record.
template<typename Record>
Record recordFrom(const QVariant &variant)
{
    if (variant.canConvert<Record>())
        return variant.value<Record>();
    return Record();
}

} // namespace

CEvent CEvent::fromVariant(const QVariant &variant) { return recordFrom<CEvent>(variant); }
DeviceEvent DeviceEvent::fromVariant(const QVariant &variant) { return recordFrom<DeviceEvent>(variant); }
FirstFireAlarm FirstFireAlarm::fromVariant(const QVariant &variant) { return recordFrom<FirstFireAlarm>(variant); }
EventRecordStru EventRecordStru::fromVariant(const QVariant &variant) { return recordFrom<EventRecordStru>(variant); }
UserInfo UserInfo::fromVariant(const QVariant &variant) { return recordFrom<UserInfo>(variant); }

namespace {
QString labelOf(const DeviceEvent &event)
{
    // Code A with second code B gives A-B; an empty or equal second code means no range, and the
    // code stands alone.
    if (event.m_strSecondCode.isEmpty() || event.m_strSecondCode == event.m_strDeviceCode)
        return event.m_strDeviceCode;
    return event.m_strDeviceCode + QLatin1Char('-') + event.m_strSecondCode;
}
} // namespace

void DeviceEvent::identify()
{
    // Without the clearing, deviceKey() would return the old stored key. Fields changed later do
    // not reach the keys until identify() runs again.
    m_strDeviceKey.clear();
    m_strDeviceKey = deviceKey();
    m_strStateKey = CEventIdentity::stateKey(m_strDeviceKey, m_nEventCode);
}

QString DeviceEvent::deviceKey() const
{
    if (!m_strDeviceKey.isEmpty())
        return m_strDeviceKey;
    return CEventIdentity::deviceKey(m_uchSourceController, m_nReportedController, m_nReportedLoop,
                                     m_nReportedAddress, labelOf(*this));
}

QString DeviceEvent::stateKey() const
{
    if (!m_strStateKey.isEmpty())
        return m_strStateKey;
    return CEventIdentity::stateKey(deviceKey(), m_nEventCode);
}

bool DeviceEvent::isResetBy(int source, int controller) const
{
    return CEventIdentity::resetCovers(source, controller, m_uchSourceController, m_nReportedController);
}

bool DeviceEvent::namesZone() const
{
    return CEventIdentity::namesZone(m_uchControllerType, m_nReportedLoop, m_nReportedAddress, m_strDeviceCode);
}

bool DeviceEvent::isInZone(int zone) const
{
    return CEventIdentity::isInZone(zone, m_nReportedAddress, m_strDeviceCode);
}

bool DeviceEvent::namesOneDevice() const
{
    // The default second code equals the default device code, so an untouched record is no range.
    const bool isRange = !m_strSecondCode.isEmpty() && m_strSecondCode != m_strDeviceCode;
    return !isRange && !m_strDeviceCode.contains(QLatin1Char('*')) && !namesZone();
}
