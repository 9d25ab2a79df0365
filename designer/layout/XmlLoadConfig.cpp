#include "XmlLoadConfig.h"

#include <QDomElement>
#include <QFile>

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
    m_bLoaded = m_document.setContent(&file);
    if (!m_bLoaded)
        m_document.clear();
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
