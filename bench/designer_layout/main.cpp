// The designer on a large site: 200 zones of 100 devices with 1600 x 1200
// plans, browsed page by page in the real window, closed, opened again and
// browsed again (resident memory); then its layout file read and written,
// each next to a bare XML stream pass over the same file.
// The site's layout comes from the bench's own generator, written from the
// site's description without the designer.  Checked (the bench fails
// otherwise): what the designer reads of it, every zone symbol and device
// with its place, size and numbers, and what it writes back, element by
// element and attribute by attribute against the generated file; a full run
// also fails when a memory target is missed.
// --quick: 10 zones of 10 devices with small plans, one round.  --scale N:
// N times the zones with their plans and pages (and the folders holding
// them), up to the 2,000 zones an Orvx-series site holds (so at most 10).
// The devices do not grow: the 20,000 of the full site take some 380,000 of
// the 600,000 nodes a layout file may hold, so N times them would be refused
// by the designer; they are spread over the zones instead (100 / N a zone).
// They are numbered as Orvx controllers hold them (200 addresses a loop, 10
// loops a controller, then the next controller).  The 400 MB memory goal is
// the full site's and judged at --scale 1 only; the reopen's growth, a
// ratio, at every scale.

#include "BenchChecks.h"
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
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// The site of the figures; --quick walks a tiny one in a second or two.
struct Site
{
    int scale = 1;
    int zones = 200;
    int devicesPerZone = 100;
    int folders = 20;
    int zonesPerFolder = 5;
    int runs = 9;
    QSize plan = QSize(1600, 1200);
};

Site g_site;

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

// The site's own generator: the layout file written straight from the
// site's description with a bare QXmlStreamWriter, element by element and
// attribute by attribute as the file format gives them, never through the
// designer's objects or writer.  It is the file the designer must read and
// write back, and the baseline of the write.
const QString kWhite = QStringLiteral("16777215");

QString deviceNumber(int zone, int index)
{
    return QString::asprintf("%02d%02d%04d", zone % 100, index % 8, zone * 1000 + index);
}

// A device's symbol size: widths and heights vary apart from each other, so
// a width read as a height shows.
QSize deviceSize(int index)
{
    return QSize(24 + index % 5 * 4, 18 + index % 7 * 4);
}

// A device's corner on its zone's plan.
QPoint deviceCorner(int index)
{
    return QPoint(20 + (index % 10) * 60, 20 + (index / 10) * 50);
}

// A zone symbol's corner on the project page.
QPoint zoneCorner(int zone)
{
    return QPoint(40 + (zone % 10) * 80, 40 + (zone / 10) * 60);
}

using Attributes = QList<QPair<QString, QString>>;

void writeElement(QXmlStreamWriter &writer, const QString &name, const Attributes &attributes)
{
    writer.writeStartElement(name);
    for (const auto &attribute : attributes)
        writer.writeAttribute(attribute.first, attribute.second);
}

// Where a device sits on its controllers: the site's devices one after the
// other, 200 addresses a loop, 10 loops a controller, as an Orvx controller
// holds them, so the file names as many controllers as it must and no loop
// or address a controller would refuse.
struct Address
{
    int controller;
    int loop;
    int oneCode;
};

constexpr int kAddressesPerLoop = 200;
constexpr int kLoopsPerController = 10;
constexpr int kMaxZones = 2000;

Address deviceAddress(int zone, int index)
{
    const int ordinal = zone * g_site.devicesPerZone + index;
    return {1 + ordinal / (kAddressesPerLoop * kLoopsPerController),
            1 + ordinal / kAddressesPerLoop % kLoopsPerController, 1 + ordinal % kAddressesPerLoop};
}

