/*
 * Turns a layout file's XML into projects, folders, zones and devices, which hang on the global
 * project list. read() replaces the open projects, while readMerge() adds one and takes it back if
 * the file does not suit. Both start the reader on a line-wise device and call readDocument(),
 * from which each element's method takes its attributes, registers its object with its parent and
 * then reads its children. Each of these methods must leave the reader on its own closing tag,
 * since that is how the loop above tells where its element ends. Problems are collected as
 * messages for the caller.
 */
#include "XMLProject.h"

#include "CCanvasRange.h"
#include "CDevice.h"
#include "CDeviceAttributes.h"
#include "CGlobal.h"
#include "CLineChunkDevice.h"
#include "CProject.h"
#include "CSceneBuilder.h"
#include "CZone.h"
#include "Folder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace {

int intAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return CDeviceAttributes::toNumber(attributes.value(name));
}

int sizeAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return CCanvasRange::size(intAttribute(attributes, name));
}

QString textAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return attributes.value(name).toString();
}

QString translate(const char *text)
{
    return QCoreApplication::translate("XMLProject", text);
}

QString errorText(QXmlStreamReader::Error error)
{
    switch (error) {
    case QXmlStreamReader::PrematureEndOfDocumentError: return translate("文件不完整");
    case QXmlStreamReader::UnexpectedElementError: return translate("含有不应有的元素");
    case QXmlStreamReader::NotWellFormedError: return translate("不是规范的XML");
    case QXmlStreamReader::CustomError: return translate("超出工程文件的限度（过大、过宽或过深）");
    default: return translate("内容无法读取");
    }
}

// Colour and font of a free text: "colour|||font", the colour possibly
// preceded by any text and "-".
void readTextLook(CDevice *device, const QString &name)
{
    // "001-255|||Arial" gives colour 255 and font Arial. Without the second part, or with an empty
    // one, the font the device was made with stays.
    const QStringList parts = name.split(QStringLiteral("|||"));
    const QString first = parts.value(0);
    const int dash = first.indexOf(QLatin1Char('-'));
    device->m_nTextColor = (dash < 0 ? first : first.mid(dash + 1)).toInt();
    if (parts.size() > 1 && !parts.at(1).isEmpty())
        device->m_strFont = parts.at(1);
}

} // namespace

XMLProject::XMLProject() = default;

void XMLProject::start(QIODevice *device)
{
    clear();
    m_pFeed = std::make_unique<CXmlFeed>(this, device, CXmlLimits::layout());
}

bool XMLProject::read(QIODevice *device)
{
    m_listMessages.clear();
    // A line at a time: a byte that is no text is met on its own line.
    CLineChunkDevice lines(device);
    lines.open(QIODevice::ReadOnly);
    start(&lines);
    CGlobal *global = CGlobal::instance();
    m_strProjectDir = global->m_strProjectDir;
    // The old projects go before the first token is read, so a malformed file leaves just what
    // preceded its error, not the former layout.
    for (CProject *project : qAsConst(global->m_listProjects)) {
        project->deleteItems();
        delete project;
    }
    global->m_listProjects.clear();
    readDocument(global->m_nProjectKind);
    // The feed was given the local line device, so it goes before that device does.
    m_pFeed.reset();
    global->m_bModified = false;
    global->m_bNewProject = false;
    // True even after a malformed file: callers learn of that from errorLine() and the messages.
    return true;
}

bool XMLProject::readMerge(QIODevice *device, const QString &projectDir)
{
    m_listMessages.clear();
    // A line at a time: a byte that is no text is met on its own line.
    CLineChunkDevice lines(device);
    lines.open(QIODevice::ReadOnly);
    start(&lines);
    m_strProjectDir = projectDir;
    QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    // readProject() appends to the end of the list, so whatever lies beyond this count came from
    // this file and can be taken off again without touching the open projects.
    const int before = projects.size();
    readDocument(0);
    m_pFeed.reset();
    const int read = projects.size() - before;
    if (!hasError() && read == 1)
        return true;
    // Whatever else stayed open would be written into config.xml beside the
    // open project at the next save, and a file that did not read whole
    // would be merged in part.
    if (!hasError())
        m_listMessages.prepend(translate("合并的工程文件应含一个工程，此文件含%1个").arg(read));
    while (projects.size() > before) {
        CProject *project = projects.takeLast();
        project->deleteItems();
        delete project;
    }
    return false;
}

