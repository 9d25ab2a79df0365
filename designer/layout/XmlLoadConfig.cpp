/*
 * Turns the sections of SysSet.xml into lookup tables of device type pictures and names. The
 * constructor parses the file once, and both table methods walk the children of the root in
 * document order, using each tag name as the section name.
 */
#include "XmlLoadConfig.h"

#include "CGuardedXml.h"

#include <QDomElement>

namespace {

QDomElement firstDeviceTypes(const QDomElement &section)
{
    return section.firstChildElement(QStringLiteral("DeviceType"));
}

// Visits the Type children of the section's first DeviceType element only. A section without one
// yields a null element and no visits; a missing or non-numeric id arrives as 0.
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
    : QObject(parent)
{
    m_bLoaded = CGuardedXml::load(filePath, &m_document).ok;
    if (!m_bLoaded)
        m_document.clear();
}

CDevicePictureTable XmlLoadConfig::deviceTypePictures() const
{
    CDevicePictureTable table;
    const QDomElement root = m_document.documentElement();
    for (QDomElement section = root.firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        // Opened even when the section has no types, so that it can still answer with the entries
        // of earlier sections.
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
        // A repeated section name replaces the earlier names as a whole, just as a repeated id
        // within a section keeps its last name.
        result.insert(section.tagName(), names);
    }
    return result;
}
