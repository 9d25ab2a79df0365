// config.xml as the configuration tool holds it for the device rewrite: a
// file that loads is written back and must load again.
#include "FuzzSupport.h"
#include "XmlEdit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::freshFolder() + QStringLiteral("/config.xml");
    FuzzSupport::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    XmlEdit edit(path);
    if (!edit.isLoaded())
        return 0;
    if (edit.save()) {
        XmlEdit again(path);
        if (!again.isLoaded())
            FuzzSupport::fail("a saved config.xml does not load", FuzzSupport::readFile(path));
    }
    return 0;
}
