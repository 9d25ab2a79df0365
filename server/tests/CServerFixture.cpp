/*
 * Builds a temporary folder with an event catalogue and, if asked, a database, and installs both
 * as state of the whole process through eventCatalog and CServerContext; the destructor takes them
 * out again. Because that state is shared, a second fixture alive at the same time would replace
 * the first one's catalogue and database. The static helpers make controller events and turn what
 * a signal spy recorded back into events, numbers or device codes.
 */
#include "CServerFixture.h"

#include "CServerContext.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QXmlStreamWriter>

namespace {
// One catalogue event: device or system event, the group of a device event,
// controller code, event number, property and name.
struct CatalogueRow
{
    bool device;
    int group;
    int code;
    // Text, so that the table can also hold an event number that is not numeric, as the "x" of
    // code 60.
    const char *number;
    int property;
    const char *name;
};

// Device rows of one group must stand together, since writeDeviceSection starts a new DevEvent
// whenever the group changes. Some ends share a number: 913 and 3 both carry number 7 with
// property 2.
const CatalogueRow kCatalogue[] = {
    {true, 1, 1, "1", 1, "火警"},        {true, 1, 2, "1", 2, "火警恢复"},
    {true, 3, 71, "7114", 1, "常列"},    {true, 4, 4, "4", 1, "启动"},
    {true, 4, 40, "4", 2, "启动恢复"},   {true, 5, 5, "5", 1, "反馈"},
    {true, 5, 915, "5", 2, "反馈撤销"},  {true, 6, 6, "6", 1, "请求"},
    {true, 6, 916, "6", 2, "请求撤销"},  {true, 7, 7, "7", 1, "故障"},
    {true, 7, 913, "7", 2, "故障恢复"},
    {true, 7, 3, "7", 2, "设备恢复正常"}, {true, 8, 8, "8", 1, "屏蔽"},
    {true, 8, 80, "8", 2, "屏蔽撤销"},   {true, 8, 35, "8", 2, "屏蔽解除"},
    {true, 8, 38, "18", 1, "区域屏蔽"},  {true, 8, 39, "18", 2, "区域屏蔽撤销"},
    {true, 40, 400, "4000", 1, "数值"},
    {false, 0, 9, "9", 2, "清除"},       {false, 0, 10, "10", 1, "关机"},
    {false, 0, 11, "11", 1, "复位"},    {false, 0, 13, "13", 1, "主电故障"},
    {false, 0, 14, "14", 1, "备电故障"}, {false, 0, 15, "15", 1, "十五"},
    {false, 0, 16, "16", 1, "消音"},    {false, 0, 17, "17", 1, "通讯故障"},
    {false, 0, 24, "24", 1, "手动允许"}, {false, 0, 50, "50", 1, "未排"},
    {false, 0, 60, "x", 1, "无号"},
};

void writeEvent(QXmlStreamWriter &xml, const QString &element, const CatalogueRow &row)
{
    xml.writeStartElement(element);
    xml.writeAttribute(QStringLiteral("ComData"), QString::number(row.code));
    xml.writeAttribute(QStringLiteral("EventData"), QString::fromUtf8(row.number));
    xml.writeAttribute(QStringLiteral("EventProperty"), QString::number(row.property));
    xml.writeAttribute(QStringLiteral("name"), QString::fromUtf8(row.name));
    xml.writeEndElement();
}

// Device events grouped by their group number, in table order.
void writeDeviceSection(QXmlStreamWriter &xml)
{
    xml.writeStartElement(QStringLiteral("EventType"));
    // 0 stands for no group open yet; the device rows number their groups from 1.
    int openGroup = 0;
    for (const CatalogueRow &row : kCatalogue) {
        if (!row.device)
            continue;
        // Going from code 2 (group 1) to code 71 (group 3) closes DevEvent 1 and opens DevEvent 3;
        // code 1, the first row, has nothing to close.
        if (row.group != openGroup) {
            if (openGroup)
                xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("DevEvent"));
            xml.writeAttribute(QStringLiteral("EventData"), QString::number(row.group));
            openGroup = row.group;
        }
        writeEvent(xml, QStringLiteral("Event"), row);
    }
    // The first end closes the last DevEvent, the second the EventType, which counts on at least
    // one device row in the table.
    xml.writeEndElement();
    xml.writeEndElement();
}

