/*
 * Turns the open projects into one XML document: a Root element, a project element for each
 * project, then folders and zones, with devices nested in their zones. Control runs down that tree
 * from writeProject through writeFolder and writeZone to writeDevice. The extend flag travels in a
 * member rather than as an argument, so it has to be set before a zone or device is written.
 * Widths and heights pass through CCanvasRange::size, and left and top through
 * CCanvasRange::corner. Writing also changes CGlobal: loop numbers are noted there and the
 * modified and new-project flags are cleared.
 */
#include "XMLProjectWriter.h"

#include "CCanvasRange.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"
#include "Folder.h"

#include <QColor>
#include <QPair>
#include <QVector>
#include <QTreeWidgetItem>

namespace {

// Types 31, 32 and 230 to 233. Without the extend flag their number is cut to six characters, and
// with it they get no controller digits.
bool isNControllerType(int type)
{
    return type == 31 || type == 32 || (type >= 230 && type <= 233);
}

// Adds 251 to 253 to the types that stay as they are when extending. Without the extend flag these
// three are not cut either.
bool keepsNumberWhenExtending(int type)
{
    return isNControllerType(type) || (type >= 251 && type <= 253);
}

// Fills with zeros on the left but does not cut: 7 at width 3 gives "007", while 1234 at width 3
// stays "1234".
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Children of an item's tree node; before the tree is built, its own list.
QList<CItemView *> childItems(const CItemView *item)
{
    // A node that exists but has no children also falls back to the item's own list, so zones not
    // yet attached to the tree are still written.
    if (!item->m_pTreeItem || item->m_pTreeItem->childCount() == 0)
        return item->m_listItems;
    return item->nodeChildren();
}

} // namespace

XMLProjectWriter::XMLProjectWriter()
{
    setAutoFormatting(true);
}

// Writes a single empty project of 1024 by 768 without reading or changing CGlobal, unlike
// writeProject.
bool XMLProjectWriter::writeNewProject(QIODevice *device, const QString &projectName)
{
    setDevice(device);
    writeStartDocument();
    writeStartElement(QStringLiteral("Root"));
    writeStartElement(QStringLiteral("project"));
    writeAttribute(QStringLiteral("name"), projectName);
    writeAttribute(QStringLiteral("width"), QStringLiteral("1024"));
    writeAttribute(QStringLiteral("height"), QStringLiteral("768"));
    writeAttribute(QStringLiteral("backpic"), QString());
    writeEndElement();
    // Root is still open here; writeEndDocument closes it.
    writeEndDocument();
    return true;
}

bool XMLProjectWriter::writeProject(QIODevice *device)
{
    CGlobal *global = CGlobal::instance();
    setDevice(device);
    writeStartDocument();
    writeStartElement(QStringLiteral("Root"));
    for (CProject *project : qAsConst(global->m_listProjects)) {
        // Set before any item of this project is written, because both the sort keys in writeZone
        // and the numbers in writeDevice depend on it.
        m_bExtendNumbers = project->m_bExtendNumbers;
        writeStartElement(QStringLiteral("project"));
        writeAttribute(QStringLiteral("name"), project->m_strName);
        writeSize(QStringLiteral("width"), project->m_nProjectWidth);
        writeSize(QStringLiteral("height"), project->m_nProjectHeight);
        writeAttribute(QStringLiteral("backpic"), project->m_strPicPath);
        writeAttribute(QStringLiteral("backcolor"), colorText(project->m_backColor));
        writeAttribute(QStringLiteral("bIsDisplaybyUser"), project->m_bDisplayByUser ? QStringLiteral("1") : QStringLiteral("0"));
        const QList<CItemView *> items = project->topLevelItems();
        for (CItemView *item : items) {
            if (item->m_nType == CItemView::FolderKind)
                writeFolder(item);
            else
                writeZone(item, false);
        }
        writeEndElement();
    }
    writeEndElement();
    writeEndDocument();
    global->m_bModified = false;
    global->m_bNewProject = false;
    return true;
}

