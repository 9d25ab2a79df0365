// The designer's reader of config.xml, for bench_layout_readers.
#include "CDevice.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"
#include "ReaderRun.h"
#include "XMLProject.h"

#include <QFileInfo>

#include <functional>

namespace {

// Walks projects, then zones, then devices in the global model. The count and the device lines
// both go through here, so they cover the same devices.
void forEachDevice(const std::function<void(const CDevice &)> &visit)
{
    for (const CProject *project : qAsConst(CGlobal::instance()->m_listProjects)) {
        for (const CZone *zone : project->m_listZones) {
            for (const CDevice *device : zone->m_hashDevices)
                visit(*device);
        }
    }
}

} // namespace

// Neither callback captures anything: what was read stays in CGlobal, where the second callback
// finds it after the first one's XMLProject is gone.
int main(int argc, char *argv[])
{
    return ReaderRun::main(
        argc, argv,
        [](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            // Global state, set to the folder that holds the layout before the read starts.
            CGlobal::instance()->m_strProjectDir = QFileInfo(path).absolutePath();
            XMLProject reader;
            if (!reader.read(&file) || reader.hasError())
                return -1;
            int devices = 0;
            forEachDevice([&devices](const CDevice &) { ++devices; });
            return devices;
        },
        [] {
            QStringList lines;
            forEachDevice([&lines](const CDevice &d) {
                // m_nX and m_nY fill the centre arguments of deviceLine(), so they match the
                // site's lines only if they hold the symbol's centre, not its corner.
                lines << ReaderRun::deviceLine(d.m_nControllerId, d.m_nLoopNumber, d.m_nOneCode, d.m_strDeviceNumber,
                                               d.m_nX, d.m_nY, d.m_nWidth, d.m_nHeight, d.m_nDeviceTypeId,
                                               d.m_nImageId, d.m_strMark);
            });
            return lines;
        });
}
