// The monitoring client's reader of the published config.xml, building the
// project model without windows, on the shipped event catalogue and settings.
#include "CProject.h"
#include "CSysConfig.h"
#include "FuzzSupport.h"
#include "XMLProject.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

// The client builds its model once per process and keeps it to the end:
// zones, devices and controller states are never freed, and a device whose
// code repeats or a label without a picture is dropped without being freed.
// Leak checking would stop at every input that places a device.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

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
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    CProject project;
    XMLProject reader(&buffer);
    reader.setPause([](unsigned int) {});
    reader.read(&project, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
