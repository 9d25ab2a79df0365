#include "XmlLoadConfig.h"

#include "CEventConfig.h"
#include "CGuardedXml.h"

#include <QSet>
#include <QtDebug>

// A file the guard refuses (nested too deep, too large) counts as malformed.
// Names are read without namespace processing, so a save writes back every
// attribute as it was read.
XmlLoadConfig::XmlLoadConfig(const QString &path, QObject *parent)
    : QObject(parent)
    , m_pFile(new QFile(path, this))
    , m_strPath(path)
{
    const CGuardedXml::Result result = CGuardedXml::load(path, &m_document, CXmlLimits::settings());
    m_bLoaded = result.ok;
    if (!m_bLoaded) {
        qWarning().noquote() << "settings:" << result.describe(path);
        return;
    }
    m_root = m_document.documentElement();
}

// Siblings of one name all stand for the first family element of that name,
// so each name is read once: a file repeating a family name thousands of
// times would otherwise copy the first family's table once per repetition.
QMultiHash<qint32, DeviceTypeEntry> XmlLoadConfig::readDeviceTypes() const
{
    QMultiHash<qint32, DeviceTypeEntry> types;
    if (!m_bLoaded)
        return types;
    QSet<QString> familiesRead;
    for (QDomElement family = m_root.firstChildElement(); !family.isNull();
         family = family.nextSiblingElement()) {
        if (familiesRead.contains(family.tagName()))
            continue;
        familiesRead.insert(family.tagName());
        QList<qint32> controllerTypes;
        const QDomNodeList controllers = family.elementsByTagName(QStringLiteral("ControllerType"));
        for (int i = 0; i < controllers.count(); ++i)
            controllerTypes.append(controllers.at(i).toElement().attribute(QStringLiteral("type"), QStringLiteral("0")).toInt());
        const QDomNodeList entries =
            family.firstChildElement(QStringLiteral("DeviceType")).elementsByTagName(QStringLiteral("Type"));
        for (int i = 0; i < entries.count(); ++i) {
            const DeviceTypeEntry entry = readEntry(entries.at(i).toElement(), controllerTypes);
            types.insert(entry.m_nId, entry);
        }
    }
    return types;
}

DeviceTypeEntry XmlLoadConfig::readEntry(const QDomElement &type, const QList<qint32> &controllerTypes) const
{
    DeviceTypeEntry entry;
    entry.m_nId = type.attribute(QStringLiteral("id")).toInt();
    entry.m_nPicture = type.attribute(QStringLiteral("picture")).toInt();
    entry.m_listControllerTypes = controllerTypes;
    entry.m_strName = type.attribute(QStringLiteral("name"));
    entry.m_strShow = type.attribute(QStringLiteral("show"));
    entry.m_strUnit = type.attribute(QStringLiteral("unit"));
    entry.m_strType = type.attribute(QStringLiteral("type"));
    return entry;
}

QHash<qint32, QString> XmlLoadConfig::readInnerDeviceTypes() const
{
    QHash<qint32, QString> names;
    if (!m_bLoaded)
        return names;
    const QDomNodeList entries =
        m_root.firstChildElement(QStringLiteral("DevType")).elementsByTagName(QStringLiteral("Type"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement type = entries.at(i).toElement();
        names.insert(type.attribute(QStringLiteral("id")).toInt(), type.attribute(QStringLiteral("Name")));
    }
    return names;
}

QHash<QString, QString> XmlLoadConfig::readAttributes(const QDomNode &node)
{
    return CEventConfig::readAttributes(node);
}

QHash<QString, QString> XmlLoadConfig::appSettings(const QString &section)
{
    m_mapAppSettings.clear();
    if (!m_bLoaded)
        return m_mapAppSettings;
    const QDomElement element = m_document.elementsByTagName(section).at(0).toElement();
    m_mapAppSettings = readAttributes(element.firstChildElement(QStringLiteral("AppSettings")));
    return m_mapAppSettings;
}

bool XmlLoadConfig::setAppSetting(const QString &section, const QString &key, const QString &value)
{
    if (!m_bLoaded)
        return false;
    const QDomNodeList sections = m_document.elementsByTagName(section);
    if (sections.count() != 1)
        return false;
    const QDomNodeList settings = sections.at(0).toElement().elementsByTagName(QStringLiteral("AppSettings"));
    if (settings.count() != 1)
        return false;
    settings.at(0).toElement().setAttribute(key, value);
    return save();
}

// The old file stays when the text would not load again (an attribute name
// that is no XML name, say) or the write fails.
bool XmlLoadConfig::save()
{
    if (!m_bLoaded)
        return false;
    const CGuardedXml::Result result = CGuardedXml::save(m_document, m_strPath, 4, CXmlLimits::settings());
    if (!result.ok)
        qWarning().noquote() << "settings: not saved:" << result.describe(m_strPath);
    return result.ok;
}

bool XmlLoadConfig::close()
{
    m_pFile->close();
    return true;
}
