/*
 * Reads EventConfig.xml into tables keyed by controller code and by event number, and answers from
 * them what a code or number means. The constructor loads at once, and load() keeps a text for the
 * operator on what went wrong. Whether byCode holds anything sets how lookups behave: filled, the
 * tables alone decide; empty, entry() builds a generic event for each code but 0 and 1, so that
 * messages still get through.
 */
#include "CEventCatalog.h"

#include "CEvent.h"
#include "CGuardedXml.h"
#include "CServerContext.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>

CEventCatalog *eventCatalog = nullptr;

namespace {
// The group is passed in because a device event takes it from its parent node. An attribute that
// is missing or not a number reads as 0.
EventCatalogEntry entryFromNode(const QDomNode &node, qint32 group)
{
    const QMap<QString, QString> attributes = CServerContext::elementAttributes(node);
    EventCatalogEntry entry;
    entry.group = group;
    entry.comData = attributes.value(QStringLiteral("ComData")).toInt();
    entry.name = attributes.value(QStringLiteral("name"));
    entry.eventData = attributes.value(QStringLiteral("EventData"));
    entry.property = attributes.value(QStringLiteral("EventProperty")).toInt();
    return entry;
}
} // namespace

CEventCatalog::CEventCatalog(const QString &folder)
    : m_folder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
{
    load();
}

bool CEventCatalog::load()
{
    const QString path = m_folder + QStringLiteral("/EventConfig.xml");
    // A warning must not outlive the file it was about. The problem text can stay, as problem()
    // hides it once events are known.
    m_strWarning.clear();
    if (!QFile::exists(path)) {
        m_strProblem = QCoreApplication::translate("CEventCatalog", "事件目录%1不存在").arg(path);
        qWarning("Event catalogue %s cannot be read: no event is known, every controller message is told as an "
                 "event of an unknown kind",
                 qPrintable(path));
        return false;
    }
    // A damaged file nested deep enough would exhaust the stack of the DOM
    // builder: it is refused like any malformed file and the server goes on.
    QDomDocument document;
    const CGuardedXml::Result loaded = CGuardedXml::load(path, &document, CXmlLimits::settings());
    if (!loaded.ok) {
        m_strProblem = QCoreApplication::translate("CEventCatalog", "事件目录%1无法读取: %2")
                           .arg(path, loaded.describe(path));
        qWarning("Event catalogue %s is malformed (%s): no event is known, every controller message is told as an "
                 "event of an unknown kind",
                 qPrintable(path), qPrintable(loaded.describe(path)));
        return false;
    }
    if (!loaded.warning.isEmpty()) {
        m_strWarning = QCoreApplication::translate("CEventCatalog", "事件目录%1: %2").arg(path, loaded.warning);
        qWarning("Event catalogue %s: %s", qPrintable(path), qPrintable(loaded.warning));
    }
    // Cleared only after the file has parsed: a reload that fails returns earlier and leaves
    // byCode as it was.
    byCode.clear();
    const QDomElement root = document.documentElement();
    // The sections are told apart by position, first and last. With a single section both calls
    // get the same element, and each picks out its own tag.
    readDeviceEvents(root.firstChildElement(QStringLiteral("EventType")));
    readSystemEvents(root.lastChildElement(QStringLiteral("EventType")));
    // Well-formed but of another shape: every event would be dropped unseen.
    if (byCode.isEmpty()) {
        m_strProblem = QCoreApplication::translate("CEventCatalog", "事件目录%1中没有事件").arg(path);
        qWarning("Event catalogue %s holds no events: no event is known, every controller message is told as an "
                 "event of an unknown kind",
                 qPrintable(path));
    }
    // True says only that the file parsed; isRead() tells whether it held events.
    return true;
}

void CEventCatalog::readDeviceEvents(const QDomElement &section)
{
    const QDomNodeList groups = section.elementsByTagName(QStringLiteral("DevEvent"));
    for (int i = 0; i < groups.count(); ++i) {
        const QDomNode groupNode = groups.item(i);
        const qint32 group =
            CServerContext::elementAttributes(groupNode).value(QStringLiteral("EventData")).toInt();
        for (QDomNode child = groupNode.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const EventCatalogEntry entry = entryFromNode(child, group);
            addEntry(entry);
            // Filled for device events only: CEventProcess looks here to tell a network board's
            // event from a system event whose device code has the same shape.
            deviceEventNumbers.insert(entry.eventNumber());
        }
    }
}

// Group and event number come from the same attribute here: EventData 17 gives group 17 and number
// 17.
void CEventCatalog::readSystemEvents(const QDomElement &section)
{
    const QDomNodeList events = section.elementsByTagName(QStringLiteral("SysEvent"));
    for (int i = 0; i < events.count(); ++i) {
        const QDomNode node = events.item(i);
        const qint32 group =
            CServerContext::elementAttributes(node).value(QStringLiteral("EventData")).toInt();
        addEntry(entryFromNode(node, group));
    }
}

// A repeated code replaces the earlier entry, so a system event, read later, wins over a device
// event. Only entries of property 1 give a number its name.
void CEventCatalog::addEntry(const EventCatalogEntry &entry)
{
    byCode.insert(entry.comData, entry);
    if (entry.property == 1)
        namesByEventData.insert(entry.eventNumber(), entry.name);
}

bool CEventCatalog::contains(const CEvent &event) const
{
    return contains(event.eventCode);
}

// Code 0 is no message, and code 1 the controller's call that it lives,
// never an event.
bool CEventCatalog::contains(qint32 code) const
{
    if (isRead())
        return byCode.contains(code);
    return code != 0 && code != 1;
}

EventCatalogEntry CEventCatalog::entry(qint32 code) const
{
    // A code not found gives a default entry: group 0 and an empty name.
    if (isRead() || !contains(code))
        return byCode.value(code);
    EventCatalogEntry unknown;
    unknown.comData = code;
    unknown.property = 1;
    // The links' own verdicts keep their meaning: the server makes them.
    if (code == LinkEventCode) {
        unknown.group = LinkStateGroup;
        unknown.eventData = QString::number(LinkStateNumber);
        unknown.name = QCoreApplication::translate("CEventCatalog", "控制器通讯故障");
        return unknown;
    }
    // Unknown codes share one group and number, so only the name tells them apart: code 42 becomes
    // group 18, number 9999, with 42 in its name.
    unknown.group = UnknownKindGroup;
    unknown.eventData = QString::number(UnknownKindNumber);
    unknown.name = QCoreApplication::translate("CEventCatalog", "未知类型事件(控制器代码%1)").arg(code);
    return unknown;
}

QString CEventCatalog::nameOfEvent(qint32 eventNumber) const
{
    // Only the shared number is known here, so this name cannot carry the controller's code as the
    // one from entry() does.
    if (!isRead() && eventNumber == UnknownKindNumber)
        return QCoreApplication::translate("CEventCatalog", "未知类型事件");
    return namesByEventData.value(eventNumber);
}

bool isAlwaysListedEventCode(qint32 eventNumber)
{
    // Not one unbroken range: 7102 to 7110 and 7113 fall through to false.
    switch (eventNumber) {
    case 7100:
    case 7101:
    case 7111:
    case 7112:
    case 7114:
    case 7115:
    case 7116:
    case 7117:
    case 7118:
        return true;
    default:
        return false;
    }
}
