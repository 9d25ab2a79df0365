// The monitoring client's event model fed server event sequences: system
// and device events, loop events spread over a loop's devices, occurrences
// and restorations, resets and the self-test steps, on the shipped
// catalogue and a small placed project.  Every device the model lists as
// active must be one of the project's.
#include "CDevice.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "ClientRecords.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Three loops of eight devices: deviceCode and the placement loop both split an index by 8, so
// indexes 0 to 23 give loops 1 to 3.
const int kDevices = 24;

// Index 10 gives loop 10 / 8 + 1 = 2 and address 10 % 8 + 1 = 3, hence "010203".
QString deviceCode(int index)
{
    return QStringLiteral("01%1%2").arg(1 + index / 8, 2, 10, QLatin1Char('0')).arg(1 + index % 8, 2, 10, QLatin1Char('0'));
}

// Fields are drawn in a fixed order, so moving or adding a read changes what every saved input
// means. Loop 0 and addresses 0 and 9 match no placed device, which also exercises events that
// miss.
CEvent eventOf(FuzzSupport::Input &input)
{
    CEvent event;
    event.m_nEventType = input.byte() % 12;
    // The first byte only picks the range; the code itself comes from the next read.
    event.m_nEventCode = input.byte() < 200 ? input.byte() % 40 : qint32(input.word());
    event.m_nOccurred = input.byte() % 3;
    event.m_nSourceController = input.byte() % 3;
    event.m_nControllerId = input.byte() % 3;
    event.m_nControllerType = input.byte() % 2 ? 1 : 250;
    event.m_nLoopNumber = input.byte() % 4;
    event.m_nDeviceAddress = input.byte() % 10;
    event.m_nDeviceTypeId = input.byte();
    event.m_nValue = qint32(input.word()) - 32768;
    const quint8 code = input.byte();
    // 240 is ten times kDevices, so each placed device is equally likely; a byte of 50 picks index
    // 2, "010103".
    event.m_strDeviceCode = code < 240 ? deviceCode(code % kDevices) : input.text();
    event.m_strSecondCode = input.byte() < 32 ? deviceCode(input.byte() % kDevices) : QString();
    event.m_strDeviceText = QStringLiteral("设备");
    event.m_strEventTime = input.byte() % 8 ? QStringLiteral("2026-12-13 08:30:00") : input.text();
    return event;
}

} // namespace

// The process id in the folder name keeps parallel runs apart. Both XML files must be in place
// before load reads the folder.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    const QString folder = QDir::temp().filePath(QStringLiteral("zyn_fuzz_client_%1").arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    FuzzSupport::writeFile(folder + QStringLiteral("/EventConfig.xml"),
                           FuzzSupport::readFile(QStringLiteral(ZYN_SOURCE_DIR "/data/EventConfig.xml")));
    FuzzSupport::writeFile(folder + QStringLiteral("/Project/Client/SysSet.xml"),
                           FuzzSupport::readFile(QStringLiteral(ZYN_SOURCE_DIR "/data/SysSet.xml")));
    CSysConfig::instance().load(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    // Declared before the project and so destroyed after it: the zone and devices outlive the
    // project that points to them.
    QObject owner;
    CProject project;
    auto *zone = new CZone(&owner);
    zone->m_nZoneNo = 1;
    zone->m_strName = QStringLiteral("一层");
    project.addZone(zone);
    for (int i = 0; i < kDevices; ++i) {
        auto *device = new CDevice(&owner);
        device->m_strDeviceCode = deviceCode(i);
        device->m_uchDeviceType = quint8(i % 12);
        device->m_nControllerType = 1;
        device->m_uchControllerId = 1;
        // Loop and address repeat the split in deviceCode and must stay in step with it.
        device->m_uchLoopNumber = quint8(1 + i / 8);
        device->m_uchLoopAddress = quint8(1 + i % 8);
        device->m_nPanelType = i % 5 == 0 ? 1 : 0;
        device->m_strZoneNo = QStringLiteral("000007");
        zone->addDevice(device);
        project.addDevice(device);
    }
    for (int step = 0; step < 64 && !input.atEnd(); ++step) {
        const quint8 op = input.byte();
        // Of 256 values, 230 feed an event, 15 a self-test step and 11 a reset.
        if (op < 230)
            project.onServerEvent(QVariant::fromValue(eventOf(input)));
        else if (op < 245)
            project.handleTimeoutSelfTest();
        else
            project.onBtnReset();
    }
    for (const CProject::DevicesByType &byType : project.m_hashActiveDevices) {
        for (const CProject::DevicesByCode &byCode : byType) {
            for (CDevice *device : byCode) {
                // Comparing pointers catches an unknown code, for which value() gives null, as
                // well as another device under the same code.
                if (project.m_hashDevices.value(device->m_strDeviceCode) != device)
                    FuzzSupport::fail("an active device is not one of the project's");
            }
        }
    }
    return 0;
}
