#pragma once

#include "CDevicePictureTable.h"

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

// Reads the project's SysSet.xml once, through the guarded loader; a missing,
// malformed or refused file leaves an empty document, so every table below
// is empty and nothing can be set or saved.
class XmlLoadConfig : public QObject
{
    Q_OBJECT
public:
    XmlLoadConfig(const QString &filePath, QObject *parent = nullptr);

    bool isLoaded() const { return m_bLoaded; }

    using AttributeMap = QMap<QString, QString>;
    // Attributes of the SysSettings / AppSettings child of the first element
    // of that name; the last answer is kept when there is no such element.
    AttributeMap readSysSettings(const QString &section);
    AttributeMap readAppSettings(const QString &section);
    static AttributeMap attributeMap(const QDomElement &element);
    // Sets one attribute of the AppSettings element of a section that occurs
    // exactly once with exactly one AppSettings; nothing is written until save().
    bool setAppSetting(const QString &section, const QString &name, const QString &value);
    // Writes the document back in one piece; a failure is reported to the
    // operator and the change stays in memory.
    bool save();

    // Section name -> device type id -> symbol number.  A section also
    // answers for the entries of the sections before it, its own winning.
    CDevicePictureTable deviceTypePictures() const;
    // Section name -> device type id -> device type name, each section on its own.
    QHash<QString, QHash<int, QString>> deviceTypeNames() const;

private:
    AttributeMap readSection(const QString &section, const QString &child, AttributeMap *cache) const;
    QList<QDomElement> elementsNamed(const QDomElement &below, const QString &name) const;

    bool m_bLoaded = false;
    AttributeMap m_appSettings;
    AttributeMap m_sysSettings;
    QString m_strFilePath;
    QDomDocument m_document;
};
