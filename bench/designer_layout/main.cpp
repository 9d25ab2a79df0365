#include "BenchTiming.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CTestFiles.h"
#include "CUserChoices.h"
#include "CZone.h"
#include "Folder.h"
#include "MainWindow.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The site of the figures; --quick walks a tiny one in a second or two.
struct Site
{
    int zones = 200;
    int devicesPerZone = 100;
    int folders = 20;
    int zonesPerFolder = 5;
    int runs = 9;
    QSize plan = QSize(1600, 1200);
};

Site g_site;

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
    device->m_nLoopNumber = zone * g_site.devicesPerZone + index;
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
    project->m_strName = QStringLiteral("Site");
    project->m_nProjectWidth = g_site.plan.width();
    project->m_nProjectHeight = g_site.plan.height();
    global->m_listProjects = {project};
    QList<Folder *> folders;
    for (int f = 0; f < g_site.folders; ++f) {
        auto *folder = new Folder(QStringLiteral("Building %1").arg(f));
        folder->m_nTreeIndex = f * 2;
        project->m_listFolders.append(folder);
        folders.append(folder);
    }
    for (int z = 0; z < g_site.zones; ++z) {
        auto *zone = new CZone(QStringLiteral("Floor %1").arg(z));
        zone->m_pProject = project;
        zone->m_strPicPath = QStringLiteral("floor%1.png").arg(z);
        for (int d = 0; d < g_site.devicesPerZone; ++d) {
            CDevice *device = newDevice(z, d);
            device->m_pItemView = zone;
            device->m_pProject = project;
            zone->m_hashDevices.insert(device->deviceKey(), device);
            project->m_hashAllDevices.insert(device->m_strDeviceNumber, device);
        }
        project->m_listZones.append(zone);
        if (z < g_site.folders * g_site.zonesPerFolder)
            folders[z / g_site.zonesPerFolder]->m_listItems.append(zone);
        else
            project->m_listItems.append(zone);
    }
    project->makeTreeItem();
    project->buildTree();
}

// A project frees its folders, zones and devices with itself.
void dropProjects()
{
    CGlobal *global = CGlobal::instance();
    const QList<CProject *> projects = global->m_listProjects;
    global->m_listProjects.clear();
    qDeleteAll(projects);
}

int devicesOf(const CProject *project)
{
    int devices = 0;
    for (const CZone *zone : project->m_listZones)
        devices += zone->m_hashDevices.size();
    return devices;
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

// Resident and peak resident memory of the process in MB, -1 where the
// platform does not tell.
struct Memory
{
    double resident = -1;
    double peak = -1;
};

Memory memoryNow()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.first() == "VmRSS:")
            memory.resident = fields.at(1).toDouble() / 1024;
        else if (fields.first() == "VmHWM:")
            memory.peak = fields.at(1).toDouble() / 1024;
    }
    return memory;
}

// A floor plan as the site's pictures are: a light page with a grid of walls.
QByteArray planFile()
{
    QImage plan(g_site.plan, QImage::Format_RGB32);
    plan.fill(QColor(250, 250, 240));
    QPainter painter(&plan);
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    for (int x = 0; x < plan.width(); x += 97)
        painter.drawLine(x, 0, x, plan.height());
    for (int y = 0; y < plan.height(); y += 89)
        painter.drawLine(0, y, plan.width(), y);
    painter.end();
    return CTestFiles::png(plan);
}

// The open dialog answered with the site's project file; boxes answered "no".
class CSiteChoices : public CUserChoices
{
public:
    explicit CSiteChoices(const QString &projectFile) : m_projectFile(projectFile) {}
    QString chooseFile(const QString &, const QString &, const QString &) override { return m_projectFile; }

private:
    QString m_projectFile;
};

// What went wrong, printed at the end; the exit status tells.
QStringList g_failures;

