#pragma once

#include "DeviceTypeEntry.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QObject>

// A DOM loader for SysSet.xml and InnerSysSet.xml; a file that is missing or
// not well-formed leaves it unloaded and every read empty.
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

    bool close();

private:
    DeviceTypeEntry readEntry(const QDomElement &type, const QList<qint32> &controllerTypes) const;

    bool m_bLoaded = false;
    QDomElement m_root;
    QFile *m_pFile;
    QString m_strPath;
    QDomDocument m_document;
};
