// The layout designer's SysSet.xml reader and its symbol and name tables.
#include "FuzzSupport.h"
#include "XmlLoadConfig.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString path = FuzzSupport::freshFolder() + QStringLiteral("/SysSet.xml");
    FuzzSupport::writeFile(path, content);
    XmlLoadConfig config(path);
    const auto pictures = config.deviceTypePictures();
    const auto names = config.deviceTypeNames();
    // The check runs one way only: a file that loads may still give empty tables, but one that
    // does not load must give none. Both tables are asked for first, so their readers also run on
    // a failed load.
    if (!config.isLoaded() && (!pictures.isEmpty() || !names.isEmpty()))
        FuzzSupport::fail("an unloaded file gave tables");
    return 0;
}
