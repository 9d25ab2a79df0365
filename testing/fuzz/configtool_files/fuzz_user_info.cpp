// UserInfo.cfg, the stored login password of the configuration tool's
// application folder: read with its cap, an empty line falling back to
// Config.ini.  The input's first piece is Config.ini, the rest UserInfo.cfg.
#include "CLoginPassword.h"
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
    FuzzSupport::writeFile(folder + QStringLiteral("/Config.ini"), input.bytes());
    const QByteArray stored = input.rest();
    FuzzSupport::writeFile(folder + QStringLiteral("/UserInfo.cfg"), stored);
    const QString password = CLoginPassword::load(folder);
    // Never more than the capped line, whatever the file holds.
    if (password.size() > 1024)
        FuzzSupport::fail("a stored password longer than its line cap", stored.left(64).toHex());
    return 0;
}
