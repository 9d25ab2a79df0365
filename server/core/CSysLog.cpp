#include "CSysLog.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "CLogCommitGate.h"
#include "CLogIdentity.h"
#include "CLogTimes.h"
#include "CReplayStart.h"
#include "CRowDetail.h"
#include "CServerClock.h"
#include "CServerContext.h"
#include "ServerTiming.h"
#include "ProtocolKeys.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimerEvent>
#include <QtDebug>

#include <algorithm>

namespace {
// Starts the detail after the readable line: a character no part of the
// line holds, and which the detail's JSON always escapes.
const char kDetailSeparator = '\t';
}

CSysLog::CSysLog(const QString &folder)
{
    connect(&m_writer, &CLogWriter::resultReady, this, &CSysLog::onResultReady, Qt::QueuedConnection);
    openDatabase(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
    CLogCommitGate::instance().attach(this);
}

// Rows still pending when the server closes are written now.
CSysLog::~CSysLog()
{
    if (hasPending() && !flushPending())
        qWarning("System log closes with %d rows not written", pendingCount());
    CLogCommitGate::instance().detach(this);
}

// The writer opens the database on its own connection (and makes the tables
// it writes beside the rows) before anything is read back from it.
void CSysLog::openDatabase(const QString &folder)
{
    CServerContext &context = CServerContext::instance();
    context.openDatabase(folder);
    databaseOpen = context.databaseOpen;
    if (canCommit()) {
        settleInFlight();
        LogBatch opening;
        opening.databaseName = context.database.databaseName();
        opening.busyTimeoutMs = m_busyTimeoutMs;
        m_writer.submit(opening);
        const LogBatchResult opened = m_writer.waitForResult();
        if (opened.opened)
            m_identity = opened.identity;
    } else if (context.databaseUsableHere()) {
        m_identity = CLogIdentity::open(context.database, false);
    }
    if (context.databaseUsableHere())
        m_lastLogged = CLogTimes::newestLogged(context.database);
}

int CSysLog::msToNextCommit() const
{
    if (!m_sinceCommit.isValid())
        return 0;
    return int(qMax<qint64>(0, kCommitGapMs - m_sinceCommit.elapsed()));
}

bool CSysLog::canCommit() const
{
    const CServerContext &context = CServerContext::instance();
    return context.databaseUsableHere() && !context.databaseReadOnly();
}

// A link-state event is logged as what the clients are told ("通讯正常",
// "通讯超时"): its own text, not the catalogue's one name for every link
// event; without a text its state names it.
QString CSysLog::nameFor(const CEvent &event)
{
    const EventCatalogEntry entry = eventCatalog ? eventCatalog->entry(event.eventCode) : EventCatalogEntry();
    if (entry.group != CEventCatalog::LinkStateGroup)
        return entry.name;
    if (!event.eventName.isEmpty())
        return event.eventName;
    if (event.eventProperty == ProtocolKeys::LinkStateUnknown)
        return tr("通讯状态未知");
    return event.eventProperty % 2 == 0 ? tr("通讯正常") : tr("通讯故障");
}

SysLogRow CSysLog::rowFor(const CEvent &event)
{
    const QString name = nameFor(event);
    SysLogRow row;
    row.action = QString::number(event.eventCode);
    row.atime = event.time;
    row.content = event.time + tr(":  控制器:") + QString::number(event.panelId) + tr(" - 设备") + event.code
                  + QLatin1Char(' ') + name + QLatin1Char(kDetailSeparator)
                  + CRowDetail::textOf(event, eventCatalog && !eventCatalog->isRead());
    row.controller = QString::number(event.panelId);
    row.user = tr("ZYN火灾报警系统");
    row.com = CLogControllers::linkOf(event, {});
    return row;
}

// Rows written before the line carried its detail have none: the event is
// rebuilt from the line alone, as then.
CEvent CSysLog::eventOf(const SysLogRow &row)
{
    CEvent event;
    event.eventCode = row.action.toInt();
    event.panelId = quint8(row.controller.toUInt());
    event.time = row.atime;
    event.code = deviceCodeOf(row);
    event.code2 = event.code;
    const int separator = row.content.lastIndexOf(QLatin1Char(kDetailSeparator));
    if (separator < 0)
        return event;
    if (CRowDetail::read(QStringView(row.content).mid(separator + 1), &event))
        return event;
    const QJsonDocument document = QJsonDocument::fromJson(row.content.mid(separator + 1).toUtf8());
    if (!document.isObject())
        return event;
    const QJsonObject detail = document.object();
    const auto number = [&](const char *key) { return detail.value(QLatin1String(key)).toInt(); };
    event.com = quint8(number("com"));
    event.panelType = number("panelType");
    event.eventProperty = number("property");
    event.loop = number("loop");
    event.address = number("address");
    event.deviceType = number("deviceType");
    event.auxValue = number("aux");
    event.value = number("value");
    event.source = detail.value(QLatin1String("source")).toString();
    event.code2 = detail.value(QLatin1String("code2")).toString();
    event.note = detail.value(QLatin1String("note")).toString();
    event.sequence = detail.value(QLatin1String("seq")).toInt(-1);
    event.place = detail.value(QLatin1String("at")).toString().toLongLong();
    event.startNumber = quint16(number("start"));
    event.timeReplaced = detail.value(QLatin1String("timeReplaced")).toBool();
    event.late = detail.value(QLatin1String("late")).toBool();
    event.copy = detail.value(QLatin1String("copy")).toBool();
    event.held = detail.value(QLatin1String("held")).toBool();
    for (const QJsonValue &ended : detail.value(QLatin1String("ends")).toArray())
        event.ends << ended.toString();
    return event;
}

bool CSysLog::hasDetail(const SysLogRow &row)
{
    return row.content.contains(QLatin1Char(kDetailSeparator));
}

QString CSysLog::deviceCodeOf(const SysLogRow &row)
{
    const QString marker = tr(" - 设备");
    const int start = row.content.indexOf(marker, row.atime.size());
    if (start < 0)
        return QString();
    const int begin = start + marker.size();
    const int end = row.content.indexOf(QLatin1Char(' '), begin);
    return row.content.mid(begin, end < 0 ? -1 : end - begin);
}

namespace {
// SQLite keeps the rows' order in rowid; another database only has the
// event times.
QString orderColumn(const QSqlDatabase &database)
{
    return database.driverName() == QLatin1String("QSQLITE") ? QStringLiteral("rowid") : QStringLiteral("atime");
}
} // namespace

// The codes are numbers of the catalogue, never outside text.
QString CSysLog::codeList(const QSet<qint32> &codes)
{
    QStringList texts;
    for (qint32 code : codes)
        texts.append(QLatin1Char('\'') + QString::number(code) + QLatin1Char('\''));
    return texts.isEmpty() ? QStringLiteral("''") : texts.join(QLatin1Char(','));
}

// The reset itself is replayed, so the replay ends what it ended.
CSysLog::StartRows CSysLog::startRows(const QSet<qint32> &resetCodes, const QSet<qint32> &keptCodes, int orderRows)
{
    settleInFlight();
    StartRows read;
    CServerContext &context = CServerContext::instance();
    if (context.databaseUsableHere()) {
        const QString order = orderColumn(context.database);
        const QVariant start = CReplayStart::find(context.database, order, resetCodes);
        // Two reads, each on an index: the kept codes before the start, then
        // every row from it.
        if (start.isValid())
            read.replay = rowsFrom(QStringLiteral("Action In (%1) And %2 < ?").arg(codeList(keptCodes), order), start);
        else
            read.replay = rowsFrom(QStringLiteral("Action In (%1)").arg(codeList(keptCodes)), QVariant());
        const int fromStart = int(read.replay.size());
        if (start.isValid())
            read.replay += rowsFrom(QStringLiteral("%1 >= ?").arg(order), start);
        const int sinceStart = int(read.replay.size()) - fromStart;
        read.orderFrom = fromStart + qMax(0, sinceStart - orderRows);
        if (sinceStart < orderRows)
            read.olderForOrder = newestRowsBefore(start, orderRows - sinceStart);
    }
    read.replay += pending.values();
    return read;
}

// The newest count rows before the place (of the whole log when the place
// is invalid), oldest first.
QList<SysLogRow> CSysLog::newestRowsBefore(const QVariant &place, int count) const
{
    QSqlDatabase &database = CServerContext::instance().database;
    const QString order = orderColumn(database);
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Select Action,atime,content,controller From syslog %1 Order By %2 Desc Limit ?")
                      .arg(place.isValid() ? QStringLiteral("Where %1 < ?").arg(order) : QString(), order));
    if (place.isValid())
        query.addBindValue(place);
    query.addBindValue(count);
    QList<SysLogRow> rows = rowsOf(query);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The rows since the newest one written while a catalogue was read: what
// they told is current still, since nothing is known to end it.
QList<SysLogRow> CSysLog::rowsWithoutCatalogue()
{
    settleInFlight();
    QList<SysLogRow> rows;
    CServerContext &context = CServerContext::instance();
    if (context.databaseUsableHere()) {
        const QString order = orderColumn(context.database);
        QSqlQuery newest(context.database);
        newest.prepare(QStringLiteral("Select Max(%1) From syslog Where content Not Like ?").arg(order));
        newest.addBindValue(QStringLiteral("%\"uncatalogued\":true%"));
        QVariant catalogued;
        if (newest.exec() && newest.next())
            catalogued = newest.value(0);
        rows = catalogued.isNull() ? rowsFrom(QStringLiteral("1 = 1"), QVariant())
                                   : rowsFrom(QStringLiteral("%1 > ?").arg(order), catalogued);
    }
    rows += pending.values();
    return rows;
}

// Oldest first; a bound value only when the condition takes one.
QList<SysLogRow> CSysLog::rowsFrom(const QString &condition, const QVariant &bound) const
{
    QSqlDatabase &database = CServerContext::instance().database;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Select Action,atime,content,controller From syslog Where %1 Order By %2")
                      .arg(condition, orderColumn(database)));
    if (bound.isValid())
        query.addBindValue(bound);
    return rowsOf(query);
}

