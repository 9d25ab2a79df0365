#include "XmlLoadConfig.h"

#include "CEventConfig.h"

#include <QSaveFile>
#include <QtDebug>

XmlLoadConfig::XmlLoadConfig(const QString &path, QObject *parent)
    : QObject(parent)
    , m_pFile(new QFile(path, this))
    , m_strPath(path)
{
    QString error;
    int line = 0;
    if (!m_pFile->open(QIODevice::ReadOnly)) {
        qWarning() << "settings: cannot open" << path;
        return;
    }
    m_bLoaded = m_document.setContent(m_pFile, true, &error, &line);
    m_pFile->close();
    if (!m_bLoaded) {
        qWarning() << "settings:" << path << "line" << line << error;
        return;
    }
    m_root = m_document.documentElement();
}

QMultiHash<qint32, DeviceTypeEntry> XmlLoadConfig::readDeviceTypes() const
{
    QMultiHash<qint32, DeviceTypeEntry> types;
    if (!m_bLoaded)
        return types;
    for (QDomNode child = m_root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QDomElement family = m_root.firstChildElement(child.nodeName());
        if (family.isNull())
            continue;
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

bool XmlLoadConfig::save()
{
    if (!m_bLoaded)
        return false;
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = m_document.toByteArray(4);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning() << "settings: cannot write" << m_strPath << file.errorString();
        return false;
    }
    return true;
}

bool XmlLoadConfig::close()
{
    m_pFile->close();
    return true;
}