// The folder needs a non-null m_pDevice, since its size and its place are both read from that
// record.
void XMLProjectWriter::writeFolder(CItemView *folder)
{
    writeStartElement(QStringLiteral("folder"));
    writeAttribute(QStringLiteral("name"), folder->name());
    writeAttribute(QStringLiteral("picpath"), folder->m_strPicPath);
    writeAttribute(QStringLiteral("username"), folder->m_strUserName);
    writeAttribute(QStringLiteral("backcolor"), colorText(folder->m_backColor));
    writeSize(QStringLiteral("height"), folder->m_pDevice->m_nHeight);
    writeSymbolPlace(folder->m_pDevice);
    writeSize(QStringLiteral("width"), folder->m_pDevice->m_nWidth);
    // The folder's attributes must be complete before the first zone starts, because
    // QXmlStreamWriter takes attributes only directly after a start element.
    const QList<CItemView *> zones = childItems(folder);
    for (CItemView *zone : zones)
        writeZone(zone, true);
    writeEndElement();
}

void XMLProjectWriter::writeZone(CItemView *zone, bool inFolder)
{
    // The element name tells the level: "zones" inside a folder, "zone" directly under the
    // project.
    writeStartElement(inFolder ? QStringLiteral("zones") : QStringLiteral("zone"));
    writeAttribute(QStringLiteral("name"), zone->name());
    writeInt(QStringLiteral("type"), zone->m_nType);
    writeAttribute(QStringLiteral("backcolor"), colorText(zone->m_backColor));
    writeAttribute(QStringLiteral("description"), zone->m_strDescription);
    writeAttribute(QStringLiteral("picpath"), zone->m_strPicPath);
    writeSize(QStringLiteral("height"), zone->m_nHeight);
    // Only the place comes from the zone's m_pDevice, which must not be null; width and height are
    // the zone's own.
    writeSymbolPlace(zone->m_pDevice);
    writeSize(QStringLiteral("width"), zone->m_nWidth);
    writeAttribute(QStringLiteral("username"), zone->m_strUserName);
    // Ordered by the key the file gives each device, so that a layout read
    // back from its own file is written byte for byte the same.
    const int mode = CGlobal::instance()->m_nMergeCodeMode;
    // The sort key is the controller id, the number as written, a slash and the container key.
    // Controller 2 with number 001002 gives "2001002/" followed by that key, which settles the
    // order of devices with equal numbers.
    QVector<QPair<QString, const CDevice *>> devices;
    devices.reserve(zone->m_hashDevices.size());
    for (auto it = zone->m_hashDevices.cbegin(); it != zone->m_hashDevices.cend(); ++it) {
        if (const CDevice *device = it.value())
            devices.append({QString::number(device->m_nControllerId) + fileDeviceNumber(device, m_bExtendNumbers, mode)
                                + QLatin1Char('/') + it.key(),
                            device});
    }
    // The keys compare as text, not as numbers, so controller 10 comes before controller 2.
    // Changing this reorders the devices in saved files.
    std::sort(devices.begin(), devices.end(),
              [](const QPair<QString, const CDevice *> &a, const QPair<QString, const CDevice *> &b) {
                  return a.first < b.first;
              });
    for (const auto &entry : qAsConst(devices))
        writeDevice(entry.second);
    writeEndElement();
}

