#include "CSysLog.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "CServerContext.h"
#include "CTransactionGuard.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace {
const qint32 kLinkStateGroup = 17;
}

CSysLog::CSysLog(const QString &folder)
{
    openDatabase(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
}

// Rows still pending when the server closes are written now.
CSysLog::~CSysLog()
{
    if (!pending.isEmpty() && !flushPending())
        qWarning("System log closes with %d rows not written", pendingCount());
}

void CSysLog::openDatabase(const QString &folder)
{
    CServerContext &context = CServerContext::instance();
    context.openDatabase(folder);
    databaseOpen = context.databaseOpen;
}

// A link-state event says which state the link is in ("通讯正常", "通讯超时"):
// its own text, not the catalogue's one name for every link event.
SysLogRow CSysLog::rowFor(const CEvent &event)
{
    const EventCatalogEntry entry = eventCatalog ? eventCatalog->entry(event.eventCode) : EventCatalogEntry();
    const bool linkState = entry.group == kLinkStateGroup && !event.eventName.isEmpty();
    const QString name = linkState ? event.eventName : entry.name;
    SysLogRow row;
    row.action = QString::number(event.eventCode);
    row.atime = event.time;
    row.content = event.time + tr(":  控制器:") + QString::number(event.panelId) + tr(" - 设备") + event.code
                  + QLatin1Char(' ') + name;
    row.controller = QString::number(event.panelId);
    row.user = tr("ZYN火灾报警系统");
    return row;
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
QString codeList(const QSet<qint32> &codes)
{
    QStringList texts;
    for (qint32 code : codes)
        texts.append(QLatin1Char('\'') + QString::number(code) + QLatin1Char('\''));
    return texts.isEmpty() ? QStringLiteral("''") : texts.join(QLatin1Char(','));
}
} // namespace

// SQLite keeps the rows' order in rowid; another database only has the
// event times. The codes are numbers of the catalogue, never outside text.
QList<SysLogRow> CSysLog::rowsSinceLastReset(const QSet<qint32> &resetCodes, const QSet<qint32> &keptCodes) const
{
    QList<SysLogRow> rows;
    CServerContext &context = CServerContext::instance();
    if (context.databaseUsableHere()) {
        const QString order = context.database.driverName() == QLatin1String("QSQLITE") ? QStringLiteral("rowid")
                                                                                          : QStringLiteral("atime");
        QSqlQuery last(context.database);
        QVariant lastReset;
        if (last.exec(QStringLiteral("Select %1 From syslog Where Action In (%2) Order By %1 Desc")
                          .arg(order, codeList(resetCodes)))
            && last.next())
            lastReset = last.value(0);
        QSqlQuery query(context.database);
        const QString since = lastReset.isValid() ? QStringLiteral("%1 > ?").arg(order) : QStringLiteral("1 = 1");
        query.prepare(QStringLiteral("Select Action,atime,content,controller From syslog Where %1 Or Action In (%2) "
                                     "Order By %3")
                          .arg(since, codeList(keptCodes), order));
        if (lastReset.isValid())
            query.addBindValue(lastReset);
        if (query.exec()) {
            while (query.next()) {
                SysLogRow row;
                row.action = query.value(0).toString();
                row.atime = query.value(1).toString();
                row.content = query.value(2).toString();
                row.controller = query.value(3).toString();
                rows.append(row);
            }
        } else {
            qWarning() << "System log cannot be read back:" << query.lastError().text();
        }
    }
    rows += pending.values();
    return rows;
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
    pending.insert(++nextId, rowFor(event));
    return true;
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
    pending.clear();
    nextId = 0;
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
// A row that fails while others succeed is refused for itself and set aside;
// when every row fails the cause is the database, and all rows wait.
bool CSysLog::flushPending()
{
    if (pending.isEmpty())
        return true;
    CServerContext &context = CServerContext::instance();
    databaseOpen = context.databaseUsableHere();
    if (!databaseOpen)
        return false;
    if (readOnlyDatabase())
        return false;
    CTransactionGuard transaction(context.database, QStringLiteral("System log flush"));
    if (!transaction.isActive())
        return false;
    QSqlQuery query(context.database);
    if (!query.prepare(QStringLiteral(
            "Insert Into syslog (Action,atime,content,controller,user) Values (?,?,?,?,?)"))) {
        qWarning() << "System log cannot prepare its insert:" << query.lastError().text();
        return false;
    }
    QMap<qint32, QString> refused;
    for (auto row = pending.cbegin(); row != pending.cend(); ++row) {
        query.bindValue(0, row->action);
        query.bindValue(1, row->atime);
        query.bindValue(2, row->content);
        query.bindValue(3, row->controller);
        query.bindValue(4, row->user);
        if (!query.exec())
            refused.insert(row.key(), query.lastError().text());
    }
    query.finish();
    if (refused.size() == pending.size()) {
        transaction.rollback(QStringLiteral("no row taken, all %1 rows wait: %2")
                                 .arg(pendingCount())
                                 .arg(refused.first()));
        return false;
    }
    if (!transaction.commit())
        return false;
    for (auto reason = refused.cbegin(); reason != refused.cend(); ++reason)
        setAside(reason.key(), reason.value());
    pending.clear();
    nextId = 0;
    m_capReported = false;
    return true;
}
