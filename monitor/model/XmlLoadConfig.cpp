#include "XmlLoadConfig.h"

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

bool XmlLoadConfig::close()
{
    m_pFile->close();
    return true;
}