void XMLProject::readDocument(int projectKind)
{
    while (!atEnd()) {
        nextToken();
        // readProject() consumes its own closing tag, so an end met here belongs to an element
        // around or beside the projects, and reading stops. A root of another name is simply
        // entered.
        if (isEndElement())
            break;
        if (isStartElement() && name() == QLatin1String("project")) {
            m_bProjectFound = true;
            readProject(projectKind);
        }
    }
    noteError();
}

void XMLProject::noteError()
{
    if (!hasError())
        return;
    // Qt counts lines from 1 and columns from 0, hence the 1 added to the column; a line above 0
    // is also the sign by which CLayoutFile::load() knows the file as damaged.
    m_nErrorLine = static_cast<int>(lineNumber());
    const int column = static_cast<int>(columnNumber()) + 1;
    // The reader's own description is Qt's English; the person reads ours.
    qWarning().noquote() << "layout file line" << m_nErrorLine << "column" << column << "not read:" << errorString();
    // Goes first in the list because CLayoutFile::load() inserts its note on the backup at index
    // 1, directly after this message.
    m_listMessages.prepend(
        translate("文件第%1行第%2列格式错误：%3").arg(m_nErrorLine).arg(column).arg(errorText(error())));
}

template<typename Child>
void XMLProject::readChildren(Child readChild)
{
    // Call this right after a start tag. readChild either consumes the child up to and including
    // its end tag and returns true, or reads nothing and returns false; anything else would make
    // the child's end pass for the parent's and cut the parent short.
    while (!atEnd()) {
        nextToken();
        if (isEndElement())
            return;
        if (isStartElement() && !readChild(name()))
            skipUnknownElement();
    }
}

void XMLProject::skipUnknownElement()
{
    // Counted rather than recursive: a file nested deeply enough would
    // otherwise exhaust the stack.
    qint64 depth = 1;
    // Entered on an element with one child, depth goes 2, 1, 0 and the loop ends on the element's
    // own closing tag.
    while (!atEnd()) {
        nextToken();
        if (isEndElement() && --depth == 0)
            return;
        if (isStartElement())
            ++depth;
    }
}

