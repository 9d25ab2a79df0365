/*
 * Keeps, for each pair of link and controller, the rowid of the first log row that belongs to it.
 * Opening makes the table, fills it from the existing log if it is new, and loads the known pairs
 * into memory. From then on each row written is noted, and a pair not yet known costs one insert.
 * Pairs whose insert may still be rolled back are tracked apart, so that memory can be brought
 * back in line with the table.
 */
#include "CLogControllers.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "CSysLog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {
const char *const kControllersTable = "logcontroller";

// Packs a pair into one number, the link above the low 16 bits: link 3, controller 5 gives 3 *
// 65536 + 5 = 196613. The mask keeps a negative or larger controller number from spilling into the
// link's bits.
qint64 keyOf(int com, int controller)
{
    return (qint64(com) << 16) | (controller & 0xFFFF);
}
} // namespace

QHash<int, int> CLogControllers::linksByType(const QSqlDatabase &database)
{
    QHash<int, int> links;
    QSet<int> shared;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("Select ControllerID, ControllerType From ServerControllerInfo")))
        return links;
    while (query.next()) {
        const int type = query.value(1).toInt();
        // Shared types are collected now and removed after the loop. Removed at once, a type with
        // links 1, 4 and 7 would lose 1 and 4 and then come back with 7 as if it had a single
        // link.
        if (links.contains(type))
            shared.insert(type);
        links.insert(type, query.value(0).toInt());
    }
    for (int type : qAsConst(shared))
        links.remove(type);
    return links;
}

int CLogControllers::linkOf(const CEvent &event, const QHash<int, int> &linksByType)
{
    // The event's own link wins. Without one, a link event carries the link's number as its panel,
    // and other events go by controller type, which gives 0 where the type has no link or several.
    if (event.com != 0)
        return event.com;
    if (event.eventCode == CEventCatalog::LinkEventCode)
        return event.panelId;
    return linksByType.value(event.panelType, 0);
}

bool CLogControllers::open(QSqlDatabase &database)
{
    m_open = false;
    // Pairs of a database opened earlier must not count as known in this one.
    m_known.clear();
    // With another driver the object stays closed, and note() then accepts rows without recording
    // them.
    if (database.driverName() != QLatin1String("QSQLITE"))
        return false;
    QSqlQuery query(database);
    // Resets and isolations are found by their code without reading the log.
    if (!query.exec(QStringLiteral("Create Index If Not Exists syslog_action On syslog (Action)")))
        qWarning() << "System log: the index of its codes cannot be made:" << query.lastError().text();
    // A quiet link's rows are found by its controllers at start, however
    // many rows other links wrote since.
    if (!query.exec(QStringLiteral("Create Index If Not Exists syslog_controller On syslog (controller)")))
        qWarning() << "System log: the index of its controllers cannot be made:" << query.lastError().text();
    if (!database.tables().contains(QLatin1String(kControllersTable), Qt::CaseInsensitive)) {
        if (!query.exec(QStringLiteral("Create Table logcontroller (com Integer, controller Integer, first Integer, "
                                       "Primary Key (com, controller))"))) {
            qWarning() << "System log: the table of its controllers cannot be made:" << query.lastError().text();
            return false;
        }
        if (!fill(database))
            return false;
    }
    // Memory is loaded from the table itself, so it matches whether the table was just filled or
    // was there before.
    for (const Entry &entry : read(database))
        m_known.insert(keyOf(entry.com, entry.controller));
    m_open = true;
    return true;
}

// Once, for a log written before the table existed: every row is read.
bool CLogControllers::fill(QSqlDatabase &database)
{
    const QHash<int, int> links = linksByType(database);
    QHash<qint64, Entry> found;
    QSqlQuery rows(database);
    // Forward-only keeps Qt from caching the rows already passed, which matters when the whole log
    // is read.
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("Select Action, atime, content, controller, rowid From syslog Order By rowid"))) {
        qWarning() << "System log: its rows cannot be read:" << rows.lastError().text();
        return false;
    }
    while (rows.next()) {
        const CEvent event = CSysLog::eventOf(CSysLog::rowOf(rows));
        if (event.eventCode == CEventCatalog::LinkEventCode)
            continue;
        // Rows without a link of their own are placed by the link table as it is now.
        const int com = linkOf(event, links);
        const qint64 key = keyOf(com, event.panelId);
        // Rows come in rowid order, so the first one met for a pair has its lowest rowid and later
        // ones are skipped.
        if (!found.contains(key))
            found.insert(key, Entry{com, event.panelId, rows.value(4).toLongLong()});
    }
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral("Insert Into logcontroller (com, controller, first) Values (?, ?, ?)"));
    for (const Entry &entry : qAsConst(found)) {
        insert.addBindValue(entry.com);
        insert.addBindValue(entry.controller);
        insert.addBindValue(entry.first);
        if (!insert.exec())
            return false;
    }
    return true;
}

QList<CLogControllers::Entry> CLogControllers::read(const QSqlDatabase &database)
{
    QList<Entry> entries;
    if (!database.tables().contains(QLatin1String(kControllersTable), Qt::CaseInsensitive))
        return entries;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("Select com, controller, first From logcontroller")))
        return entries;
    while (query.next())
        entries.append(Entry{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toLongLong()});
    return entries;
}

// Meant to run in the transaction that writes the row. True also covers the cases with nothing to
// record; false means the insert failed, and the pair then stays unknown, so the pair's next row
// tries again.
bool CLogControllers::note(QSqlDatabase &database, int code, int com, int controller, qint64 rowid)
{
    if (!m_open || code == CEventCatalog::LinkEventCode)
        return true;
    const qint64 key = keyOf(com, controller);
    if (m_known.contains(key))
        return true;
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral("Insert Into logcontroller (com, controller, first) Values (?, ?, ?)"));
    insert.addBindValue(com);
    insert.addBindValue(controller);
    insert.addBindValue(rowid);
    if (!insert.exec())
        return false;
    m_known.insert(key);
    m_uncommitted.insert(key);
    return true;
}

void CLogControllers::forgetUncommitted()
{
    // After a rollback the table lacks these pairs, and left as known they would never be inserted
    // again. The set must hold pairs of the open transaction alone: a committed pair forgotten
    // here would be inserted twice and hit the primary key.
    m_known -= m_uncommitted;
    m_uncommitted.clear();
}
