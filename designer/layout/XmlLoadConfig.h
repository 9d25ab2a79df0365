#pragma once

#include <QDomDocument>
#include <QHash>
#include <QObject>
#include <QString>

// Reads the project's SysSet.xml once; a missing or malformed file leaves an
// empty document, so every table below is empty.
class XmlLoadConfig : public QObject
{
    Q_OBJECT
public:
    XmlLoadConfig(const QString &filePath, QObject *parent = nullptr);

    bool isLoaded() const { return m_bLoaded; }

    // Section name -> device type id -> symbol number.  A section also carries
    // the entries of the sections before it, its own entries winning.
    QHash<QString, QHash<int, int>> deviceTypePictures() const;
    // Section name -> device type id -> device type name, each section on its own.
    QHash<QString, QHash<int, QString>> deviceTypeNames() const;

    // False for a document nested deeper than any SysSet.xml is.
    static bool nestingWithinLimit(const QByteArray &content);

private:
    bool m_bLoaded = false;
    QDomDocument m_document;
};
