#pragma once

#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QString>

// Reading and rewriting of a settings file SysSet.xml through a DOM document.
class CSysSetFile
{
public:
    enum Target { FirstSysSettings, EverySysSettings };

    // Empty when no folder is given.
    static QString pathIn(const QString &folder);

    // False (with a log line) when the file is missing, does not parse or is
    // nested or sized beyond what a settings file can need.
    static bool load(const QString &path, QDomDocument *document);
    // Writes the whole document in UTF-8 with a 4-space indentation; the old
    // file stays intact when the write fails or the text would not load again.
    static bool save(const QString &path, const QDomDocument &document);

    // Parses the file, sets one attribute of the shared settings and writes the
    // file back; a file without shared settings is written back unchanged.
    static bool setSharedAttribute(const QString &path, const QString &attribute,
                                   const QString &value, Target target);
    static bool setSharedAttributes(const QString &path, const QMap<QString, QString> &values,
                                    Target target);

    static QDomElement sharedSettings(const QDomDocument &document);
    // The family section of a project type: 240 the Orvx series, any other the KorSeries.
    static QDomElement familySection(const QDomDocument &document, int projectType);
    // Every element of the tag name at any depth below the parent.
    static QList<QDomElement> elementsBelow(const QDomElement &parent, const QString &tagName);

    static QMap<QString, QString> attributeMap(const QDomNode &node);
    // Absent, empty or non-decimal values read as 0.
    static int number(const QMap<QString, QString> &attributes, const QString &name);
    static quint8 byte(const QMap<QString, QString> &attributes, const QString &name);
    static bool flag(const QMap<QString, QString> &attributes, const QString &name);
};