void expect(bool holds, const QString &what)
{
    if (!holds)
        g_failures.append(what);
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int scenesOf(const MainWindow &window)
{
    return window.findChildren<QGraphicsScene *>().size();
}

// Shows every page of the tree once, as clicks on the nodes do; returns the
// pages shown and keeps the most scenes the window held at any step.
int showEveryPage(MainWindow &window, int *mostScenes)
{
    QTreeWidget *tree = window.projectTree();
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.append(*it);
    for (QTreeWidgetItem *node : qAsConst(nodes)) {
        tree->setCurrentItem(node);
        window.treeClicked(node, 0);
        settle();
        *mostScenes = qMax(*mostScenes, scenesOf(window));
    }
    return nodes.size();
}

struct Walk
{
    double ms = 0;
    Memory after;
    int pages = 0;
    int mostScenes = 0;
};

Walk walk(MainWindow &window)
{
    Walk result;
    result.ms = BenchTiming::timedMs([&] { result.pages = showEveryPage(window, &result.mostScenes); });
    result.after = memoryNow();
    return result;
}

void checkOpenSite(const char *when, int zones, int devices)
{
    const CProject *project = CGlobal::instance()->m_listProjects.value(0);
    expect(project, QStringLiteral("%1: no project open").arg(when));
    if (!project)
        return;
    expect(project->m_listZones.size() == zones,
           QStringLiteral("%1: %2 zones open, %3 written").arg(when).arg(project->m_listZones.size()).arg(zones));
    expect(devicesOf(project) == devices,
           QStringLiteral("%1: %2 devices open, %3 written").arg(when).arg(devicesOf(project)).arg(devices));
}

void checkWalk(const char *when, const Walk &result, int pages)
{
    expect(result.pages == pages, QStringLiteral("%1: %2 pages shown of %3").arg(when).arg(result.pages).arg(pages));
    // The placeholder and the pages kept.
    const int bound = 1 + CItemView::kKeptPageScenes;
    expect(result.mostScenes <= bound,
           QStringLiteral("%1: %2 scenes held at once, at most %3 expected").arg(when).arg(result.mostScenes).arg(bound));
}

// The site written as the designer saves it, with a plan per zone, browsed
// page by page in the designer's window, closed, opened again and browsed
// again.
void browseSite(QTextStream &out)
{
    QTemporaryDir application;
    const QString projectDir = application.path() + QStringLiteral("/Projects/Site");
    QDir().mkpath(projectDir);
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = application.path();
    global->m_strProjectDir = projectDir;

    buildProject();
    const int devices = devicesOf(global->m_listProjects.first());
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    XMLProjectWriter().writeProject(&layout);
    dropProjects();
    const QByteArray plan = planFile();
    bool written = CTestFiles::write(projectDir + QStringLiteral("/config.xml"), layout.data())
                   && CTestFiles::write(projectDir + QStringLiteral("/Site.prj"), "Site,NZynOrvxCfg_V1.0");
    for (int zone = 0; zone < g_site.zones; ++zone)
        written = written && CTestFiles::write(projectDir + QStringLiteral("/floor%1.png").arg(zone), plan);
    // The symbol every placed device falls back to.
    written = written
              && CTestFiles::write(application.path() + QStringLiteral("/devico/00.svg"),
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                       "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#d02020\"/></svg>");
    expect(written, QStringLiteral("the site's files could not be written"));

    CSiteChoices choices(projectDir + QStringLiteral("/Site.prj"));
    CUserChoices::setCurrent(&choices);
    CMessageSink::setHandler([](const CMessageSink::Message &message) {
        g_failures.append(QStringLiteral("unexpected box: ") + message.text);
        return 1;
    });
    const Memory before = memoryNow();
    {
        MainWindow window;
        const bool loaded = BenchTiming::waitUntil([&window] { return window.windowTitle() != QLatin1String("MainWindow"); }, 10000);
        expect(loaded, QStringLiteral("the window did not load the site"));
        settle();
        const Memory opened = memoryNow();
        const int pages = 1 + g_site.folders + g_site.zones;
        checkOpenSite("opened", g_site.zones, devices);
        const Walk first = walk(window);
        checkWalk("first walk", first, pages);

        QList<QPointer<CItemView>> items;
        for (QTreeWidgetItemIterator it(window.projectTree()); *it; ++it)
            items.append(CItemView::fromTreeItem(*it));
        window.actionSlotProjectClose();
        settle();
        int alive = 0;
        for (const QPointer<CItemView> &item : qAsConst(items))
            alive += item ? 1 : 0;
        expect(alive == 0, QStringLiteral("closing left %1 of %2 items alive").arg(alive).arg(items.size()));
        const Memory closed = memoryNow();

        window.actionSlotProjectOpen();
        settle();
        checkOpenSite("opened again", g_site.zones, devices);
        const Walk second = walk(window);
        checkWalk("second walk", second, pages);

        const double growth = first.after.resident > 0 ? 100 * (second.after.resident / first.after.resident - 1) : 0;
        out << QString::asprintf("site: %d zones with %dx%d plans, %d devices; pages kept built: %d\n", g_site.zones,
                                 g_site.plan.width(), g_site.plan.height(), devices, CItemView::kKeptPageScenes);
        out << QString::asprintf("resident memory: %.0f MB before the window, %.0f MB site open, %.0f MB after one walk"
                                 " of %d pages (%.0f ms)\n",
                                 before.resident, opened.resident, first.after.resident, first.pages, first.ms);
        out << QString::asprintf("closed: %.0f MB; opened again and walked (%.0f ms): %.0f MB, %+.1f %% over the first"
                                 " walk\n", closed.resident, second.ms, second.after.resident, growth);
        out << QString::asprintf("peak resident memory: %.0f MB (goal under 400 MB: %s); close/reopen/walk adds"
                                 " %.1f %% (goal under 10 %%: %s)\n",
                                 second.after.peak, second.after.peak < 400 ? "met" : "MISSED", growth,
                                 growth < 10 ? "met" : "MISSED");
    }
    CMessageSink::resetHandler();
    CUserChoices::setCurrent(nullptr);
    global->m_listProjects.clear();
    global->m_strProjectDir = application.path();
}

// The layout written and read as the designer does, each against a bare
// XML stream pass over the same file.
void timeLayoutFile(QTextStream &out)
{
    CGlobal *global = CGlobal::instance();
    QByteArray written;
    buildProject();
    const int generated = devicesOf(global->m_listProjects.first());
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
    for (int round = 0; round < g_site.runs; ++round) {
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
    const CProject *project = global->m_listProjects.first();
    const int devices = devicesOf(project);
    expect(devices == generated, QStringLiteral("layout file: %1 devices read back, %2 written").arg(devices).arg(generated));
    expect(project->m_listZones.size() == g_site.zones,
           QStringLiteral("layout file: %1 zones read back, %2 written").arg(project->m_listZones.size()).arg(g_site.zones));
    expect(bare == written, QStringLiteral("layout file: the bare pass differs from the designer's file"));

    out << "layout file: " << written.size() << " bytes, " << devices << " devices read back in "
        << project->m_listZones.size() << " zones (" << attributes << " attributes)\n";
    out << "bare pass identical to the layout file: " << (bare == written ? "yes" : "no") << "\n";
    out << QString::asprintf("write config.xml      %8.2f ms   bare QXmlStreamWriter %8.2f ms   ratio %.2f\n",
                             writeMs, bareWriteMs, writeMs / bareWriteMs);
    out << QString::asprintf("read  config.xml      %8.2f ms   bare QXmlStreamReader %8.2f ms   ratio %.2f\n",
                             readMs, bareReadMs, readMs / bareReadMs);
    out << BenchTiming::roundsNote(g_site.runs);
    dropProjects();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
    if (app.arguments().contains(QStringLiteral("--quick"))) {
        g_site.zones = 10;
        g_site.devicesPerZone = 10;
        g_site.folders = 2;
        g_site.zonesPerFolder = 2;
        g_site.runs = 1;
        g_site.plan = QSize(400, 300);
    }
    QTextStream out(stdout);
    out << "designer layout bench, " << BenchTiming::buildKind() << "\n";
    // The walk first: the peak memory is the process's, and the layout
    // passes below churn through far more records than one open site.
    browseSite(out);
    timeLayoutFile(out);
    out.flush();
    if (g_failures.isEmpty())
        return 0;
    QTextStream err(stderr);
    err << "FAILED:\n";
    for (const QString &failure : qAsConst(g_failures))
        err << "  " << failure << "\n";
    return 1;
}
