/*
 * Loads one XML settings file in the constructor and answers everything later from the document
 * held in memory. The two device-type tables walk the children of the root through one shared
 * helper, while settings are looked up by section name at any depth. A changed attribute lives in
 * that document alone until save() writes the whole of it back. A failed load clears the document,
 * so reads find no elements and both writers refuse.
 */
#include "XmlLoadConfig.h"

#include "CGuardedXml.h"
#include "CMessageSink.h"

#include <QDomElement>

namespace {

QDomElement firstDeviceTypes(const QDomElement &section)
{
    return section.firstChildElement(QStringLiteral("DeviceType"));
}

// Visits the direct Type children of the section's first DeviceType in file order. A section
// without DeviceType yields a null element, whose child lookup is null too, so the loop runs zero
// times. An id that is missing or not a number reaches the visitor as 0.
template<typename Visit>
void forEachType(const QDomElement &section, Visit visit)
{
    const QDomElement types = firstDeviceTypes(section);
    for (QDomElement type = types.firstChildElement(QStringLiteral("Type")); !type.isNull();
         type = type.nextSiblingElement(QStringLiteral("Type")))
        visit(type, type.attribute(QStringLiteral("id")).toInt());
}

} // namespace

XmlLoadConfig::XmlLoadConfig(const QString &filePath, QObject *parent)
    : QObject(parent), m_strFilePath(filePath)
{
    m_bLoaded = CGuardedXml::load(filePath, &m_document, CXmlLimits::settings()).ok;
    if (!m_bLoaded)
        m_document.clear();
}

CDevicePictureTable XmlLoadConfig::deviceTypePictures() const
{
    CDevicePictureTable table;
    const QDomElement root = m_document.documentElement();
    for (QDomElement section = root.firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        // Sections must be opened in file order, since a later one also answers for the entries of
        // those before it.
        table.beginSection(section.tagName());
        forEachType(section, [&table](const QDomElement &type, int id) {
            table.add(id, type.attribute(QStringLiteral("picture")).toInt());
        });
    }
    return table;
}

QHash<QString, QHash<int, QString>> XmlLoadConfig::deviceTypeNames() const
{
    QHash<QString, QHash<int, QString>> result;
    const QDomElement root = m_document.documentElement();
    for (QDomElement section = root.firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        QHash<int, QString> names;
        forEachType(section, [&names](const QDomElement &type, int id) {
            names.insert(id, type.attribute(QStringLiteral("name")));
        });
        // A section name met twice keeps only the names of its last occurrence, as insert replaces
        // the earlier hash.
        result.insert(section.tagName(), names);
    }
    return result;
}

QList<QDomElement> XmlLoadConfig::elementsNamed(const QDomElement &below, const QString &name) const
{
    QList<QDomElement> found;
    const QDomNodeList nodes = below.elementsByTagName(name);
    for (int index = 0; index < nodes.size(); ++index)
        found.append(nodes.at(index).toElement());
    return found;
}

XmlLoadConfig::AttributeMap XmlLoadConfig::attributeMap(const QDomElement &element)
{
    AttributeMap map;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int index = 0; index < attributes.size(); ++index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        map.insert(attribute.name(), attribute.value());
    }
    return map;
}

// Each kind of setting has one cache shared by all section names. A found section that lacks the
// child overwrites it with an empty map; only a missing section leaves the previous answer, which
// may then be that of another section.
XmlLoadConfig::AttributeMap XmlLoadConfig::readSection(const QString &section, const QString &child,
                                                       AttributeMap *cache) const
{
    const QList<QDomElement> sections = elementsNamed(m_document.documentElement(), section);
    if (!sections.isEmpty())
        *cache = attributeMap(sections.first().firstChildElement(child));
    return *cache;
}

XmlLoadConfig::AttributeMap XmlLoadConfig::readSysSettings(const QString &section)
{
    return readSection(section, QStringLiteral("SysSettings"), &m_sysSettings);
}

XmlLoadConfig::AttributeMap XmlLoadConfig::readAppSettings(const QString &section)
{
    return readSection(section, QStringLiteral("AppSettings"), &m_appSettings);
}

bool XmlLoadConfig::setAppSetting(const QString &section, const QString &name, const QString &value)
{
    if (!m_bLoaded)
        return false;
    const QList<QDomElement> sections = elementsNamed(m_document.documentElement(), section);
    // The search goes to any depth, so a nested element of the same name counts as well and makes
    // the call refuse.
    if (sections.size() != 1)
        return false;
    const QList<QDomElement> settings = elementsNamed(sections.first(), QStringLiteral("AppSettings"));
    if (settings.size() != 1)
        return false;
    QDomElement element = settings.first();
    // The element is a handle onto the document's own node, so this edits m_document; the
    // m_appSettings cache follows on the next readAppSettings().
    element.setAttribute(name, value);
    return true;
}

bool XmlLoadConfig::save()
{
    if (!m_bLoaded)
        return false;
    // Written through the guarded saver: the file is replaced only by a
    // complete text that parses back, so a failed write never leaves half a
    // settings file behind.
    if (CGuardedXml::save(m_document, m_strFilePath, 4, CXmlLimits::settings()).ok)
        return true;
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示：");
    message.text = tr("无法写入xml配置文件！");
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(nullptr, message);
    return false;
}