void generateDevice(QXmlStreamWriter &writer, int zone, int index)
{
    const int type = 1 + index % 40;
    const QPoint corner = deviceCorner(index);
    const QSize size = deviceSize(index);
    const Address address = deviceAddress(zone, index);
    writeElement(writer, QStringLiteral("device"),
                 {{"controllerid", QString::number(address.controller)},
                  {"devicenumber", deviceNumber(zone, index)},
                  {"deviceTypeid", QString::number(type)},
                  {"devicetypename", QString::asprintf("%02d-Type %d", type, type)},
                  {"devprop", QString::number(index % 4)},
                  {"height", QString::number(size.height())},
                  {"imageid", QString::number(index % 40)},
                  {"left", QString::number(corner.x())},
                  {"loopnumber", QString::number(address.loop)},
                  {"mark", QStringLiteral("Room %1-%2").arg(zone).arg(index)},
                  {"onecode", QString::number(address.oneCode)},
                  {"top", QString::number(corner.y())},
                  {"width", QString::number(size.width())},
                  {"zonenumber", QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0'))},
                  {"hideico", QString::number(index % 2)},
                  {"controllertype", "240"},
                  {"type", QString::number(index % 3)}});
    writer.writeEndElement();
}

void generateZone(QXmlStreamWriter &writer, int zone, bool inFolder)
{
    const QPoint corner = zoneCorner(zone);
    writeElement(writer, inFolder ? QStringLiteral("zones") : QStringLiteral("zone"),
                 {{"name", QStringLiteral("Floor %1").arg(zone)},
                  {"type", "3"},
                  {"backcolor", kWhite},
                  {"description", QStringLiteral("floor %1 of the site").arg(zone)},
                  {"picpath", QStringLiteral("floor%1.png").arg(zone)},
                  {"height", QString::number(g_site.plan.height())},
                  {"left", QString::number(corner.x())},
                  {"top", QString::number(corner.y())},
                  {"width", QString::number(g_site.plan.width())},
                  {"username", QString()}});
    for (int index = 0; index < g_site.devicesPerZone; ++index)
        generateDevice(writer, zone, index);
    writer.writeEndElement();
}

QByteArray generateSite()
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Root"));
    writeElement(writer, QStringLiteral("project"),
                 {{"name", "Site"},
                  {"width", QString::number(g_site.plan.width())},
                  {"height", QString::number(g_site.plan.height())},
                  {"backpic", QString()},
                  {"backcolor", kWhite},
                  {"bIsDisplaybyUser", "0"}});
    int zone = 0;
    for (int folder = 0; folder < g_site.folders; ++folder) {
        writeElement(writer, QStringLiteral("folder"),
                     {{"name", QStringLiteral("Building %1").arg(folder)},
                      {"picpath", QString()},
                      {"username", QString()},
                      {"backcolor", kWhite},
                      {"height", "40"},
                      {"left", QString::number(30 + folder * 70)},
                      {"top", "900"},
                      {"width", "60"}});
        for (int i = 0; i < g_site.zonesPerFolder && zone < g_site.zones; ++i)
            generateZone(writer, zone++, true);
        writer.writeEndElement();
    }
    while (zone < g_site.zones)
        generateZone(writer, zone++, false);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

// A layout file parsed into its elements, for a comparison attribute by
// attribute.
struct Node
{
    QString name;
    QMap<QString, QString> attributes;
    QVector<Node> children;
};

Node parseLayout(const QByteArray &file, QString *error)
{
    Node root;
    QVector<Node *> open{&root};
    QXmlStreamReader reader(file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            Node node;
            node.name = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                node.attributes.insert(attribute.name().toString(), attribute.value().toString());
            open.last()->children.append(node);
            open.append(&open.last()->children.last());
        } else if (reader.isEndElement()) {
            open.removeLast();
        }
    }
    if (reader.hasError())
        *error = reader.errorString();
    return root;
}

// The differences of a written layout from the expected one: the elements
// in order, a zone's devices matched by controller and number (their order
// within a zone is the writer's own), every attribute compared.
class LayoutComparison
{
public:
    void compare(const Node &actual, const Node &expected, const QString &path)
    {
        if (actual.name != expected.name) {
            note(QStringLiteral("%1: element <%2>, expected <%3>").arg(path, actual.name, expected.name));
            return;
        }
        QStringList names = actual.attributes.keys() + expected.attributes.keys();
        names.removeDuplicates();
        const QString none = QStringLiteral("(none)");
        for (const QString &name : qAsConst(names)) {
            const QString written = actual.attributes.value(name, none);
            const QString wanted = expected.attributes.value(name, none);
            if (written != wanted)
                note(QStringLiteral("%1: %2=\"%3\", expected \"%4\"").arg(path, name, written, wanted));
        }
        compareChildren(actual.children, expected.children, path);
    }

