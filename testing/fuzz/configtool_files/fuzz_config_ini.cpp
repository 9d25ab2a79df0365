// Config.ini of the configuration tool's application folder, a GBK INI file
// a site edits by hand: the UDP link's heartbeat address and the default
// login password are read from it.
#include "CLoginPassword.h"
#include "CUdpLinkSettings.h"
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
    const QString folder = FuzzSupport::freshFolder();
    FuzzSupport::writeFile(folder + QStringLiteral("/Config.ini"),
                           QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (CUdpLinkSettings::load(folder).heartbeatAddress.isNull())
        FuzzSupport::fail("no heartbeat address");
    CLoginPassword::defaultPassword(folder);
    return 0;
}
