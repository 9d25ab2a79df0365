#include "CLinkCounts.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace {
const char *const kCountsTable = "linkcount";
}

bool CLinkCounts::open(QSqlDatabase &database)
{
    m_open = database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive);
    if (m_open)
        return true;
    QSqlQuery query(database);
    m_open = query.exec(QStringLiteral("Create Table linkcount (com Integer Primary Key, place Integer)"));
    if (!m_open)
        qWarning() << "System log: the table of the links' counts cannot be made:" << query.lastError().text();
    return m_open;
}

QHash<int, qint64> CLinkCounts::read(const QSqlDatabase &database)
{
    QHash<int, qint64> places;
    if (!database.tables().contains(QLatin1String(kCountsTable), Qt::CaseInsensitive))
        return places;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("Select com, place From linkcount"))) {
        qWarning() << "System log: the links' counts cannot be read back:" << query.lastError().text();
        return places;
    }
    while (query.next())
        places.insert(query.value(0).toInt(), query.value(1).toLongLong());
    return places;
}

void CLinkCounts::note(int com, qint64 place)
{
    m_pending.insert(com, place);
}

bool CLinkCounts::write(QSqlDatabase &database)
{
    if (m_pending.isEmpty() || !m_open)
        return true;
    QSqlQuery update(database);
    QSqlQuery insert(database);
    if (!update.prepare(QStringLiteral("Update linkcount Set place = ? Where com = ?"))
        || !insert.prepare(QStringLiteral("Insert Into linkcount (com, place) Values (?, ?)"))) {
        qWarning() << "System log: the links' counts cannot be written:" << update.lastError().text();
        return false;
    }
    for (auto place = m_pending.cbegin(); place != m_pending.cend(); ++place) {
        update.addBindValue(place.value());
        update.addBindValue(place.key());
        if (!update.exec())
            return false;
        if (update.numRowsAffected() > 0)
            continue;
        insert.addBindValue(place.key());
        insert.addBindValue(place.value());
        if (!insert.exec())
            return false;
    }
    return true;
}
