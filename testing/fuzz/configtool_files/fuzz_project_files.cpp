// The configuration tool's project marker files: lastProject.prj of the
// application folder and the <name>.prj marker it leads to.  The input's
// first piece is lastProject.prj, the rest the marker.  A bare name in
// lastProject.prj must lead to a project inside Projects of the folder.
#include "CProjectFile.h"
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
    FuzzSupport::writeFile(folder + QStringLiteral("/lastProject.prj"), last);
    const QString marker = folder + QStringLiteral("/Projects/p/p.prj");
    FuzzSupport::writeFile(marker, input.rest());

    const QString file = CProjectFile::lastProjectFile(folder);
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".prj")))
        FuzzSupport::fail("lastProject.prj names no .prj file", last);
    // The reader takes the first 200 bytes up to a NUL.
    QByteArray head = last.left(200);
    if (head.indexOf('\0') >= 0)
        head.truncate(head.indexOf('\0'));
    const bool absolute = QDir::isAbsolutePath(QString::fromUtf8(head).trimmed());
    const QString projects = folder + QStringLiteral("/Projects/");
    const QString cleaned = QDir::cleanPath(file);
    const bool insideProjects =
        cleaned.startsWith(projects) && cleaned.count(QLatin1Char('/')) == projects.count(QLatin1Char('/')) + 1;
    if (!file.isEmpty() && !absolute && !insideProjects)
        FuzzSupport::fail("a bare name leads outside Projects", last);

    for (int series : {240, 250})
        CProjectFile::isProjectFile(marker, series);
    if (CProjectFile::readHead(marker).toUtf8().size() > 200 * 3)
        FuzzSupport::fail("a marker read past its head");
    return 0;
}
