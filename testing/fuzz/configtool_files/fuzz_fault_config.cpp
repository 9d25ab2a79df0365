// EventConfig.xml as the configuration tool's fault catalogue reads it.
#include "CFaultConfig.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::freshFolder() + QStringLiteral("/EventConfig.xml");
    FuzzSupport::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    CFaultConfig config(path);
    // Steps of 17 from 0 end exactly at 255, which makes 16 lookups. The names are not compared
    // with anything; an input passes when loading and lookups finish normally.
    for (int type = 0; type < 256; type += 17)
        config.typeName(type);
    return 0;
}
