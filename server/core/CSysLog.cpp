#include "CSysLog.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "CServerContext.h"
#include "CTransactionGuard.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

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

SysLogRow CSysLog::rowFor(const CEvent &event)
{
    const QString name = eventCatalog ? eventCatalog->entry(event.eventCode).name : QString();
    SysLogRow row;
    row.action = QString::number(event.eventCode);
    row.atime = event.time;
    row.content = event.time + tr(":  控制器:") + QString::number(event.panelId) + tr(" - 设备") + event.code
                  + QLatin1Char(' ') + name;
    row.controller = QString::number(event.panelId);
    row.user = tr("ZYN火灾报警系统");
    return row;
}

bool CSysLog::writeEvent(const CEvent &event)
{
    if (!eventCatalog || !eventCatalog->contains(event))
        return false;
    pending.insert(++nextId, rowFor(event));
    return true;
}

// Rows leave the pending list only once their transaction has committed, and
// the database state is read now, so a database opened later still gets them.
bool CSysLog::flushPending()
{
    if (pending.isEmpty())
        return true;
    CServerContext &context = CServerContext::instance();
    databaseOpen = context.databaseUsableHere();
    if (!databaseOpen)
        return false;
    if (context.databaseReadOnly()) {
        qWarning("System log: the server database is read-only, %d rows wait", pendingCount());
        return false;
    }
    CTransactionGuard transaction(context.database, QStringLiteral("System log flush"));
    if (!transaction.isActive())
        return false;
    QSqlQuery query(context.database);
    if (!query.prepare(QStringLiteral(
            "Insert Into syslog (Action,atime,content,controller,user) Values (?,?,?,?,?)"))) {
        qWarning() << "System log cannot prepare its insert:" << query.lastError().text();
        return false;
    }
    for (const SysLogRow &row : qAsConst(pending)) {
        query.bindValue(0, row.action);
        query.bindValue(1, row.atime);
        query.bindValue(2, row.content);
        query.bindValue(3, row.controller);
        query.bindValue(4, row.user);
        if (!query.exec()) {
            qWarning() << "System log row not written, all" << pendingCount()
                       << "rows wait:" << query.lastError().text();
            return false;
        }
    }
    query.finish();
    if (!transaction.commit())
        return false;
    pending.clear();
    nextId = 0;
    return true;
}
