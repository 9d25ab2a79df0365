#include "CServerFixture.h"

#include "CServerContext.h"

#include <QSignalSpy>
#include <QSqlQuery>

CServerFixture::CServerFixture(bool withDatabase)
{
    m_valid = m_folder.isValid() && m_folder.writeFile(QStringLiteral("EventConfig.xml"), catalogueXml());
    if (withDatabase)
        m_valid = m_valid && m_folder.copyFromStaged(QStringLiteral("ZynServerSet.db"));
    m_catalog.reset(new CEventCatalog(m_folder.path()));
    eventCatalog = m_catalog.data();
    CServerContext &context = CServerContext::instance();
    context.closeDatabase();
    context.mode = 2;
    context.remoteLinkUp = false;
    if (withDatabase)
        m_valid = m_valid && context.openDatabase(m_folder.path());
}

CServerFixture::~CServerFixture()
{
    CServerContext::instance().closeDatabase();
    eventCatalog = nullptr;
}

QByteArray CServerFixture::catalogueXml()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<EventConfig>
  <EventType name="device">
    <DevEvent EventData="1">
      <Event ComData="1" EventData="1" EventProperty="1" name="火警"/>
      <Event ComData="2" EventData="1" EventProperty="2" name="火警恢复"/>
    </DevEvent>
    <DevEvent EventData="3">
      <Event ComData="71" EventData="7114" EventProperty="1" name="常列"/>
    </DevEvent>
    <DevEvent EventData="4">
      <Event ComData="4" EventData="4" EventProperty="1" name="启动"/>
      <Event ComData="40" EventData="4" EventProperty="2" name="启动恢复"/>
    </DevEvent>
    <DevEvent EventData="5">
      <Event ComData="5" EventData="5" EventProperty="1" name="反馈"/>
      <Event ComData="915" EventData="5" EventProperty="2" name="反馈撤销"/>
    </DevEvent>
    <DevEvent EventData="6">
      <Event ComData="6" EventData="6" EventProperty="1" name="请求"/>
      <Event ComData="916" EventData="6" EventProperty="2" name="请求撤销"/>
    </DevEvent>
    <DevEvent EventData="7">
      <Event ComData="7" EventData="7" EventProperty="1" name="故障"/>
      <Event ComData="913" EventData="7" EventProperty="2" name="故障恢复"/>
    </DevEvent>
    <DevEvent EventData="8">
      <Event ComData="8" EventData="8" EventProperty="1" name="屏蔽"/>
      <Event ComData="80" EventData="8" EventProperty="2" name="屏蔽撤销"/>
    </DevEvent>
    <DevEvent EventData="40">
      <Event ComData="400" EventData="4000" EventProperty="1" name="数值"/>
    </DevEvent>
  </EventType>
  <EventType name="system">
    <SysEvent ComData="9" EventData="9" EventProperty="2" name="清除"/>
    <SysEvent ComData="10" EventData="10" EventProperty="1" name="关机"/>
    <SysEvent ComData="11" EventData="11" EventProperty="1" name="复位"/>
    <SysEvent ComData="13" EventData="13" EventProperty="1" name="主电故障"/>
    <SysEvent ComData="14" EventData="14" EventProperty="1" name="备电故障"/>
    <SysEvent ComData="15" EventData="15" EventProperty="1" name="十五"/>
    <SysEvent ComData="16" EventData="16" EventProperty="1" name="消音"/>
    <SysEvent ComData="17" EventData="17" EventProperty="1" name="通讯故障"/>
    <SysEvent ComData="24" EventData="24" EventProperty="1" name="手动允许"/>
    <SysEvent ComData="50" EventData="50" EventProperty="1" name="未排"/>
    <SysEvent ComData="60" EventData="x" EventProperty="1" name="无号"/>
  </EventType>
</EventConfig>
)";
}

CEvent CServerFixture::event(qint32 code, qint32 property, const QString &deviceCode, quint8 panel)
{
    CEvent event;
    event.panelId = panel;
    event.panelType = 150;
    event.eventCode = code;
    event.eventProperty = property;
    event.code = deviceCode;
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
