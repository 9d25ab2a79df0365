// The designer's reader of config.xml, for bench_layout_readers.
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"
#include "ReaderRun.h"
#include "XMLProject.h"

#include <QFileInfo>

int main(int argc, char *argv[])
{
    return ReaderRun::main(argc, argv, [](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        CGlobal *global = CGlobal::instance();
        global->m_strProjectDir = QFileInfo(path).absolutePath();
        XMLProject reader;
        if (!reader.read(&file) || reader.hasError())
            return -1;
        int devices = 0;
        for (const CProject *project : qAsConst(global->m_listProjects)) {
            for (const CZone *zone : project->m_listZones)
                devices += zone->m_hashDevices.size();
        }
        return devices;
    });
}
