/*
 * Loads a catalogue of device types, device events, fault names and cards from EventConfig.xml
 * into lookup tables. One function per section walks its elements and fills one table, keyed by
 * the id cut down to a byte. Ids with the same low eight bits therefore share an entry, and the
 * later one in the file replaces the earlier.
 */
#include "CFaultConfig.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CGuardedXml.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>

namespace {

using Attributes = QMap<QString, QString>;

// A missing attribute, or one that is not a plain decimal number, gives 0; "0x10" does too.
qint32 number(const Attributes &attributes, const char *name)
{
    bool ok = false;
    const int value = attributes.value(QLatin1String(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

// Ids and codes are bytes in the catalogue: 261 is kept as 5.
quint8 byte(const Attributes &attributes, const char *name)
{
    // Negative numbers wrap as well: -1 becomes 255.
    return static_cast<quint8>(number(attributes, name) & 0xFF);
}

QString text(const Attributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name));
}

// Visits direct children only, in file order. A null parent has none, so a missing section needs
// no test by the caller.
template <typename Visit>
void forEachChild(const QDomElement &parent, const char *tag, Visit visit)
{
    const QString name = QLatin1String(tag);
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        visit(e, CGlobal::attributeMap(e));
}

} // namespace

// The file is read at the first call, and the object then lives until the program ends.
CFaultConfig *CFaultConfig::instance()
{
    static CFaultConfig *catalogue =
        new CFaultConfig(CConfig::instance()->applicationFolder() + QStringLiteral("/EventConfig.xml"));
    return catalogue;
}

CFaultConfig::CFaultConfig(const QString &path)
{
    load(path);
}

// Cuts the type to a byte as the table's keys were, so 261 finds type 5. An unknown type gives a
// null string.
QString CFaultConfig::typeName(int deviceType) const
{
    const auto it = m_hashDeviceTypes.constFind(static_cast<quint8>(deviceType & 0xFF));
    return it == m_hashDeviceTypes.cend() ? QString() : it->name;
}

void CFaultConfig::load(const QString &path)
{
    QDomDocument document;
    const CGuardedXml::Result result = CGuardedXml::load(path, &document, CXmlLimits::settings());
    if (!result.ok) {
        // A file that does not exist leaves the tables empty without a word; only one that is
        // there but fails to load is logged.
        if (QFileInfo::exists(path))
            qWarning().noquote() << "EventConfig.xml:" << result.describe(path);
        return;
    }
    // The later sections count only after the device types, as the
    // controller series lay the file out.
    const QDomElement devType = document.documentElement().firstChildElement(QStringLiteral("DevType"));
    if (devType.isNull())
        return;
    readDeviceTypes(devType);
    // Each section is sought among the siblings after DevType, so their order among themselves
    // does not matter, but one placed before it counts as missing.
    readDeviceEvents(devType.nextSiblingElement(QStringLiteral("DevEvent")));
    readFaultNames(devType.nextSiblingElement(QStringLiteral("DevFaultName")));
    readCards(devType.nextSiblingElement(QStringLiteral("Board")));
}

void CFaultConfig::readDeviceTypes(const QDomElement &section)
{
    forEachChild(section, "Type", [this](const QDomElement &element, const Attributes &a) {
        FaultDevTypeInfo type;
        // Keeps the full number, while the table key below is its low byte.
        type.id = number(a, "id");
        type.lightId = byte(a, "LightId");
        type.name = text(a, "Name");
        type.faultValue = byte(a, "FaultValue");
        // The events must be gathered before the type is inserted, because the table stores a
        // copy.
        forEachChild(element, "Event", [&type](const QDomElement &, const Attributes &e) {
            FaultEventInfo event;
            event.id = number(e, "id");
            event.eventType = byte(e, "EventType");
            event.value = byte(e, "value");
            event.lightId = byte(e, "LightId");
            event.name = text(e, "Name");
            type.events.insert(byte(e, "id"), event);
        });
        m_hashDeviceTypes.insert(byte(a, "id"), type);
    });
}

void CFaultConfig::readDeviceEvents(const QDomElement &section)
{
    forEachChild(section, "Event", [this](const QDomElement &, const Attributes &a) {
        DevEventInfo event;
        event.id = number(a, "id");
        event.type = byte(a, "Type");
        event.name = text(a, "Name");
        event.eventType = byte(a, "EventType");
        event.eventValue = byte(a, "EventValue");
        event.deviceType = byte(a, "DeviceType");
        event.zoneId = text(a, "ZoneId");
        m_hashDeviceEvents.insert(byte(a, "id"), event);
    });
}

void CFaultConfig::readFaultNames(const QDomElement &section)
{
    forEachChild(section, "Type", [this](const QDomElement &element, const Attributes &a) {
        FaultNameInfo names;
        names.id = byte(a, "id");
        names.name = text(a, "Name");
        forEachChild(element, "FaultType", [&names](const QDomElement &, const Attributes &f) {
            // Only the name is kept, so a fault is found by its position in the file, the first at
            // index 0.
            names.faultNames << text(f, "Name");
        });
        m_hashFaultNames.insert(names.id, names);
    });
}

void CFaultConfig::readCards(const QDomElement &section)
{
    forEachChild(section, "Card", [this](const QDomElement &, const Attributes &a) {
        CardInfo card;
        card.id = byte(a, "id");
        // Attribute names are case-sensitive: cards use "name" and "type" where other sections
        // have "Name" and "Type".
        card.name = text(a, "name");
        card.number = text(a, "No");
        card.type = byte(a, "type");
        card.subType = byte(a, "subType");
        m_hashCards.insert(card.id, card);
    });
}