// System events lie directly under their EventType, so their group is not written.
void writeSystemSection(QXmlStreamWriter &xml)
{
    xml.writeStartElement(QStringLiteral("EventType"));
    for (const CatalogueRow &row : kCatalogue) {
        if (!row.device)
            writeEvent(xml, QStringLiteral("SysEvent"), row);
    }
    xml.writeEndElement();
}
} // namespace

CServerFixture::CServerFixture(bool withDatabase, Catalogue catalogue)
{
    const QString catalogueFile = QStringLiteral("EventConfig.xml");
    // m_valid gathers the result of each step, and the && skips the copying or writing when the
    // folder could not be made.
    m_valid = m_folder.isValid()
              && (catalogue == Catalogue::Shipped ? m_folder.copyFromStaged(catalogueFile)
                                                  : m_folder.writeFile(catalogueFile, catalogueXml()));
    if (withDatabase)
        m_valid = m_valid && m_folder.copyFromStaged(QStringLiteral("ZynServerSet.db"));
    m_catalog.reset(new CEventCatalog(m_folder.path()));
    // A bare pointer to what m_catalog owns, so it must be cleared before m_catalog goes.
    eventCatalog = m_catalog.data();
    CServerContext &context = CServerContext::instance();
    // A connection left from an earlier test is closed first, and mode and link state are set
    // anew, because the context outlives each fixture.
    context.closeDatabase();
    context.mode = 2;
    context.remoteLinkUp = false;
    if (withDatabase)
        m_valid = m_valid && context.openDatabase(m_folder.path());
}

CServerFixture::~CServerFixture()
{
    // This body runs before the members are destroyed: the database is closed while its folder
    // still exists, and the global pointer is cleared before the catalogue is deleted.
    CServerContext::instance().closeDatabase();
    eventCatalog = nullptr;
}

QByteArray CServerFixture::catalogueXml()
{
    QByteArray content;
    QXmlStreamWriter xml(&content);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("EventConfig"));
    writeDeviceSection(xml);
    writeSystemSection(xml);
    // Also closes the EventConfig element, which is still open here.
    xml.writeEndDocument();
    return content;
}

CEvent CServerFixture::event(qint32 code, qint32 property, const QString &deviceCode, quint8 panel)
{
    CEvent event;
    event.panelId = panel;
    event.panelType = 150;
    event.eventCode = code;
    event.eventProperty = property;
    event.code = deviceCode;
    // A fixed time lets tests compare whole log rows.
    event.time = QStringLiteral("2026-12-13 08:30:00");
    return event;
}

QVariant CServerFixture::variant(qint32 code, qint32 property, const QString &deviceCode, quint8 panel)
{
    return event(code, property, deviceCode, panel).toVariant();
}

QStringList CServerFixture::syslogRows() const
{
    QStringList rows;
    QSqlQuery query(CServerContext::instance().database);
    // Ordering by rowid makes the result independent of the time texts, which are equal for events
    // built here. A query that fails yields an empty list.
    query.exec(QStringLiteral("Select Action,atime,content,controller,user From syslog order by rowid"));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QList<CEvent> CServerFixture::sentEvents(const QSignalSpy &spy)
{
    QList<CEvent> events;
    for (const QList<QVariant> &call : spy) {
        // The signal's first argument is the kind; the second is read as an event only for kind 1.
        if (call.at(0).toInt() == 1)
            events << CEvent::fromVariant(call.at(1));
    }
    return events;
}

QList<qint32> CServerFixture::sentNumbers(const QSignalSpy &spy)
{
    QList<qint32> numbers;
    for (const CEvent &event : sentEvents(spy))
        numbers << event.eventCode;
    return numbers;
}

CEventProcessTiming CServerFixture::routerTiming(int pacingMs, int clientResetMs) const
{
    CEventProcessTiming timing;
    timing.pacingMs = pacingMs;
    timing.clientResetMs = clientResetMs;
    timing.resetPassDelayMs = 1;
    // An hour, so that no timed flush comes between a test's events and its look at the pending
    // log rows.
    timing.logFlushMs = kManualMs;
    timing.folder = folder();
    return timing;
}

QStringList CServerFixture::codesOf(const QList<CEvent> &events)
{
    QStringList codes;
    for (const CEvent &event : events)
        codes << event.code;
    return codes;
}
