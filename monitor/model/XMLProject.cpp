/*
 * Walks the layout document once from front to back and turns its project, folder, zone and device
 * elements into model objects, pictures and registry entries as they are met. Attributes belong to
 * the current start element only, so each reader takes what it needs before the feed moves on,
 * then consumes its element to the end. The picture made last is kept in m_pCurrentPicture, and
 * the devices that follow are drawn there. The shared CSysConfig supplies the project folder and
 * the systems, and receives the loop numbers and controller states found on the way.
 */
#include "XMLProject.h"

#include "CCanvasRange.h"
#include "CDevice.h"
#include "CEventConfig.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "ClientFunctions.h"
#include "ILayoutView.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

namespace {
// Devices of this controller type are drawn as text: they skip counting and registration but still
// join their zone.
constexpr int LabelControllerType = 999;
constexpr int DevicesPerPause = 100;
constexpr unsigned int PauseMs = 10;
const QString LabelSeparator = QStringLiteral("|||");

// The pause lets what waits run (painting, input, the server link) and
// goes on at once: waiting out the time would make a large layout's build
// seconds of sleep.
void letPendingEventsRun(unsigned int milliseconds)
{
    // Handlers that run in here meet a project that is only partly filled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, int(milliseconds));
}
}

XMLProject::XMLProject(QIODevice *device)
    : m_pause(letPendingEventsRun)
    , m_feed(this, device, CXmlLimits::layout())
{
}

void XMLProject::read(CProject *project, ILayoutView *zoneView, IDeviceRegistry *topPanel, QObject *projectTree,
                      IDeviceRegistry *systemTree)
{
    m_pProject = project;
    m_pZoneView = zoneView;
    m_pTopPanel = topPanel;
    m_pProjectTree = projectTree;
    m_pSystemTree = systemTree;
    // Without a project nothing is read and errors() stays empty.
    if (!m_pProject)
        return;
    bool found = false;
    while (!atEnd()) {
        const TokenType token = m_feed.next();
        // Enclosing elements are entered in search of the project, but the first end tag stops the
        // search: <a><project/></a> is found, <a><b/><project/></a> is not.
        if (token == EndElement)
            break;
        if (token == StartElement && name() == QLatin1String("project")) {
            readProject();
            found = true;
            break;
        }
    }
    // The error is tested first, so a broken document is reported as such even if its project was
    // never reached. What was read before the error stays in the model. A missing project is only
    // logged, not added to errors().
    if (hasError()) {
        const QString message = QStringLiteral("config.xml line %1: %2").arg(lineNumber()).arg(errorString());
        qWarning().noquote() << "layout:" << message;
        m_listErrors.append(message);
    } else if (!found) {
        qWarning() << "layout: no project element";
    }
}

QString XMLProject::eventName(int controllerType) const
{
    const auto &systems = CSysConfig::instance().eventConfig().m_mapSystems;
    const auto entry = systems.constFind(controllerType);
    return entry == systems.constEnd() ? QString() : entry->m_strSecondText;
}

// Appends the device type to codes of 6 or 9 characters, padded to two digits: "000012" with type
// 5 becomes "00001205", with type 128 "000012128". Other lengths, and controller types 240 and
// 250, keep the code as written.
QString XMLProject::deviceCode(quint8 controllerType, const QString &code, quint8 deviceType)
{
    if (controllerType == 240 || controllerType == 250)
        return code;
    if (code.size() != 6 && code.size() != 9)
        return code;
    return code + QStringLiteral("%1").arg(deviceType, 2, 10, QLatin1Char('0'));
}