void XMLProjectWriter::writeDevice(const CDevice *device)
{
    CGlobal *global = CGlobal::instance();
    const QString number = fileDeviceNumber(device, m_bExtendNumbers, global->m_nMergeCodeMode);
    const QString loop = QString::number(device->m_nLoopNumber);
    // Loop 99 is not noted in CGlobal, though it is still written as the device's loopnumber.
    if (device->m_nLoopNumber != 99)
        global->noteLoop(loop);

    writeStartElement(QStringLiteral("device"));
    writeInt(QStringLiteral("controllerid"), device->m_nControllerId);
    writeAttribute(QStringLiteral("devicenumber"), number);
    writeInt(QStringLiteral("deviceTypeid"), device->m_nDeviceTypeId);
    // A text item has no type name to store, so this attribute carries its colour and font
    // instead: colour 255 with font Arial becomes "255|||Arial".
    writeAttribute(QStringLiteral("devicetypename"),
                   device->m_nControllerType == kTextControllerType
                       ? QString::number(device->m_nTextColor) + QStringLiteral("|||") + device->m_strFont
                       : device->m_strDeviceTypeName);
    writeInt(QStringLiteral("devprop"), device->m_nDevProp);
    writeSize(QStringLiteral("height"), device->m_nHeight);
    writeInt(QStringLiteral("imageid"), device->m_nImageId);
    writeInt(QStringLiteral("left"), CCanvasRange::corner(device->m_nX, device->m_nWidth));
    writeAttribute(QStringLiteral("loopnumber"), loop);
    writeAttribute(QStringLiteral("mark"), device->m_strMark);
    writeInt(QStringLiteral("onecode"), device->m_nOneCode);
    writeInt(QStringLiteral("top"), CCanvasRange::corner(device->m_nY, device->m_nHeight));
    writeSize(QStringLiteral("width"), device->m_nWidth);
    // Zone 12 is written as "000012".
    writeAttribute(QStringLiteral("zonenumber"), padded(device->m_nZoneNo, 6));
    writeInt(QStringLiteral("hideico"), device->m_nHideIco);
    writeInt(QStringLiteral("controllertype"), device->m_nControllerType);
    writeInt(QStringLiteral("type"), device->m_nType);
    writeEndElement();
}

// Builds the type's full number first and then cuts or extends it, so the order of the two steps
// matters. The result rests only on the arguments, which lets writeZone sort by the same number
// that writeDevice stores.
QString XMLProjectWriter::fileDeviceNumber(const CDevice *device, bool extendNumbers, int mergeCodeMode)
{
    const int type = device->m_nControllerType;
    QString number = device->m_strDeviceNumber;
    // An eight-character number gains the type id as three digits: "00010002" with type id 5
    // becomes "00010002005".
    if (type == 250 && number.size() == 8)
        number += padded(device->m_nDeviceTypeId, 3);
    // The stored number is ignored and rebuilt from the ids: controller 1, loop 2 and code 3 give
    // "0102", "003" and "00", so "010200300".
    if (type == 234) {
        number = QString::asprintf("%02d%02d", device->m_nControllerId, device->m_nLoopNumber)
            + padded(device->m_nOneCode, 3) + QStringLiteral("00");
    }
    if (!extendNumbers) {
        // Mode 1 keeps the front and mode 0 the back: "001002003" becomes "001002" or "002003".
        // Any other mode leaves the number whole.
        if (isNControllerType(type)) {
            if (mergeCodeMode == 1)
                number = number.left(6);
            else if (mergeCodeMode == 0)
                number = number.right(6);
        } else if (type == 234) {
            // The cut here does not depend on the merge mode: "010200300" becomes "200300".
            number = number.right(6);
        }
    } else if (number.size() == 6 && !keepsNumberWhenExtending(type)) {
        // Only six-character numbers get here, so one that already has nine is not extended twice.
        // For controller 1, "002003" becomes "002003001" in mode 1 and "001002003" in mode 0.
        const QString controller = QString::asprintf("%03d", device->m_nControllerId);
        if (mergeCodeMode == 1)
            number += controller;
        else if (mergeCodeMode == 0)
            number = controller + number;
    }
    return number;
}

// Red is the lowest byte and alpha is dropped, so this is not Qt's own RGB order: pure blue gives
// 16711680 and pure red gives 255.
QString XMLProjectWriter::colorText(const QColor &color)
{
    return QString::number(color.red() + 256 * color.green() + 65536 * color.blue());
}

void XMLProjectWriter::writeInt(const QString &name, int value)
{
    writeAttribute(name, QString::number(value));
}

void XMLProjectWriter::writeSize(const QString &name, int value)
{
    writeInt(name, CCanvasRange::size(value));
}

void XMLProjectWriter::writeSymbolPlace(const CDevice *record)
{
    writeInt(QStringLiteral("left"), CCanvasRange::corner(record->m_nX, record->m_nWidth));
    writeInt(QStringLiteral("top"), CCanvasRange::corner(record->m_nY, record->m_nHeight));
}
