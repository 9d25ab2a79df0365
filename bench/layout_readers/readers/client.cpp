// The monitoring client's reader of config.xml, for bench_layout_readers.
#include "CProject.h"
#include "ReaderRun.h"
#include "XMLProject.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    return ReaderRun::report([&path] {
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
