#include "XmlLoadConfig.h"

#include <QDomElement>
#include <QFile>
#include <QXmlStreamReader>

namespace {

QDomElement firstDeviceTypes(const QDomElement &section)
{
    return section.firstChildElement(QStringLiteral("DeviceType"));
}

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
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    m_bLoaded = nestingWithinLimit(content) && m_document.setContent(content);
    if (!m_bLoaded)
        m_document.clear();
}

bool XmlLoadConfig::nestingWithinLimit(const QByteArray &content)
{
    // The DOM builder recurses per level and would exhaust the stack on a
    // damaged file nested tens of thousands deep; the tables need four.
    const int maxDepth = 256;
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && ++depth > maxDepth)
            return false;
        if (reader.isEndElement())
            --depth;
    }
    return true;
}

QHash<QString, QHash<int, int>> XmlLoadConfig::deviceTypePictures() const
{
    QHash<QString, QHash<int, int>> result;
    QHash<int, int> collected;
    const QDomElement root = m_document.documentElement();
    for (QDomElement section = root.firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        forEachType(section, [&collected](const QDomElement &type, int id) {
            collected.insert(id, type.attribute(QStringLiteral("picture")).toInt());
        });
        result.insert(section.tagName(), collected);
    }
    return result;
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
        result.insert(section.tagName(), names);
    }
    return result;
}