// Red sits in the lowest byte here: 255 is red and 16711680 is blue, the reverse of the order in
// placeLabel(). Missing or non-numeric text reads as 0 and gives black.
QColor XMLProject::colorFromNumber(const QString &text)
{
    const int value = text.toInt();
    if (value == 0)
        return QColor(Qt::black);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A missing or non-numeric attribute gives 0, so callers cannot tell it from a written 0.
int XMLProject::intAttribute(const char *name) const
{
    return attributes().value(QLatin1String(name)).toInt();
}

int XMLProject::coordinateAttribute(const char *name) const
{
    return CCanvasRange::coordinateFromText(textAttribute(name));
}

int XMLProject::sizeAttribute(const char *name) const
{
    return CCanvasRange::sizeFromText(textAttribute(name));
}

QString XMLProject::textAttribute(const char *name) const
{
    // value() gives only a view of the text; toString() makes the copy that may be kept once the
    // reader moves on.
    return attributes().value(QLatin1String(name)).toString();
}

void XMLProject::readProject()
{
    m_pProject->m_strProjectName = textAttribute("name");
    m_pProject->m_bDisplayByUser = intAttribute("bIsDisplaybyUser") != 0;
    // Kept for the whole read, because readZone() gives each zone picture the project's size.
    m_nProjectWidth = sizeAttribute("width");
    m_nProjectHeight = sizeAttribute("height");
    if (m_pZoneView)
        m_pZoneView->setProjectPicture(textAttribute("backpic"), m_nProjectWidth, m_nProjectHeight);
    while (m_feed.nextStartElement()) {
        if (name() == QLatin1String("folder"))
            readFolder();
        else if (name() == QLatin1String("zone"))
            readZone();
        else
            skipElement();
    }
}

// Judges the element the reader stands on, so it must be called before any child is read. When
// display is by user, the names must match exactly, and a missing username counts as an empty one.
bool XMLProject::isVisible() const
{
    return !m_pProject->m_bDisplayByUser || textAttribute("username") == m_pProject->m_strCurrentUser;
}

// Makes the model object and its picture for a folder or a zone alike, from the attributes of the
// current element. The picture becomes the current one, or null without a view.
CZone *XMLProject::createZone(int left, int top, int width, int height)
{
    auto *zone = new CZone;
    // Folders and zones share one count in document order, starting at 1: a folder with two
    // visible zones takes 1, and they take 2 and 3.
    ++m_nZoneCount;
    zone->m_strUser = textAttribute("username");
    zone->m_strName = textAttribute("name");
    zone->m_nZoneNo = m_nZoneCount;
    m_pProject->addZone(zone);

    m_pCurrentPicture = m_pZoneView ? m_pZoneView->createPicture() : nullptr;
    if (m_pCurrentPicture) {
        m_pCurrentPicture->setPlacement(m_nZoneCount, left, top, width, height);
        m_pCurrentPicture->setZone(zone);
        m_pCurrentPicture->setBackgroundColor(colorFromNumber(textAttribute("backcolor")));
        m_pCurrentPicture->setBackground(picturePath(textAttribute("picpath")));
        m_pZoneView->addZone(m_pCurrentPicture);
    }
    return zone;
}

// A picture path is taken relative to the project folder and must stay in
// it: a layout file must not make the client open files elsewhere.  A path
// that leaves the folder is treated as a missing picture.
QString XMLProject::picturePath(const QString &picPath)
{
    const QString folder = QDir::cleanPath(CSysConfig::instance().m_strProjectDir);
    const QString path = CSysConfig::instance().m_strProjectDir + QLatin1Char('/') + picPath;
    const QString resolved = QDir::cleanPath(path);
    // The added slash keeps a neighbour with a longer name out: for folder /srv/site,
    // "../site2/a.png" resolves to /srv/site2/a.png and is refused. An absolute picPath is still
    // joined below the folder, and an empty one resolves to the folder itself and passes.
    if (resolved == folder || resolved.startsWith(folder + QLatin1Char('/')))
        return path;
    qWarning().noquote() << "layout: picture outside the project folder refused:" << picPath;
    m_listErrors.append(QStringLiteral("文件:") + path + QStringLiteral("不存在"));
    return QString();
}

// Hidden folders and zones are skipped whole: there is no zone or picture for
// their content, and it must not land in another zone's picture.
void XMLProject::readFolder()
{
    if (!isVisible()) {
        skipElement();
        return;
    }
    CZone *folder = createZone(coordinateAttribute("left"), coordinateAttribute("top"), sizeAttribute("width"),
                               sizeAttribute("height"));
    while (m_feed.nextStartElement()) {
        if (name() != QLatin1String("zones")) {
            skipElement();
            continue;
        }
        // A hidden zone comes back as null, already consumed, and is not linked to the folder.
        if (CZone *zone = readZone())
            folder->addChildZone(zone);
    }
    // By now this may point at the last inner zone's picture, which must not receive anything read
    // after the folder.
    m_pCurrentPicture = nullptr;
}

CZone *XMLProject::readZone()
{
    if (!isVisible()) {
        skipElement();
        return nullptr;
    }
    // The zone takes its own position but the project's size; its own width and height are not
    // read. createZone() has already added it to the project, so readProject() can ignore the
    // returned pointer.
    CZone *zone = createZone(coordinateAttribute("left"), coordinateAttribute("top"), m_nProjectWidth, m_nProjectHeight);
    while (m_feed.nextStartElement()) {
        if (name() == QLatin1String("device"))
            zone->addDevice(readDevice(zone));
        else
            skipElement();
    }
    return zone;
}

CDevice *XMLProject::readDevice(CZone *zone)
{
    auto *device = new CDevice;
    const int typeNumber = intAttribute("deviceTypeid");
    device->m_uchDeviceType = quint8(typeNumber);
    device->m_nPanelType = intAttribute("type");
    device->m_strZoneNo = textAttribute("zonenumber");
    device->m_uchControllerId = quint8(intAttribute("controllerid"));
    device->m_uchDevProp = quint8(intAttribute("devprop"));
    device->m_uchLoopNumber = quint8(intAttribute("loopnumber"));
    device->m_strDescription = textAttribute("mark");
    device->m_strMark2 = device->m_strDescription;
    device->m_uchLoopAddress = quint8(intAttribute("onecode"));
    device->m_nWidth = sizeAttribute("width");
    device->m_nHeight = sizeAttribute("height");
    // Stores the centre rather than the corner, with the half size rounded down: left 100 and
    // width 31 give 115.
    device->m_nCenterX = coordinateAttribute("left") + device->m_nWidth / 2;
    device->m_nCenterY = coordinateAttribute("top") + device->m_nHeight / 2;
    device->m_nImageId = intAttribute("imageid");
    device->m_nControllerType = intAttribute("controllertype");

    QString typeText = textAttribute("devicetypename");
    // Ensures a hyphen that the type name can be cut at: type 5 with "Smoke" becomes "005-Smoke".
    // The cut is at the first hyphen, so "005-A-B" keeps the name "A-B".
    if (!typeText.contains(QLatin1Char('-')))
        typeText = QStringLiteral("%1-").arg(typeNumber, 3, 10, QLatin1Char('0')) + typeText;
    device->m_strTypeText = typeText;
    device->m_strTypeName = typeText.mid(typeText.indexOf(QLatin1Char('-')) + 1);
    device->m_pZone = zone;
    device->m_strDeviceCode =
        deviceCode(quint8(device->m_nControllerType), textAttribute("devicenumber"), device->m_uchDeviceType);

    // Controller type 0 is left out of the count and the system lookup, yet is still placed as a
    // device below.
    if (device->m_nControllerType != LabelControllerType && device->m_nControllerType != 0)
        countDevice(device);
    if (device->m_nControllerType == LabelControllerType)
        placeLabel(device);
    else
        placeDevice(device);
    // Must come after the placing, since placeDevice() still reads an attribute of this element.
    skipElement();
    return device;
}

void XMLProject::countDevice(CDevice *device)
{
    // Counts before testing, so the pause comes at devices 100, 200 and so on, while that device
    // is not yet registered or drawn.
    if (++m_nDeviceCount % DevicesPerPause == 0)
        m_pause(PauseMs);
    const auto &systems = CSysConfig::instance().eventConfig().m_mapSystems;
    for (const EventTypeInfo &entry : systems) {
        if (entry.m_nEventCode != device->m_nControllerType)
            continue;
        device->m_uchSystemNo = quint8(entry.m_nSystemNo);
        // Keyed by system name: when several controller types belong to one system, the entry of
        // the first one met is kept.
        if (!m_hashSystemsInUse.contains(entry.m_strSecondText))
            m_hashSystemsInUse.insert(entry.m_strSecondText, entry);
        break;
    }
}

// Reads the type text as a colour number, then optionally the separator and a font description;
// without the font part the default font is used. A label without a current picture is not drawn.
void XMLProject::placeLabel(CDevice *device)
{
    const QStringList parts = device->m_strTypeText.split(LabelSeparator);
    // A colour written without a font part has no hyphen and got the type
    // number prefix; the colour is what follows the last hyphen.
    const QString colorText = parts.value(0);
    // "000-255" yields 255, which is blue below. Without a hyphen lastIndexOf() gives -1, so the
    // cut starts at 0 and keeps the whole text.
    const int colorNumber = colorText.mid(colorText.lastIndexOf(QLatin1Char('-')) + 1).toInt();
    QFont font;
    const QString fontText = parts.value(1);
    if (!fontText.isEmpty())
        font.fromString(fontText);
    const QColor color((colorNumber >> 16) & 0xFF, (colorNumber >> 8) & 0xFF, colorNumber & 0xFF);
    if (m_pCurrentPicture)
        m_pCurrentPicture->addTextLabel(device->m_strDescription, color, font,
                                        QPoint(device->m_nCenterX, device->m_nCenterY));
}

void XMLProject::placeDevice(CDevice *device)
{
    m_pProject->addDevice(device);
    if (m_pTopPanel)
        m_pTopPanel->addDevice(device);
    if (m_pSystemTree)
        m_pSystemTree->addDevice(device);

    CSysConfig &config = CSysConfig::instance();
    const QString loop = QString::number(device->m_uchLoopNumber);
    // The list lives in the shared configuration, so numbers are added to those already there,
    // each once.
    if (!config.m_listLoopNumbers.contains(loop))
        config.m_listLoopNumbers.append(loop);

    const QString controllerText = textAttribute("controllerid");
    auto *status = new ControllerStatus;
    status->m_strControllerId = controllerText;
    status->m_uchControllerType = quint8(device->m_nControllerType);
    // The hash holds plain pointers, so the old state is deleted before its entry is replaced;
    // take() gives null for a new id, which delete accepts. Each further device of a controller
    // replaces the state again, so no pointer to it may be kept across a read.
    delete config.m_hashControllers.take(controllerText.toInt());
    config.m_hashControllers.insert(controllerText.toInt(), status);

    if (m_pCurrentPicture) {
        m_pCurrentPicture->addDevice(device);
        m_pCurrentPicture->addDeviceIcon(device);
    }
}

void XMLProject::skipElement()
{
    // Moves on through the feed, as all reading here does, not through the base reader's own
    // skipping.
    m_feed.skipElement();
}