QColor XMLProject::readColor(const QString &text)
{
    const int value = text.toInt();
    if (value == 0)
        return QColor(Qt::black);
    // Red is the lowest byte: 255 is pure red, 65280 pure green, 16711680 pure blue.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

void XMLProject::readProject(int projectKind)
{
    auto *project = new CProject(projectKind);
    const QXmlStreamAttributes attrs = attributes();
    project->m_strName = textAttribute(attrs, QLatin1String("name"));
    project->m_strPicPath = textAttribute(attrs, QLatin1String("backpic"));
    // A new project's file names no colour; its page is the canvas's colour
    // until one is chosen.
    project->m_backColor = attrs.hasAttribute(QLatin1String("backcolor"))
                               ? readColor(textAttribute(attrs, QLatin1String("backcolor")))
                               : CSceneBuilder::canvasColor();
    project->m_nProjectWidth = sizeAttribute(attrs, QLatin1String("width"));
    project->m_nProjectHeight = sizeAttribute(attrs, QLatin1String("height"));
    project->m_bDisplayByUser = intAttribute(attrs, QLatin1String("bIsDisplaybyUser")) != 0;
    // Listed before its children are read, so a project broken off by an error is still reachable:
    // read() keeps the part, readMerge() finds and deletes it.
    CGlobal::instance()->m_listProjects.append(project);

    readChildren([this, project](const QStringRef &element) {
        if (element == QLatin1String("zone"))
            readZone(project);
        else if (element == QLatin1String("folder"))
            readFolder(project);
        else
            return false;
        return true;
    });
}

void XMLProject::readFolder(CProject *project)
{
    const QXmlStreamAttributes attrs = attributes();
    auto *folder = new Folder(textAttribute(attrs, QLatin1String("name")));
    folder->m_strPicPath = textAttribute(attrs, QLatin1String("picpath"));
    folder->m_backColor = readColor(textAttribute(attrs, QLatin1String("backcolor")));
    folder->m_strUserName = textAttribute(attrs, QLatin1String("username"));
    CDevice *symbol = folder->m_pDevice;
    // Sizes come first, because the file stores the corner and centre() needs the size to work out
    // the middle.
    symbol->m_nWidth = sizeAttribute(attrs, QLatin1String("width"));
    symbol->m_nHeight = sizeAttribute(attrs, QLatin1String("height"));
    symbol->m_nX = CCanvasRange::centre(intAttribute(attrs, QLatin1String("left")), symbol->m_nWidth);
    symbol->m_nY = CCanvasRange::centre(intAttribute(attrs, QLatin1String("top")), symbol->m_nHeight);
    symbol->m_pItemView = project;
    symbol->m_pProject = project;
    // A symbol enters the project's table under the folder's name only when both centre
    // coordinates are above 0; top-level zones use the same table and test.
    if (symbol->m_nX > 0 && symbol->m_nY > 0)
        project->m_hashDevices.insert(folder->name(), symbol);

    // Must be set before the children are read: readFolderZone() passes it on to its zones and
    // lists them in that project.
    folder->m_pProject = project;
    // Folders and top-level zones share this counter, so the index follows their common order in
    // the file; zones inside folders are not counted.
    folder->m_nTreeIndex = m_nItemCount++;
    project->m_listFolders.append(folder);

    readChildren([this, folder](const QStringRef &element) {
        if (element != QLatin1String("zones"))
            return false;
        readFolderZone(folder);
        return true;
    });
}

void XMLProject::readZone(CProject *project)
{
    CZone *zone = readZoneElement(project, project);
    if (zone->m_pDevice->m_nX > 0 && zone->m_pDevice->m_nY > 0)
        project->m_hashDevices.insert(zone->name(), zone->m_pDevice);
    project->m_listZones.append(zone);
    project->m_listItems.append(zone);
    ++m_nItemCount;
    readZoneDevices(zone);
}

void XMLProject::readFolderZone(Folder *folder)
{
    CZone *zone = readZoneElement(folder, folder->m_pProject);
    // Unlike a top-level zone, this one is entered in the table whatever its place. It joins the
    // folder's items, not the project's, but the project's zone list holds zones of both sorts.
    folder->m_hashDevices.insert(zone->name(), zone->m_pDevice);
    folder->m_listItems.append(zone);
    if (folder->m_pProject)
        folder->m_pProject->m_listZones.append(zone);
    readZoneDevices(zone);
}

void XMLProject::readZoneDevices(CZone *zone)
{
    readChildren([this, zone](const QStringRef &element) {
        if (element != QLatin1String("device"))
            return false;
        readDevice(zone);
        return true;
    });
}

CZone *XMLProject::readZoneElement(CItemView *parent, CProject *project)
{
    const QXmlStreamAttributes attrs = attributes();
    auto *zone = new CZone(textAttribute(attrs, QLatin1String("name")));
    zone->m_strDescription = textAttribute(attrs, QLatin1String("description"));
    zone->m_backColor = readColor(textAttribute(attrs, QLatin1String("backcolor")));
    zone->m_strPicPath = textAttribute(attrs, QLatin1String("picpath"));
    // The element decides the kind; a stray "type" must not turn a zone
    // into something the writer would store as a folder.
    zone->m_nType = CItemView::ZoneKind;
    zone->m_nWidth = sizeAttribute(attrs, QLatin1String("width"));
    zone->m_nHeight = sizeAttribute(attrs, QLatin1String("height"));
    zone->m_strUserName = textAttribute(attrs, QLatin1String("username"));
    // The file keeps only the symbol's corner, not its size: the symbol
    // keeps its default size and its centre is restored from that, so a
    // stored place reads back to the same file.
    // A zone without a stored corner was never placed.
    CDevice *symbol = zone->m_pDevice;
    if (attrs.hasAttribute(QLatin1String("left")))
        symbol->m_nX = CCanvasRange::centre(intAttribute(attrs, QLatin1String("left")), symbol->m_nWidth);
    if (attrs.hasAttribute(QLatin1String("top")))
        symbol->m_nY = CCanvasRange::centre(intAttribute(attrs, QLatin1String("top")), symbol->m_nHeight);
    symbol->m_pItemView = parent;
    symbol->m_pProject = project;
    zone->m_pProject = project;

    const QString picPath = zone->m_strPicPath;
    // Looked for in the directory set by read() or readMerge(), which in a merge is the one the
    // caller passed. A missing picture just adds a message, and the zone is kept with its path.
    const QString picFile = CGlobal::pictureFileIn(m_strProjectDir, picPath);
    if (!picPath.isEmpty() && (picFile.isEmpty() || !QFile::exists(picFile)))
        m_listMessages.append(translate("文件:") + picPath + translate("不存在"));
    return zone;
}

void XMLProject::readDevice(CZone *zone)
{
    CGlobal *global = CGlobal::instance();
    const CDeviceAttributes attrs(attributes());
    auto *device = new CDevice;
    const QStringRef controllerText = attrs.ref(CDeviceAttributes::ControllerId);
    device->m_nControllerId = CDeviceAttributes::toNumber(controllerText);
    device->m_nControllerType = attrs.number(CDeviceAttributes::ControllerType);
    device->m_nDeviceTypeId = attrs.number(CDeviceAttributes::DeviceTypeId);
    device->m_strDeviceNumber = attrs.text(CDeviceAttributes::DeviceNumber);
    QString typeName = attrs.text(CDeviceAttributes::DeviceTypeName);
    device->m_nDevProp = attrs.number(CDeviceAttributes::DevProp);
    device->m_nHeight = CCanvasRange::size(attrs.number(CDeviceAttributes::Height));
    device->m_nHideIco = attrs.number(CDeviceAttributes::HideIco);
    device->m_nImageId = attrs.number(CDeviceAttributes::ImageId);
    device->m_nWidth = CCanvasRange::size(attrs.number(CDeviceAttributes::Width));
    device->m_nX = CCanvasRange::centre(attrs.number(CDeviceAttributes::Left), device->m_nWidth);
    const QStringRef loopText = attrs.ref(CDeviceAttributes::LoopNumber);
    device->m_nLoopNumber = CDeviceAttributes::toNumber(loopText);
    device->m_strMark = attrs.text(CDeviceAttributes::Mark);
    device->m_strText = device->m_strMark;
    device->m_nY = CCanvasRange::centre(attrs.number(CDeviceAttributes::Top), device->m_nHeight);
    device->m_nOneCode = attrs.number(CDeviceAttributes::OneCode);
    device->m_nZoneNo = attrs.number(CDeviceAttributes::ZoneNumber);
    device->m_nType = attrs.number(CDeviceAttributes::Type);

    if (device->m_nControllerType == kTextControllerType) {
        device->m_strDeviceTypeName = typeName;
        global->m_nLastTextNo = qMax(global->m_nLastTextNo, device->m_strDeviceNumber.toInt());
        readTextLook(device, typeName);
    } else {
        if (!typeName.contains(QLatin1Char('-'))) {
            // Type 5 named Smoke becomes "005-Smoke", or "05-Smoke" for controller type 240. A
            // longer id is not cut, and a name that already has a dash anywhere is left alone.
            const int digits = device->m_nControllerType == 240 ? 2 : 3;
            typeName = QStringLiteral("%1-").arg(device->m_nDeviceTypeId, digits, 10, QLatin1Char('0')) + typeName;
        }
        device->m_strDeviceTypeName = typeName;
    }

    CProject *project = zone->m_pProject;
    device->m_pProject = project;
    device->m_pItemView = zone;
    // A later device of the same key replaces the earlier one, which no
    // table may keep after it is freed.
    const QString key = device->deviceKey();
    if (CDevice *replaced = zone->m_hashDevices.value(key)) {
        // This table is keyed by device number, not by deviceKey(), and spans the project's zones:
        // its entry may by now point to another device of the same number, which must stay.
        if (project && project->m_hashAllDevices.value(replaced->m_strDeviceNumber) == replaced)
            project->m_hashAllDevices.remove(replaced->m_strDeviceNumber);
        delete replaced;
    }
    zone->m_hashDevices.insert(key, device);
    if (project)
        project->m_hashAllDevices.insert(device->m_strDeviceNumber, device);

    const QString id = controllerText.trimmed().toString();
    if (!m_setControllerIds.contains(id)) {
        m_setControllerIds.insert(id);
        m_listControllerIds.append(id);
        if (project && !project->m_mapControllers.contains(id))
            project->m_mapControllers.insert(id, new ControllerEntry(id, device->m_nControllerType));
    }
    // Text devices are left out; for the others the loop is passed on as written, not as the
    // parsed number.
    if (device->m_nControllerType != kTextControllerType && !loopText.isEmpty())
        global->noteLoop(loopText.toString());

    // Runs to the device's closing tag, ignoring any children; without it readChildren() would
    // take that tag for the zone's end and drop the devices that follow.
    skipUnknownElement();
}
