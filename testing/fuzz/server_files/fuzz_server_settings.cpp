// The server's settings files: config.ini and ServerConfig.cfg of the
// application folder, both GBK INI files a site edits by hand.  The input's
// first piece is config.ini, the rest ServerConfig.cfg.
#include "CServerSettings.h"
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
    FuzzSupport::Input input(data, size);
    const QString folder = FuzzSupport::freshFolder();
    FuzzSupport::writeFile(folder + QStringLiteral("/config.ini"), input.bytes());
    FuzzSupport::writeFile(folder + QStringLiteral("/ServerConfig.cfg"), input.rest());
    const CServerSettings settings(folder);
    settings.mode();
    settings.netName();
    settings.defaultOperatorPassword();
    settings.configuredTitle();
    const QHostAddress fallback(QHostAddress::Broadcast);
    const QHostAddress beacon = settings.beaconTarget(fallback);
    if (beacon.isNull())
        FuzzSupport::fail("no beacon address");
    return 0;
}