qint64 CSysLog::rowidOfNewest(int count) const
{
    QSqlDatabase &database = CServerContext::instance().database;
    if (database.driverName() != QLatin1String("QSQLITE") || count <= 0)
        return 0;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("Select rowid From syslog Order By rowid Desc Limit 1 Offset ?"));
    query.addBindValue(count - 1);
    return query.exec() && query.next() ? query.value(0).toLongLong() : 0;
}

// On the index of the controller column, one controller at a time, so that
// the read goes backwards from the rowid and stops at the count.
QList<QPair<qint64, SysLogRow>> CSysLog::controllerRowsBefore(int controller, qint64 before, int count) const
{
    QList<QPair<qint64, SysLogRow>> rows;
    QSqlQuery query(CServerContext::instance().database);
    query.prepare(QStringLiteral("Select Action,atime,content,controller,rowid From syslog "
                                 "Where controller = ? And rowid < ? Order By rowid Desc Limit ?"));
    query.addBindValue(QString::number(controller));
    query.addBindValue(before);
    query.addBindValue(count);
    if (!query.exec()) {
        qWarning() << "System log cannot be read back:" << query.lastError().text();
        return rows;
    }
    while (query.next())
        rows.append({query.value(4).toLongLong(), rowOf(query)});
    return rows;
}

