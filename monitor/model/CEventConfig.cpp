/*
 * Reads the event catalogue and the system settings from two XML files into maps that are then
 * looked up by number. load() takes the catalogue first and goes on to the settings only when the
 * catalogue could be parsed. Device events come from the first EventType element and system events
 * from the last one. Until load() has run, the maps are empty, lookups give a default
 * EventTypeInfo and control is not allowed.
 */
#include "CEventConfig.h"

#include "CGuardedXml.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QtDebug>

namespace {

// A file refused by the guard (nested too deep, too large, not in the
// encoding it declares) counts as malformed.
CGuardedXml::Result parseFile(const QString &path, QDomDocument &document)
{
    const CGuardedXml::Result result = CGuardedXml::load(path, &document, CXmlLimits::settings());
    if (!result.ok)
        qWarning().noquote() << "event catalogue:" << result.describe(path);
    else if (!result.warning.isEmpty())
        qWarning().noquote() << "event catalogue:" << path << result.warning;
    return result;
}

// Named-colour parsing; anything it does not know stays invalid.
QColor colorOf(const QString &text)
{
    return QColor::isValidColor(text) ? QColor(text) : QColor();
}

// A missing attribute and a text that is no number both read as 0, and the readers below use 0 as
// "not given".
qint32 number(const QHash<QString, QString> &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toInt();
}

} // namespace

CEventConfig::CEventConfig(const QString &appFolder)
    : m_strCataloguePath(appFolder + QStringLiteral("/EventConfig.xml"))
    , m_strSystemsPath(appFolder + QStringLiteral("/Project/Client/SysSet.xml"))
{
}

QHash<QString, QString> CEventConfig::readAttributes(const QDomNode &node)
{
    QHash<QString, QString> attributes;
    const QDomNamedNodeMap map = node.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    return attributes;
}

void CEventConfig::load()
{
    QDomDocument document;
    const CGuardedXml::Result catalogue = parseFile(m_strCataloguePath, document);
    // Returning here also skips SysSet.xml, so the systems stay empty and the control right stays
    // refused when the catalogue cannot be parsed.
    if (!catalogue.ok) {
        m_strProblem = catalogue.describe(m_strCataloguePath);
        return;
    }
    const QDomElement root = document.documentElement();
    // With a single EventType element the first and the last are the same one; each reader still
    // finds its own entries by their tag name.
    readDeviceEvents(root.firstChildElement(QStringLiteral("EventType")));
    readSystemEvents(root.lastChildElement(QStringLiteral("EventType")));
    if (m_mapDeviceEvents.isEmpty()) {
        m_strProblem = m_strCataloguePath + QStringLiteral(": no device events");
        qWarning().noquote() << "event catalogue:" << m_strProblem;
    }

    QDomDocument systems;
    // This failure is logged but not kept in m_strProblem: the device and system events already
    // read remain usable without the settings.
    if (!parseFile(m_strSystemsPath, systems).ok)
        return;
    readSystems(systems.documentElement());
    readControlRight(systems.documentElement());
}

void CEventConfig::readDeviceEvents(const QDomElement &eventType)
{
    const QDomNodeList categories = eventType.elementsByTagName(QStringLiteral("DevEvent"));
    for (int i = 0; i < categories.count(); ++i) {
        const QDomNode category = categories.at(i);
        const auto attributes = readAttributes(category);
        EventTypeInfo categoryInfo;
        categoryInfo.m_nCategoryCode = number(attributes, "EventData");
        categoryInfo.m_nWidth = number(attributes, "Width");
        categoryInfo.m_nHeight = number(attributes, "Height");
        categoryInfo.m_strTreePicture = attributes.value(QStringLiteral("Pic4Tree"));
        categoryInfo.m_strName = attributes.value(QStringLiteral("name"));
        categoryInfo.m_color = colorOf(attributes.value(QStringLiteral("Color")));
        categoryInfo.m_strSound = attributes.value(QStringLiteral("Sound"));
        // The file counts columns from 1 and the map from 0: "3" is stored as 2, and a missing
        // EventColumn as -1.
        m_mapCategoryColumns.insert(categoryInfo.m_nCategoryCode, number(attributes, "EventColumn") - 1);

        for (QDomNode child = category.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const auto childAttributes = readAttributes(child);
            // Each event starts as a copy of its category, so it carries the category's name,
            // colour, sound and sizes next to its own code and texts.
            EventTypeInfo info = categoryInfo;
            info.m_strOccurredText = childAttributes.value(QStringLiteral("name"));
            info.m_nEventCode = number(childAttributes, "EventData");
            info.m_nEventProperty = number(childAttributes, "EventProperty");
            info.m_strSecondText = childAttributes.value(QStringLiteral("EventPropertyName"));
            // Property 0 leaves an entry out. This also drops comments and text between the
            // elements, which have no attributes and so read as 0. A code listed twice keeps its
            // last entry.
            if (info.m_nEventProperty != 0)
                m_mapDeviceEvents.insert(info.m_nEventCode, info);
        }
    }
}

void CEventConfig::readSystemEvents(const QDomElement &eventType)
{
    const QDomNodeList events = eventType.elementsByTagName(QStringLiteral("SysEvent"));
    for (int i = 0; i < events.count(); ++i) {
        const auto attributes = readAttributes(events.at(i));
        EventTypeInfo info;
        // System events have no category level: their own number goes into the category code and
        // is also the map's key.
        info.m_nCategoryCode = number(attributes, "EventData");
        info.m_nEventProperty = number(attributes, "EventProperty");
        if (info.m_nEventProperty == 0)
            continue;
        info.m_strName = attributes.value(QStringLiteral("name"));
        info.m_strSecondText = attributes.value(QStringLiteral("EventPropertyName"));
        info.m_offColor = colorOf(attributes.value(QStringLiteral("Color0")));
        info.m_onColor = colorOf(attributes.value(QStringLiteral("Color1")));
        m_mapSystemEvents.insert(info.m_nCategoryCode, info);
    }
}

void CEventConfig::readSystems(const QDomElement &root)
{
    const QDomNodeList systems =
        root.firstChildElement(QStringLiteral("SystemType")).elementsByTagName(QStringLiteral("System"));
    for (int i = 0; i < systems.count(); ++i) {
        const QDomNode system = systems.at(i);
        const auto attributes = readAttributes(system);
        for (QDomNode child = system.firstChild(); !child.isNull(); child = child.nextSibling()) {
            // There is no property test here as there is for the events, so a comment between the
            // elements would otherwise be filed under type 0.
            if (!child.isElement())
                continue;
            const auto childAttributes = readAttributes(child);
            EventTypeInfo info;
            info.m_nSystemNo = number(attributes, "Data");
            info.m_strSecondText = attributes.value(QStringLiteral("name"));
            info.m_nEventCode = number(childAttributes, "Value");
            info.m_strName = childAttributes.value(QStringLiteral("Name"));
            // The key is the child's Value, while the number and the name in m_strSecondText come
            // from the System element around it. Several children of one system thus share these
            // two.
            m_mapSystems.insert(info.m_nEventCode, info);
        }
    }
}

void CEventConfig::readControlRight(const QDomElement &root)
{
    const QDomNodeList controls =
        root.firstChildElement(QStringLiteral("OperatingAuthority")).elementsByTagName(QStringLiteral("Control"));
    // Each Control element overwrites the one before, so the last decides; with none the right
    // stays refused.
    for (int i = 0; i < controls.count(); ++i)
        m_bControlAllowed = number(readAttributes(controls.at(i)), "allow") != 0;
}
