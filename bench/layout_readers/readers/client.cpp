// The monitoring client's reader of config.xml, for bench_layout_readers.
#include "CProject.h"
#include "ReaderRun.h"
#include "XMLProject.h"

int main(int argc, char *argv[])
{
    return ReaderRun::main(argc, argv, [](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        CProject project;
        XMLProject reader(&file);
        reader.setPause([](unsigned int) {});
        reader.read(&project, nullptr, nullptr, nullptr, nullptr);
        return reader.errors().isEmpty() ? int(project.m_hashDevices.size()) : -1;
    });
}