QList<SysLogRow> CSysLog::rowsOf(QSqlQuery &query)
{
    QList<SysLogRow> rows;
    if (!query.exec()) {
        qWarning() << "System log cannot be read back:" << query.lastError().text();
        return rows;
    }
    while (query.next())
        rows.append(rowOf(query));
    return rows;
}

SysLogRow CSysLog::rowOf(const QSqlQuery &query)
{
    SysLogRow row;
    row.action = query.value(0).toString();
    row.atime = query.value(1).toString();
    row.content = query.value(2).toString();
    row.controller = query.value(3).toString();
    return row;
}

QList<SysLogRow> CSysLog::newestRows(int count)
{
    settleInFlight();
    QList<SysLogRow> rows;
    if (CServerContext::instance().databaseUsableHere())
        rows = newestRowsBefore(QVariant(), count);
    rows += pending.values();
    return rows;
}

// A commit under way may land or not, as at a kill: it is waited for.
void CSysLog::dropUncommitted()
{
    settleInFlight();
    pending.clear();
    nextId = 0;
    m_counts.clear();
}

QHash<int, CLinkCounts::Kept> CSysLog::keptCounts() const
{
    CServerContext &context = CServerContext::instance();
    return context.databaseUsableHere() ? CLinkCounts::read(context.database) : QHash<int, CLinkCounts::Kept>();
}

bool CSysLog::writeEvent(const CEvent &event)
{
    if (!eventCatalog || !eventCatalog->contains(event))
        return false;
    if (readOnlyDatabase())
        return false;
    if (pendingCount() >= maxPending) {
        if (!m_capReported)
            qWarning("System log: %d rows wait for the database, further rows are not kept until they are written",
                     pendingCount());
        m_capReported = true;
        return false;
    }
    SysLogRow row = rowFor(event);
    m_lastLogged = qMax(m_lastLogged, CServerClock::nowSecs());
    row.logged = m_lastLogged;
    pending.insert(++nextId, row);
    ++m_changes;
    return true;
}

void CSysLog::noteCount(int com, const CLinkCounts::Kept &kept)
{
    m_counts.insert(com, kept);
    ++m_changes;
}

