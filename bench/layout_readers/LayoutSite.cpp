/*
 * Builds a synthetic layout file, the matching database rows and the reader lines expected from
 * them, all computed from a zone number and an index. No device is stored: deviceAt() works out a
 * device's values, and layout(), readerLines() and writeRows() each call it afresh, so their
 * results agree as long as zones and devicesPerZone stay the same between the calls.
 * loadCatalogue() fills the shared CConfig with the same type names and pictures that layout(true)
 * writes.
 */
#include "LayoutSite.h"

#include "CConfig.h"
#include "ReaderRun.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QVariant>
#include <QXmlStreamWriter>

namespace {

struct Device
{
    int controller;
    int loop;
    int oneCode;
    // False keeps the device out of writeRows() and leaves its old attributes in layout(true).
    bool hasRow;
    QString zoneNo;
    int zoneLocal;
    int type;
    // The symbol's image the designer chose: never the type's number, and
    // varied apart from it, so an image read for the type or the type for
    // the image shows.
    int imageId;
    QString description;
    // Where the designer placed its symbol and how large: x and y never
    // equal (left a multiple of 20, top an odd number, half a width even,
    // half a height even), nor width and height (even, odd).
    int left;
    int top;
    int width;
    int height;
    // What the designer left before any sync.
    QString oldNumber;
    QString oldMark;
};

Device deviceAt(int zone, int index, int devicesPerZone)
{
    Device device;
    // Eight loops to a controller, so no two zones share a pair: zone 9 becomes controller 2, loop
    // 2.
    device.controller = 1 + zone / 8;
    device.loop = 1 + zone % 8;
    device.oneCode = 1 + index;
    device.hasRow = index % 10 != 9;
    device.zoneNo = QStringLiteral("%1").arg(zone + 1, 6, 10, QLatin1Char('0'));
    device.zoneLocal = 1 + index;
    // The count runs on from zone to zone: with 190 devices a zone, zone 1 index 0 is device 190
    // and gets type 1 + 190 % 30 = 11.
    device.type = 1 + (zone * devicesPerZone + index) % LayoutSite::kTypes;
    device.imageId = 100 + (zone * 7 + index * 3) % 50;
    device.description = QStringLiteral("房间 %1-%2").arg(zone).arg(index);
    if (index % 7 == 0)
        device.description += QStringLiteral(" & <east> \"A\"");
    // Ten symbols to a row. Index 23 gets left 200, top 125, width 36 and height 25, so
    // readerLines() puts its centre at 218, 137. The steps of 4 in width and height keep their
    // integer halves even (12 to 20 and 8 to 12), which keeps the centre's x even and its y odd.
    device.left = 20 + index % 10 * 60;
    device.top = 25 + index / 10 * 50;
    device.width = 24 + index % 5 * 4;
    device.height = 17 + index % 3 * 4;
    // Unique while a zone has at most 1000 devices: zone 3 index 12 gives 0003012.
    device.oldNumber = QStringLiteral("%1").arg(zone * 1000 + index, 7, 10, QLatin1Char('0'));
    device.oldMark = QStringLiteral("旧%1-%2").arg(zone).arg(index);
    return device;
}

// Pads but does not cut: 7 gives 07, while a zoneLocal of 190 stays three digits and makes the
// device number in layout() one character longer.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString LayoutSite::typeName(int type)
{
    return QStringLiteral("类型%1").arg(type);
}

QString LayoutSite::typePicture(int type)
{
    return QStringLiteral("pic%1").arg(type * 3);
}

void LayoutSite::loadCatalogue()
{
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 240;
    // Emptied first, so that after the loop exactly the types 1 to kKnownTypes are found, whatever
    // was loaded before.
    config->m_mapDeviceType.clear();
    for (int type = 1; type <= kKnownTypes; ++type)
        config->m_mapDeviceType.insert(type, DeviceTypeInfo(type, typeName(type), typePicture(type), false));
}

QByteArray LayoutSite::layout(bool synced) const
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Root"));
    writer.writeStartElement(QStringLiteral("project"));
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Site"));
    writer.writeAttribute(QStringLiteral("width"), QStringLiteral("1600"));
    writer.writeAttribute(QStringLiteral("height"), QStringLiteral("1200"));
    writer.writeComment(QStringLiteral(" floors of the site "));
    for (int zone = 0; zone < zones; ++zone) {
        writer.writeStartElement(QStringLiteral("zone"));
        writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Floor %1").arg(zone));
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("3"));
        writer.writeAttribute(QStringLiteral("picpath"), QStringLiteral("floor%1.png").arg(zone));
        writer.writeAttribute(QStringLiteral("left"), QString::number(40 + zone % 10 * 80));
        writer.writeAttribute(QStringLiteral("top"), QString::number(40 + zone / 10 * 60));
        writer.writeAttribute(QStringLiteral("width"), QStringLiteral("1600"));
        writer.writeAttribute(QStringLiteral("height"), QStringLiteral("1200"));
        for (int index = 0; index < devicesPerZone; ++index) {
            const Device device = deviceAt(zone, index, devicesPerZone);
            // A row alone is enough to replace the number and the mark; the type name and the
            // image also need a known type. In zone 0, index 6 (type 7) becomes number 0000010707
            // with image pic21, index 25 (type 26) gets number 0000012626 but keeps its old type
            // name and image 125, and index 29 has no row and keeps all four.
            const bool rewritten = synced && device.hasRow;
            const bool known = device.type <= kKnownTypes;
            writer.writeStartElement(QStringLiteral("device"));
            writer.writeAttribute(QStringLiteral("controllerid"), QString::number(device.controller));
            writer.writeAttribute(QStringLiteral("loopnumber"), QString::number(device.loop));
            writer.writeAttribute(QStringLiteral("onecode"), QString::number(device.oneCode));
            writer.writeAttribute(QStringLiteral("devicenumber"),
                                  rewritten ? device.zoneNo + twoDigits(device.zoneLocal) + twoDigits(device.type)
                                            : device.oldNumber);
            writer.writeAttribute(QStringLiteral("mark"), rewritten ? device.description : device.oldMark);
            writer.writeAttribute(QStringLiteral("deviceTypeid"), QString::number(device.type));
            writer.writeAttribute(QStringLiteral("devicetypename"),
                                  rewritten && known ? twoDigits(device.type) + QLatin1Char('-') + typeName(device.type)
                                                     : QStringLiteral("00-旧"));
            writer.writeAttribute(QStringLiteral("imageid"), rewritten && known ? typePicture(device.type)
                                                                                : QString::number(device.imageId));
            writer.writeAttribute(QStringLiteral("left"), QString::number(device.left));
            writer.writeAttribute(QStringLiteral("top"), QString::number(device.top));
            writer.writeAttribute(QStringLiteral("width"), QString::number(device.width));
            writer.writeAttribute(QStringLiteral("height"), QString::number(device.height));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    // Also closes project and Root, which are still open here.
    writer.writeEndDocument();
    return out;
}

QStringList LayoutSite::readerLines() const
{
    QStringList lines;
    for (int zone = 0; zone < zones; ++zone) {
        for (int index = 0; index < devicesPerZone; ++index) {
            const Device d = deviceAt(zone, index, devicesPerZone);
            // Uses the old number, the old mark and the numeric image, because the readers run on
            // the file before the sync rewrites it.
            lines << ReaderRun::deviceLine(d.controller, d.loop, d.oneCode, d.oldNumber, d.left + d.width / 2,
                                           d.top + d.height / 2, d.width, d.height, d.type, d.imageId, d.oldMark);
        }
    }
    // Text order, so c10 comes before c2. ReaderRun::writeLines() sorts the same way, which lets
    // the bench compare line by line.
    lines.sort();
    return lines;
}

// Each step runs only if the ones before it succeeded, and the commit comes last. The table must
// not exist yet, or the create fails and the result is false.
bool LayoutSite::writeRows(QSqlDatabase database) const
{
    QSqlQuery query(database);
    bool written = query.exec(QStringLiteral("create table DeviceInfo (id integer primary key, ControllerID integer, "
                                             "LoopId integer, DevOneCode integer, ZoneNo text, ZoneLocalNo integer, "
                                             "DeviceType integer, Description text, type integer)"))
                   && database.transaction();
    // Prepared once the table exists, since SQLite checks a statement against the schema, then
    // reused for each row. The single transaction spares SQLite a commit per insert.
    written = written && query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, "
                                                      "ZoneNo, ZoneLocalNo, DeviceType, Description, type) "
                                                      "values (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int zone = 0; written && zone < zones; ++zone) {
        for (int index = 0; written && index < devicesPerZone; ++index) {
            const Device device = deviceAt(zone, index, devicesPerZone);
            if (!device.hasRow)
                continue;
            const QVariantList values{device.controller, device.loop, device.oneCode, device.zoneNo,
                                      device.zoneLocal, device.type, device.description, 0};
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            written = query.exec();
            // A network node of the same numbers is no placed device.
            if (written && index % 50 == 0) {
                // Positions 6 and 7 are Description and the last column, type, which is separate
                // from DeviceType. The other bound values carry over from the device's insert, and
                // the next device binds all eight again.
                query.bindValue(6, QStringLiteral("node"));
                query.bindValue(7, 4);
                written = query.exec();
            }
        }
    }
    return written && database.commit();
}
