/*
 * Loads SysSet.xml into a DOM document, changes its shared settings and writes the whole document
 * back. setSharedAttributes() runs the full cycle of load, search, change and save, and stops
 * without writing when the load fails. The remaining helpers find elements in a loaded document or
 * turn attributes into a map, from which numbers, bytes and flags are read. What is absent comes
 * back as a null element, an empty list or 0 rather than as an error.
 */
#include "CSysSetFile.h"

#include "CGuardedXml.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

QString CSysSetFile::pathIn(const QString &folder)
{
    // Without a project folder there is no project file: never fall back to
    // the working directory, which is usually the application folder whose
    // SysSet.xml is the template of new projects.
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("SysSet.xml"));
}

bool CSysSetFile::load(const QString &path, QDomDocument *document)
{
    const CGuardedXml::Result result = CGuardedXml::load(path, document, CXmlLimits::settings());
    if (!result.ok) {
        const char *what = QFileInfo(path).isFile() ? "cannot parse" : "cannot open";
        qWarning().noquote() << "SysSet.xml:" << what << result.describe(path);
    }
    return result.ok;
}

bool CSysSetFile::save(const QString &path, const QDomDocument &document)
{
    const CGuardedXml::Result result = CGuardedXml::save(document, path, 4, CXmlLimits::settings());
    if (!result.ok)
        qWarning().noquote() << "SysSet.xml: writing failed" << result.describe(path);
    return result.ok;
}

bool CSysSetFile::setSharedAttribute(const QString &path, const QString &attribute,
                                     const QString &value, Target target)
{
    return setSharedAttributes(path, {{attribute, value}}, target);
}

bool CSysSetFile::setSharedAttributes(const QString &path, const QMap<QString, QString> &values,
                                      Target target)
{
    QDomDocument document;
    if (!load(path, &document))
        return false;
    // Calling firstChildElement() on a null element gives another null element, so a missing root
    // or ShareSetting needs no check here.
    const QDomElement share =
        document.documentElement().firstChildElement(QStringLiteral("ShareSetting"));
    QList<QDomElement> settings;
    if (target == FirstSysSettings) {
        const QDomElement first = share.firstChildElement(QStringLiteral("SysSettings"));
        if (!first.isNull())
            settings << first;
    } else if (!share.isNull()) {
        // Finds SysSettings at any depth below ShareSetting, whereas the other target takes just
        // the first direct child.
        settings = elementsBelow(share, QStringLiteral("SysSettings"));
    }
    // A QDomElement copy refers to the same node, so setting attributes on the loop variable
    // changes the document that is saved below.
    for (QDomElement element : settings) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            element.setAttribute(it.key(), it.value());
    }
    return save(path, document);
}

QDomElement CSysSetFile::sharedSettings(const QDomDocument &document)
{
    return document.documentElement()
        .firstChildElement(QStringLiteral("ShareSetting"))
        .firstChildElement(QStringLiteral("SysSettings"));
}

QDomElement CSysSetFile::familySection(const QDomDocument &document, int projectType)
{
    const QString name = projectType == 240 ? QStringLiteral("OrvxFireController")
                                            : QStringLiteral("VexFireController");
    return document.documentElement().firstChildElement(name);
}

QList<QDomElement> CSysSetFile::elementsBelow(const QDomElement &parent, const QString &tagName)
{
    QList<QDomElement> found;
    if (parent.isNull())
        return found;
    // A QDomNodeList is live and follows changes to the document; copying it gives callers a fixed
    // list they can loop over while editing.
    const QDomNodeList nodes = parent.elementsByTagName(tagName);
    for (int i = 0; i < nodes.size(); ++i)
        found << nodes.at(i).toElement();
    return found;
}

QMap<QString, QString> CSysSetFile::attributeMap(const QDomNode &node)
{
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap nodes = node.attributes();
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomAttr attribute = nodes.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    return attributes;
}

// Base 10 reads "010" as 10, while "0x10", "12a" and numbers too large for int fail to convert and
// give 0. A caller cannot tell these from a stored 0.
int CSysSetFile::number(const QMap<QString, QString> &attributes, const QString &name)
{
    bool ok = false;
    const int value = attributes.value(name).toInt(&ok, 10);
    return ok ? value : 0;
}

quint8 CSysSetFile::byte(const QMap<QString, QString> &attributes, const QString &name)
{
    // Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
    return quint8(number(attributes, name) & 0xFF);
}

bool CSysSetFile::flag(const QMap<QString, QString> &attributes, const QString &name)
{
    // Any nonzero number counts as set, such as 2 or -1. The word "true" is not a number, so it
    // reads as false.
    return number(attributes, name) != 0;
}