// A read-only database can never take a row: keeping rows for it would only
// fill memory for the server's whole life.
bool CSysLog::readOnlyDatabase()
{
    const CServerContext &context = CServerContext::instance();
    if (!context.databaseUsableHere() || !context.databaseReadOnly())
        return false;
    if (!m_readOnlyReported)
        qWarning("System log: the server database is read-only, system log rows are not kept");
    m_readOnlyReported = true;
    settleInFlight();
    pending.clear();
    m_counts.clear();
    nextId = 0;
    CLogCommitGate::instance().rowsSettled();
    return true;
}

void CSysLog::setAside(qint32 id, const QString &reason)
{
    const SysLogRow row = pending.take(id);
    ++m_setAside;
    qWarning() << "System log row refused by the database and set aside:" << row.action << row.atime
               << row.content << row.controller << "-" << reason;
}

// Rows leave the pending list only once their transaction has committed, and
// the database state is read now, so a database opened later still gets them.
bool CSysLog::flushPending()
{
    if (!hasPending())
        return true;
    // Another thread may not touch the log's state, nor the connection.
    if (!CServerContext::instance().databaseUsableHere()) {
        databaseOpen = false;
        return false;
    }
    const bool settled = settleInFlight();
    if (!hasPending())
        return settled;
    return startCommit() && settleInFlight();
}

bool CSysLog::hasUnsent() const
{
    return pending.size() > (m_writer.isBusy() ? m_rowsInFlight.size() : 0) || !m_counts.isEmpty();
}

bool CSysLog::startCommit()
{
    if (m_writer.isBusy()) {
        m_commitAfterThis = true;
        return true;
    }
    if (!hasPending())
        return true;
    CServerContext &context = CServerContext::instance();
    databaseOpen = context.databaseUsableHere();
    if (!databaseOpen)
        return false;
    if (readOnlyDatabase())
        return false;
    m_commitTimer.stop();
    m_sinceCommit.start();
    LogBatch batch;
    batch.databaseName = context.database.databaseName();
    batch.rows = pending;
    batch.counts = m_counts;
    batch.busyTimeoutMs = m_busyTimeoutMs;
    m_rowsInFlight = pending.keys();
    m_countsInFlight = m_counts;
    m_counts.clear();
    m_serialInFlight = m_changes;
    qCDebug(lcServerTiming, "%lld ms: commit of %d rows started", ServerTiming::sinceStartMs(),
            int(m_rowsInFlight.size()));
    m_writer.submit(std::move(batch));
    return true;
}

void CSysLog::commitSoon()
{
    if (m_writer.isBusy())
        m_commitAfterThis = true;
    else if (hasUnsent() && !m_commitTimer.isActive())
        m_commitTimer.start(msToNextCommit(), this);
}

void CSysLog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_commitTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_commitTimer.stop();
    startCommit();
}

// Taken already when a flush waited for it.
void CSysLog::onResultReady()
{
    LogBatchResult result;
    if (m_writer.takeResult(&result))
        settle(result);
}

bool CSysLog::settleInFlight()
{
    return !m_writer.isBusy() || settle(m_writer.waitForResult());
}

// A refused commit puts the links' places back under any newer ones; its
// rows never left the pending list.
bool CSysLog::settle(const LogBatchResult &result)
{
    const QList<qint32> sent = std::exchange(m_rowsInFlight, {});
    const QHash<int, CLinkCounts::Kept> counts = std::exchange(m_countsInFlight, {});
    const bool again = std::exchange(m_commitAfterThis, false);
    qCDebug(lcServerTiming, "%lld ms: commit of %d rows %s", ServerTiming::sinceStartMs(), int(sent.size()),
            result.committed ? "done" : "failed");
    if (result.opened && m_identity.isEmpty())
        m_identity = result.identity;
    if (!result.committed) {
        for (auto kept = counts.cbegin(); kept != counts.cend(); ++kept) {
            if (!m_counts.contains(kept.key()))
                m_counts.insert(kept.key(), *kept);
        }
        CLogCommitGate::instance().commitFailed();
        return false;
    }
    for (auto reason = result.refused.cbegin(); reason != result.refused.cend(); ++reason)
        setAside(reason.key(), reason.value());
    for (qint32 id : sent)
        pending.remove(id);
    m_committed = m_serialInFlight;
    if (pending.isEmpty())
        nextId = 0;
    m_capReported = false;
    CLogCommitGate::instance().committed(m_committed);
    if (again)
        commitSoon();
    return true;
}