    int count() const { return m_nDifferences; }
    QStringList firstDifferences() const { return m_listFirst; }

private:
    static QString deviceKey(const Node &node)
    {
        return node.attributes.value(QStringLiteral("controllerid")) + QLatin1Char('/')
               + node.attributes.value(QStringLiteral("devicenumber"));
    }

    static QString label(const Node &node)
    {
        if (node.name == QLatin1String("device"))
            return QStringLiteral("device %1").arg(deviceKey(node));
        return QStringLiteral("%1 \"%2\"").arg(node.name, node.attributes.value(QStringLiteral("name")));
    }

    static void split(const QVector<Node> &children, QVector<const Node *> *others, QMultiHash<QString, const Node *> *devices)
    {
        for (const Node &node : children) {
            if (node.name == QLatin1String("device"))
                devices->insert(deviceKey(node), &node);
            else
                others->append(&node);
        }
    }

    void compareChildren(const QVector<Node> &actual, const QVector<Node> &expected, const QString &path)
    {
        QVector<const Node *> actualOthers, expectedOthers;
        QMultiHash<QString, const Node *> actualDevices, expectedDevices;
        split(actual, &actualOthers, &actualDevices);
        split(expected, &expectedOthers, &expectedDevices);
        for (auto it = expectedDevices.cbegin(); it != expectedDevices.cend(); ++it) {
            const QList<const Node *> written = actualDevices.values(it.key());
            if (written.size() != 1)
                note(QStringLiteral("%1: %2 written %3 times").arg(path, label(*it.value())).arg(written.size()));
            if (!written.isEmpty())
                compare(*written.first(), *it.value(), path + QLatin1Char('/') + label(*it.value()));
        }
        for (auto it = actualDevices.cbegin(); it != actualDevices.cend(); ++it) {
            if (!expectedDevices.contains(it.key()))
                note(QStringLiteral("%1: %2 not expected").arg(path, label(*it.value())));
        }
        if (actualOthers.size() != expectedOthers.size())
            note(QStringLiteral("%1: %2 elements, expected %3").arg(path).arg(actualOthers.size()).arg(expectedOthers.size()));
        for (int i = 0; i < qMin(actualOthers.size(), expectedOthers.size()); ++i)
            compare(*actualOthers.at(i), *expectedOthers.at(i), path + QLatin1Char('/') + label(*expectedOthers.at(i)));
    }

    void note(const QString &difference)
    {
        if (++m_nDifferences <= 10)
            m_listFirst << difference;
    }

    int m_nDifferences = 0;
    QStringList m_listFirst;
};

// The designer's file against the generated one, each difference a failed check.
void checkLayout(BenchChecks &checks, const QByteArray &written, const QByteArray &expected)
{
    QString writtenError;
    QString expectedError;
    const Node actualRoot = parseLayout(written, &writtenError);
    const Node expectedRoot = parseLayout(expected, &expectedError);
    checks.expect(writtenError.isEmpty(), QStringLiteral("layout file: the designer's file does not parse: ") + writtenError);
    checks.expect(expectedError.isEmpty(), QStringLiteral("layout file: the generated file does not parse: ") + expectedError);
    LayoutComparison comparison;
    comparison.compare(actualRoot, expectedRoot, QStringLiteral("layout"));
    for (const QString &difference : comparison.firstDifferences())
        checks.expect(false, QStringLiteral("layout file: ") + difference);
    checks.expect(comparison.count() == 0, QStringLiteral("layout file: %1 differences from the site's generated layout")
                                               .arg(comparison.count()));
}

// One device as the designer holds it: where, how large and its numbers.
QString deviceText(const QPoint &centre, int width, int height, int controller, int loop, int code, int zone, int type,
                   int image, const QString &mark)
{
    return QStringLiteral("at (%1, %2) size %3x%4 controller %5 loop %6 code %7 zone %8 type %9 image %10 \"%11\"")
        .arg(centre.x()).arg(centre.y()).arg(width).arg(height).arg(controller).arg(loop).arg(code).arg(zone)
        .arg(type).arg(image).arg(mark);
}

