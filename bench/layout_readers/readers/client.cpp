// The monitoring client's reader of config.xml, for bench_layout_readers.
#include "CDevice.h"
#include "CProject.h"
#include "ReaderRun.h"
#include "XMLProject.h"

// The project is declared outside both callbacks because ReaderRun calls the second one after the
// first has returned, when the file and the XMLProject are gone.
int main(int argc, char *argv[])
{
    CProject project;
    return ReaderRun::main(
        argc, argv,
        [&project](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            XMLProject reader(&file);
            // An empty pause keeps the reader's waits between batches of devices out of the
            // measured time.
            reader.setPause([](unsigned int) {});
            reader.read(&project, nullptr, nullptr, nullptr, nullptr);
            // Any reported error gives -1, which makes ReaderRun::report() exit with 1 before it
            // asks for the device lines.
            return reader.errors().isEmpty() ? int(project.m_hashDevices.size()) : -1;
        },
        [&project] {
            QStringList lines;
            for (const CDevice *d : qAsConst(project.m_hashDevices))
                lines << ReaderRun::deviceLine(d->m_uchControllerId, d->m_uchLoopNumber, d->m_uchLoopAddress,
                                               d->m_strDeviceCode, d->m_nCenterX, d->m_nCenterY, d->m_nWidth,
                                               d->m_nHeight, d->m_uchDeviceType, d->m_nImageId,
                                               d->m_strDescription);
            return lines;
        });
}
