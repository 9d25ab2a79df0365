#pragma once

#include "CDevicePictureTable.h"

#include <QDomDocument>
#include <QHash>
#include <QObject>
#include <QString>

// Reads the project's SysSet.xml once, through the guarded loader; a missing,
// malformed or refused file leaves an empty document, so every table below
// is empty.
class XmlLoadConfig : public QObject
{
    Q_OBJECT
public:
    XmlLoadConfig(const QString &filePath, QObject *parent = nullptr);

    bool isLoaded() const { return m_bLoaded; }

    // Section name -> device type id -> symbol number.  A section also
    // answers for the entries of the sections before it, its own winning.
    CDevicePictureTable deviceTypePictures() const;
    // Section name -> device type id -> device type name, each section on its own.
    QHash<QString, QHash<int, QString>> deviceTypeNames() const;

private:
    bool m_bLoaded = false;
    QDomDocument m_document;
};
