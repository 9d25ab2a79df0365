#include "BenchTiming.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"
#include "Folder.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const int kZones = 200;
const int kDevicesPerZone = 100;
const int kFolders = 20;
const int kZonesPerFolder = 5;
const int kRuns = 9;

struct Element
{
    int depthChange; // +1 start, -1 end
    QString name;
    QXmlStreamAttributes attributes;
};

CDevice *newDevice(int zone, int index)
{
    auto *device = new CDevice;
    // Every zone its own controller and every device its own loop: the file
    // holds thousands of distinct ids, which a reader that looked each new id
    // up in a list would pay for quadratically.
    device->m_nControllerId = 1 + zone;
    device->m_strDeviceNumber = QString::asprintf("%02d%02d%04d", zone % 100, index % 8, zone * 1000 + index);
    device->m_nControllerType = 240;
    device->m_nDeviceTypeId = 1 + index % 40;
    device->m_strDeviceTypeName = QString::asprintf("%02d-Type %d", device->m_nDeviceTypeId, device->m_nDeviceTypeId);
    device->m_nLoopNumber = zone * kDevicesPerZone + index;
    device->m_nOneCode = index;
    device->m_nZoneNo = zone;
    device->m_nImageId = index % 40;
    device->m_nX = 20 + (index % 10) * 60;
    device->m_nY = 20 + (index / 10) * 50;
    device->m_strMark = QStringLiteral("Room %1-%2").arg(zone).arg(index);
    return device;
}

void buildProject()
{
    CGlobal *global = CGlobal::instance();
    auto *project = new CProject(3);
    project->m_strName = QStringLiteral("Bench");
    project->m_nProjectWidth = 1600;
    project->m_nProjectHeight = 1200;
    global->m_listProjects = {project};
    QList<Folder *> folders;
    for (int f = 0; f < kFolders; ++f) {
        auto *folder = new Folder(QStringLiteral("Building %1").arg(f));
        folder->m_nTreeIndex = f * 2;
        project->m_listFolders.append(folder);
        folders.append(folder);
    }
    for (int z = 0; z < kZones; ++z) {
        auto *zone = new CZone(QStringLiteral("Floor %1").arg(z));
        zone->m_pProject = project;
        zone->m_strPicPath = QStringLiteral("floor%1.png").arg(z);
        for (int d = 0; d < kDevicesPerZone; ++d) {
            CDevice *device = newDevice(z, d);
            device->m_pItemView = zone;
            device->m_pProject = project;
            zone->m_hashDevices.insert(device->deviceKey(), device);
            project->m_hashAllDevices.insert(device->m_strDeviceNumber, device);
        }
        project->m_listZones.append(zone);
        if (z < kFolders * kZonesPerFolder)
            folders[z / kZonesPerFolder]->m_listItems.append(zone);
        else
            project->m_listItems.append(zone);
    }
    project->makeTreeItem();
    project->buildTree();
}

void dropProjects()
{
    CGlobal *global = CGlobal::instance();
    const QList<CProject *> projects = global->m_listProjects;
    global->m_listProjects.clear();
    for (CProject *project : projects) {
        for (CZone *zone : qAsConst(project->m_listZones))
            qDeleteAll(zone->m_hashDevices);
        qDeleteAll(project->m_listZones);
        qDeleteAll(project->m_listFolders);
        delete project;
    }
}

QVector<Element> elementsOf(const QByteArray &file)
{
    QVector<Element> elements;
    QXmlStreamReader reader(file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            elements.append({1, reader.name().toString(), reader.attributes()});
        else if (reader.isEndElement())
            elements.append({-1, QString(), {}});
    }
    return elements;
}

QByteArray bareWrite(const QVector<Element> &elements)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    for (const Element &element : elements) {
        if (element.depthChange > 0) {
            writer.writeStartElement(element.name);
            writer.writeAttributes(element.attributes);
        } else {
            writer.writeEndElement();
        }
    }
    writer.writeEndDocument();
    return out;
}

int bareRead(const QByteArray &file)
{
    int attributes = 0;
    QXmlStreamReader reader(file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            attributes += reader.attributes().size();
    }
    return attributes;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
    QTemporaryDir folder;
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = folder.path();
    global->m_strProjectDir = folder.path();

    QByteArray written;
    buildProject();
    const auto writeLayout = [&written] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        XMLProjectWriter writer;
        writer.writeProject(&buffer);
        written = buffer.data();
    };
    writeLayout();
    const QVector<Element> elements = elementsOf(written);
    QByteArray bare;
    int attributes = 0;

    // Each round runs all four passes, so a change of machine load hits
    // the layout passes and their baselines alike.
    double writeMs = 1e12, readMs = 1e12, bareWriteMs = 1e12, bareReadMs = 1e12;
    for (int round = 0; round < kRuns; ++round) {
        BenchTiming::keepFastest(writeMs, writeLayout);
        BenchTiming::keepFastest(bareWriteMs, [&] { bare = bareWrite(elements); });
        dropProjects();
        BenchTiming::keepFastest(readMs, [&written] {
            QBuffer buffer(&written);
            buffer.open(QIODevice::ReadOnly);
            XMLProject reader;
            reader.read(&buffer);
        });
        BenchTiming::keepFastest(bareReadMs, [&] { attributes = bareRead(written); });
        global->m_listProjects.first()->makeTreeItem();
        global->m_listProjects.first()->buildTree();
    }
    int devices = 0;
    for (CZone *zone : qAsConst(global->m_listProjects.first()->m_listZones))
        devices += zone->m_hashDevices.size();

    QTextStream out(stdout);
    out << "layout file: " << written.size() << " bytes, " << devices << " devices read back in "
        << global->m_listProjects.first()->m_listZones.size() << " zones (" << attributes << " attributes)\n";
    out << "bare pass identical to the layout file: " << (bare == written ? "yes" : "no") << "\n";
    out << QString::asprintf("write config.xml      %8.2f ms   bare QXmlStreamWriter %8.2f ms   ratio %.2f\n",
                             writeMs, bareWriteMs, writeMs / bareWriteMs);
    out << QString::asprintf("read  config.xml      %8.2f ms   bare QXmlStreamReader %8.2f ms   ratio %.2f\n",
                             readMs, bareReadMs, readMs / bareReadMs);
    out << BenchTiming::roundsNote(kRuns);
    return 0;
}
