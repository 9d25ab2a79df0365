// The designer's marker files.  The input's first piece is lastProject.prj,
// read as the designer starts; the rest is a project's .prj marker, checked
// for the tool that wrote it.
#include "CGlobal.h"
#include "FuzzSupport.h"

#include <QDir>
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
    const QByteArray last = input.bytes();
    // The start reads the file itself; the folder it names is not created
    // here, since an absolute path may name any folder.
    const QString projectDir = CGlobal::projectDirFromLastProject(last, folder);
    if (projectDir.isEmpty())
        FuzzSupport::fail("lastProject.prj gives no project folder", last);

    const QString marker = folder + QStringLiteral("/p/p.prj");
    FuzzSupport::writeFile(marker, input.rest());
    CGlobal global(folder);
    const int kind = global.checkPrj(marker);
    if (kind < 1 || kind > 4)
        FuzzSupport::fail("a marker of no tool kind", FuzzSupport::readFile(marker).left(256));
    return 0;
}
