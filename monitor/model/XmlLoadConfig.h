#pragma once

#include "DeviceTypeEntry.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QObject>

// A DOM loader for SysSet.xml and InnerSysSet.xml; a file that is missing,
// not well-formed or refused by the guarded loader leaves it unloaded and
// every read empty.
class XmlLoadConfig : public QObject
{
    Q_OBJECT

public:
    explicit XmlLoadConfig(const QString &path, QObject *parent = nullptr);

    bool isLoaded() const { return m_bLoaded; }

    // Device types of every controller family, one entry per family and id.
    QMultiHash<qint32, DeviceTypeEntry> readDeviceTypes() const;
    // Device type number to name from the DevType list.
    QHash<qint32, QString> readInnerDeviceTypes() const;

    // Attributes of the AppSettings child of the first element named section.
    QHash<QString, QString> appSettings(const QString &section);
    // Changes one such attribute and saves; only with exactly one section
    // element holding exactly one AppSettings element.
    bool setAppSetting(const QString &section, const QString &key, const QString &value);
    bool save();
    static QHash<QString, QString> readAttributes(const QDomNode &node);

    bool close();

private:
    DeviceTypeEntry readEntry(const QDomElement &type, const QList<qint32> &controllerTypes) const;

    bool m_bLoaded = false;
    QHash<QString, QString> m_mapAppSettings;
    QDomElement m_root;
    QFile *m_pFile;
    QString m_strPath;
    QDomDocument m_document;
};
