#include "ClientRecords.h"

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
