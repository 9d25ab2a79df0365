#include "CClientHistory.h"

#include "CEventCatalog.h"
#include "CRoutedEvent.h"
#include "CServerContext.h"
#include "CSysLog.h"
#include "ProtocolKeys.h"

#include <QSqlQuery>

namespace {
// Only an SQLite system log numbers its rows in the order they came.
bool numbersItsRows(const CServerContext &context)
{
    return context.databaseUsableHere() && context.database.driverName() == QLatin1String("QSQLITE");
}
} // namespace

QString CClientHistory::newestCursor()
{
    QSqlQuery query(CServerContext::instance().database);
    if (!query.exec(QStringLiteral("Select Max(rowid) From syslog")) || !query.next())
        return QStringLiteral("0");
    return QString::number(query.value(0).toLongLong());
}

// The event as the routing sends it to the clients: the catalogue's group
// and event number; false for what the clients are never sent.
bool CClientHistory::toClientEvent(const CEvent &logged, bool hasDetail, CEvent *sent)
{
    if (logged.late || logged.copy || !eventCatalog || !eventCatalog->contains(logged.eventCode))
        return false;
    CEvent reported = logged;
    if (!hasDetail)
        reported.eventProperty = eventCatalog->entry(logged.eventCode).property;
    const CRoutedEvent routed = CRoutedEvent::classify(reported);
    switch (routed.kind) {
    case CRoutedEvent::Kind::Silence:
    case CRoutedEvent::Kind::Reset:
    case CRoutedEvent::Kind::State:
        break;
    default:
        return false;
    }
    if (CServerContext::instance().mode == 2 && routed.event.eventGroup == CEventCatalog::StartGroup)
        return false;
    *sent = routed.event;
    return true;
}

CClientHistory::Answer CClientHistory::answer(const CSysLog &log, const QString &cursor, int maxEvents)
{
    Answer answer;
    CServerContext &context = CServerContext::instance();
    if (!numbersItsRows(context))
        return answer;
    bool readable = false;
    const qint64 after = cursor.toLongLong(&readable);
    if (!readable || after < 0) {
        answer.cursor = newestCursor();
        return answer;
    }
    answer.cursor = QString::number(after);
    QSqlQuery query(context.database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("Select Action,atime,content,controller,rowid From syslog Where rowid > ? "
                                 "Order By rowid Limit ?"));
    query.addBindValue(after);
    query.addBindValue(maxEvents + 1);
    if (!query.exec())
        return answer;
    int rows = 0;
    while (query.next()) {
        if (++rows > maxEvents) {
            answer.more = true;
            return answer;
        }
        const SysLogRow row = CSysLog::rowOf(query);
        answer.cursor = query.value(4).toString();
        CEvent sent;
        if (toClientEvent(CSysLog::eventOf(row), CSysLog::hasDetail(row), &sent))
            answer.events.append(sent);
    }
    for (const SysLogRow &row : log.pending) {
        CEvent sent;
        if (answer.events.size() < maxEvents && toClientEvent(CSysLog::eventOf(row), CSysLog::hasDetail(row), &sent))
            answer.events.append(sent);
    }
    return answer;
}

QJsonObject CClientHistory::endMembers(const QString &cursor, bool more, int count)
{
    QJsonObject members;
    members.insert(ProtocolKeys::KeyL, cursor);
    members.insert(ProtocolKeys::KeyH, more ? 1 : 0);
    members.insert(ProtocolKeys::KeyP, count);
    return members;
}
