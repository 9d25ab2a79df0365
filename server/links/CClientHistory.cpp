#include "CClientHistory.h"

#include "CEventCatalog.h"
#include "CLogTimes.h"
#include "CRoutedEvent.h"
#include "CServerClock.h"
#include "CServerContext.h"
#include "CSysLog.h"
#include "ProtocolKeys.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace {
const char *const kLoggedTimeFormat = "yyyy-MM-dd hh:mm:ss";

// Only an SQLite system log numbers its rows in the order they came.
bool numbersItsRows(const CServerContext &context)
{
    return context.databaseUsableHere() && context.database.driverName() == QLatin1String("QSQLITE");
}
} // namespace

// The commit under way may land while the log is read: the rows of its
// batch are the log's pending rows until the log has taken its result.
qint64 CClientHistory::newestRow(const CSysLog &log)
{
    QSqlQuery query(CServerContext::instance().database);
    if (!query.exec(QStringLiteral("Select Max(rowid) From syslog")) || !query.next())
        return 0;
    const qint64 newest = query.value(0).toLongLong();
    const qint64 inFlight = log.firstRowInFlight();
    return inFlight > 0 ? qMin(newest, inFlight - 1) : newest;
}

// The log's name, then the time the row was logged at and a digest of what
// it holds: the same cursor in another log, or in this one restored from a
// backup taken before the row was written, has another mark.
QString CClientHistory::markOf(const QString &identity, qint64 row)
{
    if (identity.isEmpty())
        return QString();
    QSqlQuery query(CServerContext::instance().database);
    query.prepare(QStringLiteral("Select atime, Action, content From syslog Where rowid = ?"));
    query.addBindValue(row);
    if (!query.exec() || !query.next())
        return identity + QStringLiteral("||");
    const QString atime = query.value(0).toString();
    const QByteArray held = (atime + QLatin1Char('\n') + query.value(1).toString() + QLatin1Char('\n')
                             + query.value(2).toString())
                                .toUtf8();
    const QByteArray digest = QCryptographicHash::hash(held, QCryptographicHash::Sha256).toHex().left(32);
    return identity + QLatin1Char('|') + atime + QLatin1Char('|') + QString::fromLatin1(digest);
}

qint64 CClientHistory::rowBeforeTime(const CSysLog &log, const QString &eventTime)
{
    if (!QDateTime::fromString(eventTime, QLatin1String(kLoggedTimeFormat)).isValid())
        return newestRow(log);
    const qint64 first = CLogTimes::firstTimedFrom(CServerContext::instance().database, eventTime);
    return first > 0 ? qMin(first - 1, newestRow(log)) : newestRow(log);
}

qint64 CClientHistory::rowBeforeGap(const CSysLog &log, qint64 awaySecs)
{
    const qint64 from = CServerClock::nowSecs() - awaySecs - kGapMarginSecs;
    const qint64 first = CLogTimes::firstLoggedFrom(CServerContext::instance().database, from);
    return first > 0 ? qMin(first - 1, newestRow(log)) : newestRow(log);
}

// Longer than any station has been away: the gap is the whole log.
qint64 CClientHistory::awaySecsOf(const QJsonValue &told)
{
    constexpr double kLongestGapSecs = 200.0 * 366 * 24 * 3600;
    if (!told.isDouble() || told.toDouble() < 0 || told.toDouble() != std::floor(told.toDouble()))
        return -1;
    return qint64(qMin(told.toDouble(), kLongestGapSecs));
}

qint64 CClientHistory::startAfter(const CSysLog &log, const Request &request, bool *otherLog)
{
    *otherLog = false;
    if (request.cursor.isEmpty() && request.mark.isEmpty())
        return newestRow(log);
    bool readable = false;
    const qint64 after = request.cursor.toLongLong(&readable);
    const bool inLog = readable && after >= 0 && after <= newestRow(log);
    const bool toldGap = request.awaySecs >= 0;
    if (inLog && request.mark.isEmpty())
        return toldGap ? qMin(after, rowBeforeGap(log, request.awaySecs)) : after;
    if (inLog && request.mark == markOf(log.identity(), after))
        return after;
    *otherLog = true;
    if (toldGap)
        return rowBeforeGap(log, request.awaySecs);
    const QStringList parts = request.mark.split(QLatin1Char('|'));
    return parts.size() == 3 ? rowBeforeTime(log, parts.at(1)) : newestRow(log);
}

// The event as the routing sends it to the clients: the catalogue's group
// and event number; false for what the clients are never sent.
bool CClientHistory::toClientEvent(const CEvent &logged, bool hasDetail, CEvent *sent)
{
    if (logged.late || logged.copy || logged.held || !eventCatalog || !eventCatalog->contains(logged.eventCode))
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

CClientHistory::Answer CClientHistory::answer(const CSysLog &log, const Request &request, int maxEvents)
{
    Answer answer;
    CServerContext &context = CServerContext::instance();
    if (!numbersItsRows(context))
        return answer;
    QMutexLocker noCommit(log.readLock());
    const qint64 after = startAfter(log, request, &answer.otherLog);
    answer.cursor = QString::number(after);
    answer.mark = markOf(log.identity(), after);
    if (request.cursor.isEmpty() && request.mark.isEmpty())
        return answer;
    QSqlQuery query(context.database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("Select Action,atime,content,controller,rowid From syslog Where rowid > ? "
                                 "Order By rowid Limit ?"));
    query.addBindValue(after);
    query.addBindValue(maxEvents + 1);
    if (!query.exec())
        return answer;
    // Read once the query holds its view of the database: a commit that
    // landed before it had numbered its first row by then.
    const qint64 inFlight = log.firstRowInFlight();
    int rows = 0;
    qint64 last = after;
    while (query.next()) {
        const qint64 rowid = query.value(4).toLongLong();
        // From here on the rows are the log's pending rows, sent below.
        if (inFlight > 0 && rowid >= inFlight)
            break;
        if (++rows > maxEvents) {
            answer.more = true;
            break;
        }
        const SysLogRow row = CSysLog::rowOf(query);
        last = rowid;
        CEvent sent;
        if (toClientEvent(CSysLog::eventOf(row), CSysLog::hasDetail(row), &sent))
            answer.events.append(sent);
    }
    answer.cursor = QString::number(last);
    answer.mark = markOf(log.identity(), last);
    if (answer.more)
        return answer;
    for (const SysLogRow &row : log.pending) {
        CEvent sent;
        if (answer.events.size() < maxEvents && toClientEvent(CSysLog::eventOf(row), CSysLog::hasDetail(row), &sent))
            answer.events.append(sent);
    }
    return answer;
}

QJsonObject CClientHistory::endMembers(const Answer &answer)
{
    QJsonObject members;
    members.insert(ProtocolKeys::KeyL, answer.cursor);
    members.insert(ProtocolKeys::KeyH, answer.more ? 1 : 0);
    members.insert(ProtocolKeys::KeyP, int(answer.events.size()));
    if (!answer.mark.isEmpty())
        members.insert(ProtocolKeys::KeyM, answer.mark);
    if (answer.otherLog)
        members.insert(ProtocolKeys::KeyN, 1);
    return members;
}