// The designer's objects read from the generated file against the site's
// description: every zone's symbol and every device in its zone, at its
// place, with its numbers.  The file keeps corners, the designer centres.
void checkReadBack(BenchChecks &checks, const QString &when)
{
    const CProject *project = CGlobal::instance()->m_listProjects.value(0);
    if (!checks.expect(project, when + QStringLiteral(": no project open")))
        return;
    checks.expectEqual(project->m_listZones.size(), g_site.zones, when + QStringLiteral(": zones"));
    checks.expectEqual(devicesOf(project), g_site.zones * g_site.devicesPerZone, when + QStringLiteral(": devices"));
    int wrong = 0;
    const auto differs = [&checks, &wrong, &when](const QString &what) {
        if (++wrong <= 5)
            checks.expect(false, when + QStringLiteral(": ") + what);
    };
    for (const CZone *zone : project->m_listZones) {
        bool numbered = false;
        const int z = zone->name().mid(QStringLiteral("Floor ").size()).toInt(&numbered);
        if (!numbered || z < 0 || z >= g_site.zones) {
            differs(QStringLiteral("zone \"%1\" is not of the site").arg(zone->name()));
            continue;
        }
        const CDevice *symbol = zone->m_pDevice;
        const QPoint zoneAt = zoneCorner(z) + QPoint(symbol->m_nWidth / 2, symbol->m_nHeight / 2);
        if (QPoint(symbol->m_nX, symbol->m_nY) != zoneAt)
            differs(QStringLiteral("zone %1's symbol at (%2, %3), expected (%4, %5)")
                        .arg(z).arg(symbol->m_nX).arg(symbol->m_nY).arg(zoneAt.x()).arg(zoneAt.y()));
        QHash<QString, const CDevice *> byNumber;
        for (const CDevice *device : zone->m_hashDevices)
            byNumber.insert(device->m_strDeviceNumber, device);
        for (int index = 0; index < g_site.devicesPerZone; ++index) {
            const QString number = deviceNumber(z, index);
            const CDevice *device = byNumber.value(number);
            if (!device) {
                differs(QStringLiteral("device %1 not in zone %2").arg(number).arg(z));
                continue;
            }
            const QString read = deviceText(QPoint(device->m_nX, device->m_nY), device->m_nWidth, device->m_nHeight,
                                            device->m_nControllerId, device->m_nLoopNumber, device->m_nOneCode,
                                            device->m_nZoneNo, device->m_nDeviceTypeId, device->m_nImageId,
                                            device->m_strMark);
            const QSize size = deviceSize(index);
            const QPoint centre = deviceCorner(index) + QPoint(size.width() / 2, size.height() / 2);
            const Address address = deviceAddress(z, index);
            const QString expected = deviceText(centre, size.width(), size.height(), address.controller, address.loop,
                                                address.oneCode, z, 1 + index % 40, index % 40,
                                                QStringLiteral("Room %1-%2").arg(z).arg(index));
            if (read != expected)
                differs(QStringLiteral("device %1 read %2, expected %3").arg(number, read, expected));
        }
    }
    checks.expect(wrong == 0, QStringLiteral("%1: %2 zones or devices read otherwise than the site gives them")
                                  .arg(when).arg(wrong));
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

// What went wrong, printed as it is found; the exit status tells.
BenchChecks g_checks;

void expect(bool holds, const QString &what)
{
    g_checks.expect(holds, what);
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

void checkWalk(const char *when, const Walk &result, int pages)
{
    expect(result.pages == pages, QStringLiteral("%1: %2 pages shown of %3").arg(when).arg(result.pages).arg(pages));
    // The placeholder and the pages kept.
    const int bound = 1 + CItemView::kKeptPageScenes;
    expect(result.mostScenes <= bound,
           QStringLiteral("%1: %2 scenes held at once, at most %3 expected").arg(when).arg(result.mostScenes).arg(bound));
}

// The site's generated layout with a plan per zone, browsed page by page in
// the designer's window, closed, opened again and browsed again.
void browseSite(QTextStream &out)
{
    QTemporaryDir application;
    const QString projectDir = application.path() + QStringLiteral("/Projects/Site");
    QDir().mkpath(projectDir);
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = application.path();
    global->m_strProjectDir = projectDir;

    const int devices = g_site.zones * g_site.devicesPerZone;
    const QByteArray plan = planFile();
    bool written = CTestFiles::write(projectDir + QStringLiteral("/config.xml"), generateSite())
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
        g_checks.expect(false, QStringLiteral("unexpected box: ") + message.text);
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
        checkReadBack(g_checks, QStringLiteral("opened"));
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
        checkReadBack(g_checks, QStringLiteral("opened again"));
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
        const char *peakVerdict = g_site.scale > 1 ? "not judged beyond --scale 1"
                                  : second.after.peak < 400           ? "met"
                                                                      : "MISSED";
        out << QString::asprintf("peak resident memory: %.0f MB (goal under 400 MB: %s); close/reopen/walk adds"
                                 " %.1f %% (goal under 10 %%: %s)\n",
                                 second.after.peak, peakVerdict, growth,
                                 growth < 10 ? "met" : "MISSED");
        out.flush();
        if (g_site.scale == 1)
            g_checks.expectTarget(second.after.peak < 400, QStringLiteral("peak resident memory %1 MB, target under 400 MB")
                                                               .arg(second.after.peak, 0, 'f', 0));
        g_checks.expectTarget(growth < 10, QStringLiteral("close, reopen and walk add %1 %%, target under 10 %%")
                                               .arg(growth, 0, 'f', 1));
    }
    CMessageSink::resetHandler();
    CUserChoices::setCurrent(nullptr);
    global->m_listProjects.clear();
    global->m_strProjectDir = application.path();
}

// The site's generated layout read and written as the designer does, each
// against a bare XML stream pass: the generator writing the same file, a
// reader visiting every attribute.  What the designer read is checked
// against the site's description, what it wrote against the generated file.
void timeLayoutFile(QTextStream &out)
{
    CGlobal *global = CGlobal::instance();
    QByteArray generated = generateSite();
    const auto readLayout = [&generated] {
        QBuffer buffer(&generated);
        buffer.open(QIODevice::ReadOnly);
        XMLProject reader;
        reader.read(&buffer);
    };
    readLayout();
    checkReadBack(g_checks, QStringLiteral("layout file read"));
    global->m_listProjects.first()->makeTreeItem();
    global->m_listProjects.first()->buildTree();
    QByteArray written;
    const auto writeLayout = [&written] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        XMLProjectWriter writer;
        writer.writeProject(&buffer);
        written = buffer.data();
    };
    QByteArray bare;
    int attributes = 0;

    // Each round runs all four passes, so a change of machine load hits
    // the layout passes and their baselines alike.
    double writeMs = 1e12, readMs = 1e12, bareWriteMs = 1e12, bareReadMs = 1e12;
    for (int round = 0; round < g_site.runs; ++round) {
        BenchTiming::keepFastest(writeMs, writeLayout);
        BenchTiming::keepFastest(bareWriteMs, [&] { bare = generateSite(); });
        dropProjects();
        BenchTiming::keepFastest(readMs, readLayout);
        BenchTiming::keepFastest(bareReadMs, [&] { attributes = bareRead(generated); });
        global->m_listProjects.first()->makeTreeItem();
        global->m_listProjects.first()->buildTree();
    }
    checkLayout(g_checks, written, generated);
    g_checks.expect(bare == generated, QStringLiteral("layout file: the generator wrote another file on a later round"));
    const CProject *project = global->m_listProjects.first();

    out << "layout file: " << written.size() << " bytes written, " << generated.size() << " generated; "
        << devicesOf(project) << " devices read in " << project->m_listZones.size() << " zones (" << attributes
        << " attributes)\n";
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
    if (BenchChecks::isQuick(argc, argv)) {
        g_site.zones = 10;
        g_site.devicesPerZone = 10;
        g_site.folders = 2;
        g_site.zonesPerFolder = 2;
        g_site.runs = 1;
        g_site.plan = QSize(400, 300);
    }
    g_site.scale = BenchChecks::scale(argc, argv);
    g_site.zones *= g_site.scale;
    g_site.folders *= g_site.scale;
    g_site.devicesPerZone = qMax(1, g_site.devicesPerZone / g_site.scale);
    if (g_site.zones > kMaxZones) {
        std::fprintf(stderr, "%d zones asked, a site holds at most %d\n", g_site.zones, kMaxZones);
        return 1;
    }
    QTextStream out(stdout);
    out << "designer layout bench, " << BenchTiming::buildKind() << "\n";
    // The walk first: the peak memory is the process's, and the layout
    // passes below churn through far more records than one open site.
    browseSite(out);
    timeLayoutFile(out);
    out.flush();
    return g_checks.exitCode();
}
