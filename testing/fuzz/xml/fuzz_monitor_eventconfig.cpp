// The monitoring client's event catalogue: EventConfig.xml with device and
// system events, and the systems and control right of the published SysSet.xml.
// The first byte says which of the two files the rest of the input is.
#include "CEventConfig.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const bool isCatalogue = input.byte() % 2 == 0;
    const QByteArray content = input.rest();
    const QString folder = FuzzSupport::freshFolder();
    FuzzSupport::writeFile(folder + (isCatalogue ? QStringLiteral("/EventConfig.xml")
                                                 : QStringLiteral("/Project/Client/SysSet.xml")),
                           content);
    CEventConfig config(folder);
    config.load();
    for (qint32 code : config.m_mapDeviceEvents.keys())
        config.deviceEvent(code);
    return 0;
}
